// Projections of the map: coefficients, conversions both ways in extended
// precision, fitting, and the hit-test routines of the projection base.
#include "telvarn/GISProjecao.h"

#include "merrowin/Numeros.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace {

// A projection with an exact scale: AreaTela `tela` x `tela` pixels over a
// world of `mundo` x `mundo` arc-seconds around (0, 0).
TGISProjecaoMercator Projecao(int tela, int mundo, double zoom = 1.0)
{
    TGISProjecaoMercator p;
    p.AtribuirAreaTela(Rect(0, 0, tela, tela));
    p.AtribuirAreaMundo(GISRet(-mundo / 2, -mundo / 2, mundo - mundo / 2, mundo - mundo / 2));
    p.AtribuirZoom(zoom);
    return p;
}

int Saturado(int64_t v, int64_t limite)
{
    return int(std::clamp<int64_t>(v, -limite, limite));
}

// The conversions as extended precision computes them.
TPoint ReferenciaParaTela(const TGISProjecaoMercator& p, const TGISPosicao& pos)
{
    const long double e = p.Escala();
    const long double x = (long double)(int64_t(pos.Long) - p.CentroMundo.Long) * e;
    const long double y = (long double)p.CentroTela().Y - (long double)(int64_t(pos.Lat) - p.CentroMundo.Lat) * e;
    return TPoint{Saturado(p.CentroTela().X + Round(x), TGISProjecao::LIMITE_TELA),
                  Saturado(Round(y), TGISProjecao::LIMITE_TELA)};
}

TGISPosicao ReferenciaParaMundo(const TGISProjecaoMercator& p, const TPoint& t)
{
    const long double e = p.Escala();
    const int64_t limite = std::numeric_limits<int32_t>::max();
    return GISPosicao(Saturado(Round((long double)(int64_t(p.CentroTela().Y) - t.Y) / e) + p.CentroMundo.Lat, limite),
                      Saturado(Round((long double)(int64_t(t.X) - p.CentroTela().X) / e) + p.CentroMundo.Long, limite));
}

TEST(GISProjecaoTest, DefaultsFitTheWholeGlobeInTheWidth)
{
    TGISProjecaoMercator p;
    EXPECT_EQ(p.AreaTela(), Rect(0, 0, 640, 480));
    EXPECT_EQ(p.AreaMundo(), GISRet(-324000, -648000, 324000, 648000));
    EXPECT_EQ(p.Zoom(), 1.0);
    EXPECT_EQ(p.CentroMundo, GISPosicao(0, 0));
    EXPECT_EQ(p.ErroTelaPonto, 5.0);
    EXPECT_DOUBLE_EQ(p.Escala(), 640.0 / 1296000.0);
    EXPECT_EQ(p.MundoParaTela(GISPosicao(0, 0)), Point(320, 240));
    EXPECT_EQ(p.MundoParaTela(GISPosicao(0, 648000)), Point(640, 240));
    EXPECT_EQ(p.ObterCentroTela(), Point(320, 240));
}

TEST(GISProjecaoTest, CoefficientsFollowZoomAndBothAreas)
{
    TGISProjecaoMercator p;
    p.AtribuirAreaMundo(GISRet(0, 0, 200, 100));  // 100 in longitude, 200 in latitude
    EXPECT_EQ(p.Escala(), 2.4);                   // min(6.4, 2.4)
    p.AtribuirZoom(3);
    EXPECT_EQ(p.Escala(), double(2.4L * 3));
    p.AtribuirAreaTela(Rect(0, 0, 801, 600));
    EXPECT_EQ(p.CentroTela(), Point(400, 300));
    p.AtribuirAreaTela(Rect(-801, -3, 0, 0));
    EXPECT_EQ(p.CentroTela(), Point(-400, -1));  // halvings truncate towards zero
    // A world without span counts as a ratio of 1.
    p.AtribuirAreaMundo(GISRet(5, 5, 5, 5));
    p.AtribuirZoom(1);
    EXPECT_EQ(p.Escala(), 1.0);

    TGISProjecaoMercator q;
    q.CentroMundo = GISPosicao(7, 7);
    q.ErroTelaLinha = 2;
    q.Copiar(p);
    EXPECT_EQ(q.Escala(), p.Escala());
    EXPECT_EQ(q.CentroTela(), p.CentroTela());
    EXPECT_EQ(q.ErroTelaLinha, 5.0);
    EXPECT_EQ(q.CentroMundo, GISPosicao(7, 7));  // not copied
}

