#include "telvarn/GISProjecao.h"

#include "ArredondamentoRapido.h"
#include "merrowin/Numeros.h"

#include <QPointF>
#include <algorithm>
#include <cstddef>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Products and quotients are held within +-2^62 before rounding, so a
// position far outside the world saturates instead of overflowing.
constexpr long double LIMITE_PRODUTO = 4611686018427387904.0L;  // 2^62

inline int64_t RoundSaturado(long double v)
{
    if (!(v < LIMITE_PRODUTO))
        return int64_t(1) << 62;
    if (!(v > -LIMITE_PRODUTO))
        return -(int64_t(1) << 62);
    return Round(v);
}

inline int Limitar32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int(v);
}

// Escala and CentroTela of both projections.
void Coeficientes(const TRect& tela, const TGISRet& mundo, double zoom, double& escala, TPoint& centro)
{
    const int64_t spanLong = std::llabs(int64_t(mundo.Canto2.Long) - mundo.Canto1.Long);
    const int64_t spanLat = std::llabs(int64_t(mundo.Canto2.Lat) - mundo.Canto1.Lat);
    const long double rx =
        spanLong != 0 ? (long double)std::llabs(int64_t(tela.Right) - tela.Left) / spanLong : 1.0L;
    const long double ry =
        spanLat != 0 ? (long double)std::llabs(int64_t(tela.Bottom) - tela.Top) / spanLat : 1.0L;
    escala = double(std::min(rx, ry) * zoom);
    centro = Centro(tela);
}

TGISPosicao TelaParaMundoLinear(const TPoint& t, double escala, const TPoint& centro, const TGISPosicao& c)
{
    if (escala == 0)
        throw EMathError(QStringLiteral("Divisão por zero: a área de desenho está vazia"));
    const long double e = escala;
    const int64_t lat = RoundSaturado((long double)(int64_t(centro.Y) - t.Y) / e) + c.Lat;
    const int64_t lng = RoundSaturado((long double)(int64_t(t.X) - centro.X) / e) + c.Long;
    return GISPosicao(Limitar32(lat), Limitar32(lng));
}

// FitToRect of both projections, through the projection's own MundoParaTela.
void AjustarAoRetangulo(TGISProjecao& proj, const TGISRet& ret)
{
    int64_t lat1 = ret.Canto1.Lat, lat2 = ret.Canto2.Lat;
    int64_t lng1 = ret.Canto1.Long, lng2 = ret.Canto2.Long;
    if (lat1 == lat2) {
        lat1 -= 30;
        lat2 += 30;
    }
    if (lng1 == lng2) {
        lng1 -= 30;
        lng2 += 30;
    }
    const TGISPosicao c1 = GISPosicao(Limitar32(lat1), Limitar32(lng1));
    const TGISPosicao c2 = GISPosicao(Limitar32(lat2), Limitar32(lng2));
    const TPoint p1 = proj.MundoParaTela(c1);
    const TPoint p2 = proj.MundoParaTela(c2);
    const int64_t dx = std::llabs(int64_t(p1.X) - p2.X);
    const int64_t dy = std::llabs(int64_t(p1.Y) - p2.Y);
    if (dx == 0 && dy == 0)
        return;
    const TRect& tela = proj.AreaTela();
    const long double fx = dx > 0 ? (long double)(int64_t(tela.Right) - tela.Left) / dx : 0.0L;
    const long double fy = dy > 0 ? (long double)(int64_t(tela.Bottom) - tela.Top) / dy : 0.0L;
    const long double zoom = proj.Zoom();
    if (fx != 0 && fy != 0)
        proj.DoAtribuirZoom(double(zoom * std::min(fx, fy)));
    else if (dy > 0 && fy != 0)
        proj.DoAtribuirZoom(double(zoom * fy));
    else if (dx > 0 && fx != 0)
        proj.DoAtribuirZoom(double(zoom * fx));
    proj.CentroMundo = GISPosicao(Limitar32((int64_t(c1.Lat) + c2.Lat) / 2),
                                  Limitar32((int64_t(c1.Long) + c2.Long) / 2));
}

}  // namespace

// ---------------------------------------------------------------------------
// TGISProjecaoMercator

TGISProjecaoMercator::TGISProjecaoMercator() { CalcularCoef(); }

void TGISProjecaoMercator::CalcularCoef()
{
    Coeficientes(m_areaTela, m_areaMundo, m_zoom, m_escala, m_centroTela);
}

void TGISProjecaoMercator::DoAtribuirZoom(double zoom)
{
    TGISProjecao::DoAtribuirZoom(zoom);
    CalcularCoef();
}

void TGISProjecaoMercator::DoAtribuirAreaTela(const TRect& area)
{
    TGISProjecao::DoAtribuirAreaTela(area);
    CalcularCoef();
}

void TGISProjecaoMercator::DoAtribuirAreaMundo(const TGISRet& area)
{
    TGISProjecao::DoAtribuirAreaMundo(area);
    CalcularCoef();
}

void TGISProjecaoMercator::Copiar(const TGISProjecao& outra)
{
    TGISProjecao::Copiar(outra);
    CalcularCoef();
}

