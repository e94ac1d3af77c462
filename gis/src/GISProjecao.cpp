#include "telvarn/GISProjecao.h"

#include "ArredondamentoRapido.h"
#include "merrowin/Numeros.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
