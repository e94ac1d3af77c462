// Tracked units (course arrow, plate, default sizes) and tracks (the dotted
// later part, drawn where the hit test finds them), drawn into a picture.
#include "telvarn/GISElementosMilitares.h"
#include "telvarn/GISProjecao.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

const QColor BRANCO(255, 255, 255);
const QColor PRETO(0, 0, 0);
const QColor VERMELHO(255, 0, 0);

// The unit's colour (low byte red: dark red) and its arrow's (OR $4F4F4F).
constexpr TColor COR_UNIDADE = 0x000080;
// COR_UNIDADE's low byte 0x80 ORed with 0x4F gives red 0xCF. The other two bytes, 0x00 ORed with
// 0x4F, give 0x4F.
const QColor COR_SETA(0xCF, 0x4F, 0x4F);

// Restores the two creation defaults.
struct TPadroesSalvos {
    // The globals are captured when the object is made and written back in its destructor. This
    // also runs when an ASSERT leaves the test early, so later tests see the original defaults.
    TGISPosicao mundo = TamanhoNoMundoDefault;
    int tela = TamanhoNaTelaDefault;
    ~TPadroesSalvos()
    {
        TamanhoNoMundoDefault = mundo;
        TamanhoNaTelaDefault = tela;
    }
};

// World (lat, long) -> screen (320 + long, 240 - lat).
class MilitaresPixels : public ::testing::Test {
protected:
    MilitaresPixels() : imagem(640, 480, QImage::Format_RGB32)
    {
        imagem.fill(Qt::white);
        projecao.DoAtribuirAreaMundo(GISRet(0, 0, 480, 640));
        projecao.DoAtribuirAreaTela(Rect(0, 0, 640, 480));
        projecao.DoAtribuirZoom(1.0);
    }

    static TGISPosicao Tela(int x, int y) { return GISPosicao(240 - y, x - 320); }

    // A red pen is set before each draw. Tests can then tell an element that keeps the painter's
    // pen from one that sets its own. Passing destino draws into another picture instead.
    void Desenhar(TGISObjeto& o, bool selecionado = false, QImage* destino = nullptr)
    {
        QPainter p(destino ? destino : &imagem);
        p.setPen(QPen(Qt::red));
        o.Desenhar(p, projecao, selecionado);
    }

    QColor Cor(int x, int y) const { return imagem.pixelColor(x, y); }

    // This counts exact matches in the half-open rectangle from x0 to x1 and from y0 to y1.
    int Contar(const QColor& cor, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Cor(x, y) == cor)
                    ++n;
        return n;
    }

    QImage imagem;
    TGISProjecaoMercator projecao;
};

}  // namespace

// ---------------------------------------------------------------------------
// Tracked unit

TEST(GISMeioAcompanhado, TakesTheDefaultSizesAtCreation)
{
    const TPadroesSalvos salvos;
    {
        TGISMeioAcompanhado m;
        EXPECT_EQ(m.TamanhoNoMundo, GISPosicao(0, 0));
        EXPECT_EQ(m.TamanhoMaximo, Point(12, 12));
        EXPECT_EQ(m.TamanhoMinimo, Point(12, 12));
        EXPECT_TRUE(m.SemPlaca);
        EXPECT_EQ(m.Velocidade, 0.0);
    }
    TamanhoNoMundoDefault = GISPosicao(300, 400);
    TamanhoNaTelaDefault = 20;
    // Both an object made directly and one returned by Criar must take the changed defaults. Here
    // that is 20 pixels and a world size of (300, 400).
    TGISMeioAcompanhado m;
    std::unique_ptr<TGISObjeto> novo(m.Criar());
    auto* outro = dynamic_cast<TGISMeioAcompanhado*>(novo.get());
    ASSERT_NE(outro, nullptr);
    const TGISMeioAcompanhado* unidades[] = {&m, outro};
    for (const TGISMeioAcompanhado* u : unidades) {
        EXPECT_EQ(u->TamanhoNoMundo, GISPosicao(300, 400));
        EXPECT_EQ(u->TamanhoMaximo, Point(20, 20));
        EXPECT_EQ(u->TamanhoMinimo, Point(20, 20));
    }

    // A new track starts with a dotted index of -1.
    TGISDerrota d;
    EXPECT_EQ(d.IndicePontilhado, -1);
    std::unique_ptr<TGISObjeto> derrota(d.Criar());
    EXPECT_NE(dynamic_cast<TGISDerrota*>(derrota.get()), nullptr);
}

