// Map elements without pixels: vertex frame, limits, fitting, corridor
// outlines, thinning, point boxes, text areas, circular outlines, composites,
// the scripted input boxes and picture dialog, and the ".geo" file.
#include "EntradasHostis.h"
#include "TrocaNaAbertura.h"
#include "halvium/TabelaDeCores.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "telvarn/GISElementos.h"
#include "telvarn/GISProjecao.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr double PI = 3.141592653589793;

// World (lat, long) -> screen (320 + long, 240 - lat): one arc-second a pixel
// on a 640 x 480 drawing area.
void UmSegundoPorPixel(TGISProjecaoMercator& p)
{
    // The world area of 480 by 640 arc-seconds is matched to a 640 by 480 screen, so one
    // arc-second maps to one pixel. Centring the world on (0, 0) then puts the world origin at
    // screen (320, 240), and zoom 1 keeps that scale.
    p.DoAtribuirAreaMundo(GISRet(0, 0, 480, 640));
    p.DoAtribuirAreaTela(Rect(0, 0, 640, 480));
    p.CentroMundo = GISPosicao(0, 0);
    p.DoAtribuirZoom(1.0);
}

// Inverts the mapping set up above, so cases can be written in pixels. For example, Tela(330, 250)
// gives latitude 240 - 250 = -10 and longitude 330 - 320 = 10, which is the position the point
// configuration expects after a click there.
TGISPosicao Tela(int x, int y) { return GISPosicao(240 - y, x - 320); }

// Input boxes answered from a list; every question is recorded.
struct TRespostas {
    // Answers are consumed front first, one per question. A null QString stands for a cancelled
    // box and yields the box's default.
    std::deque<QString> respostas;
    // Each question is joined with '|' so a whole question can be compared as one string.
    QStringList perguntas;  // "title|prompt|default"
    // Holds the handler that was installed before this one; the destructor puts it back, so this
    // fake does not outlive the test that created it.
    TCaixaDeEntrada anterior;

    // The lambda captures this, so the object must stay alive, and at the same address, for as
    // long as the handler is installed.
    explicit TRespostas(std::initializer_list<QString> r) : respostas(r)
    {
        anterior = AtribuirCaixaDeEntrada([this](const QString& t, const QString& p, const QString& d) {
            perguntas << t + QLatin1Char('|') + p + QLatin1Char('|') + d;
            // Running out of answers is reported as a failure, but "0" is still returned. The line
            // and polygon configurations give up on "0", so a configuration that keeps asking
            // stops instead of looping forever.
            if (respostas.empty()) {
                ADD_FAILURE() << "more questions than answers";
                return QStringLiteral("0");
            }
            QString r = respostas.front();
            respostas.pop_front();
            return r.isNull() ? d : r;  // a null answer is a cancelled box
        });
    }
    // Restores the earlier handler even when an assertion leaves the test early, because the
    // destructor runs on scope exit.
    ~TRespostas() { AtribuirCaixaDeEntrada(anterior); }
};

// A paint device that records the polygons and polylines drawn on it.
class TGravador : public QPaintDevice {
public:
    // One recorded draw call: the vertices as integer points and the mode QPainter asked for,
    // which tells a polyline from a filled polygon.
    struct TChamada {
        QVector<QPoint> pontos;
        QPaintEngine::PolygonDrawMode modo;
    };

    // The engine claims every feature so that QPainter hands polygons and polylines to drawPolygon
    // instead of emulating them. Only polygon calls are recorded.
    class TMotor : public QPaintEngine {
    public:
        explicit TMotor(TGravador& g) : QPaintEngine(AllFeatures), m_g(g) {}
        // Begin and end always succeed, so a QPainter opened on the recorder is active. State
        // changes and pixmaps are ignored.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        Type type() const override { return User; }
        void drawPolygon(const QPoint* pontos, int n, PolygonDrawMode modo) override
        {
            m_g.chamadas.push_back({QVector<QPoint>(pontos, pontos + n), modo});
        }
        // The floating-point overload rounds each vertex with toPoint, so expected values can be
        // written as integer points whichever overload QPainter picks.
        void drawPolygon(const QPointF* pontos, int n, PolygonDrawMode modo) override
        {
            QVector<QPoint> v;
            for (int i = 0; i < n; ++i)
                v << pontos[i].toPoint();
            m_g.chamadas.push_back({v, modo});
        }

    private:
        TGravador& m_g;
    };

    TGravador() : m_motor(*this) {}
    // paintEngine is const in QPaintDevice, but QPainter needs a mutable engine. The engine lives
    // inside this object, hence the const_cast.
    QPaintEngine* paintEngine() const override { return const_cast<TMotor*>(&m_motor); }
    // Reports a 1000 by 1000 device at 96 dpi with a pixel ratio of 1, which gives QPainter the
    // metrics it queries when it begins. Any other metric gets 24.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 24;
        }
    }

    // Calls are appended in the order they are drawn, so an index identifies the part that
    // produced the call.
    std::vector<TChamada> chamadas;

private:
    // Built with a reference to the enclosing device, which paintEngine returns.
    TMotor m_motor;
};

// Builds a vector from a brace list so the table cases can write point lists inline.
QVector<TPoint> Pontos(std::initializer_list<TPoint> p) { return QVector<TPoint>(p); }

QVector<QPoint> QPontos(std::initializer_list<QPoint> p) { return QVector<QPoint>(p); }

}  // namespace

// ---------------------------------------------------------------------------
// Vertex frame

TEST(GISElementosVertices, UnturnedFastPathEqualsTrigFormulaOnRandomVertices)
{
    // Stored vertices span the whole world in both directions, positions any
    // valid position: at orientation 0 the trig formula must give exactly
    // stored + Posicao, which the lines use without trigonometry.
    std::mt19937_64 rng(20261214);
    // Stored offsets range over twice the span of positions, so stored + Posicao can reach the
    // whole world in either direction. The upper position bounds are one short of the lower
    // bounds' magnitude.
    std::uniform_int_distribution<int> lat(-648000, 648000), lng(-1296000, 1296000);
    std::uniform_int_distribution<int> pLat(-324000, 323999), pLong(-648000, 647999);
    // Every mismatch is counted, but only the first four are printed, so a systematic error does
    // not flood the output.
    int diferentes = 0;
    // The number of rounds is whatever RodadasDeVarredura returns when given twenty million.
    for (int i = 0; i < RodadasDeVarredura(20'000'000); ++i) {
        const TGISPosicao s{lat(rng), lng(rng)};
        const TGISPosicao p{pLat(rng), pLong(rng)};
        const TGISPosicao g = GirarVertice(s, p, 0.0);
        // Exact integer equality is required: at orientation 0, the trig formula must agree bit
        // for bit with the plain sum the lines use.
        if (g.Lat != s.Lat + p.Lat || g.Long != s.Long + p.Long) {
            if (++diferentes < 5)
                ADD_FAILURE() << "stored (" << s.Lat << ", " << s.Long << ") at (" << p.Lat << ", " << p.Long
                              << ") gave (" << g.Lat << ", " << g.Long << ")";
        }
    }
    EXPECT_EQ(diferentes, 0);
}