TEST(GISProjecaoTest, ZoomIsClampedAndNaNIgnored)
{
    struct {
        double dado, guardado;
    } casos[] = {
        {0.01, 0.1}, {100000, 50000}, {0.1, 0.1}, {50000, 50000}, {-3, 0.1},
        {std::numeric_limits<double>::infinity(), 50000}, {2.5, 2.5},
        {std::numeric_limits<double>::quiet_NaN(), 2.5},  // keeps the previous zoom
    };
    TGISProjecaoMercator p;
    for (const auto& c : casos) {
        p.AtribuirZoom(c.dado);
        EXPECT_EQ(p.Zoom(), c.guardado) << c.dado;
        EXPECT_FALSE(std::isnan(p.Escala()));
    }
}

TEST(GISProjecaoTest, WorldToScreenRoundsHalvesToEvenAfterTheSubtraction)
{
    // Scale 0.5 pixel per arc-second, CentroTela (51, 51): every odd
    // difference lands on a half.
    TGISProjecaoMercator p = Projecao(102, 204);
    ASSERT_EQ(p.Escala(), 0.5);
    ASSERT_EQ(p.CentroTela(), Point(51, 51));
    struct {
        int lat, lng;
        int x, y;
    } casos[] = {
        {0, 1, 51, 51},   // 51 + Round(0.5) = 51
        {0, 3, 53, 51},   // 51 + Round(1.5) = 53
        {0, -1, 51, 51},  // 51 + Round(-0.5) = 51
        {0, -3, 49, 51},  // 51 + Round(-1.5) = 49
        {1, 0, 51, 50},   // Round(50.5) = 50, not 51 - Round(0.5) = 51
        {3, 0, 51, 50},   // Round(49.5) = 50
        {-1, 0, 51, 52},  // Round(51.5) = 52
        {-3, 0, 51, 52},  // Round(52.5) = 52
        {5, 5, 53, 48},   // 51 + Round(2.5) = 53; Round(48.5) = 48
    };
    for (const auto& c : casos)
        EXPECT_EQ(p.MundoParaTela(GISPosicao(c.lat, c.lng)), Point(c.x, c.y)) << c.lat << "," << c.lng;

    // The inverse at scale 2 (zoom 4): one pixel is half an arc-second.
    p.AtribuirZoom(4);
    ASSERT_EQ(p.Escala(), 2.0);
    struct {
        int x, y;
        int lat, lng;
    } inversos[] = {
        {52, 51, 0, 0},   // Round(0.5) = 0
        {54, 51, 0, 2},   // Round(1.5) = 2
        {50, 51, 0, 0},   // Round(-0.5) = 0
        {48, 51, 0, -2},  // Round(-1.5) = -2
        {51, 50, 0, 0},   // Round(0.5) = 0
        {51, 48, 2, 0},   // Round(1.5) = 2
        {51, 56, -2, 0},  // Round(-2.5) = -2
    };
    for (const auto& c : inversos)
        EXPECT_EQ(p.TelaParaMundo(Point(c.x, c.y)), GISPosicao(c.lat, c.lng)) << c.x << "," << c.y;
}

