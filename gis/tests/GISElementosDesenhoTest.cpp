// Map elements drawn into a picture (offscreen raster, aliased): line ends,
// outline extents, fills, hatches, stretched pictures, symbols and texts.
#include "sondrik/TabelaDeSimbolos.h"
#include "telvarn/GISElementos.h"
#include "telvarn/GISProjecao.h"

#include <QImage>
#include <QPainter>
#include <cstring>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QColor BRANCO(255, 255, 255);
const QColor PRETO(0, 0, 0);
const QColor VERMELHO(255, 0, 0);

// World (lat, long) -> screen (320 + long, 240 - lat).
class GISElementosPixels : public ::testing::Test {
protected:
    // Each test starts on a white 640 x 480 picture. The world area matches the screen at zoom 1,
    // so one world unit is one pixel, and pixel positions can be written directly through Tela.
    GISElementosPixels() : imagem(640, 480, QImage::Format_RGB32)
    {
        imagem.fill(Qt::white);
        projecao.DoAtribuirAreaMundo(GISRet(0, 0, 480, 640));
        projecao.DoAtribuirAreaTela(Rect(0, 0, 640, 480));
        projecao.DoAtribuirZoom(1.0);
    }

    // Tela undoes the projection. For example, Tela(100, 100) gives latitude 140 and longitude
    // -220, which project back to pixel (100, 100).
    static TGISPosicao Tela(int x, int y) { return GISPosicao(240 - y, x - 320); }

    // The painter lives only for this call, so its drawing is finished before any pixel is read.
    void Desenhar(TGISObjeto& o, bool selecionado = false)
    {
        QPainter p(&imagem);
        o.Desenhar(p, projecao, selecionado);
    }

    QColor Cor(int x, int y) const { return imagem.pixelColor(x, y); }

    // The first and last non-white x on a row, or (-1, -1).
    std::pair<int, int> Extensao(int y) const
    {
        // A symbol box from x 195 to 205 on the scanned row yields (195, 205).
        int a = -1, b = -1;
        for (int x = 0; x < imagem.width(); ++x)
            if (Cor(x, y) != BRANCO) {
                if (a < 0)
                    a = x;
                b = x;
            }
        return {a, b};
    }

    // True only when every pixel is still white. The tests use it to show that an element drew
    // nothing at all.
    bool Branca() const
    {
        for (int y = 0; y < imagem.height(); ++y)
            for (int x = 0; x < imagem.width(); ++x)
                if (Cor(x, y) != BRANCO)
                    return false;
        return true;
    }

    QImage imagem;
    TGISProjecaoMercator projecao;
};

}  // namespace

// The polyline runs from (100, 100) to (110, 100) to (110, 120). Row 100 holds ink from 100 to
// 109, and column 110 holds ink from 100 to 119. The corner (110, 100) is painted by the second
// segment, and the final vertex (110, 120) stays white.
TEST_F(GISElementosPixels, OnePixelLineLeavesOutItsLastPixel)
{
    TGISLinha linha;
    linha.Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{Tela(100, 100), Tela(110, 100), Tela(110, 120)}));
    Desenhar(linha);
    EXPECT_EQ(Cor(99, 100), BRANCO);
    for (int x = 100; x < 110; ++x)
        EXPECT_EQ(Cor(x, 100), PRETO) << x;
    for (int y = 100; y < 120; ++y)
        EXPECT_EQ(Cor(110, y), PRETO) << y;
    EXPECT_EQ(Cor(110, 120), BRANCO);
    EXPECT_EQ(Cor(111, 100), BRANCO);
}