TEST(GISElementosVertices, TurnedLineTurnsItsVerticesAboutItsPosition)
{
    TGISLinha linha;
    // At orientation 0, ObterPonto is stored + Posicao. For example, (5, 7) at (100, 200) reads
    // (105, 207).
    linha.AtribuirPosicao(GISPosicao(100, 200));
    linha.Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{GISPosicao(5, 7), GISPosicao(0, 100)}));
    EXPECT_EQ(linha.ObterPonto(0, 0), GISPosicao(105, 207));
    EXPECT_EQ(linha.ObterPonto(0, 1), GISPosicao(100, 300));

    linha.AtribuirOrientacao(PI / 2);
    // (0, 100) is 100 arc-seconds east; a quarter turn counter-clockwise puts it north.
    EXPECT_EQ(linha.ObterPonto(0, 1), GISPosicao(200, 200));
    // AtribuirPonto takes a world position and stores it unturned, relative to Posicao. (200, 200)
    // is 100 north of the position, and undoing the quarter turn makes it 100 east again, stored
    // as (0, 100).
    linha.AtribuirPonto(0, 0, GISPosicao(200, 200));
    EXPECT_EQ(linha.Partes[0]->ObterPosicao(0), GISPosicao(0, 100));
    // Inserting at index 0 shifts the earlier vertex to index 1, so both the stored and the turned
    // read of index 0 refer to the new vertex.
    linha.InserirPonto(0, 0, GISPosicao(100, 150));  // 50 west -> stored 50 "south" of the turned frame
    EXPECT_EQ(linha.Partes[0]->ObterPosicao(0), GISPosicao(50, 0));
    EXPECT_EQ(linha.ObterPonto(0, 0), GISPosicao(100, 150));

    // Stored then read back at any orientation lands within a second.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(-100000, 100000);
    std::uniform_real_distribution<double> o(-7, 7);
    // Stored vertices are integers, so turning back cannot be exact. Any world point up to 100000
    // arc-seconds away must still come back within one arc-second on each axis, at any orientation
    // between -7 and 7 radians.
    for (int i = 0; i < 2000; ++i) {
        const TGISPosicao w{100 + d(rng), 200 + d(rng)};
        const double orientacao = o(rng);
        const TGISPosicao s = DesgirarVertice(w, GISPosicao(100, 200), orientacao);
        const TGISPosicao v = GirarVertice(s, GISPosicao(100, 200), orientacao);
        ASSERT_LE(std::abs(v.Lat - w.Lat), 1);
        ASSERT_LE(std::abs(v.Long - w.Long), 1);
    }
}

TEST(GISElementosVertices, ScreenPointsOfUnturnedAndTurnedLinesFollowTheirWorldVertices)
{
    TGISProjecaoMercator projecao;
    projecao.DoAtribuirAreaMundo(GISRet(0, 0, 200, 100));  // 2.4 pixels an arc-second
    projecao.CentroMundo = GISPosicao(-37, 51);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> d(-300, 300);
    TGISLinha linha;
    auto* parte = new TGISPosicaoList;
    for (int i = 0; i < 500; ++i)
        parte->Add(GISPosicao(d(rng), d(rng)));
    linha.Partes.Add(parte);
    linha.AtribuirPosicao(GISPosicao(-20, 33));
    // Orientation 0 exercises the path without trigonometry, and the two others the turned path.
    // In every case, AjustarPontos must agree exactly with projecting each world vertex.
    for (double orientacao : {0.0, 0.7, -2.0}) {
        linha.AtribuirOrientacao(orientacao);
        QVector<TPoint> tela;
        // Fills the screen points of part 0 only; the 500 random vertices are all in that part.
        linha.AjustarPontos(projecao, 0, tela);
        ASSERT_EQ(tela.size(), 500);
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(tela[i], projecao.MundoParaTela(linha.ObterPonto(0, i))) << orientacao << " " << i;
    }
}

TEST(GISElementosVertices, LimitsStartAtTheFirstVertexOfAnyPart)
{
    // An empty first part used to put (0, 0) into the limits.
    TGISLinha linha;
    linha.Partes.Add(new TGISPosicaoList);
    linha.Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{GISPosicao(10, 20), GISPosicao(30, 5)}));
    linha.Partes.Add(new TGISPosicaoList);
    linha.Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{GISPosicao(12, 40)}));
    // Empty parts contribute nothing. From (10, 20), (30, 5) and (12, 40), the latitudes run 10 to
    // 30 and the longitudes 5 to 40.
    linha.CalcularLimites();
    EXPECT_EQ(linha.Limites, GISRet(10, 5, 30, 40));
    EXPECT_EQ(linha.Area(), GISRet(10, 5, 30, 40));

    // Moving the line refreshes them.
    linha.AtribuirPosicao(GISPosicao(-10, 1));
    EXPECT_EQ(linha.Limites, GISRet(0, 6, 20, 41));

    // A line whose only part is empty gets (0, 0, 0, 0), overwriting the limits it had before.
    TGISLinha vazia;
    vazia.Partes.Add(new TGISPosicaoList);
    vazia.Limites = GISRet(1, 2, 3, 4);
    vazia.CalcularLimites();
    EXPECT_EQ(vazia.Limites, GISRet(0, 0, 0, 0));
}

TEST(GISElementosVertices, FitToRectangleMapsLinearlyAndFlatAxesGoToTheCentre)
{
    struct TCaso {
        const char* nome;
        QVector<TGISPosicao> vertices;
        TGISRet r;
        QVector<TGISPosicao> esperado;
    };
    // "both spans" maps the limits (0, 0)-(100, 200) onto (1000, 1000)-(1200, 1100): latitude is
    // scaled by 2 and longitude by 0.5. "flat in longitude" sends longitude 70 to the target's
    // centre, 1050. "a single point" is flat on both axes and lands on the target's centre (0, 0).
    // A target with no latitude span leaves the vertices as they were.
    const TCaso casos[] = {
        {"both spans", {GISPosicao(0, 0), GISPosicao(100, 200)}, GISRet(1000, 1000, 1200, 1100),
         {GISPosicao(1000, 1000), GISPosicao(1200, 1100)}},
        // Limites (50, 0)-(50, 200) has no latitude span: it used to divide by zero.
        {"flat in latitude", {GISPosicao(50, 0), GISPosicao(50, 200)}, GISRet(1000, 1000, 1200, 1100),
         {GISPosicao(1100, 1000), GISPosicao(1100, 1100)}},
        {"flat in longitude", {GISPosicao(0, 70), GISPosicao(100, 70)}, GISRet(1000, 1000, 1200, 1100),
         {GISPosicao(1000, 1050), GISPosicao(1200, 1050)}},
        {"a single point", {GISPosicao(3, 4)}, GISRet(-10, -20, 10, 20), {GISPosicao(0, 0)}},
        {"empty target: unchanged", {GISPosicao(0, 0), GISPosicao(100, 200)}, GISRet(5, 5, 5, 50),
         {GISPosicao(0, 0), GISPosicao(100, 200)}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TGISLinha linha;
        linha.Partes.Add(new TGISPosicaoList(c.vertices));
        linha.CalcularLimites();
        const TGISRet antes = linha.Limites;
        linha.AjustarAoRetangulo(c.r);
        EXPECT_EQ(linha.Partes[0]->Posicoes(), c.esperado);
        // AjustarAoRetangulo moves vertices but keeps Limites, so a caller that needs fresh limits
        // calls CalcularLimites afterwards.
        EXPECT_EQ(linha.Limites, antes);  // not refreshed
    }
}

TEST(GISElementosVertices, CentringMovesTheAnchorNotTheFigure)
{
    TGISLinha linha;
    linha.Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{GISPosicao(0, 0), GISPosicao(100, 200)}));
    linha.CalcularLimites();
    // The limits' centre, (50, 100), becomes Posicao, and every stored vertex is shifted by the
    // opposite amount. World points and limits are therefore unchanged.
    linha.AjustarCentro();
    EXPECT_EQ(linha.Posicao(), GISPosicao(50, 100));
    EXPECT_EQ(linha.Partes[0]->Posicoes(), (QVector<TGISPosicao>{GISPosicao(-50, -100), GISPosicao(50, 100)}));
    EXPECT_EQ(linha.ObterPonto(0, 1), GISPosicao(100, 200));
    EXPECT_EQ(linha.Limites, GISRet(0, 0, 100, 200));
}

