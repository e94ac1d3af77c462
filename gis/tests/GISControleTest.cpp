// The map control: drawing into the back buffer, hit test, labels,
// selection, listeners, navigation and layer order.
#include "halvium/Seta.h"
#include "halvium/TabelaDeCores.h"
#include "halvium/VisualizadorInformacoes.h"
#include "merrowin/Excecoes.h"
#include "telvarn/GIS.h"
#include "telvarn/GISElementos.h"

#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>

namespace {

// Background colour expected where nothing was drawn.
const QColor VERMELHO(255, 0, 0);
// Default pen colour for lines and outlines.
const QColor PRETO(0, 0, 0);

// World (lat, long) -> screen (320 + long, 240 - lat): one arc-second a pixel
// on a 640 x 480 map.
void UmSegundoPorPixel(TGis& mapa)
{
    // A 640 × 480 widget with a world area of 480 arc-seconds by 640, centred on (0, 0), at zoom
    // 1.
    mapa.resize(640, 480);
    mapa.Projecao()->DoAtribuirAreaMundo(GISRet(0, 0, 480, 640));
    mapa.Projecao()->DoAtribuirAreaTela(Rect(0, 0, 640, 480));
    mapa.Projecao()->CentroMundo = GISPosicao(0, 0);
    mapa.Projecao()->DoAtribuirZoom(1.0);
}

TGISPosicao Tela(int x, int y)
{
    // Inverse of the projection above, e.g. screen (100, 240) is world (0, -220) and screen (320,
    // 240) is world (0, 0).
    return GISPosicao(240 - y, x - 320);
}

// A line through the given vertices; the "Nome" field is added only for a non-empty name, so an
// unnamed line has no label value.
TGISLinha* Linha(std::initializer_list<TGISPosicao> vertices, const QString& nome = QString())
{
    auto* linha = new TGISLinha;
    linha->Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>(vertices)));
    linha->CalcularLimites();
    if (!nome.isEmpty())
        linha->Informacoes.Adicionar(QStringLiteral("Nome"), nome);
    return linha;
}

// A closed polygon over screen corners (one arc-second a pixel).
TGISArea* Quadrado(int x1, int y1, int x2, int y2, const QString& nome)
{
    // Five vertices, the last repeating the first, so the ring is closed.
    auto* area = new TGISArea;
    area->Partes.Add(new TGISPosicaoList(
        QVector<TGISPosicao>{Tela(x1, y1), Tela(x2, y1), Tela(x2, y2), Tela(x1, y2), Tela(x1, y1)}));
    area->CalcularLimites();
    area->Informacoes.Adicionar(QStringLiteral("Nome"), nome);
    return area;
}

// A square symbol of tamanho × tamanho screen pixels centred on screen (x, y); 15 pixels unless
// told otherwise.
TGISPonto* Ponto(int x, int y, const QString& nome, int tamanho = 15)
{
    auto* ponto = new TGISPonto;
    ponto->AtribuirPosicao(Tela(x, y));
    ponto->TamanhoNaTela(Point(tamanho, tamanho));
    ponto->Forma = gisQuadrado;
    if (!nome.isEmpty())
        ponto->Informacoes.Adicionar(QStringLiteral("Nome"), nome);
    return ponto;
}

// Appended to the map's layers, so each layer created later sits above the earlier ones.
TGISCamada* Camada(TGis& mapa, const QString& nome)
{
    auto* camada = new TGISCamada(nome);
    mapa.Camadas().Add(camada);
    return camada;
}

// Reads the back buffer, not the widget on screen.
QColor Pixel(const TGis& mapa, int x, int y)
{
    return mapa.ObterAreaDeDesenho().pixelColor(x, y);
}

// A listener that records what it receives.
class TOuvinte : public QObject, public IGISMouseEvent {
    Q_OBJECT
    Q_INTERFACES(IGISMouseEvent)
public:
    // Event names in the order they arrive.
    QStringList Eventos;
    // Every object announced, nullptr included for a deselection.
    std::vector<TGISObjeto*> Selecionados;
    TPoint UltimoPonto;
    // Runs inside GISSelecionou, letting a test change the registry while the map is still
    // announcing.
    std::function<void()> AoSelecionar;
    // Runs inside GISPaint, while the map's canvas is available.
    std::function<void()> AoPintar;

    void GISMouseClick(const TPoint& p) override { Eventos << QStringLiteral("click"); UltimoPonto = p; }
    void GISMouseDblClick(const TPoint& p) override { Eventos << QStringLiteral("dblclick"); UltimoPonto = p; }
    void GISMouseMove(const TPoint& p) override { Eventos << QStringLiteral("move"); UltimoPonto = p; }
    void GISMouseUp(const TPoint& p, Qt::MouseButton, Qt::KeyboardModifiers) override
    {
        Eventos << QStringLiteral("up");
        UltimoPonto = p;
    }
    void GISMouseDown(const TPoint& p, Qt::MouseButton, Qt::KeyboardModifiers) override
    {
        Eventos << QStringLiteral("down");
        UltimoPonto = p;
    }
    void GISPaint() override
    {
        Eventos << QStringLiteral("paint");
        if (AoPintar)
            AoPintar();
    }
    void GISSelecionou(TGISObjeto* objeto) override
    {
        Selecionados.push_back(objeto);
        if (AoSelecionar)
            AoSelecionar();
    }
    void GisMouseLeave() override { Eventos << QStringLiteral("leave"); }
};

// A listener that is not a QObject.
class TOuvinteSimples : public IGISMouseEvent {
public:
    // Counts selection notices; every other event is ignored.
    int Selecoes = 0;
    void GISMouseClick(const TPoint&) override {}
    void GISMouseDblClick(const TPoint&) override {}
    void GISMouseMove(const TPoint&) override {}
    void GISMouseUp(const TPoint&, Qt::MouseButton, Qt::KeyboardModifiers) override {}
    void GISMouseDown(const TPoint&, Qt::MouseButton, Qt::KeyboardModifiers) override {}
    void GISPaint() override {}
    void GISSelecionou(TGISObjeto*) override { ++Selecoes; }
    void GisMouseLeave() override {}
};

class GISControle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Errors the map would show are collected for checking instead.
        mapa.MostrarErro = [this](QWidget*, const QString& texto) { erros << texto; };
        UmSegundoPorPixel(mapa);
        // Objects are labelled, and so hit-testable, by their "Nome" field.
        mapa.Rotulos << QStringLiteral("Nome");
    }
    TGis mapa;
    QStringList erros;
};

// ---------------------------------------------------------------------------
// Back buffer

TEST_F(GISControle, FundoVermelhoEPixelFinalDaLinhaDeUmPixel)
{
    // The map's background comes from this integer colour.
    mapa.AtribuirCor(0x0000FF);  // low byte red
    TGISCamada* camada = Camada(mapa, QStringLiteral("Rios"));
    // A horizontal line on screen row 240 from column 100 to column 200.
    camada->Objetos.Add(Linha({Tela(100, 240), Tela(200, 240)}));
    mapa.Desenhar();

    const QImage& buffer = mapa.ObterAreaDeDesenho();
    ASSERT_EQ(buffer.size(), QSize(640, 480));
    EXPECT_EQ(buffer.format(), QImage::Format_RGB32);
    EXPECT_EQ(Pixel(mapa, 0, 0), VERMELHO);
    EXPECT_EQ(Pixel(mapa, 639, 479), VERMELHO);
    EXPECT_EQ(Pixel(mapa, 100, 240), PRETO);
    EXPECT_EQ(Pixel(mapa, 199, 240), PRETO);
    // The last pixel of a 1-pixel line is left out; nothing beside it.
    EXPECT_EQ(Pixel(mapa, 200, 240), VERMELHO);
    EXPECT_EQ(Pixel(mapa, 150, 239), VERMELHO);
    EXPECT_EQ(Pixel(mapa, 150, 241), VERMELHO);
}