// A screen size of 11 around (200, 200) gives the drawing area Rect(195, 195, 206, 206), whose
// right and bottom edges are exclusive. Ink must therefore span 195 to 205 on both axes for both
// shapes.
TEST_F(GISElementosPixels, SymbolOutlinesCoverTheBoxWithoutItsLastColumnAndRow)
{
    for (TForma forma : {gisQuadrado, gisCirculo}) {
        SCOPED_TRACE(int(forma));
        imagem.fill(Qt::white);
        TGISPonto ponto;
        ponto.AtribuirPosicao(Tela(200, 200));
        ponto.TamanhoNaTela(Point(11, 11));
        ponto.Forma = forma;
        ponto.AtribuirCor(Cor::Vermelho);
        ASSERT_EQ(ponto.ObterAreaDesenho(projecao), Rect(195, 195, 206, 206));
        Desenhar(ponto);
        EXPECT_EQ(Extensao(200), std::make_pair(195, 205));
        EXPECT_EQ(Cor(195, 200), PRETO);  // the outline is black
        EXPECT_EQ(Cor(200, 200), VERMELHO);  // filled in the point's colour
        // This is the same scan as Extensao, but down column 200, giving the top and bottom of the
        // ink.
        int topo = -1, base = -1;
        for (int y = 0; y < 480; ++y)
            if (Cor(200, y) != BRANCO) {
                if (topo < 0)
                    topo = y;
                base = y;
            }
        EXPECT_EQ(topo, 195);
        EXPECT_EQ(base, 205);
    }
}

TEST_F(GISElementosPixels, CrossRunsFromTopToBottomOfTheBox)
{
    // Forma is left at its default here. The test expects a stroke along x = 200 from 195 to 205,
    // with (199, 199) white, so nothing runs on the diagonal.
    TGISPonto ponto;
    ponto.AtribuirPosicao(Tela(200, 200));
    ponto.TamanhoNaTela(Point(11, 11));
    Desenhar(ponto);
    EXPECT_EQ(Extensao(200), std::make_pair(195, 205));
    EXPECT_EQ(Cor(200, 195), PRETO);
    EXPECT_EQ(Cor(200, 205), PRETO);
    EXPECT_EQ(Cor(200, 206), BRANCO);
    EXPECT_EQ(Cor(199, 199), BRANCO);
}

TEST_F(GISElementosPixels, FontSymbolWritesItsLetterInsideTheBoxAndRestoresTheFont)
{
    TGISPonto ponto;
    ponto.AtribuirPosicao(Tela(200, 200));
    ponto.TamanhoNaTela(Point(40, 40));
    ponto.Forma = gisFonte;
    ponto.Letra = QLatin1Char('M');
    ponto.AtribuirCor(Cor::Vermelho);
    ASSERT_EQ(ponto.ObterAreaDesenho(projecao), Rect(180, 180, 220, 220));
    // A 7-pixel font is set before drawing. The check inside the painter's scope shows that
    // Desenhar gives this font back after writing its letter.
    QFont antes;
    antes.setPixelSize(7);
    {
        QPainter p(&imagem);
        p.setFont(antes);
        ponto.Desenhar(p, projecao, false);
        EXPECT_EQ(p.font(), antes);
    }
    int dentro = 0, fora = 0, vermelhos = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (Cor(x, y) != BRANCO) {
                // The box is the 180 to 220 drawing area with one pixel of slack on each side. Any
                // ink beyond it counts as outside.
                const bool naCaixa = x >= 179 && x <= 220 && y >= 179 && y <= 220;
                ++(naCaixa ? dentro : fora);
                // The comparison yields a bool, which adds 0 or 1 to the count of strongly red
                // pixels.
                vermelhos += Cor(x, y).red() > 200 && Cor(x, y).green() < 100;
            }
    EXPECT_GT(vermelhos, 30);
    // A pixel just inside the box corner stays white, so no filled box is drawn behind the letter.
    EXPECT_EQ(Cor(181, 181), BRANCO);
    EXPECT_GT(dentro, 30);  // a red letter, no fill box
    EXPECT_EQ(fora, 0);
}