// ---------------------------------------------------------------------------
// Corridor outline, worked by hand: the left side walks first to last with
// the left width (left of the direction of travel on the screen), the right
// side walks back.

TEST(GISElementosCorredor, OutlinesOfStraightBentAndCoincidentParts)
{
    struct TCaso {
        const char* nome;
        QVector<TPoint> pontos;
        double esquerda, direita;
        QVector<TPoint> esperado;
    };
    // In "straight", travel is towards +x on the screen, where y grows downwards. The left width
    // of 10 gives y 90 and the right width of 5 gives y 105. That makes two points per segment on
    // each side: 8 points, the bound of 4 per segment. In "bent", the left side is the outer
    // corner, joined by (110, 0), while the right side meets at (90, 10), where the moved segments
    // cross.
    const TCaso casos[] = {
        // Collinear segments do not cross: each joint is emitted twice.
        {"straight", Pontos({{0, 100}, {100, 100}, {200, 100}}), 10, 5,
         Pontos({{0, 90}, {100, 90}, {100, 90}, {200, 90}, {200, 105}, {100, 105}, {100, 105}, {0, 105}})},
        // Right then down: the outer corner is bevelled, the inner one cut at
        // the crossing of the two moved segments.
        {"bent", Pontos({{0, 0}, {100, 0}, {100, 100}}), 10, 10,
         Pontos({{0, -10}, {100, -10}, {110, 0}, {110, 100}, {90, 100}, {90, 10}, {0, 10}})},
        // The first segment is taken even when its points coincide (atan2(0,0)
        // = 0, so it is moved downwards); later runs of equal points are
        // passed over.
        {"coincident", Pontos({{0, 0}, {0, 0}, {100, 0}, {100, 0}, {200, 0}}), 10, 10,
         Pontos({{0, 10}, {0, 10}, {0, -10}, {100, -10}, {100, -10}, {200, -10}, {200, 10}, {100, 10}, {100, 10},
                 {0, 10}})},
        {"one segment", Pontos({{10, 10}, {10, 50}}), 4, 6, Pontos({{14, 10}, {14, 50}, {4, 50}, {4, 10}})},
        {"one point", Pontos({{10, 10}}), 4, 6, {}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The output starts with a stray point so that the cases prove ContornoCorredor replaces
        // its output rather than appending to it. A single point leaves it empty.
        QVector<TPoint> contorno{TPoint{1, 1}};
        ContornoCorredor(c.pontos, c.esquerda, c.direita, contorno);
        EXPECT_EQ(contorno, c.esperado);
        // Checks, in every case, that the outline holds at most four points for each segment of
        // the input.
        EXPECT_LE(contorno.size(), 4 * std::max<qsizetype>(0, c.pontos.size() - 1));
    }
}

TEST(GISElementosCorredor, DrawsOnePolygonPerPartOfTwoOrMorePoints)
{
    TGISProjecaoMercator projecao;
    UmSegundoPorPixel(projecao);
    TGISCorredor corredor;
    // The first part is the straight case on screen and gives an 8-point outline. The one-point
    // second part is skipped, so one call is expected.
    corredor.Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{Tela(0, 100), Tela(100, 100), Tela(200, 100)}));
    corredor.Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{Tela(50, 50)}));
    double esquerda, direita;
    corredor.LargurasNaTela(projecao, esquerda, direita);
    // Ten nautical miles are ten minutes of latitude, one arc-second a pixel.
    EXPECT_NEAR(esquerda, 600, 3);
    EXPECT_DOUBLE_EQ(esquerda, direita);
    // Only the right width changes. Halving it from the default halves that side on the screen,
    // about 300 pixels, and leaves the left side alone.
    corredor.LarguraDireita = 5;
    corredor.LargurasNaTela(projecao, esquerda, direita);
    EXPECT_NEAR(direita, 300, 2);

    TGravador g;
    {
        QPainter p(&g);
        corredor.Desenhar(p, projecao, false);
    }
    ASSERT_EQ(g.chamadas.size(), 1u);
    // The outline is drawn as a filled polygon with the odd-even rule, not as a polyline.
    EXPECT_EQ(g.chamadas[0].modo, QPaintEngine::OddEvenMode);
    EXPECT_EQ(g.chamadas[0].pontos.size(), 8);
}

// ---------------------------------------------------------------------------
// Thinning

TEST(GISElementosDesenho, OptimisedDrawingKeepsPointsTwoPixelsApart)
{
    struct TCaso {
        const char* nome;
        QVector<TPoint> pontos;
        bool aberto;
        QVector<QPoint> esperado;
    };
    // Each point is kept only if it is at least 2 pixels from the last kept point on some axis. In
    // the first case, (1, 1) and (1, -1) are within 1 of (0, 0) and are dropped. (2, 0) is kept,
    // (3, 1) is within 1 of (2, 0) and dropped, and (5, 1) is kept. Open lists are drawn as
    // polylines and closed ones as odd-even polygons.
    const TCaso casos[] = {
        {"closer than 2 on both axes dropped", Pontos({{0, 0}, {1, 1}, {1, -1}, {2, 0}, {3, 1}, {5, 1}}), true,
         QPontos({{0, 0}, {2, 0}, {5, 1}})},
        {"measured from the last kept point", Pontos({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}), true,
         QPontos({{0, 0}, {2, 0}, {4, 0}})},
        {"either axis is enough", Pontos({{0, 0}, {0, 2}, {-2, 2}, {-3, 3}}), false,
         QPontos({{0, 0}, {0, 2}, {-2, 2}})},
        {"the last point may be dropped", Pontos({{0, 0}, {10, 10}, {11, 9}}), true, QPontos({{0, 0}, {10, 10}})},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TGravador g;
        {
            QPainter p(&g);
            DesenharOtimizado(p, c.pontos, c.aberto);
        }
        ASSERT_EQ(g.chamadas.size(), 1u);
        EXPECT_EQ(g.chamadas[0].pontos, c.esperado);
        EXPECT_EQ(g.chamadas[0].modo, c.aberto ? QPaintEngine::PolylineMode : QPaintEngine::OddEvenMode);
    }
    // Nothing to draw with fewer than two points.
    TGravador g;
    {
        QPainter p(&g);
        DesenharOtimizado(p, {}, true);
        DesenharOtimizado(p, Pontos({{7, 7}}), false);
        DesenharOtimizado(p, Pontos({{7, 7}, {8, 8}}), true);
    }
    EXPECT_TRUE(g.chamadas.empty());
}

TEST(GISElementosDesenho, LinePartsAreDrawnThinnedAndEmptyPartsSkipped)
{
    TGISProjecaoMercator projecao;
    UmSegundoPorPixel(projecao);
    TGISLinha linha;
    // After the one-pixel shift, the first part is (1, 1), (2, 1), (11, 1). (2, 1) is within 1 of
    // (1, 1) and is thinned away. The empty part makes no call at all.
    linha.Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{Tela(0, 0), Tela(1, 0), Tela(10, 0)}));
    linha.Partes.Add(new TGISPosicaoList);
    linha.Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{Tela(5, 5), Tela(5, 50)}));
    // Latitude -1 moves the screen point one pixel down (y + 1), and longitude +1 moves it one
    // pixel right.
    linha.AtribuirPosicao(GISPosicao(-1, 1));  // one pixel right and down
    TGravador g;
    {
        QPainter p(&g);
        linha.Desenhar(p, projecao, false);
    }
    ASSERT_EQ(g.chamadas.size(), 2u);
    EXPECT_EQ(g.chamadas[0].pontos, QPontos({{1, 1}, {11, 1}}));
    EXPECT_EQ(g.chamadas[1].pontos, QPontos({{6, 6}, {6, 51}}));
}