TEST_F(GISControle, ContornoDoSimboloCobreACaixaMenosUmPixel)
{
    mapa.AtribuirCor(Cor::Branco);
    TGISPonto* ponto = Ponto(320, 240, QString());
    // The symbol's fill; the outline keeps the default black pen.
    ponto->AtribuirCor(0x00FF00);  // lime fill
    Camada(mapa, QStringLiteral("P"))->Objetos.Add(ponto);
    mapa.Desenhar();

    // A 15 x 15 box centred on (320, 240): (313, 233)-(328, 248); the outline
    // covers columns 313..327 and rows 233..247.
    const QColor branco(255, 255, 255);
    EXPECT_EQ(Pixel(mapa, 313, 240), PRETO);
    EXPECT_EQ(Pixel(mapa, 327, 240), PRETO);
    EXPECT_EQ(Pixel(mapa, 320, 233), PRETO);
    EXPECT_EQ(Pixel(mapa, 320, 247), PRETO);
    EXPECT_EQ(Pixel(mapa, 312, 240), branco);
    EXPECT_EQ(Pixel(mapa, 328, 240), branco);
    EXPECT_EQ(Pixel(mapa, 320, 232), branco);
    EXPECT_EQ(Pixel(mapa, 320, 248), branco);
    // The centre of the box shows the fill colour.
    EXPECT_EQ(Pixel(mapa, 320, 240), QColor(0, 255, 0));
}

TEST_F(GISControle, CamadaSoEDesenhadaDentroDaFaixaDeZoomEQuandoVisivel)
{
    struct Caso {
        double zoomMinimo, zoomMaximo, zoom;
        bool visivel, desenhada;
    };
    // Zoom 1 is below a minimum of 2; 2 is inside 2..50000 and 0..2 at their ends; 2 is above a
    // maximum of 1.5; the hidden layer is never drawn.
    const Caso casos[] = {
        {2.0, 50000.0, 1.0, true, false},
        {2.0, 50000.0, 2.0, true, true},  // both ends inclusive
        {0.0, 2.0, 2.0, true, true},
        {0.0, 1.5, 2.0, true, false},
        {0.0, 50000.0, 1.0, false, false},
    };
    for (const Caso& c : casos) {
        TGis m;
        UmSegundoPorPixel(m);
        m.AtribuirCor(Cor::Branco);
        TGISCamada* camada = Camada(m, QStringLiteral("L"));
        camada->ZoomMinimo = c.zoomMinimo;
        camada->ZoomMaximo = c.zoomMaximo;
        camada->Visivel = c.visivel;
        // A line across the whole middle row, so its centre pixel (320, 240) is drawn at any zoom
        // whenever the layer is.
        camada->Objetos.Add(Linha({Tela(0, 240), Tela(639, 240)}));
        m.Projecao()->DoAtribuirZoom(c.zoom);
        m.Desenhar();
        EXPECT_EQ(Pixel(m, 320, 240) == PRETO, c.desenhada)
            << c.zoomMinimo << ".." << c.zoomMaximo << " at " << c.zoom << " visible " << c.visivel;
    }
}

TEST_F(GISControle, ObjetoSelecionadoEMarcadoComACorDaSetaEASeta)
{
    mapa.AtribuirCor(Cor::Branco);
    // The arrow's brush colour is what marks the selected object.
    QBrush pincel = mapa.Seta()->Brush();
    pincel.setColor(QColor(0, 0, 255));
    mapa.Seta()->AtribuirBrush(pincel);
    TGISLinha* linha = Linha({Tela(100, 300), Tela(500, 300)}, QStringLiteral("R"));
    Camada(mapa, QStringLiteral("L"))->Objetos.Add(linha);
    // No Desenhar call follows: the pixel check relies on the selection redrawing the buffer
    // itself.
    mapa.SelecionarObjeto(linha);

    EXPECT_TRUE(mapa.Seta()->Visivel());
    // Width 2 in the selection colour (drawn over the black line).
    EXPECT_EQ(Pixel(mapa, 300, 300), QColor(0, 0, 255));
    // The arrow's tip sits on the object's position (0, 0 for this line,
    // the centre of the map).
    EXPECT_EQ(mapa.Seta()->ObterPosicao(), Point(320, 240));
}

TEST_F(GISControle, RotuloEscritoAbaixoDaCaixaCentradoNela)
{
    mapa.AtribuirCor(Cor::Branco);
    mapa.FonteRotulo.Cor = Cor::Vermelho;
    // A 15-pixel symbol at y 200 spans rows 193..208, so its label must start at or below row 208.
    TGISPonto* ponto = Ponto(320, 200, QStringLiteral("WWWW"));
    ponto->RotuloVisivel = true;
    Camada(mapa, QStringLiteral("P"))->Objetos.Add(ponto);
    mapa.Desenhar();

    // Red text appears below the box (bottom edge 208) and around its centre.
    int minX = 640, maxX = -1, minY = 480;
    const QImage& buffer = mapa.ObterAreaDeDesenho();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (buffer.pixelColor(x, y) == VERMELHO) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
            }
    ASSERT_GE(maxX, 0) << "no label drawn";
    EXPECT_GE(minY, 208);
    // The label's red pixels must be centred within 3 pixels of the symbol's column 320.
    EXPECT_LE(std::abs((minX + maxX) / 2 - 320), 3);
}

TEST_F(GISControle, CorDaTabelaAplicadaAoObjetoComIndice)
{
    mapa.AtribuirCor(Cor::Branco);
    TTabelaDeCores tabela;
    tabela.Cores().Add(Cor::Azul);
    mapa.AtribuirTabelaDeCores(&tabela);
    TGISLinha* linha = Linha({Tela(100, 240), Tela(200, 240)});
    // Index 0 selects the table's only entry, blue, which is the colour the line must be drawn in.
    linha->IndiceCor = 0;
    Camada(mapa, QStringLiteral("L"))->Objetos.Add(linha);
    mapa.Desenhar();
    EXPECT_EQ(Pixel(mapa, 150, 240), QColor(0, 0, 255));
}

TEST_F(GISControle, SemAreaClienteOuDesabilitadoNadaEDesenhado)
{
    TGis vazio;
    // A zero-sized map has no back buffer: drawing and fitting leave it null.
    vazio.resize(0, 0);
    Camada(vazio, QStringLiteral("L"))->Objetos.Add(Linha({Tela(0, 0), Tela(10, 10)}));
    vazio.Desenhar();
    EXPECT_TRUE(vazio.ObterAreaDeDesenho().isNull());
    vazio.FitToWindow();  // no drawing area: no failure either
    EXPECT_TRUE(vazio.ObterAreaDeDesenho().isNull());

    mapa.AtribuirCor(Cor::Branco);
    mapa.Desenhar();
    // A disabled map does not redraw: the buffer keeps the white from before the colour changed to
    // red.
    mapa.setEnabled(false);
    mapa.AtribuirCor(Cor::Vermelho);
    mapa.Desenhar();
    EXPECT_EQ(Pixel(mapa, 10, 10), QColor(255, 255, 255));
}

// ---------------------------------------------------------------------------
// Hit test

TEST_F(GISControle, ObjetoDeCimaVemPrimeiro)
{
    TGISCamada* baixo = Camada(mapa, QStringLiteral("Baixo"));
    TGISCamada* cima = Camada(mapa, QStringLiteral("Cima"));
    // Three overlapping squares: A1 and A2 in the lower layer, A2 added after A1, and B in the
    // upper layer.
    TGISArea* a1 = Quadrado(100, 100, 200, 200, QStringLiteral("A1"));
    TGISArea* a2 = Quadrado(120, 120, 220, 220, QStringLiteral("A2"));
    TGISArea* b = Quadrado(140, 140, 240, 240, QStringLiteral("B"));
    baixo->Objetos.Add(a1);
    baixo->Objetos.Add(a2);
    cima->Objetos.Add(b);
    mapa.Desenhar();

    TListaDeObjetos lista;
    // (150, 150) lies inside all three; the list puts the upper layer first and, within a layer,
    // later objects first.
    mapa.ObterListaDeObjetos(Point(150, 150), lista);
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0].Objeto, b);
    EXPECT_EQ(lista[1].Objeto, a2);
    EXPECT_EQ(lista[2].Objeto, a1);
    // Each entry carries the object's label as its text.
    EXPECT_EQ(lista[2].Texto, QStringLiteral("A1"));
    EXPECT_EQ(mapa.ObterObjeto(Point(150, 150)), b);
    // (110, 110) lies only inside A1, and (300, 300) inside none.
    EXPECT_EQ(mapa.ObterObjeto(Point(110, 110)), a1);
    EXPECT_EQ(mapa.ObterObjeto(Point(300, 300)), nullptr);
}