TEST_F(GISElementosPixels, SymbolWithoutATableEntryDrawsTheTriangle)
{
    // Each call redraws from white and returns a separate copy, so the results of several calls
    // can be compared.
    auto desenhar = [&](TForma forma, int simbolo) {
        imagem.fill(Qt::white);
        TGISPonto ponto;
        ponto.AtribuirPosicao(Tela(200, 200));
        ponto.TamanhoNaTela(Point(21, 21));
        ponto.Forma = forma;
        ponto.Simbolo = simbolo;
        ponto.AtribuirCor(Cor::Preto);
        Desenhar(ponto);
        return imagem.copy();
    };
    const QImage triangulo = desenhar(gisTriangulo, -1);
    EXPECT_EQ(triangulo.pixelColor(200, 200), PRETO);
    EXPECT_EQ(triangulo.pixelColor(191, 192), BRANCO);  // outside the slanted side
    // A symbol form with index -1 draws the same picture as the triangle form.
    EXPECT_EQ(desenhar(gisSimbolo, -1), triangulo);

    TTabelaDeSimbolos tabela;
    auto* simbolo = new TSimboloFonte;
    simbolo->Caractere = 'X';
    tabela.Simbolos().Add(simbolo);
    // The symbol table is set for all objects through a static setter. With one entry, index 1 is
    // out of range and falls back to the triangle, while index 0 draws the font symbol. The table
    // is a local, so it is unset again before the test ends.
    TGISObjeto::AtribuirTabelaSimbolos(&tabela);
    EXPECT_EQ(desenhar(gisSimbolo, 1), triangulo);
    EXPECT_NE(desenhar(gisSimbolo, 0), triangulo);
    TGISObjeto::AtribuirTabelaSimbolos(nullptr);
    EXPECT_EQ(desenhar(gisSimbolo, 0), triangulo);
}

// A map or project sets its table for every object and may be freed with
// it while the table is still set: a point drawn afterwards (as a legend
// draws its figures) gets the triangle, and reaches nothing freed.
TEST_F(GISElementosPixels, SymbolTableFreedWhileSetIsNotDrawnFrom)
{
    auto desenhar = [&](int simbolo) {
        imagem.fill(Qt::white);
        TGISPonto ponto;
        ponto.AtribuirPosicao(Tela(200, 200));
        ponto.TamanhoNaTela(Point(21, 21));
        ponto.Forma = gisSimbolo;
        ponto.Simbolo = simbolo;
        ponto.AtribuirCor(Cor::Preto);
        Desenhar(ponto);
        return imagem.copy();
    };
    const QImage triangulo = desenhar(-1);
    // Six font symbols, 'A' to 'F', make index 5 valid, so it draws something other than the
    // triangle.
    auto* tabela = new TTabelaDeSimbolos;
    for (int i = 0; i < 6; ++i) {
        auto* simbolo = new TSimboloFonte;
        simbolo->Caractere = static_cast<unsigned char>('A' + i);
        tabela->Simbolos().Add(simbolo);
    }
    TGISObjeto::AtribuirTabelaSimbolos(tabela);
    EXPECT_NE(desenhar(5), triangulo);
    delete tabela;
    // The freed table's memory, taken again by blocks of its size.
    std::vector<std::unique_ptr<char[]>> ocupados;
    // The blocks overwrite the freed table's memory. Anything read through a stale pointer would
    // then no longer be the old symbols.
    for (int i = 0; i < 64; ++i) {
        ocupados.emplace_back(new char[sizeof(TTabelaDeSimbolos)]);
        std::memset(ocupados.back().get(), 0xA5, sizeof(TTabelaDeSimbolos));
    }
    // Deleting the table must have cleared the global pointer. Index 5 then falls back to the
    // triangle.
    EXPECT_EQ(TGISObjeto::ObterTabelaSimbolos(), nullptr);
    EXPECT_EQ(desenhar(5), triangulo);
}