TEST_F(MilitaresPixels, WithoutSpeedOrPlateItLooksLikeAPointSymbolOfTwelvePixels)
{
    // The 12 x 12 box holds at zoom 1 and at zoom 40, and the picture matches the plain point's,
    // so the zero world size keeps the unit at its screen size.
    for (double zoom : {1.0, 40.0}) {
        SCOPED_TRACE(zoom);
        projecao.DoAtribuirZoom(zoom);
        TGISMeioAcompanhado m;
        TGISPonto p;
        p.TamanhoNaTela(Point(12, 12));
        p.TamanhoNoMundo = GISPosicao(0, 0);
        for (TGISPonto* o : {static_cast<TGISPonto*>(&m), &p}) {
            o->AtribuirPosicao(Tela(200, 200));
            o->Forma = gisCirculo;
            o->AtribuirCor(COR_UNIDADE);
        }
        const TRect caixa = m.ObterAreaDesenho(projecao);
        EXPECT_EQ(caixa.Width(), 12);
        EXPECT_EQ(caixa.Height(), 12);
        QImage a(640, 480, QImage::Format_RGB32), b(640, 480, QImage::Format_RGB32);
        a.fill(Qt::white);
        b.fill(Qt::white);
        Desenhar(m, false, &a);
        Desenhar(p, false, &b);
        EXPECT_TRUE(a == b);
    }
}

TEST_F(MilitaresPixels, TheArrowPointsAlongTheCourse)
{
    struct TCaso {
        double rumo;
        double dx, dy;  // expected screen direction
    };
    const TCaso casos[] = {{0, 0, -1}, {90, 1, 0}, {180, 0, 1}, {270, -1, 0}, {45, std::numbers::sqrt2 / 2, -std::numbers::sqrt2 / 2}};
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.rumo);
        imagem.fill(Qt::white);
        TGISMeioAcompanhado m;
        m.AtribuirPosicao(Tela(320, 240));
        m.TamanhoNaTela(Point(40, 40));
        m.Forma = gisCirculo;
        m.AtribuirCor(COR_UNIDADE);
        m.AtribuirOrientacao(c.rumo);
        m.Velocidade = 12.5;
        Desenhar(m);

        // The head adds ink at the end the unit heads to.
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 180; y < 300; ++y)
            for (int x = 260; x < 380; ++x)
                if (Cor(x, y) == COR_SETA) {
                    sx += x - 320;
                    sy += y - 240;
                    ++n;
                }
        ASSERT_GT(n, 40);
        const double mx = sx / n, my = sy / n;
        // The dot product with the expected direction must exceed 2.5 pixels. The cross product,
        // which measures the sideways drift, must stay under 2.
        EXPECT_GT(mx * c.dx + my * c.dy, 2.5) << mx << ", " << my;
        EXPECT_LT(std::abs(mx * c.dy - my * c.dx), 2.0) << mx << ", " << my;
    }
}

TEST_F(MilitaresPixels, CourseNinetyDrawsTheArrowToTheRight)
{
    TGISMeioAcompanhado m;
    m.AtribuirPosicao(Tela(320, 240));
    m.TamanhoNaTela(Point(40, 40));
    m.AtribuirCor(COR_UNIDADE);
    m.AtribuirOrientacao(90);
    // A negative speed still counts as moving and draws the arrow.
    m.Velocidade = -3;  // any speed but 0
    Desenhar(m);
    // s = 40 div 2 + 3: the shaft runs on row P.y + 1 between P.x + s - 1
    // and P.x - s - 1 (one of its end pixels left out).
    EXPECT_EQ(Cor(341, 241), COR_SETA);
    EXPECT_EQ(Cor(343, 241), BRANCO);
    EXPECT_EQ(Cor(297, 241), COR_SETA);
    EXPECT_EQ(Cor(295, 241), BRANCO);
    // The head, above and below the shaft at its right end only.
    EXPECT_GT(Contar(COR_SETA, 334, 236, 342, 241), 2);
    EXPECT_GT(Contar(COR_SETA, 334, 242, 342, 248), 2);
    EXPECT_EQ(Contar(COR_SETA, 290, 230, 310, 241), 0);
    EXPECT_EQ(Contar(COR_SETA, 290, 242, 310, 252), 0);
    // No plate.
    EXPECT_EQ(Contar(VERMELHO, 0, 0, 640, 480), 0);
}