TEST_F(GISControle, CamadasEObjetosQueNaoSaoInterrogados)
{
    struct Caso {
        const char* nome;
        TGISTipoCamada tipo;
        double zoomMinimo;
        double zoom;
        bool visivel;
        bool comRotulo;
        bool achado;
    };
    // Background layers, layers hidden or below their minimum zoom, and objects whose label is
    // empty are skipped; "at its zoom" shows the minimum itself is inclusive.
    const Caso casos[] = {
        {"queried", gtcInterrogavel, 0.0, 1.0, true, true, true},
        {"editable", gtcEditavel, 0.0, 1.0, true, true, true},
        {"background", gtcPanoDeFundo, 0.0, 1.0, true, true, false},
        {"below its zoom", gtcInterrogavel, 2.0, 1.0, true, true, false},
        {"at its zoom", gtcInterrogavel, 2.0, 2.0, true, true, true},
        {"hidden layer", gtcInterrogavel, 0.0, 1.0, false, true, false},
        {"no label", gtcInterrogavel, 0.0, 1.0, true, false, false},
    };
    for (const Caso& c : casos) {
        TGis m;
        UmSegundoPorPixel(m);
        m.Rotulos << QStringLiteral("Nome");
        TGISCamada* camada = Camada(m, QStringLiteral("L"));
        camada->Tipo = c.tipo;
        camada->ZoomMinimo = c.zoomMinimo;
        camada->Visivel = c.visivel;
        // A square around the centre, so the zoom keeps it under (320, 240).
        TGISArea* area = Quadrado(300, 220, 340, 260, c.comRotulo ? QStringLiteral("X") : QString());
        if (!c.comRotulo)
            area->Informacoes.Adicionar(QStringLiteral("Codigo"), QStringLiteral("1"));
        camada->Objetos.Add(area);
        m.Projecao()->DoAtribuirZoom(c.zoom);
        m.Desenhar();
        EXPECT_EQ(m.ObterObjeto(Point(320, 240)) == area, c.achado) << c.nome;
    }
}

// The screen box of a line is widened by the point tolerance (5 pixels), or,
// when it has no width, by half the tolerance times the zoom; within it the
// line's own test (strictly under 5 pixels) decides.
TEST_F(GISControle, MargemDaCaixaNoTesteDeLinhas)
{
    struct Caso {
        TPoint a, b;  // screen ends at zoom 1
        double zoom;
        TPoint clique;
        bool achado;
    };
    const Caso casos[] = {
        {{100, 200}, {200, 200}, 1.0, {150, 204}, true},
        {{100, 200}, {200, 200}, 1.0, {150, 205}, false},
        {{100, 200}, {200, 200}, 1.0, {96, 200}, true},
        {{100, 200}, {200, 200}, 1.0, {95, 200}, false},
        {{150, 100}, {150, 200}, 1.0, {152, 150}, true},
        {{150, 100}, {150, 200}, 1.0, {153, 150}, false},  // margin Round(2.5) = 2
        // At zoom 4 the line (330, 230)-(330, 250) lies at x = 360, y 200..280.
        {{330, 230}, {330, 250}, 4.0, {364, 240}, true},
        {{330, 230}, {330, 250}, 4.0, {365, 240}, false},
    };
    // Each case gets a fresh map so zoom and layers do not carry over.
    for (const Caso& c : casos) {
        TGis m;
        UmSegundoPorPixel(m);
        m.Rotulos << QStringLiteral("Nome");
        TGISLinha* linha = Linha({Tela(c.a.X, c.a.Y), Tela(c.b.X, c.b.Y)}, QStringLiteral("L"));
        Camada(m, QStringLiteral("L"))->Objetos.Add(linha);
        m.Projecao()->DoAtribuirZoom(c.zoom);
        m.Desenhar();
        EXPECT_EQ(m.ObterObjeto(c.clique) == linha, c.achado)
            << c.a.X << "," << c.a.Y << " zoom " << c.zoom << " click " << c.clique.X << "," << c.clique.Y;
        TListaDeObjetos lista;
        m.ObterListaDeObjetos(c.clique, lista);
        // The object list must agree with ObterObjeto: one entry exactly when the line is found.
        EXPECT_EQ(lista.size(), c.achado ? 1u : 0u);
    }
}

// A square (100, 100)-(200, 200) is hit at its middle.
TEST_F(GISControle, QuadradoAchadoNoMeio)
{
    TGISArea* area = Quadrado(100, 100, 200, 200, QStringLiteral("Q"));
    Camada(mapa, QStringLiteral("L"))->Objetos.Add(area);
    mapa.Desenhar();
    EXPECT_EQ(mapa.ObterObjeto(Point(150, 150)), area);
}

// The screen box of an object is normalised before the tolerance widens it:
// a click 4 pixels above the centre of a 15-pixel symbol hits it.
TEST_F(GISControle, CliqueAcimaDoCentroDeSimboloPequenoAcertaOSimbolo)
{
    TGISPonto* ponto = Ponto(320, 240, QStringLiteral("P"));
    Camada(mapa, QStringLiteral("L"))->Objetos.Add(ponto);
    mapa.Desenhar();
    // The 15-pixel box spans rows 233..248, so offsets of -7 to 7 from the centre hit and -9
    // misses.
    for (int dy : {-7, -4, 0, 4, 7})
        EXPECT_EQ(mapa.ObterObjeto(Point(320, 240 + dy)), ponto) << dy;
    EXPECT_EQ(mapa.ObterObjeto(Point(320, 240 - 9)), nullptr);
}

// ---------------------------------------------------------------------------
// Labels

TEST_F(GISControle, RotuloJuntaValoresSemRepetir)
{
    struct Caso {
        QString nome, codigo, esperado;
    };
    // Values are trimmed and joined with ", "; a value already contained in the label so far is
    // dropped, and empty values add nothing.
    const Caso casos[] = {
        {"X", "X", "X"},
        {"X", "12", "X, 12"},
        {"Rio Grande", "Grande", "Rio Grande"},  // already inside the label
        {"  X  ", " 12 ", "X, 12"},               // trimmed
        {"", "12", "12"},
        {"", "", ""},
    };
    mapa.Rotulos = QStringList{QStringLiteral("Nome"), QStringLiteral("Codigo")};
    for (const Caso& c : casos) {
        TGISLinha objeto;
        // The field is named "NOME" while the label field is "Nome": names are matched without
        // case.
        objeto.Informacoes.Adicionar(QStringLiteral("NOME"), c.nome);
        objeto.Informacoes.Adicionar(QStringLiteral("Codigo"), c.codigo);
        EXPECT_EQ(mapa.ObterRotulo(&objeto), c.esperado) << c.nome.toStdString() << "/" << c.codigo.toStdString();
    }
}

TEST_F(GISControle, NomesDeRotuloDasCamadas)
{
    // Starts from no label fields so the list is rebuilt from the layers alone.
    mapa.Rotulos.clear();
    TGISCamada* rios = Camada(mapa, QStringLiteral("Rios"));
    TGISLinha* r = Linha({Tela(0, 0), Tela(10, 10)});
    r->Informacoes.Adicionar(QStringLiteral("CODIGO"), QStringLiteral("1"));
    r->Informacoes.Adicionar(QStringLiteral("nome"), QStringLiteral("A"));
    rios->Objetos.Add(r);
    TGISCamada* postos = Camada(mapa, QStringLiteral("Postos"));
    TGISLinha* p = Linha({Tela(0, 0), Tela(10, 10)});
    p->Informacoes.Adicionar(QStringLiteral("Estacao"), QStringLiteral("9"));
    postos->Objetos.Add(p);
    Camada(mapa, QStringLiteral("Vazia"));

    mapa.AtualizarRotulos();
    // The fields of the layer objects are added after "Nome"; the field "nome" appears as "Nome",
    // and the empty layer adds nothing.
    EXPECT_EQ(mapa.Rotulos, (QStringList{"Nome", "CODIGO", "Estacao"}));
    mapa.AtualizarRotulos();  // nothing added twice
    EXPECT_EQ(mapa.Rotulos.size(), 3);

    // The old entry is replaced: the output holds only the names ObterRotulos reports.
    QStringList nomes{QStringLiteral("velho")};
    mapa.ObterRotulos(nomes);
    EXPECT_EQ(nomes, (QStringList{"Codigo", "Nome", "Estacao"}));
}

// ---------------------------------------------------------------------------
// Selection