TEST(GISElementosDesenho, LimitIsThePair)
{
    // Limite keeps its arguments in order, so the first is the first member of the pair.
    EXPECT_EQ(Limite(1.5, -2), (TLimite{1.5, -2}));
}

// ---------------------------------------------------------------------------
// Point boxes

TEST(GISElementosPonto, BoxFollowsTheZoomBetweenItsSizes)
{
    TGISProjecaoMercator projecao;  // 640 x 480, the whole world, zoom 1
    TGISPonto ponto;
    // 10000 arc-seconds are about 5 pixels at zoom 1: the smallest box.
    EXPECT_EQ(ponto.ObterAreaDesenho(projecao), Rect(313, 233, 328, 248));
    // Drawing caches the box as a world rectangle, AreaDesenhada, and Area then reports it. The
    // cached box is what the map compares with the view.
    EXPECT_EQ(ponto.AreaDesenhada, projecao.TelaParaMundoRet(Rect(313, 233, 328, 248)));
    EXPECT_EQ(ponto.Area(), ponto.AreaDesenhada);
    // The box's edges count as inside: the corner (313, 248) hits, while (312, 240), one pixel
    // left of the box, misses.
    EXPECT_TRUE(ponto.Pertence(projecao, Point(313, 248)));
    EXPECT_FALSE(ponto.Pertence(projecao, Point(312, 240)));

    // At zoom 100, the natural size far exceeds the largest box, which is capped at 150 pixels,
    // 245 to 395.
    projecao.DoAtribuirZoom(100);  // about 494 pixels: the largest box
    EXPECT_EQ(ponto.ObterAreaDesenho(projecao), Rect(245, 165, 395, 315));

    // A fixed screen size overrides the zoom: the box stays 32 by 32 around the centre at zoom 100
    // and at zoom 1.
    ponto.TamanhoNaTela(Point(32, 32));
    EXPECT_EQ(ponto.ObterAreaDesenho(projecao), Rect(304, 224, 336, 256));
    projecao.DoAtribuirZoom(1);
    EXPECT_EQ(ponto.ObterAreaDesenho(projecao), Rect(304, 224, 336, 256));

    // Never drawn yet: the natural size around the position.
    TGISPonto novo;
    novo.AtribuirPosicao(GISPosicao(100, 200));
    // Before any drawing, Area is the natural world size around the position: 5000 arc-seconds
    // each way from (100, 200).
    EXPECT_EQ(novo.Area(), GISRet(-4900, -4800, 5100, 5200));
    EXPECT_TRUE(novo.Valido());
    // A latitude of 400000 is beyond the range of valid positions, so Valido is false.
    novo.AtribuirPosicao(GISPosicao(400000, 0));
    EXPECT_FALSE(novo.Valido());
}

TEST(GISElementosPonto, DrawnBoxMovesWithThePoint)
{
    // The map skips objects whose Area is outside the view: a point drawn
    // out of view and then moved into it must report its new place.
    TGISProjecaoMercator projecao;
    UmSegundoPorPixel(projecao);
    TGISPonto ponto;
    ponto.AtribuirPosicao(GISPosicao(100000, 100000));
    ponto.TamanhoNaTela(Point(10, 10));
    // The box is drawn far from the origin first, which caches AreaDesenhada there.
    const TRect caixa = ponto.ObterAreaDesenho(projecao);
    EXPECT_EQ(caixa.Width(), 10);
    const TGISRet longe = ponto.Area();
    ponto.AtribuirPosicao(GISPosicao(0, 0));
    const TGISRet aqui = ponto.Area();
    // Moving the point moves the cached box by the same offset, so the rectangle projected from
    // Area matches the box drawn at the new place.
    EXPECT_EQ(aqui.Canto1.Lat, longe.Canto1.Lat - 100000);
    EXPECT_EQ(aqui.Canto2.Long, longe.Canto2.Long - 100000);
    EXPECT_EQ(ConcertaRect(projecao.MundoParaTelaRet(aqui)), ponto.ObterAreaDesenho(projecao));
}

TEST(GISElementosPonto, DefaultConfigurationAtTheClick)
{
    TGISProjecaoMercator projecao;
    UmSegundoPorPixel(projecao);
    TGISPonto ponto;
    // AtribuirCor also sets the label font's colour.
    ponto.AtribuirCor(Cor::Vermelho);
    EXPECT_EQ(ponto.ObterCor(), Cor::Vermelho);
    EXPECT_EQ(ponto.Fonte.Cor, Cor::Vermelho);
    // The click at (330, 250) becomes the position (-10, 10), and the box sizes are reset to 5, 50
    // and 100 regardless of what they were.
    EXPECT_TRUE(ponto.ConfiguracaoPadrao(projecao, Point(330, 250)));
    EXPECT_EQ(ponto.Posicao(), GISPosicao(-10, 10));
    EXPECT_EQ(ponto.TamanhoMaximo, Point(50, 50));
    EXPECT_EQ(ponto.TamanhoMinimo, Point(5, 5));
    EXPECT_EQ(ponto.TamanhoNoMundo, GISPosicao(100, 100));
}

// ---------------------------------------------------------------------------
// Text

TEST(GISElementosTexto, AreaFollowsTheAlignments)
{
    TGISTexto texto;
    texto.Texto = QStringLiteral("Rio Carinhanha");
    texto.AtribuirPosicao(GISPosicao(1000, 2000));
    const QFontMetrics fm(texto.Fonte.Fonte);
    // The text's pixel width and height are used directly as arc-seconds in Area, so the expected
    // rectangles are built from these metrics.
    const int w = fm.horizontalAdvance(texto.Texto), h = fm.height();
    ASSERT_GT(w, 0);
    struct TCaso {
        uint8_t horizontal, vertical;
        TGISRet esperado;
    };
    // Horizontal 0 extends east of the position, 1 west, and 2 is centred. Vertical 0 extends
    // north, 1 south, and 2 is centred. Centred spans use integer halves, h / 2 and w / 2.
    const TCaso casos[] = {
        {0, 0, GISRet(1000, 2000, 1000 + h, 2000 + w)},
        {1, 1, GISRet(1000 - h, 2000 - w, 1000, 2000)},
        {2, 2, GISRet(1000 - h / 2, 2000 - w / 2, 1000 + h / 2, 2000 + w / 2)},
        {0, 2, GISRet(1000 - h / 2, 2000, 1000 + h / 2, 2000 + w)},
    };
    for (const TCaso& c : casos) {
        texto.AlinhamentoHorizontal = c.horizontal;
        texto.AlinhamentoVertical = c.vertical;
        EXPECT_EQ(texto.Area(), c.esperado) << int(c.horizontal) << "," << int(c.vertical);
    }

    TGISProjecaoMercator projecao;
    UmSegundoPorPixel(projecao);
    texto.AtribuirPosicao(GISPosicao(0, 0));
    texto.AlinhamentoHorizontal = 0;
    texto.AlinhamentoVertical = 0;
    // At one arc-second a pixel, the far corner (320 + w, 240 - h) of the text is inside, while
    // (319, 240), one pixel west of the position, is outside.
    EXPECT_TRUE(texto.Pertence(projecao, Point(320 + w, 240 - h)));
    EXPECT_FALSE(texto.Pertence(projecao, Point(319, 240)));
    // The click at (300, 200) becomes the position (40, -20), through the same mapping as Tela.
    EXPECT_TRUE(texto.ConfiguracaoPadrao(projecao, Point(300, 200)));
    EXPECT_EQ(texto.Posicao(), GISPosicao(40, -20));
}