TEST_F(GISElementosPixels, PolygonFillsAndHatchesAreTransparentBetweenLines)
{
    TGISArea area;
    area.Partes.Add(new TGISPosicaoList(
        QVector<TGISPosicao>{Tela(300, 300), Tela(340, 300), Tela(340, 340), Tela(300, 340), Tela(300, 300)}));
    area.AtribuirCor(Cor::Vermelho);
    Desenhar(area);
    // The square spans 300 to 340. Its inside takes the area's colour, its edge is black, and one
    // pixel outside stays white.
    EXPECT_EQ(Cor(320, 320), VERMELHO);
    EXPECT_EQ(Cor(300, 320), PRETO);
    EXPECT_EQ(Cor(299, 320), BRANCO);
    EXPECT_EQ(Cor(350, 320), BRANCO);

    imagem.fill(Qt::white);
    area.Brush.Estilo = 5;  // backward diagonal
    Desenhar(area);
    // Inside the 30 x 30 interior (900 pixels), the hatch must leave more than 300 pixels white
    // and paint more than 50 red. The hatch is therefore transparent between its lines.
    int vermelhos = 0, brancos = 0;
    for (int y = 305; y < 335; ++y)
        for (int x = 305; x < 335; ++x)
            if (Cor(x, y) == VERMELHO)
                ++vermelhos;
            else if (Cor(x, y) == BRANCO)
                ++brancos;
    EXPECT_GT(vermelhos, 50);
    EXPECT_GT(brancos, 300);

    // Selected: the control's pen and brush stay.
    imagem.fill(Qt::white);
    {
        QPainter p(&imagem);
        p.setPen(QPen(QColor(0, 255, 0)));
        p.setBrush(QColor(0, 0, 255));
        // When drawn selected, the area takes the painter's blue brush and green pen instead of
        // its own colours.
        area.Desenhar(p, projecao, true);
    }
    EXPECT_EQ(Cor(320, 320), QColor(0, 0, 255));
    EXPECT_EQ(Cor(300, 320), QColor(0, 255, 0));
}

TEST_F(GISElementosPixels, SectorIsFilledFromItsCentre)
{
    // Bearings 60 to 120, its arc traced from the southern end: the straight
    // sides must run from the centre to the arc and back, whichever of their
    // ends lies further south (else only the segment beyond the chord is filled).
    TGISAreaCircular setor;
    setor.AtribuirPosicao(Tela(320, 240));
    setor.RaioExterno = 1;  // about 60 pixels
    setor.AtribuirAzimuteInicial(60);
    setor.AtribuirAzimuteFinal(120);
    setor.AtribuirCor(Cor::Vermelho);
    Desenhar(setor);
    // The arc ends at bearings 60 and 120 lie about 60 * sin 60, roughly 52 pixels, east of the
    // centre. The chord between them is near x = 372. Pixel (335, 240) lies between the centre and
    // the chord, so it is red only if the fill starts at the centre.
    EXPECT_EQ(Cor(335, 240), VERMELHO);
    EXPECT_EQ(Cor(370, 250), VERMELHO);
    // These pixels lie west of the centre, north of the sector, and beyond its radius.
    EXPECT_EQ(Cor(310, 240), BRANCO);
    EXPECT_EQ(Cor(330, 220), BRANCO);
    EXPECT_EQ(Cor(390, 240), BRANCO);
}

TEST_F(GISElementosPixels, PictureIsStretchedOverItsAreaWithinItsZoomRange)
{
    TGISImagem figura;
    figura.Bitmap = QImage(2, 2, QImage::Format_RGB32);
    figura.Bitmap.setPixelColor(0, 0, VERMELHO);
    figura.Bitmap.setPixelColor(1, 0, QColor(0, 255, 0));
    figura.Bitmap.setPixelColor(0, 1, QColor(0, 0, 255));
    figura.Bitmap.setPixelColor(1, 1, PRETO);
    figura.AtribuirArea(GISRet(0, 0, 100, 100));  // screen (320, 140)-(420, 240)
    {
        QPainter p(&imagem);
        figura.Desenhar(p, projecao, false);
        // After drawing the picture, the painter must be back in its default composition mode.
        EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_SourceOver);
    }
    EXPECT_EQ(Cor(320, 140), VERMELHO);
    // Each source pixel covers 50 x 50 screen pixels. Pixel (369, 189), that is 320 + 49 and 140 +
    // 49, is the last one of the red quarter.
    EXPECT_EQ(Cor(369, 189), VERMELHO);
    EXPECT_EQ(Cor(419, 140), QColor(0, 255, 0));
    EXPECT_EQ(Cor(320, 239), QColor(0, 0, 255));
    EXPECT_EQ(Cor(419, 239), PRETO);
    // The area's right and bottom edges are exclusive, and the pixel before its top-left corner is
    // outside it.
    EXPECT_EQ(Cor(420, 240), BRANCO);
    EXPECT_EQ(Cor(319, 139), BRANCO);

    imagem.fill(Qt::white);
    figura.ZoomMinimo = 3.0;
    // With the zoom at 2 and ZoomMinimo at 3, the picture is outside its zoom range and draws
    // nothing. With the range opened, a selected picture still draws nothing.
    projecao.DoAtribuirZoom(2.0);
    Desenhar(figura);
    EXPECT_TRUE(Branca());
    figura.ZoomMinimo = 0.0;
    Desenhar(figura, true);
    EXPECT_TRUE(Branca());

    // Zoomed far in: only the part over the picture is drawn, and it is the
    // picture's bottom-right quarter.
    figura.AtribuirArea(GISRet(0, 0, 1000, 1000));
    projecao.DoAtribuirZoom(50000);
    projecao.CentroMundo = GISPosicao(100, 900);
    Desenhar(figura);
    // At zoom 50000 around latitude 100, longitude 900, the whole screen lies inside the
    // bottom-right quarter of the 1000 x 1000 area. Every pixel, corners included, must be black.
    EXPECT_EQ(Cor(320, 240), PRETO);
    EXPECT_EQ(Cor(0, 0), PRETO);
    EXPECT_EQ(Cor(639, 479), PRETO);
}