TEST(GISProjecaoTest, ScaleTwoPointFourAgreesWithExtendedPrecision)
{
    TGISProjecaoMercator p;
    p.AtribuirAreaMundo(GISRet(0, 0, 200, 100));
    ASSERT_EQ(p.Escala(), 2.4);
    // 6 / 2.4 is 2.5000000000000000925 in extended precision (3) but rounds
    // to exactly 2.5 in double (2).
    EXPECT_EQ(p.TelaParaMundo(Point(p.CentroTela().X + 6, p.CentroTela().Y)), GISPosicao(0, 3));
    EXPECT_EQ(p.TelaParaMundo(Point(p.CentroTela().X, p.CentroTela().Y - 6)), GISPosicao(3, 0));
    EXPECT_EQ(p.TelaParaMundo(Point(p.CentroTela().X - 6, p.CentroTela().Y + 6)), GISPosicao(-3, -3));

    p.CentroMundo = GISPosicao(100, 50);
    for (int d = -40; d <= 40; ++d) {
        const TPoint t = Point(p.CentroTela().X + d, p.CentroTela().Y - 2 * d);
        EXPECT_EQ(p.TelaParaMundo(t), ReferenciaParaMundo(p, t)) << d;
        const TGISPosicao w = GISPosicao(100 + 3 * d, 50 - d);
        EXPECT_EQ(p.MundoParaTela(w), ReferenciaParaTela(p, w)) << d;
    }
}

TEST(GISProjecaoTest, ConversionsAgreeWithExtendedPrecisionOnRandomInputs)
{
    std::mt19937_64 gerador(20261214);
    std::uniform_int_distribution<int> lat(-324000, 324000), lng(-648000, 648000);
    std::uniform_int_distribution<int> tela(1, 4000), pixel(-5000, 5000);
    std::uniform_real_distribution<double> zoom(0.1, 50000);
    std::vector<TGISPosicao> posicoes(64);
    std::vector<TPoint> rapidos(64);
    for (int caso = 0; caso < 2000; ++caso) {
        TGISProjecaoMercator p;
        p.AtribuirAreaTela(Rect(0, 0, tela(gerador), tela(gerador)));
        const int a = lat(gerador), b = lng(gerador);
        p.AtribuirAreaMundo(ConcertaRect(GISRet(a, b, lat(gerador), lng(gerador))));
        p.AtribuirZoom(caso % 2 ? zoom(gerador) : std::exp(std::uniform_real_distribution<double>(-2, 10)(gerador)));
        p.CentroMundo = GISPosicao(lat(gerador), lng(gerador));
        const TGISPosicao desloc = GISPosicao(lat(gerador) / 4, lng(gerador) / 4);
        for (auto& w : posicoes)
            w = GISPosicao(lat(gerador) / 2, lng(gerador) / 2);
        p.MundoParaTelaPontos(posicoes, rapidos.data(), desloc);
        for (size_t i = 0; i < posicoes.size(); ++i) {
            const TGISPosicao w = GISPosicao(posicoes[i].Lat + desloc.Lat, posicoes[i].Long + desloc.Long);
            const TPoint esperado = ReferenciaParaTela(p, w);
            ASSERT_EQ(p.MundoParaTela(w), esperado) << caso;
            ASSERT_EQ(rapidos[i], esperado) << caso;
        }
        const TPoint t = Point(pixel(gerador), pixel(gerador));
        ASSERT_EQ(p.TelaParaMundo(t), ReferenciaParaMundo(p, t)) << caso;
    }
}