TEST_F(GISControle, SelecaoRecusadaMantemAAnteriorMasAvisaOsOuvintes)
{
    TGISLinha* a = Linha({Tela(10, 10), Tela(20, 20)}, QStringLiteral("A"));
    TGISLinha* b = Linha({Tela(30, 30), Tela(40, 40)}, QStringLiteral("B"));
    TGISCamada* camada = Camada(mapa, QStringLiteral("L"));
    camada->Objetos.Add(a);
    camada->Objetos.Add(b);
    TVisualizadorInformacoes visualizador;
    mapa.AtribuirVisualizadorInformacoes(&visualizador);
    TOuvinte ouvinte;
    mapa.RegistrarMouseEvent(&ouvinte);

    std::vector<TGISObjeto*> pedidos;
    bool permitir = true;
    // The handler sees the map as sender and a flag that starts true; whatever it leaves in the
    // flag decides the change.
    mapa.OnMudaObjetoSelecionado = [&](QObject* sender, TGISObjeto* novo, bool& podeMudar) {
        EXPECT_EQ(sender, &mapa);
        EXPECT_TRUE(podeMudar);  // starts true
        pedidos.push_back(novo);
        podeMudar = permitir;
    };
    mapa.SelecionarObjeto(a);
    EXPECT_EQ(mapa.ObjetoSelecionado(), a);
    EXPECT_EQ(visualizador.Informacoes(), QStringList{QStringLiteral("Nome=A")});

    permitir = false;
    mapa.SelecionarObjeto(nullptr);
    // The refused change keeps a selected, but the arrow follows the object asked for: hidden for
    // nullptr, shown again for b.
    EXPECT_EQ(mapa.ObjetoSelecionado(), a);
    EXPECT_FALSE(mapa.Seta()->Visivel());  // follows the refused object
    mapa.SelecionarObjeto(b);
    EXPECT_EQ(mapa.ObjetoSelecionado(), a);
    EXPECT_TRUE(mapa.Seta()->Visivel());
    // Listeners are told every requested object, refused or not.
    EXPECT_EQ(ouvinte.Selecionados, (std::vector<TGISObjeto*>{a, nullptr, b}));

    // The selected object again: nothing is asked or told.
    mapa.SelecionarObjeto(a);
    // Selecting the current object asks nothing and tells no one, so both counts stay at 3.
    EXPECT_EQ(pedidos.size(), 3u);
    EXPECT_EQ(ouvinte.Selecionados.size(), 3u);

    permitir = true;
    mapa.SelecionarObjeto(nullptr);
    EXPECT_EQ(mapa.ObjetoSelecionado(), nullptr);
    // The viewer's information is cleared with the selection.
    EXPECT_TRUE(visualizador.Informacoes().isEmpty());
}

TEST_F(GISControle, EsquecerObjetoSelecionadoNaoPerguntaNada)
{
    TGISLinha* a = Linha({Tela(10, 10), Tela(20, 20)}, QStringLiteral("A"));
    TGISLinha* b = Linha({Tela(30, 30), Tela(40, 40)}, QStringLiteral("B"));
    TGISCamada* camada = Camada(mapa, QStringLiteral("L"));
    camada->Objetos.Add(a);
    camada->Objetos.Add(b);
    TVisualizadorInformacoes visualizador;
    mapa.AtribuirVisualizadorInformacoes(&visualizador);
    TOuvinte ouvinte;
    mapa.RegistrarMouseEvent(&ouvinte);
    mapa.SelecionarObjeto(a);
    int perguntas = 0;
    mapa.OnMudaObjetoSelecionado = [&](QObject*, TGISObjeto*, bool& podeMudar) {
        ++perguntas;
        podeMudar = false;
    };

    // b is not the selected object, so nothing changes.
    mapa.EsquecerObjetoSelecionado(b);  // not the selected one
    EXPECT_EQ(mapa.ObjetoSelecionado(), a);
    // Forgetting the selected object clears it without asking the handler, hides the arrow,
    // empties the viewer and tells listeners nullptr.
    mapa.EsquecerObjetoSelecionado(a);
    EXPECT_EQ(mapa.ObjetoSelecionado(), nullptr);
    EXPECT_EQ(perguntas, 0);
    EXPECT_FALSE(mapa.Seta()->Visivel());
    EXPECT_TRUE(visualizador.Informacoes().isEmpty());
    EXPECT_EQ(ouvinte.Selecionados, (std::vector<TGISObjeto*>{a, nullptr}));
    camada->Objetos.Remove(a);
    // Drawing after a is freed must not reach it.
    mapa.Desenhar();  // nothing left pointing at the freed object
}

TEST_F(GISControle, RemoverACamadaDoSelecionadoEsqueceASelecao)
{
    TGISLinha* a = Linha({Tela(10, 10), Tela(20, 20)}, QStringLiteral("A"));
    TGISCamada* camada = Camada(mapa, QStringLiteral("L"));
    camada->Objetos.Add(a);
    mapa.SelecionarObjeto(a);
    // Taking out the layer that holds the selected object clears the selection.
    mapa.Camadas().Remove(camada);
    EXPECT_EQ(mapa.ObjetoSelecionado(), nullptr);
    mapa.Desenhar();
}

// However a selected object is freed, every map that shows it selected
// forgets it first; drawing afterwards never reaches the freed object.
TEST_F(GISControle, ObjetoSelecionadoLiberadoEEsquecidoPorTodoMapa)
{
    struct TCaso {
        const char* nome;
        std::function<void(TGISCamada*, TGISObjeto*)> liberar;
    };
    // Each way a layer's list can free or release the object: by pointer, by index, all at once,
    // by replacing the entry, and by extracting it and deleting it directly.
    const std::vector<TCaso> casos = {
        {"Remove", [](TGISCamada* c, TGISObjeto* o) { c->Objetos.Remove(o); }},
        {"Delete", [](TGISCamada* c, TGISObjeto*) { c->Objetos.Delete(0); }},
        {"Clear", [](TGISCamada* c, TGISObjeto*) { c->Objetos.Clear(); }},
        {"replaced", [](TGISCamada* c, TGISObjeto*) { c->Objetos.AtribuirGISObjeto(0, Linha({Tela(1, 1), Tela(2, 2)})); }},
        {"outside the layers",
         [](TGISCamada* c, TGISObjeto* o) {
             c->Objetos.Extract(o);
             delete o;
         }},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TGis outro;
        UmSegundoPorPixel(outro);
        TGISCamada* camada = Camada(mapa, QStringLiteral("L"));
        TGISLinha* a = Linha({Tela(10, 10), Tela(20, 20)}, QStringLiteral("A"));
        camada->Objetos.Add(a);
        TVisualizadorInformacoes visualizador;
        mapa.AtribuirVisualizadorInformacoes(&visualizador);
        TOuvinte ouvinte;
        mapa.RegistrarMouseEvent(&ouvinte);
        mapa.SelecionarObjeto(a);
        // The second map has no layers; it only holds a as its selection.
        outro.SelecionarObjeto(a);  // shown by a second map too
        ASSERT_FALSE(visualizador.Informacoes().isEmpty());

        caso.liberar(camada, a);
        EXPECT_EQ(mapa.ObjetoSelecionado(), nullptr);
        EXPECT_EQ(outro.ObjetoSelecionado(), nullptr);
        EXPECT_FALSE(mapa.Seta()->Visivel());
        EXPECT_TRUE(visualizador.Informacoes().isEmpty());
        // Listeners of the first map hear the selection and then nullptr when the object goes.
        EXPECT_EQ(ouvinte.Selecionados, (std::vector<TGISObjeto*>{a, nullptr}));
        mapa.Desenhar();
        outro.Desenhar();
        // Unregistered and the layer taken out, so each case starts with an empty map and a new
        // listener.
        mapa.RemoverRegistroMouseEvent(&ouvinte);
        mapa.Camadas().Remove(camada);
    }
}

// A map freed first leaves nothing behind in the object it had selected.
TEST_F(GISControle, MapaLiberadoAntesDoObjetoSelecionado)
{
    // The object is in no layer; the unique_ptr owns it.
    auto a = std::unique_ptr<TGISLinha>(Linha({Tela(10, 10), Tela(20, 20)}, QStringLiteral("A")));
    {
        TGis outro;
        outro.SelecionarObjeto(a.get());
        mapa.SelecionarObjeto(a.get());
    }
    // Both maps selected a; the one destroyed at the end of the block must leave nothing in a that
    // its deletion would touch, and the surviving map forgets a when it is freed.
    a.reset();
    EXPECT_EQ(mapa.ObjetoSelecionado(), nullptr);
    // Selected again and then left: the object owes nothing to the map.
    auto b = std::unique_ptr<TGISLinha>(Linha({Tela(10, 10), Tela(20, 20)}, QStringLiteral("B")));
    mapa.SelecionarObjeto(b.get());
    mapa.SelecionarObjeto(nullptr);
    // Deselected before it is freed, so drawing afterwards has nothing to reach.
    b.reset();
    mapa.Desenhar();
}