TEST_F(MilitaresPixels, ThePlateIsARedCircleCrossedFromUpperLeftToLowerRight)
{
    TGISMeioAcompanhado m;
    m.AtribuirPosicao(Tela(320, 240));
    m.TamanhoNaTela(Point(40, 40));
    m.AtribuirCor(Cor::Azul);
    m.SemPlaca = false;
    Desenhar(m);
    // The circle through (300, 220, 340, 260).
    EXPECT_GT(Contar(VERMELHO, 318, 218, 323, 223), 0);
    EXPECT_GT(Contar(VERMELHO, 298, 238, 303, 243), 0);
    EXPECT_GT(Contar(VERMELHO, 336, 238, 341, 243), 0);
    EXPECT_EQ(Contar(VERMELHO, 0, 0, 640, 214), 0);
    EXPECT_EQ(Contar(VERMELHO, 0, 266, 640, 480), 0);
    // The diagonal.
    EXPECT_EQ(Cor(313, 233), VERMELHO);
    EXPECT_EQ(Cor(327, 247), VERMELHO);
    EXPECT_NE(Cor(327, 233), VERMELHO);
    EXPECT_NE(Cor(313, 247), VERMELHO);
    // No arrow.
    EXPECT_EQ(Contar(COR_SETA, 0, 0, 640, 480), 0);
}

TEST_F(MilitaresPixels, ThePlateGivesBackThePenColourAndWidth)
{
    TGISMeioAcompanhado m;
    m.AtribuirPosicao(Tela(320, 240));
    struct TCaso {
        QColor cor;
        int largura;
    };
    // The pen colour and width come back after DesenharPlaca, but the test expects the style to be
    // solid and the brush empty, not the dash line set before.
    for (const TCaso& c : {TCaso{Qt::blue, 3}, TCaso{Qt::green, 1}}) {
        QPainter p(&imagem);
        QPen pen(c.cor, c.largura, Qt::DashLine);
        pen.setCosmetic(c.largura == 1);
        p.setPen(pen);
        m.DesenharPlaca(p, projecao);
        EXPECT_EQ(p.pen().color(), c.cor);
        EXPECT_EQ(p.pen().width(), c.largura);
        EXPECT_EQ(p.pen().style(), Qt::SolidLine);
        EXPECT_EQ(p.brush().style(), Qt::NoBrush);
    }
}

// ---------------------------------------------------------------------------
// Track

namespace {

// Black pixels of row 100 in each 50-pixel segment from x = 100.
std::vector<int> TintaPorSegmento(const QImage& imagem, int segmentos, int y = 100)
{
    // Segment s covers x from 100 + 50s to 149 + 50s. A solid one-pixel horizontal segment
    // therefore holds 50 black pixels.
    std::vector<int> r;
    for (int s = 0; s < segmentos; ++s) {
        int n = 0;
        for (int x = 100 + 50 * s; x < 150 + 50 * s; ++x)
            if (imagem.pixelColor(x, y) == PRETO)
                ++n;
        r.push_back(n);
    }
    return r;
}

// Between 5 and 40 pixels means neither empty nor solid.
bool Pontilhado(int tinta) { return tinta > 5 && tinta < 40; }

}  // namespace

TEST_F(MilitaresPixels, SegmentsAfterTheDottedIndexAreDotted)
{
    struct TCaso {
        int indice;
        std::vector<bool> pontilhado;  // per segment
    };
    // Segment s runs from vertex s to s + 1 and is dotted once s is at least the index. An index
    // of 4, the last vertex, or of 9, past it, leaves every segment solid, and -1 dots none.
    const TCaso casos[] = {
        {-1, {false, false, false, false}},
        {0, {true, true, true, true}},
        {2, {false, false, true, true}},
        {4, {false, false, false, false}},
        {9, {false, false, false, false}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.indice);
        imagem.fill(Qt::white);
        TGISDerrota d;
        d.Partes.Add(new TGISPosicaoList(
            {Tela(100, 100), Tela(150, 100), Tela(200, 100), Tela(250, 100), Tela(300, 100)}));
        d.IndicePontilhado = c.indice;
        Desenhar(d);
        const std::vector<int> tinta = TintaPorSegmento(imagem, 4);
        for (int s = 0; s < 4; ++s) {
            if (c.pontilhado[size_t(s)])
                EXPECT_TRUE(Pontilhado(tinta[size_t(s)])) << s << ": " << tinta[size_t(s)];
            else
                EXPECT_EQ(tinta[size_t(s)], 50) << s;
        }
    }
}