TEST(GISProjecaoTest, ProductsCloseToHalvesAgreeWithExtendedPrecision)
{
    // Scales (n + 0.5) / d, moved by up to 3 units in the last place, put
    // d x scale within a hair of a half-integer: where double and extended
    // precision round differently.
    std::mt19937_64 gerador(8);
    std::uniform_int_distribution<int> diferenca(1, 300000), altura(0, 101), ulps(-3, 3);
    for (int i = 0; i < 20000; ++i) {
        const int d = diferenca(gerador);
        const int n = std::uniform_int_distribution<int>(d / 10 + 1, 3 * d)(gerador);
        double e = (n + 0.5) / d;
        for (int k = ulps(gerador); k != 0; k += k > 0 ? -1 : 1)
            e = std::nextafter(e, k > 0 ? 1e9 : -1e9);
        TGISProjecaoMercator p;
        p.AtribuirAreaTela(Rect(0, 0, 1000, 1000 + altura(gerador)));
        p.AtribuirAreaMundo(GISRet(0, 0, 1000, 1000));
        p.AtribuirZoom(e);  // one pixel per arc-second at zoom 1
        ASSERT_EQ(p.Escala(), e);
        // Also with only one coordinate near a half: the batch tests both
        // coordinates of a point at once.
        for (const TGISPosicao w : {GISPosicao(d, d), GISPosicao(-d, -d), GISPosicao(d, 7), GISPosicao(-7, -d)}) {
            ASSERT_EQ(p.MundoParaTela(w), ReferenciaParaTela(p, w)) << d << " " << e;
            TPoint lote;
            p.MundoParaTelaPontos(std::span<const TGISPosicao>(&w, 1), &lote);
            ASSERT_EQ(lote, ReferenciaParaTela(p, w)) << d << " " << e;
        }
    }
}

TEST(GISProjecaoTest, RectanglesBothWays)
{
    TGISProjecaoMercator p = Projecao(1000, 1000);
    const TRect r = p.MundoParaTelaRet(GISRet(100, 100, 200, 200));
    EXPECT_EQ(r, Rect(600, 400, 700, 300));  // not normalised: the top is below the bottom
    EXPECT_EQ(p.TelaParaMundoRet(r), GISRet(100, 100, 200, 200));
    EXPECT_EQ(p.TelaParaMundoRet(Rect(600, 300, 700, 400)), GISRet(100, 100, 200, 200));

    TGISPosicaoList l;
    l.Add(GISPosicao(0, 0));
    l.Add(GISPosicao(-10, 20));
    QVector<TPoint> pontos;
    p.MundoParaTelaPontos(l, pontos);
    EXPECT_EQ(pontos, (QVector<TPoint>{Point(500, 500), Point(520, 510)}));
    TGISPosicaoList volta;
    volta.Add(GISPosicao(9, 9));
    p.TelaParaMundoPontos(pontos, volta);
    EXPECT_EQ(volta, l);
}

TEST(GISProjecaoTest, FitToRect)
{
    // A single position at zoom 1 on 640 x 480: its 60 arc-second square
    // spans about 0.03 pixel, so nothing changes, not even the centre.
    TGISProjecaoMercator p;
    p.FitToRect(GISRet(100, 100, 100, 100));
    EXPECT_EQ(p.Zoom(), 1.0);
    EXPECT_EQ(p.CentroMundo, GISPosicao(0, 0));

    // Zoomed in far enough, the square is centred and fills the height
    // (never beyond 50000).
    p.AtribuirZoom(2000);  // 0.99 pixel per arc-second
    p.FitToRect(GISRet(100, 100, 100, 100));
    EXPECT_EQ(p.CentroMundo, GISPosicao(100, 100));
    const TRect r = ConcertaRect(p.MundoParaTelaRet(GISRet(70, 70, 130, 130)));
    EXPECT_NEAR(r.Height(), 480, 5);
    EXPECT_LE(r.Width(), 640);
    // A rectangle of 2 arc-seconds would need zoom 480000: clamped.
    p.FitToRect(GISRet(1000, 2000, 1002, 2002));
    EXPECT_EQ(p.Zoom(), 50000.0);
    EXPECT_EQ(p.CentroMundo, GISPosicao(1001, 2001));

    // 0 pixels wide, 10 pixels high on a 480-pixel-high area: zoom x 48.
    TGISProjecaoMercator s = Projecao(480, 480, 0.1);  // 0.1 pixel per arc-second
    s.AtribuirAreaTela(Rect(0, 0, 640, 480));
    ASSERT_DOUBLE_EQ(s.Escala(), 0.1);
    s.FitToRect(GISRet(-50, 2, 50, 4));  // 10 pixels high, 0.2 wide -> 0
    EXPECT_DOUBLE_EQ(s.Zoom(), 0.1 * 48);
    EXPECT_EQ(s.CentroMundo, GISPosicao(0, 3));
}