TEST_F(GISControle, VisualizadorETabelasDestruidosSaoEsquecidos)
{
    auto visualizador = std::make_unique<TVisualizadorInformacoes>();
    auto cores = std::make_unique<TTabelaDeCores>();
    mapa.AtribuirVisualizadorInformacoes(visualizador.get());
    mapa.AtribuirTabelaDeCores(cores.get());
    visualizador.reset();
    cores.reset();
    // Destroying the viewer or the colour table resets the map's pointers to them.
    EXPECT_EQ(mapa.VisualizadorInformacoes(), nullptr);
    EXPECT_EQ(mapa.TabelaDeCores(), nullptr);
    TGISLinha* a = Linha({Tela(10, 10), Tela(20, 20)}, QStringLiteral("A"));
    // An index with no table attached must still allow the object to be selected.
    a->IndiceCor = 0;
    Camada(mapa, QStringLiteral("L"))->Objetos.Add(a);
    mapa.SelecionarObjeto(a);
    EXPECT_EQ(mapa.ObjetoSelecionado(), a);
}

TEST_F(GISControle, VisualizarObjetoCentraESeleciona)
{
    TGISArea* area = Quadrado(600, 10, 630, 40, QStringLiteral("Q"));
    Camada(mapa, QStringLiteral("L"))->Objetos.Add(area);
    mapa.Desenhar();
    // With true the map centres on the object's area and selects it, keeping the zoom.
    mapa.VisualizarObjeto(area, true, 0);
    EXPECT_EQ(mapa.Projecao()->CentroMundo, Centro(area->Area()));
    EXPECT_EQ(mapa.ObjetoSelecionado(), area);
    EXPECT_DOUBLE_EQ(mapa.Projecao()->Zoom(), 1.0);
}

TEST_F(GISControle, VisualizarObjetoForaDaVisaoDeslocaSoOBastante)
{
    // 100 pixels right of the view (the view spans longitude -320..320).
    TGISArea* area = Quadrado(700, 230, 720, 250, QStringLiteral("Q"));
    Camada(mapa, QStringLiteral("L"))->Objetos.Add(area);
    mapa.Desenhar();
    mapa.VisualizarObjeto(area, false, 0);
    // The box widened by the arrow's length (100) must end inside the view.
    const TGISPosicao c = mapa.Projecao()->CentroMundo;
    EXPECT_EQ(c.Lat, 0);
    // The square spans longitude 380..400; widened by 100 its right edge is 500, and 500 - 320
    // gives a centre of 180, written as (720 - 320) + 100 - 320.
    EXPECT_EQ(c.Long, (720 - 320) + 100 - 320);
    EXPECT_EQ(mapa.ObjetoSelecionado(), area);
}

// Below the view: the object's box is normalised before the arrow's length
// widens it, so it ends 100 pixels inside the bottom edge.
TEST_F(GISControle, VisualizarObjetoAbaixoDaVisaoSobeOBastante)
{
    TGISArea* area = Quadrado(300, 500, 340, 520, QStringLiteral("Q"));
    Camada(mapa, QStringLiteral("L"))->Objetos.Add(area);
    mapa.Desenhar();
    mapa.VisualizarObjeto(area, false, 0);
    // The square spans latitude -260..-280; widened by 100 its lower edge is -380, and -380 + 240
    // gives a centre latitude of -140.
    EXPECT_EQ(mapa.Projecao()->CentroMundo, GISPosicao(-(520 + 100 - 480), 0));
    mapa.Desenhar();
    TListaDeObjetos lista;
    // After the move the square covers screen rows 360..380, so row 370 lies inside it.
    mapa.ObterListaDeObjetos(Point(320, 480 - 100 - 10), lista);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].Objeto, area);
}

// ---------------------------------------------------------------------------
// Listeners

TEST_F(GISControle, OuvinteRegistradoUmaVez)
{
    TOuvinteSimples a;
    mapa.RegistrarMouseEvent(&a);
    // Registering the same listener twice keeps one entry.
    mapa.RegistrarMouseEvent(&a);
    EXPECT_EQ(mapa.TotalMouseEvents(), 1);
    TOuvinteSimples b;
    mapa.RemoverRegistroMouseEvent(&b);  // not registered: nothing
    EXPECT_EQ(mapa.TotalMouseEvents(), 1);
    // Nothing is selected yet, so selecting nullptr is no change and no one is told.
    mapa.SelecionarObjeto(nullptr);  // same as the selection: nothing told
    EXPECT_EQ(a.Selecoes, 0);
    TGISLinha* linha = Linha({Tela(10, 10), Tela(20, 20)}, QStringLiteral("A"));
    Camada(mapa, QStringLiteral("L"))->Objetos.Add(linha);
    mapa.SelecionarObjeto(linha);
    EXPECT_EQ(a.Selecoes, 1);
    mapa.RemoverRegistroMouseEvent(&a);
    EXPECT_EQ(mapa.TotalMouseEvents(), 0);
}

// Listeners that register, leave or are destroyed while the others are
// told: the call goes over the listeners of the moment it began and skips
// those that left before their turn.
TEST_F(GISControle, OuvintesQueEntramSaemOuMorremDuranteOAviso)
{
    auto primeiro = std::make_unique<TOuvinte>();
    auto segundo = std::make_unique<TOuvinte>();
    auto terceiro = std::make_unique<TOuvinte>();
    auto novo = std::make_unique<TOuvinte>();
    TOuvinteSimples quarto;
    mapa.RegistrarMouseEvent(primeiro.get());
    mapa.RegistrarMouseEvent(segundo.get());
    mapa.RegistrarMouseEvent(terceiro.get());
    mapa.RegistrarMouseEvent(&quarto);
    primeiro->AoSelecionar = [&] {
        segundo.reset();                                // destroyed before its turn
        mapa.RemoverRegistroMouseEvent(&quarto);        // leaves before its turn
        mapa.RegistrarMouseEvent(novo.get());           // joins during the call
        mapa.RemoverRegistroMouseEvent(primeiro.get()); // leaves itself
    };
    TGISLinha* linha = Linha({Tela(10, 10), Tela(20, 20)}, QStringLiteral("A"));
    Camada(mapa, QStringLiteral("L"))->Objetos.Add(linha);
    mapa.SelecionarObjeto(linha);

    EXPECT_EQ(primeiro->Selecionados.size(), 1u);
    EXPECT_EQ(terceiro->Selecionados.size(), 1u);
    EXPECT_EQ(quarto.Selecoes, 0);
    EXPECT_TRUE(novo->Selecionados.empty());
    EXPECT_EQ(mapa.TotalMouseEvents(), 2);  // terceiro, novo

    // A destroyed listener is dropped from the registry by itself.
    terceiro.reset();
    // Destruction alone removes terceiro, leaving novo.
    EXPECT_EQ(mapa.TotalMouseEvents(), 1);
    mapa.SelecionarObjeto(nullptr);
    // The change from the line to nullptr reaches only novo.
    EXPECT_EQ(novo->Selecionados, std::vector<TGISObjeto*>{nullptr});
}