// ---------------------------------------------------------------------------
// Circular areas and ellipses

TEST(GISElementosCircular, EveryOutlineHasFiftyPointsAndSectorsCloseAtTheCentre)
{
    TGISAreaCircular c;
    c.AtribuirPosicao(GISPosicao(0, 0));
    c.RaioExterno = 10;
    TGISPosicaoList l;
    // A full disc is also 50 points; every shape below keeps that count, so callers can rely on a
    // fixed outline size.
    c.ObterPontos(l);
    EXPECT_EQ(l.Count(), 50);  // disc

    // A sector facing south-east: the straight sides run from the centre to
    // the arc's first point and from its last point back to the centre.
    c.AtribuirAzimuteInicial(90);
    c.AtribuirAzimuteFinal(180);
    // The sector's points are the side from the centre (indices 0 to 9), the arc (10 to 39) and
    // the side back to the centre (40 to 49). Joins repeat a point, so l[9] equals l[10] and l[39]
    // equals l[40].
    c.ObterPontos(l);
    ASSERT_EQ(l.Count(), 50);
    EXPECT_EQ(l[0], c.Posicao());
    EXPECT_EQ(l[9], l[10]);
    EXPECT_EQ(l[39], l[40]);
    EXPECT_EQ(l[49], c.Posicao());
    EXPECT_LT(l[10].Lat, -500);  // the arc starts at the end bearing (south)
    EXPECT_GT(l[39].Long, 500);  // and ends at the start bearing (east)

    c.RaioInterno = 5;  // ring sector
    // With an inner radius, the outer arc runs to index 17, a side to 22, the inner arc to 44, and
    // a side closes back onto the first point.
    c.ObterPontos(l);
    ASSERT_EQ(l.Count(), 50);
    EXPECT_EQ(l[17], l[18]);  // outer arc end -> side
    EXPECT_EQ(l[22], l[23]);  // side -> inner arc
    EXPECT_EQ(l[44], l[45]);
    EXPECT_EQ(l[49], l[0]);

    // A final bearing equal to the start bearing means a whole ring, not an empty sector.
    c.AtribuirAzimuteFinal(90);  // ring
    c.ObterPontos(l);
    EXPECT_EQ(l.Count(), 50);

    TGISElipse e;
    e.RaioExterno = 600;
    e.SemiEixoLatitudeExterno = 300;
    e.ObterPontos(l);
    EXPECT_EQ(l.Count(), 50);
    // The orientation is the bearing of the axis given by RaioExterno: north
    // at creation, east at orientation 0.
    TGISRet a = e.Area();
    EXPECT_NEAR(a.Canto2.Lat, 600, 2);
    EXPECT_NEAR(a.Canto2.Long, 300, 2);
    e.AtribuirOrientacao(0.0);
    a = e.Area();
    EXPECT_NEAR(a.Canto2.Long, 600, 2);
    EXPECT_NEAR(a.Canto2.Lat, 300, 2);
    // An elliptic ring sector with an inner ellipse still gives 50 points.
    e.AtribuirAzimuteFinal(90);
    e.RaioInterno = 100;
    e.SemiEixoLatitudeInterno = 100;
    e.ObterPontos(l);
    EXPECT_EQ(l.Count(), 50);
}

TEST(GISElementosCircular, ColoursHitTestAndDefaultConfiguration)
{
    TGISAreaCircular c;
    // Created facing north as a mathematical angle.
    EXPECT_NEAR(c.Orientacao(), 450 * PI / 180, 1e-12);
    c.AtribuirCor(Cor::Verde);
    EXPECT_EQ(c.Brush.Cor, Cor::Verde);
    EXPECT_EQ(c.Pen.Cor, Cor::Verde);
    EXPECT_EQ(c.ObterCor(), Cor::Verde);

    // Colour index 1 picks the second table colour for the pen. Fill index 7 is beyond the table's
    // two colours, so the fill falls back to the table's default. The brush style is left as it
    // was.
    TTabelaDeCores tabela;
    tabela.Cores().Add(Cor::Vermelho);
    tabela.Cores().Add(Cor::Azul);
    tabela.AtribuirCorPadrao(Cor::Amarelo);
    c.Brush.Estilo = 5;
    c.IndiceCor = 1;
    c.IndiceCorPreenchimento = 7;
    c.AtualizarCores(tabela);
    EXPECT_EQ(c.Pen.Cor, Cor::Azul);
    EXPECT_EQ(c.Brush.Cor, Cor::Amarelo);
    EXPECT_EQ(c.Brush.Estilo, 5);

    TGISProjecaoMercator projecao;
    UmSegundoPorPixel(projecao);
    // A click at the screen centre puts the area at (0, 0). The inner and outer radii come from
    // the world distances of 10 and 20 arc-seconds, divided by 35, and the final bearing becomes a
    // full turn.
    EXPECT_TRUE(c.ConfiguracaoPadrao(projecao, Point(320, 240)));
    EXPECT_EQ(c.Posicao(), GISPosicao(0, 0));
    EXPECT_NEAR(c.RaioInterno, Distancia(GISPosicao(0, 0), GISPosicao(0, 10)) / 35.0, 1e-12);
    EXPECT_NEAR(c.RaioExterno, Distancia(GISPosicao(0, 0), GISPosicao(0, 20)) / 35.0, 1e-12);
    EXPECT_EQ(c.AzimuteFinal, 6.283185307179586);

    TGISAreaCircular disco;
    disco.RaioExterno = 1;  // about 60 pixels
    // With a radius of about 60 pixels, 50 pixels east of the centre hits and 70 misses. With the
    // half-size hole, the centre misses and 40 pixels east, between the radii, hits.
    EXPECT_TRUE(disco.Pertence(projecao, Point(320, 240)));
    EXPECT_TRUE(disco.Pertence(projecao, Point(370, 240)));
    EXPECT_FALSE(disco.Pertence(projecao, Point(390, 240)));
    disco.RaioInterno = 0.5;  // a ring: the hole is outside
    EXPECT_FALSE(disco.Pertence(projecao, Point(320, 240)));
    EXPECT_TRUE(disco.Pertence(projecao, Point(360, 240)));
}

// ---------------------------------------------------------------------------
// Composite

TEST(GISElementosComposto, MovesTurnsAndColoursItsParts)
{
    TGISComposto c;
    // An empty composite reports a zero rectangle.
    EXPECT_EQ(c.Area(), GISRet(0, 0, 0, 0));
    auto* p = new TGISPonto;
    p->AtribuirPosicao(GISPosicao(0, 100));
    p->TamanhoNoMundo = GISPosicao(10, 10);
    auto* l = new TGISLinha;
    l->Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{GISPosicao(-50, -50), GISPosicao(-40, -30)}));
    l->CalcularLimites();
    c.Objetos.Add(p);
    c.Objetos.Add(l);
    // The point's world size of 10 gives a box 5 each way around (0, 100). Its union with the
    // line's limits (-50, -50)-(-40, -30) is (-50, -50)-(5, 105).
    EXPECT_EQ(c.Area(), GISRet(-50, -50, 5, 105));

    // Turning the composite turns each part's position about the composite's position: (0, 100),
    // which is east, goes north to (100, 0). The point's own orientation still reads 0 afterwards.
    c.AtribuirOrientacao(PI / 2);
    EXPECT_EQ(p->Posicao(), GISPosicao(100, 0));
    EXPECT_EQ(p->Orientacao(), 0.0);
    EXPECT_EQ(c.Orientacao(), PI / 2);

    // Moving the composite from (0, 0) to (10, 20) adds the same offset to each part: (100, 0)
    // becomes (110, 20).
    c.AtribuirPosicao(GISPosicao(10, 20));
    EXPECT_EQ(p->Posicao(), GISPosicao(110, 20));
    EXPECT_EQ(c.Posicao(), GISPosicao(10, 20));

    // The colour is passed to every part, and the composite reports it back.
    c.AtribuirCor(Cor::Azul);
    EXPECT_EQ(c.ObterCor(), Cor::Azul);
    EXPECT_EQ(p->ObterCor(), Cor::Azul);
    EXPECT_EQ(l->ObterCor(), Cor::Azul);
}