// ---------------------------------------------------------------------------
// Failures and saturation

TEST(GISProjecaoTest, AnEmptyDrawingAreaThrowsInsteadOfDividingByZero)
{
    TGISProjecaoMercator p;
    p.AtribuirAreaTela(Rect(10, 10, 10, 300));
    EXPECT_EQ(p.Escala(), 0.0);
    EXPECT_THROW(p.TelaParaMundo(Point(3, 4)), EMathError);
    EXPECT_THROW(p.TelaParaMundoRet(Rect(0, 0, 5, 5)), EMathError);
    EXPECT_THROW(p.ProporcaoMundoTelaHorizontal(), EMathError);
    EXPECT_NO_THROW(p.ProporcaoMundoTelaVertical());
    EXPECT_THROW(p.ProporcaoMundoTela(), EMathError);
    p.AtribuirAreaTela(Rect(0, 7, 640, 7));
    EXPECT_THROW(p.ProporcaoMundoTelaVertical(), EMathError);
    EXPECT_EQ(p.MundoParaTela(GISPosicao(100, 100)), Point(320, 7));

    TGISProjecaoMercator q;
    EXPECT_DOUBLE_EQ(q.ProporcaoMundoTelaHorizontal(), 1296000.0 / 640);
    EXPECT_DOUBLE_EQ(q.ProporcaoMundoTelaVertical(), 648000.0 / 480);
    EXPECT_DOUBLE_EQ(q.ProporcaoMundoTela(), 648000.0 / 480);
}

// The drawing form: each point as the extended-precision reference gives
// it, thinned by the drawing rule (the first point, then each point 2 pixels
// or more away on either axis from the last one kept).
std::vector<QPointF> ReferenciaDesbastada(const TGISProjecao& p, const std::vector<TGISPosicao>& posicoes,
                                          const TGISPosicao& desloc)
{
    std::vector<QPointF> r;
    for (const TGISPosicao& w : posicoes) {
        const TPoint t = p.MundoParaTela(GISPosicao(w.Lat + desloc.Lat, w.Long + desloc.Long));
        if (r.empty() || std::abs(t.X - r.back().x()) >= 2 || std::abs(t.Y - r.back().y()) >= 2)
            r.emplace_back(t.X, t.Y);
    }
    return r;
}