void TGISProjecaoMercator::FitToRect(const TGISRet& r) { AjustarAoRetangulo(*this, r); }

// The conversion of one vertex. The reference is extended precision:
//   x = cx + Round(d_long * e),  y = Round(cy - d_lat * e)
// with products and the subtraction rounded to long double. The fast form
// computes them in double and rounds with the 1.5 x 2^52 trick (halves to
// even). While |value| < 2^30 the double value differs from the extended one
// by less than 2^-21, so when it lies farther than 2^-20 from a half-integer
// both round to the same integer; otherwise (halves, huge values) the
// extended form runs.
namespace {

using telvarn_interno::ArredondarRapido;

inline int64_t ParaTelaX(int64_t cx, int64_t dLong, double e)
{
    int64_t r;
    if (ArredondarRapido(double(dLong) * e, r))
        return cx + r;
    return cx + RoundSaturado((long double)dLong * (long double)e);
}

inline int64_t ParaTelaY(int cy, int64_t dLat, double e)
{
    int64_t r;
    if (ArredondarRapido(double(cy) - double(dLat) * e, r))
        return r;
    return RoundSaturado((long double)cy - (long double)dLat * (long double)e);
}

}  // namespace

TPoint TGISProjecaoMercator::MundoParaTela(const TGISPosicao& p) const
{
    const int64_t dLong = int64_t(p.Long) - CentroMundo.Long;
    const int64_t dLat = int64_t(p.Lat) - CentroMundo.Lat;
    return TPoint{Saturar(ParaTelaX(m_centroTela.X, dLong, m_escala)),
                  Saturar(ParaTelaY(m_centroTela.Y, dLat, m_escala))};
}

void TGISProjecaoMercator::DoMundoParaTelaPontos(std::span<const TGISPosicao> posicoes, TPoint* pontos,
                                                 const TGISPosicao& deslocamento) const
{
    const double e = m_escala;
    const int cy = m_centroTela.Y;
    const int64_t cx = m_centroTela.X;
    const int64_t baseLong = int64_t(deslocamento.Long) - CentroMundo.Long;
    const int64_t baseLat = int64_t(deslocamento.Lat) - CentroMundo.Lat;
    const double cyReal = cy;
    for (size_t i = 0; i < posicoes.size(); ++i) {
        const int64_t dLong = posicoes[i].Long + baseLong;
        const int64_t dLat = posicoes[i].Lat + baseLat;
        int64_t x, y;
        // Both coordinates in one test: the exact form is seldom needed.
        if (ArredondarRapido(double(dLong) * e, cyReal - double(dLat) * e, x, y)) [[likely]] {
            pontos[i].X = Saturar(cx + x);
            pontos[i].Y = Saturar(y);
        } else {
            pontos[i].X = Saturar(ParaTelaX(cx, dLong, e));
            pontos[i].Y = Saturar(ParaTelaY(cy, dLat, e));
        }
    }
}

// Both coordinates of a point in the two lanes of one register (x, then y),
// with the arithmetic of DoMundoParaTelaPontos lane by lane: the same
// products, differences and rounding, the same exact form when either lane
// is near a half or huge, the same saturation. The points are whole numbers
// in double, so thinning them there compares what the integers compare.
int TGISProjecaoMercator::DoMundoParaTelaDesbastado(std::span<const TGISPosicao> posicoes, QPointF* saida,
                                                    const TGISPosicao& deslocamento) const
{
#if defined(__SSE2__)
    if (posicoes.empty())
        return 0;
    const double e = m_escala;
    const int cy = m_centroTela.Y;
    const int64_t cx = m_centroTela.X;
    const int64_t baseLong = int64_t(deslocamento.Long) - CentroMundo.Long;
    const int64_t baseLat = int64_t(deslocamento.Lat) - CentroMundo.Lat;
    // _mm_set_pd takes the y lane first. Positions and bases are below 2^35:
    // their sums are exact in double.
    const __m128d base = _mm_set_pd(double(baseLat), double(baseLong));
    // y = cy + dLat x (-e) is cy - dLat x e exactly.
    const __m128d escala = _mm_set_pd(-e, e);
    const __m128d origem = _mm_set_pd(double(cy), 0.0);
    const __m128d centroX = _mm_set_pd(0.0, double(cx));
    const __m128d magico = _mm_set1_pd(6755399441055744.0);  // 1.5 x 2^52
    const __m128d limiteRapido = _mm_set1_pd(1073741824.0);  // 2^30
    const __m128d quaseMeio = _mm_set1_pd(0.5 - 1.0 / 1048576.0);
    const __m128d limiteTela = _mm_set1_pd(LIMITE_TELA);
    const __m128d menosLimiteTela = _mm_set1_pd(-LIMITE_TELA);
    const __m128d semSinal = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));

    auto projetar = [&](const TGISPosicao& posicao) -> __m128d {
        // (Lat, Long) in memory: swapped into the (x, y) lanes.
        const __m128i inteiros = _mm_shuffle_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&posicao)), _MM_SHUFFLE(3, 2, 0, 1));
        const __m128d d = _mm_add_pd(_mm_cvtepi32_pd(inteiros), base);
        const __m128d v = _mm_add_pd(_mm_mul_pd(d, escala), origem);
        const __m128d r = _mm_sub_pd(_mm_add_pd(v, magico), magico);
        const __m128d rapido = _mm_and_pd(_mm_cmplt_pd(_mm_and_pd(v, semSinal), limiteRapido),
                                          _mm_cmplt_pd(_mm_and_pd(_mm_sub_pd(v, r), semSinal), quaseMeio));
        if (_mm_movemask_pd(rapido) == 3) [[likely]]
            return _mm_min_pd(_mm_max_pd(_mm_add_pd(r, centroX), menosLimiteTela), limiteTela);
        const int64_t dLong = posicao.Long + baseLong;
        const int64_t dLat = posicao.Lat + baseLat;
        return _mm_set_pd(Saturar(ParaTelaY(cy, dLat, e)), Saturar(ParaTelaX(cx, dLong, e)));
    };

    static_assert(sizeof(TGISPosicao) == 8 && offsetof(TGISPosicao, Long) == 4);
    static_assert(sizeof(QPointF) == 2 * sizeof(double));
    double* destino = reinterpret_cast<double*>(saida);
    // The last kept point as integers: the comparison with it chains one
    // point to the next, and integers go round that chain fastest.
    int64_t ultimoX = 0, ultimoY = 0;
    int mantidos = 0;
    for (size_t i = 0; i < posicoes.size(); ++i) {
        const __m128d p = projetar(posicoes[i]);
        const int64_t xy = _mm_cvtsi128_si64(_mm_cvttpd_epi32(p));
        const int64_t x = int32_t(uint32_t(xy)), y = xy >> 32;
        // Without branches, as in DesenharOtimizado: written after the last
        // kept point, counted only when kept (the first always is).
        const bool mantido = (uint64_t(x - ultimoX + 1) > 2) | (uint64_t(y - ultimoY + 1) > 2) | (i == 0);
        _mm_storeu_pd(destino + 2 * mantidos, p);
        mantidos += mantido;
        ultimoX = mantido ? x : ultimoX;
        ultimoY = mantido ? y : ultimoY;
    }
    return mantidos;