TEST_F(GISElementosPixels, TextSitsOnItsBaseLineByTheAlignments)
{
    // Pixels with lightness under 128 count as text. The union of one-pixel rectangles builds
    // their bounding box, which is returned through caixa.
    auto escuros = [&](QRect& caixa) {
        caixa = QRect();
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (Cor(x, y).lightness() < 128) {
                    caixa |= QRect(x, y, 1, 1);
                    ++n;
                }
        return n;
    };
    TGISTexto texto;
    texto.Texto = QStringLiteral("MMMM");
    texto.Fonte.Fonte.setPixelSize(20);
    texto.AtribuirCor(Cor::Preto);
    texto.AtribuirPosicao(Tela(320, 240));

    struct TCaso {
        uint8_t h, v;
        int angulo;
        std::function<bool(const QRect&)> lugar;
    };
    const TCaso casos[] = {
        // Starts at the anchor, above the base line.
        {0, 0, 0, [](const QRect& c) { return c.left() >= 319 && c.left() <= 324 && c.bottom() <= 241 && c.top() < 230; }},
        {0, 1, 0, [](const QRect& c) { return c.left() >= 319 && c.left() <= 324 && c.bottom() <= 241; }},
        // Ends at the anchor.
        {1, 0, 0, [](const QRect& c) { return c.right() <= 321 && c.right() >= 314 && c.bottom() <= 241; }},
        // Centred when either field is 2.
        {2, 0, 0, [](const QRect& c) { return c.left() < 310 && c.right() > 330 && std::abs(c.center().x() - 320) <= 3; }},
        {1, 2, 0, [](const QRect& c) { return c.left() < 310 && c.right() > 330 && std::abs(c.center().x() - 320) <= 3; }},
        // Turned a quarter counter-clockwise: it runs upwards, left of the anchor.
        {0, 0, 90, [](const QRect& c) { return c.right() <= 321 && c.left() > 290 && c.top() < 200 && c.bottom() <= 321; }},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(testing::Message() << int(c.h) << "," << int(c.v) << "," << c.angulo);
        imagem.fill(Qt::white);
        texto.AlinhamentoHorizontal = c.h;
        texto.AlinhamentoVertical = c.v;
        texto.Angulo = c.angulo;
        Desenhar(texto);
        QRect caixa;
        // At least 20 dark pixels are needed before the box is judged, so an empty picture fails
        // here and not in the placement check.
        ASSERT_GT(escuros(caixa), 20);
        EXPECT_TRUE(c.lugar(caixa)) << caixa.left() << "," << caixa.top() << " " << caixa.right() << ","
                                    << caixa.bottom();
    }
    imagem.fill(Qt::white);
    // The test expects a selected text to draw nothing.
    Desenhar(texto, true);
    EXPECT_TRUE(Branca());
}