TEST(GISProjecaoTest, TheDrawingFormIsTheProjectionThinned)
{
    // Walks of steps of 0 to 3 arc-seconds (runs of equal and near screen
    // points at most scales), with jumps far off the screen (saturation),
    // at random scales and at scales that put products within a hair of a
    // half; the linear projection has a form of its own, the test
    // projection the base one.
    std::mt19937_64 gerador(31);
    std::uniform_int_distribution<int> lat(-324000, 324000), lng(-648000, 648000), passo(-3, 3);
    std::uniform_real_distribution<double> zoom(0.1, 50000);
    for (int caso = 0; caso < 3000; ++caso) {
        TGISProjecaoMercator linear;
        TGISProjecaoTeste teste;
        for (TGISProjecao* p : {static_cast<TGISProjecao*>(&linear), static_cast<TGISProjecao*>(&teste)}) {
            p->AtribuirAreaTela(Rect(0, 0, 1000, 800));
            p->AtribuirAreaMundo(GISRet(0, 0, 1000, 1000));
        }
        if (caso % 3 == 0) {
            const int d = std::uniform_int_distribution<int>(1, 3000)(gerador);
            linear.AtribuirZoom((std::uniform_int_distribution<int>(1, 3 * d)(gerador) + 0.5) / d);
        } else {
            linear.AtribuirZoom(caso % 3 == 1 ? zoom(gerador)
                                              : std::exp(std::uniform_real_distribution<double>(-2, 3)(gerador)));
        }
        teste.AtribuirZoom(linear.Zoom());
        linear.CentroMundo = teste.CentroMundo = GISPosicao(lat(gerador) / 100, lng(gerador) / 100);
        const TGISPosicao desloc = GISPosicao(lat(gerador) / 100, lng(gerador) / 100);
        std::vector<TGISPosicao> posicoes;
        TGISPosicao w = GISPosicao(lat(gerador) / 1000, lng(gerador) / 1000);
        const int total = std::uniform_int_distribution<int>(1, 300)(gerador);
        for (int i = 0; i < total; ++i) {
            posicoes.push_back(w);
            w = passo(gerador) == 3 && i % 17 == 0 ? GISPosicao(lat(gerador), lng(gerador))
                                                   : GISPosicao(w.Lat + passo(gerador), w.Long + passo(gerador));
        }
        for (const TGISProjecao* p : {static_cast<const TGISProjecao*>(&linear), static_cast<const TGISProjecao*>(&teste)}) {
            std::vector<QPointF> saida(posicoes.size());
            const int n = p->MundoParaTelaDesbastado(posicoes, saida.data(), desloc);
            saida.resize(size_t(n));
            ASSERT_EQ(saida, ReferenciaDesbastada(*p, posicoes, desloc)) << caso;
        }
    }
}

TEST(GISProjecaoTest, FarPositionsSaturateInsteadOfOverflowing)
{
    TGISProjecaoMercator p;
    p.AtribuirAreaTela(Rect(0, 0, 4000, 4000));
    p.AtribuirAreaMundo(GISRet(0, 0, 1, 1));  // 4000 pixels per arc-second
    p.AtribuirZoom(50000);
    const TPoint a = p.MundoParaTela(GISPosicao(324000, 648000));
    EXPECT_EQ(a, Point(TGISProjecao::LIMITE_TELA, -TGISProjecao::LIMITE_TELA));
    const TPoint b = p.MundoParaTela(GISPosicao(-324000, -648000));
    EXPECT_EQ(b, Point(-TGISProjecao::LIMITE_TELA, TGISProjecao::LIMITE_TELA));
    TPoint lote[2];
    const TGISPosicao pos[2] = {GISPosicao(324000, 648000), GISPosicao(-324000, -648000)};
    p.MundoParaTelaPontos(pos, lote, GISPosicao(2000000000, -2000000000));
    EXPECT_EQ(lote[0], Point(-TGISProjecao::LIMITE_TELA, -TGISProjecao::LIMITE_TELA));
    // The inverse of the extreme pixels stays within 32 bits.
    TGISProjecaoMercator q;
    q.AtribuirAreaTela(Rect(0, 0, 1, 1));
    q.AtribuirAreaMundo(GISRet(-2000000000, -2000000000, 2000000000, 2000000000));
    q.AtribuirZoom(0.1);
    EXPECT_NO_THROW(q.TelaParaMundo(Point(std::numeric_limits<int>::max(), std::numeric_limits<int>::min())));
}

// ---------------------------------------------------------------------------
// Hit tests