#else
    return TGISProjecao::DoMundoParaTelaDesbastado(posicoes, saida, deslocamento);
#endif
}

TGISPosicao TGISProjecaoMercator::TelaParaMundo(const TPoint& t) const
{
    return TelaParaMundoLinear(t, m_escala, m_centroTela, CentroMundo);
}

// ---------------------------------------------------------------------------
// TGISProjecaoTeste

TGISProjecaoTeste::TGISProjecaoTeste() { CalcularCoef(); }

void TGISProjecaoTeste::CalcularCoef()
{
    Coeficientes(m_areaTela, m_areaMundo, m_zoom, m_escala, m_centroTela);
}

void TGISProjecaoTeste::DoAtribuirZoom(double zoom)
{
    TGISProjecao::DoAtribuirZoom(zoom);
    CalcularCoef();
}

void TGISProjecaoTeste::DoAtribuirAreaTela(const TRect& area)
{
    TGISProjecao::DoAtribuirAreaTela(area);
    CalcularCoef();
}

void TGISProjecaoTeste::DoAtribuirAreaMundo(const TGISRet& area)
{
    TGISProjecao::DoAtribuirAreaMundo(area);
    CalcularCoef();
}

void TGISProjecaoTeste::Copiar(const TGISProjecao& outra)
{
    TGISProjecao::Copiar(outra);
    CalcularCoef();
}

void TGISProjecaoTeste::FitToRect(const TGISRet& r) { AjustarAoRetangulo(*this, r); }

bool TGISProjecaoTeste::Visivel(const TGISRet&) const { return true; }

namespace {
// An arc-second value into [-648000, 648000].
int64_t Envolver(int64_t v)
{
    while (v < -648000)
        v = 648000 + v + 648000 + 1;
    return -648000 + ((v + 648000) % 1296001);
}
}  // namespace

TPoint TGISProjecaoTeste::MundoParaTela(const TGISPosicao& p) const
{
    int64_t dLat = Envolver(int64_t(p.Lat) - CentroMundo.Lat);
    if (dLat < -324000)
        dLat += 324000;
    else if (dLat > 324000)
        dLat -= 324000;
    const int64_t dLong = Envolver(int64_t(p.Long) - CentroMundo.Long);
    constexpr long double GRAU = 3.14159265358979323846264338327950288L / 180.0L;
    const long double a = (long double)dLat / 3600.0L * GRAU;
    const long double b = (long double)dLong / 3600.0L * GRAU;
    const long double e = m_escala;
    const int64_t y = RoundSaturado((long double)m_centroTela.Y - std::cos(a) * std::sin(b) * e);
    const int64_t x = RoundSaturado(std::cos(a) * std::cos(b) * e + (long double)m_centroTela.X);
    return TPoint{Saturar(x), Saturar(y)};
}

TGISPosicao TGISProjecaoTeste::TelaParaMundo(const TPoint& t) const
{
    return TelaParaMundoLinear(t, m_escala, m_centroTela, CentroMundo);
}