TEST_F(GISControle, CliqueEPressionarESoltarDentroComOBotaoEsquerdo)
{
    TOuvinte ouvinte;
    mapa.RegistrarMouseEvent(&ouvinte);
    QStringList eventos;
    mapa.OnClick = [&](QObject*) { eventos << QStringLiteral("OnClick"); };
    mapa.OnMouseUp = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        eventos << QStringLiteral("OnMouseUp");
    };
    mapa.OnMouseDown = [&](QObject*, Qt::MouseButton botao, Qt::KeyboardModifiers, int x, int y) {
        eventos << QStringLiteral("OnMouseDown %1 %2 %3").arg(int(botao)).arg(x).arg(y);
    };

    QTest::mouseClick(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    // Order is OnMouseDown, OnClick, OnMouseUp; the button arrives as its Qt value (1 for the left
    // button) and the position in widget pixels.
    EXPECT_EQ(eventos, (QStringList{"OnMouseDown 1 30 40", "OnClick", "OnMouseUp"}));
    EXPECT_EQ(ouvinte.Eventos, (QStringList{"down", "click", "up"}));
    EXPECT_EQ(ouvinte.UltimoPonto, Point(30, 40));

    // Right button, or a release outside the control: no click.
    eventos.clear();
    ouvinte.Eventos.clear();
    // A right-button click gives press and release but no click.
    QTest::mouseClick(&mapa, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    QTest::mousePress(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    // The release at x 700 lies outside the 640-pixel-wide control, so the left press produces no
    // click either.
    QTest::mouseRelease(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(700, 40));
    EXPECT_FALSE(eventos.contains(QStringLiteral("OnClick")));
    EXPECT_EQ(ouvinte.Eventos, (QStringList{"down", "up", "down", "up"}));

    ouvinte.Eventos.clear();
    QMouseEvent movimento(QEvent::MouseMove, QPointF(50, 60), mapa.mapToGlobal(QPointF(50, 60)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
    // A move inside the control reaches listeners as "move"; the leave event is told last.
    QApplication::sendEvent(&mapa, &movimento);
    QEvent saida(QEvent::Leave);
    QApplication::sendEvent(&mapa, &saida);
    EXPECT_TRUE(ouvinte.Eventos.contains(QStringLiteral("move")));
    EXPECT_EQ(ouvinte.Eventos.last(), QStringLiteral("leave"));
}

// OnClick may end a click: its listeners do not see it, the release still
// goes out, and the next click is told again.
TEST_F(GISControle, CliqueInterrompidoNaoChegaAosOuvintes)
{
    TOuvinte ouvinte;
    mapa.RegistrarMouseEvent(&ouvinte);
    bool interromper = true;
    TPoint ponto{};
    mapa.OnClick = [&](QObject*) {
        // PontoDoClique gives the position of the click being handled.
        ponto = mapa.PontoDoClique();
        if (interromper)
            mapa.InterromperClique();
    };
    QTest::mouseClick(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(ponto, Point(30, 40));
    // InterromperClique stops the click before listeners see it; the release still reaches them.
    EXPECT_EQ(ouvinte.Eventos, (QStringList{"down", "up"}));
    ouvinte.Eventos.clear();
    interromper = false;
    // The interruption lasts for one click only; the next is told in full.
    QTest::mouseClick(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(31, 41));
    EXPECT_EQ(ponto, Point(31, 41));
    EXPECT_EQ(ouvinte.Eventos, (QStringList{"down", "click", "up"}));
}

// A double click is told, then its press; its release is no click.
TEST_F(GISControle, DuploCliqueNaoViraClique)
{
    TOuvinte ouvinte;
    mapa.RegistrarMouseEvent(&ouvinte);
    int duplos = 0, cliques = 0;
    mapa.OnDblClick = [&](QObject*) { ++duplos; };
    mapa.OnClick = [&](QObject*) { ++cliques; };
    QTest::mouseClick(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    const QPointF p(30, 40);
    QMouseEvent duplo(QEvent::MouseButtonDblClick, p, mapa.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The double-click event is told as "dblclick" followed by "down".
    QApplication::sendEvent(&mapa, &duplo);
    QTest::mouseRelease(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(ouvinte.Eventos, (QStringList{"down", "click", "up", "dblclick", "down", "up"}));
    EXPECT_EQ(duplos, 1);
    // The release after the double click does not fire OnClick again, so only the first click
    // counts.
    EXPECT_EQ(cliques, 1);
}

TEST_F(GISControle, ErroDeUmOuvinteEMostradoENaoSaiDoEvento)
{
    TOuvinte ouvinte;
    mapa.RegistrarMouseEvent(&ouvinte);
    // The exception from OnClick is caught by the map and passed to MostrarErro.
    mapa.OnClick = [](QObject*) { throw Exception(QStringLiteral("falhou")); };
    QTest::mouseClick(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(erros, QStringList{QStringLiteral("falhou")});
    EXPECT_EQ(ouvinte.Eventos.last(), QStringLiteral("up"));  // the release still goes out
}

TEST_F(GISControle, OuvintesPintamNoCanvasDoMapaDuranteAPintura)
{
    mapa.AtribuirCor(Cor::Branco);
    mapa.Desenhar();
    TOuvinte ouvinte;
    mapa.RegistrarMouseEvent(&ouvinte);
    bool pintou = false;
    ouvinte.AoPintar = [&] {
        QPainter* canvas = mapa.ObterCanvas();
        ASSERT_NE(canvas, nullptr);
        canvas->fillRect(QRect(0, 0, 10, 10), Qt::green);
        pintou = true;
    };
    bool onPaint = false;
    mapa.OnPaint = [&](QObject*) { onPaint = true; };
    // grab() paints the widget; listeners are called during that paint with the map's canvas.
    const QImage tela = mapa.grab().toImage();
    EXPECT_TRUE(pintou);
    EXPECT_TRUE(onPaint);
    // The canvas is available only while painting.
    EXPECT_EQ(mapa.ObterCanvas(), nullptr);
    // The listener's green square shows on screen over the white map.
    EXPECT_EQ(tela.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(tela.pixelColor(20, 20), QColor(255, 255, 255));
    // The overlay never reaches the back buffer.
    EXPECT_EQ(Pixel(mapa, 5, 5), QColor(255, 255, 255));
}

// ---------------------------------------------------------------------------
// Navigation

TEST_F(GISControle, FitToCamadaDeNomeDesconhecidoNaoFazNada)
{
    Camada(mapa, QStringLiteral("Rios"))->Objetos.Add(Linha({Tela(0, 0), Tela(100, 100)}));
    mapa.Projecao()->CentroMundo = GISPosicao(7, 9);
    mapa.FitToCamada(QStringLiteral("Estradas"));
    EXPECT_EQ(mapa.Projecao()->CentroMundo, GISPosicao(7, 9));
    EXPECT_DOUBLE_EQ(mapa.Projecao()->Zoom(), 1.0);
    // With an unknown layer name nothing moves.
    mapa.ZoomArea(QStringLiteral("Estradas"), 0);
    EXPECT_EQ(mapa.Projecao()->CentroMundo, GISPosicao(7, 9));
    // Names are matched without case; index 1 in a one-object layer throws.
    EXPECT_THROW(mapa.ZoomArea(QStringLiteral("rios"), 1), EListError);
}

TEST_F(GISControle, FitToCamadaMostraDezenoveVezesAExtensaoNoCentroDaCamada)
{
    TGISCamada* camada = Camada(mapa, QStringLiteral("Rios"));
    camada->Objetos.Add(Linha({GISPosicao(100, 200), GISPosicao(124, 232)}));
    // Limits are cleared so the fit must recompute them from the object.
    camada->Objetos.Limites = TGISRet{};  // flat: refreshed first
    mapa.FitToCamada(QStringLiteral("RIOS"));
    EXPECT_EQ(camada->Objetos.Limites, GISRet(100, 200, 124, 232));
    // The view centres on the middle of 100..124 and 200..232.
    EXPECT_EQ(mapa.Projecao()->CentroMundo, GISPosicao(112, 216));
    // 19 x 24 = 456 arc-seconds of latitude fill the 480-pixel height.
    EXPECT_NEAR(mapa.Projecao()->Zoom(), 480.0 / 456.0, 1e-9);
}

TEST_F(GISControle, VisaoIgnoraZoomQueNaoENumero)
{
    mapa.Visao(GISPosicao(10, 20), 4.0);
    EXPECT_EQ(mapa.Projecao()->CentroMundo, GISPosicao(10, 20));
    EXPECT_DOUBLE_EQ(mapa.Projecao()->Zoom(), 4.0);
    // A NaN zoom is ignored while the centre still moves; the same holds when set on the
    // projection directly.
    mapa.Visao(GISPosicao(30, 40), std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(mapa.Projecao()->CentroMundo, GISPosicao(30, 40));
    EXPECT_DOUBLE_EQ(mapa.Projecao()->Zoom(), 4.0);
    mapa.Projecao()->DoAtribuirZoom(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(mapa.Projecao()->Zoom(), 4.0);
    mapa.Visao(GISPosicao(30, 40), 1e9);
    // Zoom is clamped to 50000 at the top and 0.1 at the bottom.
    EXPECT_DOUBLE_EQ(mapa.Projecao()->Zoom(), 50000.0);
    mapa.Visao(GISPosicao(30, 40), 0.0);
    EXPECT_DOUBLE_EQ(mapa.Projecao()->Zoom(), 0.1);
}

TEST_F(GISControle, ZoomInteligenteDeCamadasEImagens)
{
    mapa.Desenhar();
    TGISCamada* camada = Camada(mapa, QStringLiteral("L"));
    // 160 x 120 pixels of a 640 x 480 map: filled from zoom 4.
    camada->Objetos.Add(Linha({GISPosicao(0, 0), GISPosicao(120, 160)}));
    auto* imagem = new TGISImagem;
    imagem->AtribuirArea(GISRet(0, 0, 48, 32));  // the world is 480 x 640
    camada->Objetos.Add(imagem);
    auto* plana = new TGISImagem;
    plana->AtribuirArea(GISRet(10, 10, 10, 50));  // no latitude span
    plana->ZoomMinimo = 3.0;
    camada->Objetos.Add(plana);
    TGISCamada* vazia = Camada(mapa, QStringLiteral("V"));
    vazia->ZoomMinimo = 1.5;

    mapa.CalcularZoomInteligente();
    // The layer's 120 × 160 extent fills the map when 480 / 120 = 640 / 160 = 4.
    EXPECT_DOUBLE_EQ(camada->ZoomMinimo, 4.0);
    // The image spans 48 of latitude and 32 of longitude; 480 / 48 = 10 and 640 / 32 = 20, and the
    // smaller, 10, is taken.
    EXPECT_DOUBLE_EQ(imagem->ZoomMinimo, 10.0);
    // An image with no latitude span keeps the minimum it had.
    EXPECT_DOUBLE_EQ(plana->ZoomMinimo, 3.0);
    // An empty layer keeps the whole world as its limits.
    EXPECT_DOUBLE_EQ(vazia->ZoomMinimo, 480.0 / 648000.0);
}

TEST_F(GISControle, FitToWindowCentraTudoOuNadaMuda)
{
    {
        // Nothing visible: the 60 arc-second square around (0, 0) spans less
        // than a pixel of the whole world, so the view stays.
        TGis padrao;
        padrao.resize(640, 480);
        padrao.Projecao()->CentroMundo = GISPosicao(5, 5);
        padrao.FitToWindow();
        // Nothing is visible, so centre and zoom stay as set.
        EXPECT_EQ(padrao.Projecao()->CentroMundo, GISPosicao(5, 5));
        EXPECT_DOUBLE_EQ(padrao.Projecao()->Zoom(), 1.0);
    }

    TGISCamada* camada = Camada(mapa, QStringLiteral("L"));
    camada->Objetos.Add(Linha({GISPosicao(1000, 2000), GISPosicao(1060, 2040)}));
    camada->Objetos.Add(Linha({GISPosicao(1100, 2080), GISPosicao(1120, 2100)}));
    TGISCamada* oculta = Camada(mapa, QStringLiteral("O"));
    oculta->Visivel = false;
    oculta->Objetos.Add(Linha({GISPosicao(-5000, -5000), GISPosicao(-4000, -4000)}));
    mapa.FitToWindow();
    // Only the visible layer counts: latitude 1000..1120 and longitude 2000..2100 centre on (1060,
    // 2050).
    EXPECT_EQ(mapa.Projecao()->CentroMundo, GISPosicao(1060, 2050));
    // 120 of latitude fill 480 pixels at zoom 4, while 100 of longitude would allow 6.4; the
    // smaller is taken.
    EXPECT_NEAR(mapa.Projecao()->Zoom(), 4.0, 1e-9);  // 120 lat -> 480 pixels
}

// ---------------------------------------------------------------------------
// Layers

TEST_F(GISControle, OrdemDasCamadas)
{
    for (const char* nome : {"A", "B", "C"})
        Camada(mapa, QString::fromLatin1(nome));
    auto nomes = [this] {
        QStringList l;
        mapa.ObterNomesCamadas(l);
        return l.join(QString());
    };
    // Names are matched without case; bringing A to the front moves it to the end of the list, the
    // top.
    mapa.TrazerParaFrente(QStringLiteral("a"));
    EXPECT_EQ(nomes(), QStringLiteral("BCA"));
    TGISCamada* c = mapa.ObterCamada(QStringLiteral("C"));
    mapa.EnviarParaTras(QStringLiteral("C"));
    // Sending C back moves it to the start; the same layer object is kept.
    EXPECT_EQ(nomes(), QStringLiteral("CBA"));
    EXPECT_EQ(mapa.ObterCamada(QStringLiteral("c")), c);  // kept alive
    // MoverParaFrente and MoverParaTras shift one place: C from index 0 to 1, then A from index 2
    // to 1.
    mapa.MoverParaFrente(QStringLiteral("C"));
    EXPECT_EQ(nomes(), QStringLiteral("BCA"));
    mapa.MoverParaTras(QStringLiteral("A"));
    EXPECT_EQ(nomes(), QStringLiteral("BAC"));
    // C is already at the top and B at the bottom, so a further step throws EListError.
    EXPECT_THROW(mapa.MoverParaFrente(QStringLiteral("C")), EListError);
    EXPECT_THROW(mapa.MoverParaTras(QStringLiteral("B")), EListError);
    // An unknown name changes nothing.
    mapa.TrazerParaFrente(QStringLiteral("Z"));
    EXPECT_EQ(nomes(), QStringLiteral("BAC"));
    EXPECT_EQ(mapa.ObterCamada(QStringLiteral("Z")), nullptr);
}

TEST_F(GISControle, ListaDeCamadas)
{
    TGISCamadaList lista;
    auto* rios = new TGISCamada(QStringLiteral("Rios"));
    auto* postos = new TGISCamada(QStringLiteral("Postos"));
    EXPECT_EQ(lista.Add(rios), 0);
    EXPECT_EQ(lista.Add(postos), 1);
    // Adding a layer that is already there returns its index and adds nothing.
    EXPECT_EQ(lista.Add(rios), 0);
    EXPECT_EQ(lista.Count(), 2);
    // Names are looked up without case; an unknown name gives -1.
    EXPECT_EQ(lista.IndexOf(QStringLiteral("RIOS")), 0);
    EXPECT_EQ(lista.IndexOf(QStringLiteral("Estradas")), -1);
    TGISLinha* linha = Linha({GISPosicao(0, 0), GISPosicao(1, 1)});
    postos->Objetos.Add(linha);
    EXPECT_EQ(lista.ObterCamadaPeloObjeto(linha), postos);
    TGISLinha solta;
    EXPECT_EQ(lista.ObterCamadaPeloObjeto(&solta), nullptr);
    // Extract returns the layer and takes it out of the list without deleting it, so it is freed
    // here.
    EXPECT_EQ(lista.Extract(postos), postos);
    EXPECT_EQ(lista.Count(), 1);
    EXPECT_THROW(lista.ObterGISCamada(1), EListError);
    delete postos;
}

// The map sets its layer's pen, brush and label font only when an object
// draws with them: the picture is the one drawn setting all three before
// every object, with lines, areas, points and texts of their own pens,
// brushes and fonts mixed in one layer.
TEST_F(GISControle, RedrawEqualsSettingPenBrushAndFontBeforeEveryObject)
{
    // A map of its own, hiding the fixture's map.
    TGis mapa;
    UmSegundoPorPixel(mapa);
    mapa.Pen = TCaneta{0x00AA00, 3, 0};
    mapa.Brush = TPincel{0xAA0000, 0};
    mapa.FonteRotulo.Fonte = QFont(QStringLiteral("Sans"), 14);
    TGISCamada* camada = Camada(mapa, QStringLiteral("Mistura"));
    // Twelve groups of a line, a square, a symbol, every third group a text, and an unstyled line,
    // each group 50 pixels to the right of the last.
    for (int i = 0; i < 12; ++i) {
        const int x = 20 + 50 * i;
        auto* linha = Linha({Tela(x, 20), Tela(x + 30, 120), Tela(x + 10, 200)});
        linha->Pen = TCaneta{TColor(0x000010 * i), 1 + i % 3, i % 4};
        camada->Objetos.Add(linha);
        auto* area = Quadrado(x, 220, x + 35, 260, QStringLiteral("A"));
        area->Brush = TPincel{TColor(0x1000 * i + 0x30), i % 7};
        area->Pen = TCaneta{0x0000FF, i % 2 + 1, 0};
        camada->Objetos.Add(area);
        TGISPonto* ponto = Ponto(x + 15, 300, QString(), 9 + i);
        ponto->Forma = i % 2 ? gisCirculo : gisQuadrado;
        camada->Objetos.Add(ponto);
        if (i % 3 == 0) {
            auto* texto = new TGISTexto;
            texto->AtribuirPosicao(Tela(x + 15, 360 + i));
            texto->Texto = QStringLiteral("T%1").arg(i);
            texto->Fonte.Fonte = QFont(QStringLiteral("Serif"), 8 + i, QFont::Bold);
            texto->Fonte.Cor = 0x404040;
            camada->Objetos.Add(texto);
        }
        camada->Objetos.Add(Linha({Tela(x, 420), Tela(x + 40, 470)}));
    }
    mapa.Desenhar();

    QImage esperado(mapa.size(), QImage::Format_RGB32);
    esperado.fill(CorParaQColor(mapa.Cor()));
    {
        QPainter canvas(&esperado);
        // The painter starts from the widget's font, so the label font is set only when it
        // differs.
        canvas.setFont(mapa.font());
        for (TGISObjeto* o : camada->Objetos) {
            canvas.setBrush(ParaQBrush(mapa.Brush));
            canvas.setPen(ParaQPen(mapa.Pen));
            if (canvas.font() != mapa.FonteRotulo.Fonte)
                canvas.setFont(mapa.FonteRotulo.Fonte);
            // The reference sets the map's brush, pen and label font before every object and lets
            // the object draw itself.
            o->Desenhar(canvas, *mapa.Projecao(), false);
        }
    }
    const QImage& imagem = mapa.ObterAreaDeDesenho();
    ASSERT_EQ(imagem.size(), esperado.size());
    int diferentes = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            diferentes += imagem.pixel(x, y) != esperado.pixel(x, y);
    EXPECT_EQ(diferentes, 0);
    int pintados = 0;
    for (int y = 0; y < esperado.height(); ++y)
        for (int x = 0; x < esperado.width(); ++x)
            pintados += esperado.pixel(x, y) != esperado.pixel(0, 0);
    // More than 5000 painted pixels: an empty picture cannot pass as equal.
    EXPECT_GT(pintados, 5000);
}

// The screen points a line or polygon part draws with, as the drawing rule
// states it: the first point, then every point 2 pixels or more away on
// either axis from the last one kept. Projected one by one.
QPolygon PontosDesbastados(const TGISLinha& linha, int parte, const TGISProjecao& projecao)
{
    // Each vertex is projected alone and compared with the last kept point, e.g. columns 10, 11,
    // 12 on one row keep 10 and 12 and drop 11.
    QPolygon r;
    const int n = linha.Partes[parte]->Count();
    for (int i = 0; i < n; ++i) {
        const TPoint p = projecao.MundoParaTela(linha.ObterPonto(parte, i));
        if (r.isEmpty() || std::abs(p.X - r.last().x()) >= 2 || std::abs(p.Y - r.last().y()) >= 2)
            r << QPoint(p.X, p.Y);
    }
    return r;
}

// Many random lines and some polygons, with every pen a layer can give them
// (widths 0 to 5, every style, dashed ones included, opaque, clear and
// system colours), drawn by the map, against each part's thinned integer
// points drawn one object at a time on a plain painter. The parts run in
// steps of 0 or 1 pixel (runs of duplicates and of points the thinning
// drops), with some long jumps, closed rings, single points, parts wholly
// inside one pixel and lines partly or wholly off the screen, at scales
// where vertices fall on and between pixels.
class GISRedesenhoIdentico : public ::testing::TestWithParam<double> {};

TEST_P(GISRedesenhoIdentico, MapLinesEqualThinnedIntegerPolylinesOnAPlainPainter)
{
    TGis mapa;
    UmSegundoPorPixel(mapa);
    mapa.Projecao()->DoAtribuirZoom(GetParam());
    TGISCamada* camada = Camada(mapa, QStringLiteral("Linhas"));
    const TColor cores[] = {Cor::Preto, 0x3060C0, Cor::Vermelho, Cor::Nenhuma, Cor::TextoJanelaSistema,
                            Cor::JanelaSistema, 0x00A0FF};
    // A fixed seed, so every run draws the same objects.
    std::mt19937 gerador(77);
    auto uniforme = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(gerador); };
    // World positions around the screen (wider by the scale), and 40 pixels
    // beyond it: a wide pen never reaches the screen from a box outside it.
    const double porPixel = 1.0 / GetParam();
    // Half spans of 360 by 280 pixels in world units: the 320 by 240 half screen plus 40 pixels.
    const int meiaLargura = int(360 * porPixel), meiaAltura = int(280 * porPixel);
    for (int n = 0; n < 3000; ++n) {
        // Every seventh object is a polygon; one in six objects has two parts.
        TGISLinha* linha = n % 7 == 0 ? new TGISArea : new TGISLinha;
        const int partes = uniforme(0, 5) == 0 ? 2 : 1;
        for (int k = 0; k < partes; ++k) {
            QVector<TGISPosicao> vertices;
            int lat = uniforme(-meiaAltura, meiaAltura), lng = uniforme(-meiaLargura, meiaLargura);
            // One part in ten gets 1 to 3 vertices; the rest get 2 to 60.
            const int total = uniforme(0, 9) == 0 ? uniforme(1, 3) : uniforme(2, 60);
            const bool minusculo = uniforme(0, 12) == 0;  // every vertex within one pixel
            for (int v = 0; v < total; ++v) {
                vertices << GISPosicao(lat, lng);
                // When no part is tiny, one step in sixteen jumps up to 40 pixels plus one world
                // unit, salto 1 or 2 moves up to 2 units, and the rest up to 1, each axis
                // independently forward, back or not at all.
                const int salto = minusculo ? 0 : uniforme(0, 15);
                const int passo = salto == 0 ? int(40 * porPixel) : (salto < 3 ? 2 : 1);
                lat += uniforme(-1, 1) * (salto == 0 ? uniforme(1, passo + 1) : uniforme(0, passo));
                lng += uniforme(-1, 1) * (salto == 0 ? uniforme(1, passo + 1) : uniforme(0, passo));
                // A tiny part resets every vertex to its first, so the part is one position
                // repeated.
                if (minusculo) {
                    lat = vertices.first().Lat;
                    lng = vertices.first().Long;
                }
            }
            // One in seven parts with more than three vertices is closed by repeating the first
            // vertex.
            if (total > 3 && uniforme(0, 6) == 0)
                vertices << vertices.first();  // a closed ring
            linha->Partes.Add(new TGISPosicaoList(vertices));
        }
        linha->CalcularLimites();
        // Wholly off the screen, far from its edges.
        const int longe = uniforme(0, 15) == 0 ? 1 : 0;
        if (longe)
            linha->AtribuirPosicao(GISPosicao(uniforme(0, 1) ? int(400 * porPixel) : 0, int(800 * porPixel)));
        // One of the seven colours, width 0 to 5 and style 0 to 5 for the pen; polygons also get a
        // brush style from 0 to 7.
        linha->Pen = TCaneta{cores[uniforme(0, 6)], uniforme(0, 5), uniforme(0, 5)};
        if (auto* area = dynamic_cast<TGISArea*>(linha))
            area->Brush = TPincel{cores[uniforme(0, 6)], uniforme(0, 7)};
        camada->Objetos.Add(linha);
    }
    mapa.Desenhar();

    QImage esperado(mapa.size(), QImage::Format_RGB32);
    esperado.fill(CorParaQColor(mapa.Cor()));
    {
        QPainter canvas(&esperado);
        for (TGISObjeto* o : camada->Objetos) {
            // Every object in this layer was created as a line or a polygon.
            const auto* linha = static_cast<const TGISLinha*>(o);
            const auto* area = dynamic_cast<const TGISArea*>(o);
            canvas.setPen(ParaQPen(linha->Pen));
            canvas.setBrush(area ? ParaQBrush(area->Brush) : QBrush(Qt::NoBrush));
            for (int k = 0; k < linha->Partes.Count(); ++k) {
                const QPolygon pontos = PontosDesbastados(*linha, k, *mapa.Projecao());
                // Polygons are filled with the odd-even rule; lines drawn as open polylines
                // through the thinned points.
                if (area)
                    canvas.drawPolygon(pontos, Qt::OddEvenFill);
                else
                    canvas.drawPolyline(pontos);
            }
        }
    }
    const QImage& imagem = mapa.ObterAreaDeDesenho();
    ASSERT_EQ(imagem.size(), esperado.size());
    int diferentes = 0, pintados = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            diferentes += imagem.pixel(x, y) != esperado.pixel(x, y);
            pintados += esperado.pixel(x, y) != esperado.pixel(0, 0);
        }
    EXPECT_EQ(diferentes, 0);
    // More than 20000 painted pixels, so a blank picture cannot pass.
    EXPECT_GT(pintados, 20000);
}

// Zoom 1 puts vertices on whole pixels; 0.37 and 2.6 put them between pixels.
INSTANTIATE_TEST_SUITE_P(Escalas, GISRedesenhoIdentico, ::testing::Values(1.0, 0.37, 2.6));

}  // namespace

#include "GISControleTest.moc"