TEST(GISProjecaoTest, LinesAreHitStrictlyWithinTheTolerance)
{
    TGISProjecaoMercator p;
    const std::vector<TPoint> linha{Point(0, 0), Point(100, 0), Point(100, 100)};
    struct {
        TPoint ponto;
        bool dentro;
    } casos[] = {
        {Point(50, 4), true}, {Point(50, 5), false}, {Point(50, -5), false}, {Point(104, 50), true},
        {Point(105, 50), false}, {Point(-4, 0), true}, {Point(300, 10) /* far */, false},
        // Near a shallow segment: the exact foot (299.97, 2.9997) is 7 away.
    };
    for (const auto& c : casos)
        EXPECT_EQ(p.PertenceALinha(linha, c.ponto), c.dentro) << c.ponto.X << "," << c.ponto.Y;
    const std::vector<TPoint> rasa{Point(0, 0), Point(1000, 10)};
    EXPECT_FALSE(p.PertenceALinha(rasa, Point(300, 10)));
    EXPECT_TRUE(p.PertenceALinha(rasa, Point(300, 6)));
    EXPECT_FALSE(p.PertenceALinha(std::vector<TPoint>{Point(0, 0)}, Point(0, 0)));

    // World form: strictly below ErroMundoLinha.
    TGISPosicaoList l;
    l.Add(GISPosicao(0, 0));
    l.Add(GISPosicao(0, 7200));
    const TGISPosicao perto = GISPosicao(300, 3600);
    p.ErroMundoLinha = DistanciaAReta(l[0], l[1], perto);
    EXPECT_FALSE(p.PertenceALinha(l, perto));
    p.ErroMundoLinha = std::nextafter(p.ErroMundoLinha, 1e9);
    EXPECT_TRUE(p.PertenceALinha(l, perto));
}

TEST(GISProjecaoTest, AreasUseTheEvenOddRuleWhereverTheOutsidePointFalls)
{
    TGISProjecaoMercator p;
    // A polygon that covers the screen point (-10, -10) used as the outside
    // point of a crossing count.
    const std::vector<TPoint> canto{Point(-50, -50), Point(100, -50), Point(100, 100), Point(-50, 100)};
    EXPECT_TRUE(p.PertenceAArea(canto, Point(20, 20)));
    EXPECT_TRUE(p.PertenceAArea(canto, Point(-10, -10)));
    EXPECT_FALSE(p.PertenceAArea(canto, Point(150, 20)));
    // The segment from (-10, -10) to (10, 10) passes through the vertex (0, 0).
    const std::vector<TPoint> vertice{Point(0, 0), Point(30, 5), Point(5, 30)};
    EXPECT_TRUE(p.PertenceAArea(vertice, Point(10, 10)));
    EXPECT_FALSE(p.PertenceAArea(vertice, Point(-5, -5)));
    // Closed and open rings give the same answer.
    std::vector<TPoint> fechado = vertice;
    fechado.push_back(vertice.front());
    EXPECT_TRUE(p.PertenceAArea(fechado, Point(10, 10)));

    // World form: a polygon covering the corner of AreaMundo.
    TGISPosicaoList l;
    l.Add(GISPosicao(-324000, -648000));
    l.Add(GISPosicao(-324000, 0));
    l.Add(GISPosicao(0, 0));
    l.Add(GISPosicao(0, -648000));
    EXPECT_TRUE(p.PertenceAArea(l, GISPosicao(-1000, -1000)));
    EXPECT_FALSE(p.PertenceAArea(l, GISPosicao(1000, -1000)));
}

TEST(GISProjecaoTest, EquivalentPointsAreStrictlyWithinTheTolerance)
{
    TGISProjecaoMercator p;
    EXPECT_TRUE(p.Equivalentes(Point(0, 0), Point(4, -4)));
    EXPECT_FALSE(p.Equivalentes(Point(0, 0), Point(5, 0)));
    EXPECT_FALSE(p.Equivalentes(Point(0, 0), Point(0, -5)));
    EXPECT_TRUE(p.Equivalentes(GISPosicao(10, 10), GISPosicao(14, 6)));
    EXPECT_FALSE(p.Equivalentes(GISPosicao(10, 10), GISPosicao(15, 10)));
    EXPECT_FALSE(p.Equivalentes(Point(std::numeric_limits<int>::min(), 0), Point(std::numeric_limits<int>::max(), 0)));
}