// Each part is measured once, however deep composites nest (measuring the
// first part twice per level took 2^depth steps).
TEST(GISElementosComposto, NestedCompositesMeasureEachPartOnce)
{
    struct TPontoContado : TGISPonto {
        int* medidas;
        explicit TPontoContado(int* m) : medidas(m) {}
        // Each call to Area is counted before the normal box is returned.
        TGISRet Area() const override { return ++*medidas, TGISPonto::Area(); }
    };
    int medidas = 0;
    auto* folha = new TPontoContado(&medidas);
    folha->AtribuirPosicao(GISPosicao(10, 20));
    auto* raiz = new TGISComposto;
    TGISComposto* c = raiz;
    // With 40 nested levels, any part measured more than once per level would push the count far
    // above 1.
    for (int nivel = 0; nivel < 40; ++nivel) {
        auto* dentro = new TGISComposto;
        c->Objetos.Add(dentro);
        c = dentro;
    }
    c->Objetos.Add(folha);
    const TGISRet r = raiz->Area();
    EXPECT_EQ(medidas, 1);
    EXPECT_EQ(r, folha->TGISPonto::Area());
    // Only the root is deleted here; the nested composites and the leaf are not deleted
    // separately.
    delete raiz;
}

TEST(GISElementosComposto, DefaultConfigurationStopsAtTheFirstRefusal)
{
    TGISProjecaoMercator projecao;
    UmSegundoPorPixel(projecao);
    TGISComposto c;
    c.Objetos.Add(new TGISPonto);
    c.Objetos.Add(new TGISLinha);
    c.Objetos.Add(new TGISArea);
    // Parts are configured in the order of Objetos. The point asks nothing and is set up, then the
    // line's single question gets "0" and the composite returns false at once.
    TRespostas r{QStringLiteral("0")};  // the line gives up; the polygon is never asked
    EXPECT_FALSE(c.ConfiguracaoPadrao(projecao, Point(320, 240)));
    EXPECT_EQ(r.perguntas.size(), 1);
    EXPECT_EQ(static_cast<TGISPonto*>(c.Objetos[0])->TamanhoNoMundo, GISPosicao(100, 100));
}

// ---------------------------------------------------------------------------
// Input boxes

TEST(GISElementosEntrada, LineAsksUntilZeroOrTwoToTwoHundred)
{
    TGISProjecaoMercator projecao;
    UmSegundoPorPixel(projecao);
    {
        TGISLinha linha;
        // 1 is below the range, 201 above it, and "abc" is not a number. Each brings the question
        // back, until 7 is accepted.
        TRespostas r{QStringLiteral("1"), QStringLiteral("201"), QStringLiteral("abc"), QStringLiteral("7")};
        EXPECT_TRUE(linha.ConfiguracaoPadrao(projecao, Point(320, 240)));
        ASSERT_EQ(r.perguntas.size(), 4);
        // Title, prompt and default, with the default being the smallest allowed count.
        EXPECT_EQ(r.perguntas[0], QStringLiteral("Linha|Entre com o número de Pontos de 2 a 200|2"));
        ASSERT_EQ(linha.Partes.Count(), 1);
        const TGISPosicaoList& v = *linha.Partes[0];
        ASSERT_EQ(v.Count(), 7);
        // Ten pixels apart, centred on the click, three waves of 20 pixels.
        EXPECT_EQ(v[0], Tela(290, 240));
        EXPECT_EQ(v[1], Tela(300, 249));  // 240 + sin(2pi x 3/7) x 20 = 248.68
        EXPECT_EQ(v[2], Tela(310, 224));  // 240 + sin(4pi x 3/7) x 20 = 224.36
        EXPECT_EQ(v[3], Tela(320, 259));  // 240 + sin(6pi x 3/7) x 20 = 259.499
        EXPECT_EQ(v[4], Tela(330, 221));  // 220.501
        EXPECT_EQ(v[6], Tela(350, 231));
        // The position is the click, (0, 0), and the limits hold the vertices' extremes: latitude
        // ±19 and longitude ±30.
        EXPECT_EQ(linha.Limites, GISRet(-19, -30, 19, 30));
    }
    {
        TGISLinha linha;
        // "0" gives up: the result is false and no part is added.
        TRespostas r{QStringLiteral("0")};
        EXPECT_FALSE(linha.ConfiguracaoPadrao(projecao, Point(320, 240)));
        EXPECT_EQ(linha.Partes.Count(), 0);
    }
    {
        TGISLinha linha;
        // A cancelled box answers the default "2", which gives two points, at x 310 and 320.
        TRespostas r{QString()};  // cancelled: the default "2"
        EXPECT_TRUE(linha.ConfiguracaoPadrao(projecao, Point(320, 240)));
        EXPECT_EQ(linha.Partes[0]->Posicoes(), (QVector<TGISPosicao>{Tela(310, 240), Tela(320, 240)}));
    }
    {
        TGISCorredor corredor;  // the line's configuration
        TRespostas r{QStringLiteral("200")};
        // 200, the upper bound, is accepted: the range is inclusive.
        EXPECT_TRUE(corredor.ConfiguracaoPadrao(projecao, Point(320, 240)));
        EXPECT_EQ(corredor.Partes[0]->Count(), 200);
    }
}

TEST(GISElementosEntrada, PolygonAsksUntilZeroOrThreeToTwoHundredAndCloses)
{
    TGISProjecaoMercator projecao;
    UmSegundoPorPixel(projecao);
    TGISArea area;
    // "2" is below the polygon's minimum of 3 and " " is not a number, so only the third answer,
    // "4", is used.
    TRespostas r{QStringLiteral("2"), QStringLiteral(" "), QStringLiteral("4")};
    EXPECT_TRUE(area.ConfiguracaoPadrao(projecao, Point(320, 240)));
    ASSERT_EQ(r.perguntas.size(), 3);
    EXPECT_EQ(r.perguntas[0], QStringLiteral("Área|Entre com o número de Pontos de 3 a 200|3"));
    // The four vertices lie 20 pixels from the click, at east, south, west and north. The first is
    // repeated to close the outline, so five are stored.
    EXPECT_EQ(area.Partes[0]->Posicoes(), (QVector<TGISPosicao>{GISPosicao(0, 20), GISPosicao(-20, 0),
                                                                 GISPosicao(0, -20), GISPosicao(20, 0),
                                                                 GISPosicao(0, 20)}));
    EXPECT_EQ(area.Limites, GISRet(-20, -20, 20, 20));
    // The outline is a diamond of radius 20. (336, 256) is 16 pixels off on both axes, 32 in all,
    // so it falls outside.
    EXPECT_TRUE(area.Pertence(projecao, Point(320, 240)));
    EXPECT_FALSE(area.Pertence(projecao, Point(336, 256)));

    TGISArea desistiu;
    TRespostas r0{QStringLiteral("0")};
    EXPECT_FALSE(desistiu.ConfiguracaoPadrao(projecao, Point(320, 240)));
    EXPECT_EQ(desistiu.Partes.Count(), 0);
}