TEST_F(MilitaresPixels, EveryPartOfATrackStartsSolid)
{
    TGISDerrota d;
    d.Partes.Add(new TGISPosicaoList({Tela(100, 100), Tela(150, 100), Tela(200, 100)}));
    d.Partes.Add(new TGISPosicaoList({Tela(100, 200), Tela(150, 200), Tela(200, 200)}));
    // The index counts from the start of each part. On both rows the first segment is solid and
    // the second is dotted.
    d.IndicePontilhado = 1;
    Desenhar(d);
    for (int y : {100, 200}) {
        SCOPED_TRACE(y);
        const std::vector<int> tinta = TintaPorSegmento(imagem, 2, y);
        EXPECT_EQ(tinta[0], 50);
        EXPECT_TRUE(Pontilhado(tinta[1])) << tinta[1];
    }
}

TEST_F(MilitaresPixels, ATrackIsDrawnWhereItsHitTestFindsIt)
{
    struct TCaso {
        const char* nome;
        double orientacao;
        TPoint fim;  // screen end of the stored vertex (0, 100)
    };
    const TCaso casos[] = {{"moved", 0.0, {400, 300}}, {"moved and turned", std::numbers::pi / 2, {300, 200}}};
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        imagem.fill(Qt::white);
        TGISDerrota d;
        // The stored vertex (0, 100) lies 100 pixels east of the track's position at screen (300,
        // 300). Unturned, it ends at (400, 300). With orientation pi/2, the test expects the end
        // at (300, 200).
        d.Partes.Add(new TGISPosicaoList({GISPosicao(0, 0), GISPosicao(0, 100)}));
        d.AtribuirPosicao(Tela(300, 300));
        d.AtribuirOrientacao(c.orientacao);
        Desenhar(d);
        const TPoint meio{(300 + c.fim.X) / 2, (300 + c.fim.Y) / 2};
        EXPECT_EQ(Cor(meio.X, meio.Y), PRETO);
        EXPECT_TRUE(d.Pertence(projecao, meio));
        // Nothing where the stored vertices would fall if taken as world
        // positions: the row of the origin, from x = 320 to 420.
        EXPECT_EQ(Contar(PRETO, 320, 238, 421, 243), 0);
    }
}

TEST_F(MilitaresPixels, ASelectedTrackKeepsThePainterPen)
{
    TGISDerrota d;
    d.Partes.Add(new TGISPosicaoList({Tela(100, 100), Tela(150, 100), Tela(200, 100)}));
    d.IndicePontilhado = 1;
    Desenhar(d, true);
    // A selected track is drawn with the painter's red pen: the first segment is fully red, the
    // second dotted red, and nothing is black.
    EXPECT_EQ(Contar(VERMELHO, 100, 100, 150, 101), 50);
    const int pontos = Contar(VERMELHO, 150, 100, 200, 101);
    EXPECT_TRUE(Pontilhado(pontos)) << pontos;
    EXPECT_EQ(Contar(PRETO, 0, 0, 640, 480), 0);
}

TEST_F(MilitaresPixels, AWideTrackStaysSolidAfterTheDottedIndex)
{
    TGISDerrota d;
    d.Partes.Add(new TGISPosicaoList({Tela(100, 100), Tela(150, 100), Tela(200, 100)}));
    d.IndicePontilhado = 0;
    d.Pen.Largura = 3;
    Desenhar(d);
    // With a pen 3 pixels wide, row 100 stays solid in both segments even though the dotted index
    // is 0.
    EXPECT_EQ(TintaPorSegmento(imagem, 2), (std::vector<int>{50, 50}));
}

TEST_F(MilitaresPixels, ACourseThatIsNoNumberDrawsNoArrow)
{
    TGISMeioAcompanhado m;
    m.AtribuirPosicao(Tela(320, 240));
    m.TamanhoNaTela(Point(40, 40));
    m.AtribuirCor(COR_UNIDADE);
    m.Velocidade = 1;
    // Neither a NaN course nor an infinite course throws or draws arrow ink. The picture is not
    // cleared between the two draws, so the second count also covers the first.
    for (double rumo : {std::nan(""), HUGE_VAL}) {
        m.AtribuirOrientacao(rumo);
        EXPECT_NO_THROW(Desenhar(m));
        EXPECT_EQ(Contar(COR_SETA, 0, 0, 640, 480), 0);
    }
}