TEST(GISProjecaoTest, TheObjectBoxIsNormalisedBeforeItIsWidened)
{
    // One pixel per arc-second: the square (100,100)-(200,200) covers x 600..700
    // and y 300..400 on the screen.
    TGISProjecaoMercator p = Projecao(1000, 1000);
    const TGISRet quadrado = GISRet(100, 100, 200, 200);
    struct {
        TPoint ponto;
        bool dentro;
    } casos[] = {
        {p.MundoParaTela(GISPosicao(150, 150)), true},
        {Point(650, 297), true},   // 3 pixels above the top: inside the margin
        {Point(650, 403), true},   // 3 below the bottom
        {Point(650, 302), true},   // just inside the top edge
        {Point(650, 398), true},
        {Point(597, 350), true},
        {Point(650, 294), false},  // beyond the 5-pixel margin
        {Point(706, 350), false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(p.PertenceCaixaTela(quadrado, c.ponto), c.dentro) << c.ponto.X << "," << c.ponto.Y;

    // A box without width is widened by Round(ErroTelaPonto x Zoom / 2).
    p.AtribuirZoom(2);  // 2 pixels per arc-second; margin Round(5) = 5
    const TGISRet vertical = GISRet(0, 0, 10, 0);  // x 500, y 480..500
    EXPECT_TRUE(p.PertenceCaixaTela(vertical, Point(505, 490)));
    EXPECT_FALSE(p.PertenceCaixaTela(vertical, Point(506, 490)));
    // Boxes off the drawing area are never hit.
    EXPECT_FALSE(p.PertenceCaixaTela(GISRet(100000, 100000, 100010, 100010),
                                     p.MundoParaTela(GISPosicao(100005, 100005))));
}

// ---------------------------------------------------------------------------
// The test projection

TEST(GISProjecaoTesteTest, GlobeViewForwardAndLinearInverse)
{
    TGISProjecaoTeste p;
    p.AtribuirAreaTela(Rect(0, 0, 400, 400));
    p.AtribuirAreaMundo(GISRet(-200, -200, 200, 200));  // scale 1
    ASSERT_EQ(p.Escala(), 1.0);
    ASSERT_EQ(p.CentroTela(), Point(200, 200));
    EXPECT_TRUE(p.Visivel(GISRet(0, 0, 0, 0)));
    p.AtribuirZoom(100);  // 100 pixels
    struct {
        int lat, lng;
        int x, y;
    } casos[] = {
        {0, 0, 300, 200},            // cos 0 cos 0 = 1
        {0, 324000, 200, 100},       // 90 degrees east: sin = 1
        {0, -324000, 200, 300},
        {216000, 0, 250, 200},       // 60 degrees north: cos = 0.5
        {0, 648000 + 1296001, 100, 200},  // wrapped once
    };
    for (const auto& c : casos)
        EXPECT_EQ(p.MundoParaTela(GISPosicao(c.lat, c.lng)), Point(c.x, c.y)) << c.lat << "," << c.lng;
    // A latitude difference beyond a quarter turn folds back.
    p.CentroMundo = GISPosicao(-200000, 0);
    EXPECT_EQ(p.MundoParaTela(GISPosicao(200000, 0)), p.MundoParaTela(GISPosicao(-124000, 0)));
    p.CentroMundo = GISPosicao(0, 0);
    EXPECT_EQ(p.TelaParaMundo(Point(250, 150)), GISPosicao(0, 0));  // 0.5 -> 0 at scale 100
    EXPECT_EQ(p.TelaParaMundo(Point(450, -50)), GISPosicao(2, 2));  // 2.5 -> 2

    p.AtribuirAreaTela(Rect(0, 0, 0, 0));
    EXPECT_THROW(p.TelaParaMundo(Point(1, 1)), EMathError);
}

}  // namespace