TEST(GISElementosEntrada, PolygonAndCorridorColours)
{
    TTabelaDeCores tabela;
    tabela.Cores().Add(Cor::Vermelho);
    tabela.AtribuirCorPadrao(Cor::Cinza);
    TGISArea a;
    a.Brush.Estilo = 2;
    // AtribuirCor on a polygon changes only the fill colour. The fill style stays 2 and the pen
    // keeps black.
    a.AtribuirCor(Cor::Verde);
    EXPECT_EQ(a.Brush, (TPincel{Cor::Verde, 2}));
    EXPECT_EQ(a.Pen.Cor, Cor::Preto);
    // Pen index 0 picks red from the table. ObterCor reports the fill, which has no index and gets
    // the table's default.
    a.IndiceCor = 0;
    a.AtualizarCores(tabela);  // fill index -1: the default colour
    EXPECT_EQ(a.Pen.Cor, Cor::Vermelho);
    EXPECT_EQ(a.ObterCor(), Cor::Cinza);
    TGISCorredor c;
    // For the corridor the roles are reversed: fill index 0 picks red, and the pen, left without
    // an index, gets the default.
    c.IndiceCorPreenchimento = 0;
    c.AtualizarCores(tabela);
    EXPECT_EQ(c.ObterCor(), Cor::Vermelho);
    EXPECT_EQ(c.Pen.Cor, Cor::Cinza);
    EXPECT_EQ(c.LarguraEsquerda, 10.0);
}

// ---------------------------------------------------------------------------
// Pictures and their ".geo" files

namespace {

QString GravarPng(const QString& caminho, QImage::Format formato = QImage::Format_ARGB32)
{
    // A 4 by 2 picture, all fully transparent except one opaque red pixel at (0, 0). Loading it
    // shows both the conversion to 8 bits and the loss of transparency.
    QImage img(4, 2, formato);
    img.fill(QColor(0, 0, 255, 0));  // fully transparent blue
    img.setPixelColor(0, 0, QColor(255, 0, 0));
    EXPECT_TRUE(img.save(caminho, "PNG"));
    return caminho;
}

QByteArray Conteudo(const QString& caminho)
{
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// ASSERT_TRUE in a void helper returns only from the helper; the calling test carries on.
void Gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

}  // namespace

TEST(GISElementosImagem, GeoFileRoundTrip)
{
    QTemporaryDir dir;
    const QString png = GravarPng(dir.filePath("foto.png"));
    TGISImagem a;
    // AtribuirArea also centres the position: ((-500 + 700) / 2, (-600 + 800) / 2) is (100, 100).
    a.AtribuirArea(GISRet(-500, -600, 700, 800));
    EXPECT_EQ(a.Posicao(), GISPosicao(100, 100));
    // The ".geo" file is written beside the picture under the same base name, as four integers and
    // a CRLF line end.
    a.GravarArquivoGEO(png);
    EXPECT_EQ(Conteudo(dir.filePath("foto.geo")), QByteArray("-500 -600 700 800\r\n"));

    TGISImagem b;
    // Reading the picture also reads its ".geo", so the area, the centre and the file name all
    // come back.
    EXPECT_TRUE(b.LerArquivo(png));
    EXPECT_EQ(b.Area(), a.Area());
    EXPECT_EQ(b.Posicao(), GISPosicao(100, 100));
    EXPECT_EQ(b.Arquivo, png);
    // Eight bits a pixel and opaque.
    EXPECT_EQ(b.Bitmap.format(), QImage::Format_Indexed8);
    EXPECT_EQ(b.Bitmap.size(), QSize(4, 2));
    EXPECT_EQ(b.Bitmap.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(b.Bitmap.pixelColor(3, 1).alpha(), 255);

    // Moving moves both corners.
    b.AtribuirPosicao(GISPosicao(110, 90));
    EXPECT_EQ(b.Area(), GISRet(-490, -610, 710, 790));
}

TEST(GISElementosImagem, GeoFileIsNormalisedFoundWithoutCaseAndShortFilesFail)
{
    QTemporaryDir dir;
    const QString png = GravarPng(dir.filePath("mapa.antigo.png"));
    // The name has two dots; only the last extension is replaced, and the upper-case ".GEO" is
    // still found. The reversed corners are put in order, and any text after the fourth number or
    // on later lines is ignored.
    Gravar(dir.filePath("MAPA.ANTIGO.GEO"), "300 400 -100 -200 extra\r\nignored\r\n");
    TGISImagem a;
    EXPECT_TRUE(a.LerArquivo(png));
    EXPECT_EQ(a.Area(), GISRet(-100, -200, 300, 400));

    struct TCaso {
        const char* nome;
        QByteArray conteudo;
    };
    // Fewer than four numbers on the first line, a non-number, or a value beyond a 32-bit int are
    // each rejected.
    const TCaso curtos[] = {{"three numbers", "1 2 3\r\n"},
                            {"empty", ""},
                            {"on two lines", "1 2\r\n3 4\r\n"},
                            {"not a number", "1 2 3 x4\r\n"},
                            {"beyond the integers", "1 2 3 99999999999\r\n"}};
    for (const TCaso& c : curtos) {
        SCOPED_TRACE(c.nome);
        // The upper-case file is removed so that the lower-case one is the only candidate, even on
        // a case-sensitive file system.
        QFile::remove(dir.filePath("MAPA.ANTIGO.GEO"));
        Gravar(dir.filePath("mapa.antigo.geo"), c.conteudo);
        TGISImagem b;
        b.AtribuirArea(GISRet(1, 2, 3, 4));
        // A rejected ".geo" throws EInOutError and leaves the area as set before the read.
        EXPECT_THROW(b.LerArquivo(png), EInOutError);
        EXPECT_EQ(b.Area(), GISRet(1, 2, 3, 4));
    }
}

TEST(GISElementosImagem, LoadingReportsWhetherThePictureLoaded)
{
    QTemporaryDir dir;
    TGISImagem a;
    const QImage antes = a.Bitmap;
    EXPECT_EQ(antes.size(), QSize(100, 100));
    // No picture, but a ".geo": the area is still read.
    Gravar(dir.filePath("falta.geo"), "10 20 30 40\r\n");
    // The picture is missing, so the result is false. The area is still read from the ".geo", the
    // file name is still recorded, and the default 100 by 100 bitmap is kept.
    EXPECT_FALSE(a.LerArquivo(dir.filePath("falta.png")));
    EXPECT_EQ(a.Area(), GISRet(10, 20, 30, 40));
    EXPECT_EQ(a.Bitmap, antes);
    EXPECT_EQ(a.Arquivo, dir.filePath("falta.png"));
    // Not a picture at all.
    Gravar(dir.filePath("lixo.png"), "not a png");
    // Content that is not a picture also gives false and leaves the bitmap untouched.
    EXPECT_FALSE(a.LerArquivo(dir.filePath("lixo.png")));
    EXPECT_EQ(a.Bitmap, antes);
    // A picture that claims 60000 x 60000 pixels is refused, not allocated.
    QByteArray bmp("BM");
    auto i32 = [&](quint32 v) {
        for (int k = 0; k < 4; ++k)
            bmp.append(char((v >> (8 * k)) & 0xFF));
    };
    auto i16 = [&](quint16 v) {
        bmp.append(char(v & 0xFF));
        bmp.append(char(v >> 8));
    };
    // The BMP header's fields are written in order: the file size, a reserved field, the pixel
    // offset of 54, the 40-byte info header size, a width and height of 60000, one plane and 24
    // bits a pixel. Six zero fields fill the rest of the header. Only 64 bytes of pixel data
    // follow.
    i32(54 + 64);
    i32(0);
    i32(54);
    i32(40);
    i32(60000);
    i32(60000);
    i16(1);
    i16(24);
    for (int k = 0; k < 6; ++k)
        i32(0);
    bmp.append(64, '\x7f');
    Gravar(dir.filePath("gigante.bmp"), bmp);
    EXPECT_FALSE(a.LerArquivo(dir.filePath("gigante.bmp")));
    EXPECT_EQ(a.Bitmap, antes);
    // No ".geo": the area stays.
    const QString png = GravarPng(dir.filePath("so.png"));
    // Without a ".geo", a good picture loads and the area read earlier stays.
    EXPECT_TRUE(a.LerArquivo(png));
    EXPECT_EQ(a.Area(), GISRet(10, 20, 30, 40));
    EXPECT_EQ(TGISImagem::NomeArquivoGEO(QStringLiteral("semext")), QStringLiteral("semext.geo"));
    // Only the extension in the last path component is replaced; the dot in the directory name
    // "a.b" is left alone.
    EXPECT_EQ(TGISImagem::NomeArquivoGEO(QStringLiteral("/a.b/c.tif")), QStringLiteral("/a.b/c.geo"));
}

TEST(GISElementosImagem, DefaultConfigurationAsksForAPicture)
{
    QTemporaryDir dir;
    const QString png = GravarPng(dir.filePath("f.png"));
    TGISProjecaoMercator projecao;
    UmSegundoPorPixel(projecao);
    QString filtroPedido;
    QString resposta;
    // The fake dialog records the filter it was given and returns whatever resposta holds at that
    // moment. An empty answer stands for no choice.
    const TDialogoAbrirImagem anterior = AtribuirDialogoAbrirImagem([&](const QString& filtro) {
        filtroPedido = filtro;
        return resposta;
    });
    TGISImagem a;
    // With no file chosen, the result is false, yet the area is already set 20 arc-seconds each
    // way around the click.
    EXPECT_FALSE(a.ConfiguracaoPadrao(projecao, Point(320, 240)));
    EXPECT_EQ(a.Area(), GISRet(-20, -20, 20, 20));
    EXPECT_TRUE(filtroPedido.startsWith(QStringLiteral("Formatos Compatíveis (")));
    EXPECT_TRUE(filtroPedido.contains(QStringLiteral("*.png")));
    EXPECT_EQ(a.Arquivo, QString());

    resposta = png;
    // With a file chosen, the picture loads and the area is centred on the new click, at longitude
    // 10: longitudes -10 to 30.
    EXPECT_TRUE(a.ConfiguracaoPadrao(projecao, Point(330, 240)));
    EXPECT_EQ(a.Arquivo, png);
    EXPECT_EQ(a.Bitmap.size(), QSize(4, 2));
    EXPECT_EQ(a.Area(), GISRet(-20, -10, 20, 30));
    // The lambda captures locals by reference, so the earlier dialog is put back before they go
    // out of scope.
    AtribuirDialogoAbrirImagem(anterior);

    a.AtribuirCor(Cor::Verde);
    EXPECT_EQ(a.ObterCor(), Cor::Verde);
    // Unlike the point box, this area's edge does not count: x 310 is longitude -10, the area's
    // west edge, and misses.
    EXPECT_TRUE(a.Pertence(projecao, Point(331, 239)));
    EXPECT_FALSE(a.Pertence(projecao, Point(310, 239)));  // on the edge
}

TEST(GISElementosImagem, HostileGeoFilesAndPicturesGiveAnAreaOrAnInputError)
{
    QTemporaryDir dir;
    const QString png = GravarPng(dir.filePath("h.png"));
    const QByteArray pngBom = LerBytes(png);
    const QString alfabeto = QStringLiteral("0123456789 -+\t\r\nx.,e$\xba");
    std::mt19937 rng(4102);
    // Each round starts from a valid ".geo" and mutates it i % 4 + 1 times with characters from
    // the alphabet.
    for (int i = 0; i < 150; ++i) {
        QString texto = QStringLiteral("-500 -600 700 800\r\n");
        for (int k = i % 4; k >= 0; --k)
            texto = Mutar(rng, texto, alfabeto);
        GravarBytes(dir.filePath("h.geo"), texto.toLatin1());
        // A damaged picture now and then.
        QByteArray bytes = pngBom;
        // Every third round replaces one byte of the picture at a random index, and every seventh
        // truncates it to a random length from 0 up to its full size.
        if (i % 3 == 0)
            bytes[std::uniform_int_distribution<int>(0, int(bytes.size()) - 1)(rng)] = char(rng());
        if (i % 7 == 0)
            bytes.truncate(std::uniform_int_distribution<int>(0, int(bytes.size()))(rng));
        GravarBytes(png, bytes);
        TGISImagem a;
        // The known area makes an aborted read visible: after EInOutError it must still be (1, 2,
        // 3, 4).
        a.AtribuirArea(GISRet(1, 2, 3, 4));
        SoExcecoesNossas(texto, [&] {
            try {
                a.LerArquivo(png);
                const TGISRet r = a.Area();
                // When the read succeeds, the corners must be in order on both axes, whatever the
                // mutated text held.
                EXPECT_TRUE(r.Canto1.Lat <= r.Canto2.Lat && r.Canto1.Long <= r.Canto2.Long) << texto.toStdString();
            } catch (const EInOutError&) {
                EXPECT_EQ(a.Area(), GISRet(1, 2, 3, 4));
            }
        });
    }
}

// A picture that is a plain file when it is looked at and a pipe with no
// writer when it is opened, or its .geo so swapped: the image is not read
// and nothing waits.
TEST(GISImagem, APipeInThePicturesPlaceAtTheOpenIsNotWaitedOn)
{
    // The pipe takes the picture's place in one round and the ".geo"'s place in the other.
    for (const char* trocado : {"mapa.png", "mapa.geo"}) {
        SCOPED_TRACE(trocado);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString png = dir.filePath("mapa.png");
        QImage figura(4, 3, QImage::Format_RGB32);
        figura.fill(Qt::red);
        ASSERT_TRUE(figura.save(png));
        {
            QFile geo(dir.filePath("mapa.geo"));
            ASSERT_TRUE(geo.open(QIODevice::WriteOnly));
            geo.write("1 2 3 4\r\n");
        }
        {
            // A normal read succeeds first, which shows the files are good before anything is
            // swapped.
            TGISImagem imagem;
            EXPECT_TRUE(imagem.LerArquivo(png));
        }
        const QString caminho = dir.filePath(QString::fromLatin1(trocado));
        TTrocaNaAbertura troca(caminho, TTrocaNaAbertura::TPor::Fifo);
        bool leu = true;
        const auto r = TTrocaNaAbertura::Ler(caminho, [&] {
            TGISImagem imagem;
            leu = imagem.LerArquivo(png);
        });
        // Exactly one swap must have happened, or the rest proves nothing.
        EXPECT_EQ(troca.Trocas(), 1);
        EXPECT_FALSE(r.esperou) << "the read waited on the pipe";
        // A pipe in the picture's place makes LerArquivo return false. A pipe in the ".geo"'s
        // place must be reported with the FIFO message.
        if (QByteArray(trocado) == "mapa.png")
            EXPECT_FALSE(leu);
        else
            EXPECT_TRUE(r.mensagem.contains(QStringLiteral("é um pipe nomeado (FIFO), não um arquivo comum")))
                << r.mensagem.toStdString();
    }
}
