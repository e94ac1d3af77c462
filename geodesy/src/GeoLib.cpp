// Navigation on the sphere of one nautical mile per minute of arc.
#include "merrowin/GeoLib.h"

#include <cmath>
#include <utility>

// Number of significant digits for the approximate comparisons made through Iguais. It is a
// non-const global, so any code that links to it changes the tolerance for every later call.
int Dig = 8;
// Sphere radius used only by ConvUTM and ConvLatLong; the transverse Mercator coordinates come out
// in the unit of this value.
long double UTM_RaioTerrestre = 6340389.1581L;

namespace {

// Origin of the zone count and zone of the spherical transverse Mercator.
long double g_longitudeOrigemUTM = -180.0L;
int g_zonaUTM = 23;

// One hundredth of an arc-second, in degrees: nudges a point off a pole or
// off a degenerate segment.
constexpr long double CCentesimoSegundo = 1.0L / 360000.0L;
// One arc-second, in degrees.
constexpr long double CSegundo = 0.000277777777777777777775L;
// Large sentinel: Quociente and Resto return it, signed, on a zero divisor, and MenorDistancia
// starts its search from it.
constexpr long double CDistanciaInfinita = 1E20L;

long double Rad(long double graus) { return graus * CGrausParaRad; }
long double Graus(long double rad) { return rad * CRadParaGraus; }

// Relative comparison to Dig significant digits; SaoIguais explains how zero is handled.
bool Iguais(long double a, long double b) { return SaoIguais(Dig, a, b); }

bool Indeterminado(const TGeoPonto& p) { return p.Tipo == tcPONTOINDETERMINADO; }

TGeoPonto PontoIndeterminado() { return GeoPto(tcPONTOINDETERMINADO, 0, 0); }
TGeoVetor VetorIndeterminado() { return GeoVet(tcVETORINDETERMINADO, 0); }

// Latitude/longitude point from radians.
TGeoPonto PontoRad(long double lat, long double lon)
{
    // Catches NaN or infinite results of asin/acos/log chains and turns them into the
    // indeterminate point. GeoPto then folds the latitude and wraps the longitude, so callers may
    // pass a longitude beyond ±π.
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return PontoIndeterminado();
    return GeoPto(tcLATLONG, Graus(lat), Graus(lon));
}

// True when |lat| equals π/2 to Dig digits, so a latitude a rounding step away from a pole counts
// as the pole.
bool NoPolo(long double latRad) { return Iguais(fabsl(latRad), CPiSobre2); }

// Ordinate of a latitude in the Mercator plane, and back.
long double YMercator(long double lat) { return logl(tanl(CPiSobre4 + lat / 2)); }
// Inverse of YMercator: y = 0 gives latitude 0, and y toward ±∞ approaches ±π/2. YMercator is
// infinite at a pole, which is why callers keep points off the poles first.
long double LatMercator(long double y) { return 2 * atanl(expl(y)) - CPiSobre2; }

// Point reached along a meridian: `lat` is the raw latitude (degrees) that
// may have passed over a pole. Passing over a pole puts the point on the
// opposite meridian.
TGeoPonto AoLongoDoMeridiano(long double lat, long double lon)
{
    // Example: from (80, 10) heading north 20°, lat = 100. AngSimG(100) is above 90, so the
    // longitude becomes 190, and GeoPto folds the pair into (80, −170).
    const long double sim = AngSimG(lat);
    if (fabsl(sim) > 90)
        lon += 180;
    return GeoPto(tcLATLONG, lat, lon);
}

long double MenorDistancia(long double d1, long double d2, long double d3, long double d4)
{
    // The result is the smallest of the four values, or 1E20 when none is below it.
    long double menor = CDistanciaInfinita;
    for (long double d : {d1, d2, d3, d4})
        if (d < menor)
            menor = d;
    return menor;
}

}  // namespace

// ---- Scalar and angle functions --------------------------------------------

long double Vabs(long double x) { return x < 0 ? -x : x; }

// Sgn gives 0 for 0, so MaxIntIn, MinIntOut and MaxParIn give 0 for a zero input.
long double Sgn(long double x) { return x > 0 ? 1.0L : (x < 0 ? -1.0L : 0.0L); }

// Adds one half, then truncates toward zero: 2.5 gives 3 and 2.4 gives 2.
long double Aprox(long double x) { return truncl(x + 0.5L); }

// Integer part toward zero: 3.7 gives 3 and −3.7 gives −3.
long double MaxIntIn(long double x) { return Sgn(x) * truncl(Vabs(x)); }

// Next integer away from zero, even for an exact integer: 2.0 gives 3 and −2.3 gives −3.
long double MinIntOut(long double x) { return Sgn(x) * (truncl(Vabs(x)) + 1); }

long double MaxParIn(long double x)
{
    const long double t = truncl(Vabs(x));
    // Drops the odd unit from the truncated magnitude: 5.7 gives t = 5 and then 4; −3.2 gives t =
    // 3 and then −2.
    return Sgn(x) * (t - fmodl(t, 2));
}

long double Min(long double a, long double b) { return a < b ? a : b; }
long double Max(long double a, long double b) { return a > b ? a : b; }
long double MinVabs(long double a, long double b) { return Min(Vabs(a), Vabs(b)); }
long double MaxVabs(long double a, long double b) { return Max(Vabs(a), Vabs(b)); }

long double Clip(long double x, long double l1, long double l2)
{
    // Ordena puts the limits in ascending order, so Clip(x, 1, −1) clips to [−1, 1] just as
    // Clip(x, −1, 1) does.
    Ordena(l1, l2);
    return x < l1 ? l1 : (x > l2 ? l2 : x);
}

int ClipInt(int x, int l1, int l2)
{
    if (l2 < l1)
        std::swap(l1, l2);
    return x < l1 ? l1 : (x > l2 ? l2 : x);
}

void Troca(long double& a, long double& b) { std::swap(a, b); }

void Ordena(long double& a, long double& b)
{
    // Also swaps when a equals b, which leaves the pair as it was.
    if (!(a < b))
        Troca(a, b);
}

bool SaoIguais(int digitos, long double a, long double b)
{
    // Exact equality is accepted first, so two zeros or two equal infinities compare equal without
    // the scaled test.
    if (a == b)
        return true;
    // The digit count is taken by magnitude and held to 1..20, so it always indexes the table.
    int n = digitos < 0 ? -digitos : digitos;
    if (n < 1)
        n = 1;
    if (n > 20)
        n = 20;
    // Half a unit of the n-th significant digit.
    static constexpr long double meiaUnidade[21] = {
        0.5L,     0.5E-1L,  0.5E-2L,  0.5E-3L,  0.5E-4L,  0.5E-5L,  0.5E-6L,
        0.5E-7L,  0.5E-8L,  0.5E-9L,  0.5E-10L, 0.5E-11L, 0.5E-12L, 0.5E-13L,
        0.5E-14L, 0.5E-15L, 0.5E-16L, 0.5E-17L, 0.5E-18L, 0.5E-19L, 0.5E-20L};
    // The tolerance scales with the smaller magnitude. With Dig = 8, 1.0 and 1.000000004 differ by
    // 4E-9, which is below 0.5E-8 × 1, so they are equal. If one side is zero, the larger
    // magnitude is used, and the test becomes |x| < 0.5E-n·|x|, which is false for any nonzero x:
    // zero matches only exact zero.
    long double m = MinVabs(a, b);
    if (m == 0)
        m = MaxVabs(a, b);
    return Vabs(a - b) < meiaUnidade[n] * m;
}

long double Quociente(long double a, long double b)
{
    // A zero divisor gives ±1E20 with the sign of a, or 0 when a is 0.
    if (b == 0)
        return Sgn(a) * CDistanciaInfinita;
    // Truncated quotient: Quociente(7, 2) is 3 and Quociente(−7, 2) is −3.
    return truncl(a / b);
}

long double Resto(long double a, long double b)
{
    if (b == 0)
        return Sgn(a) * CDistanciaInfinita;
    const long double q = a / b;
    // The remainder takes the sign of a: Resto(7, 3) = 3 × (2.333… − 2) ≈ 1, and Resto(−7, 3) ≈
    // −1.
    return b * (q - truncl(q));
}

bool Pertence(long double x, long double l1, long double l2, int incl1, int incl2)
{
    // An incl1 or incl2 equal to 1 makes that limit inclusive; any other value makes it exclusive.
    const bool acimaDe1 = incl1 == 1 ? x >= l1 : x > l1;
    const bool abaixoDe1 = incl1 == 1 ? x <= l1 : x < l1;
    const bool acimaDe2 = incl2 == 1 ? x >= l2 : x > l2;
    const bool abaixoDe2 = incl2 == 1 ? x <= l2 : x < l2;
    // The limits may come in either order. For example, Pertence(5, 10, 0, 1, 0) takes the second
    // branch and is true, because 5 ≤ 10 and 5 > 0.
    if (l1 <= l2)
        return acimaDe1 && abaixoDe2;
    return abaixoDe1 && acimaDe2;
}

long double AngPad(long double x)
{
    // fmodl keeps the sign of x, so negatives are lifted by a full turn. For a tiny negative x
    // that sum can round to exactly 2π, which the next test maps to 0, keeping the result in [0,
    // 2π).
    x = fmodl(x, C2Pi);
    if (x < 0)
        x += C2Pi;
    if (x >= C2Pi)
        x = 0;
    return x;
}

long double AngPadG(long double x)
{
    // Degree form of AngPad: −30 gives 330 and 720 gives 0; the result is in [0, 360).
    x = fmodl(x, 360.0L);
    if (x < 0)
        x += 360.0L;
    if (x >= 360.0L)
        x = 0;
    return x;
}

long double AngSim(long double x)
{
    x = AngPad(x);
    // Range (−π, π]: 3π/2 gives −π/2 while π stays π.
    return x > CPi ? x - C2Pi : x;
}

long double AngSimG(long double x)
{
    x = AngPadG(x);
    // Range (−180, 180]: 270 gives −90 and −180 gives 180, so every longitude built by LongValida
    // lies in (−180, 180].
    return x > 180.0L ? x - 360.0L : x;
}

// Converts a bearing in degrees (clockwise from north) to a trigonometric angle in radians
// (counter-clockwise from east): bearing 0 gives π/2 and bearing 90 gives 0.
long double AngTri(long double x) { return AngPad((90 - x) * CGrausParaRad); }

// Inverse of AngTri: radians in, bearing in degrees out, so π/2 gives 0 and 0 gives 90.
long double AngNau(long double x) { return AngPadG((CPiSobre2 - x) * CRadParaGraus); }

long double SinG(long double x) { return sinl(Rad(x)); }
long double CosG(long double x) { return cosl(Rad(x)); }
long double TanG(long double x) { return tanl(Rad(x)); }

// Clipping to [−1, 1] keeps rounding just past the bounds from producing NaN.
long double ArcSinPro(long double x) { return asinl(Clip(x, -1, 1)); }
long double ArcCosPro(long double x) { return acosl(Clip(x, -1, 1)); }
long double ArcSinProG(long double x) { return Graus(ArcSinPro(x)); }
long double ArcCosProG(long double x) { return Graus(ArcCosPro(x)); }
long double ArcTanG(long double x) { return Graus(atanl(x)); }

long double ArcTanxy(long double x, long double y)
{
    // On the y axis the angle is π/2 for y > 0 and 3π/2 otherwise, and that includes the origin.
    if (x == 0)
        return y > 0 ? CPiSobre2 : C3PiSobre2;
    // atanl covers only (−π/2, π/2). Adding π for x < 0, and 2π for a negative result, covers all
    // four quadrants in [0, 2π): (1, −1) gives 7π/4 and (−1, −1) gives 5π/4.
    long double r = atanl(y / x);
    if (x < 0)
        r += CPi;
    if (r < 0)
        r += C2Pi;
    return r;
}

long double ArcTanxyG(long double x, long double y) { return Graus(ArcTanxy(x, y)); }

long double MinAng(long double a, long double b) { return Min(AngPad(a), AngPad(b)); }
long double MaxAng(long double a, long double b) { return Max(AngPad(a), AngPad(b)); }
long double MinAngG(long double a, long double b) { return Min(AngPadG(a), AngPadG(b)); }
long double MaxAngG(long double a, long double b) { return Max(AngPadG(a), AngPadG(b)); }
long double SomaAng(long double a, long double b) { return AngPad(a + b); }
long double SomaAngG(long double a, long double b) { return AngPadG(a + b); }

long double DifAng(long double a, long double b)
{
    // Signed turn from b to a: both are normalised first, then a gap beyond half a turn is taken
    // the other way round.
    long double d = AngPad(a) - AngPad(b);
    if (d > CPi)
        d -= C2Pi;
    else if (d < -CPi)
        d += C2Pi;
    return d;
}

long double DifAngG(long double a, long double b)
{
    // Example: DifAngG(10, 350) starts at −340, which is below −180, so 360 is added and the
    // result is 20.
    long double d = AngPadG(a) - AngPadG(b);
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return d;
}

// ---- Construction and validation -----------------------------------------

long double MarcValida(long double x) { return AngPadG(x); }

// Folds a latitude that went past a pole: 100 gives 80, −100 gives −80, and 200 (first −160) gives
// −20. The longitude is left alone here; AoLongoDoMeridiano adds the 180.
long double LatValida(long double x)
{
    x = AngSimG(x);
    if (Vabs(x) > 90)
        x = Sgn(x) * 180 - x;
    return x;
}

long double LongValida(long double x) { return AngSimG(x); }

// The central constructor. Lat/long pairs are folded by LatValida and wrapped by LongValida. UTM
// pairs are kept as given, with their zona. Any other tipo yields an indeterminate point. Zona is
// written only for UTM.
TGeoPonto GeoPto(TCoordGeoPonto tipo, long double c1, long double c2, int zona)
{
    TGeoPonto p;
    p.Tipo = tipo;
    switch (tipo) {
    case tcLATLONG:
        p.Coord1 = LatValida(c1);
        p.Coord2 = LongValida(c2);
        break;
    case tcXYUTM:
        p.Coord1 = c1;
        p.Coord2 = c2;
        p.Zona = zona;
        break;
    default:
        p.Tipo = tcPONTOINDETERMINADO;
        p.Coord1 = 1;
        break;
    }
    return p;
}

// For bearing-and-amplitude vectors, the bearing is normalised to [0, 360) and the amplitude is
// stored as given. Cartesian vectors are stored unchanged. Any other tipo becomes indeterminate
// and keeps c1.
TGeoVetor GeoVet(TCoordGeoVetor tipo, long double c1, long double c2)
{
    TGeoVetor v;
    v.Tipo = tipo;
    switch (tipo) {
    case tcMARCAMP:
        v.Coord1 = MarcValida(c1);
        v.Coord2 = c2;
        break;
    case tcDELTAXY:
        v.Coord1 = c1;
        v.Coord2 = c2;
        break;
    default:
        v.Tipo = tcVETORINDETERMINADO;
        v.Coord1 = c1;
        break;
    }
    return v;
}

TGeoPonto Antipoda(const TGeoPonto& p)
{
    // Any point type is accepted because it is converted to lat/long first; an indeterminate input
    // comes back unchanged.
    const TGeoPonto q = ConvLatLong(p);
    if (Indeterminado(q))
        return q;
    // Example: (10, 170) gives (−10, −10), since 350 wraps to −10.
    return GeoPto(tcLATLONG, LatValida(-q.Coord1), LongValida(q.Coord2 + 180));
}

bool PtosIguais(const TGeoPonto& p, const TGeoPonto& q)
{
    // Both points are compared in lat/long, so a UTM point equals its converted form. An
    // indeterminate point equals nothing, not even itself.
    const TGeoPonto a = ConvLatLong(p);
    const TGeoPonto b = ConvLatLong(q);
    if (Indeterminado(a) || Indeterminado(b))
        return false;
    return Iguais(a.Coord1, b.Coord1) && Iguais(a.Coord2, b.Coord2);
}

void TrocaPto(TGeoPonto& p, TGeoPonto& q) { std::swap(p, q); }
void TrocaVet(TGeoVetor& v, TGeoVetor& w) { std::swap(v, w); }

// ---- Vector algebra --------------------------------------------------------

TGeoVetor Ret(const TGeoVetor& v)
{
    // Cartesian components have x east and y north. Bearing 90 with amplitude 2 gives θ = 0 and
    // the components (2, 0). Non-polar vectors pass through unchanged.
    if (v.Tipo != tcMARCAMP)
        return v;
    const long double teta = AngPad(CPiSobre2 - v.Coord1 * CGrausParaRad);
    return GeoVet(tcDELTAXY, v.Coord2 * cosl(teta), v.Coord2 * sinl(teta));
}

TGeoVetor Pol(const TGeoVetor& v)
{
    if (v.Tipo != tcDELTAXY)
        return v;
    // ArcTanxy gives the math angle, and π/2 minus it is the clockwise bearing from north: (0, 1)
    // gives angle π/2 and bearing 0.
    const long double marc = CRadParaGraus * AngPad(CPiSobre2 - ArcTanxy(v.Coord1, v.Coord2));
    return GeoVet(tcMARCAMP, marc, sqrtl(v.Coord1 * v.Coord1 + v.Coord2 * v.Coord2));
}

TGeoVetor Adc(const TGeoVetor& v, const TGeoVetor& w)
{
    if (v.Tipo == tcVETORINDETERMINADO || w.Tipo == tcVETORINDETERMINADO)
        return VetorIndeterminado();
    // Both operands go through Cartesian form, so their types may be mixed; the result is always
    // polar.
    const TGeoVetor a = Ret(v), b = Ret(w);
    return Pol(GeoVet(tcDELTAXY, a.Coord1 + b.Coord1, a.Coord2 + b.Coord2));
}

TGeoVetor Sub(const TGeoVetor& v, const TGeoVetor& w)
{
    if (v.Tipo == tcVETORINDETERMINADO || w.Tipo == tcVETORINDETERMINADO)
        return VetorIndeterminado();
    const TGeoVetor a = Ret(v), b = Ret(w);
    return Pol(GeoVet(tcDELTAXY, a.Coord1 - b.Coord1, a.Coord2 - b.Coord2));
}

TGeoVetor Rot(long double angulo, const TGeoVetor& v)
{
    const TGeoVetor p = Pol(v);
    if (p.Tipo != tcMARCAMP)
        return p;
    // The angle, in degrees, is added clockwise to the bearing, and GeoVet wraps the sum into [0,
    // 360).
    return GeoVet(tcMARCAMP, p.Coord1 + angulo, p.Coord2);
}

TGeoVetor Mesc(long double k, const TGeoVetor& v)
{
    const TGeoVetor r = Ret(v);
    if (r.Tipo != tcDELTAXY)
        return r;
    // Scaling is done on the components, so a negative k turns the vector round: bearing 0,
    // amplitude 1 and k = −2 give bearing 180, amplitude 2.
    return Pol(GeoVet(tcDELTAXY, k * r.Coord1, k * r.Coord2));
}

TGeoVetor Uni(const TGeoVetor& v)
{
    const TGeoVetor p = Pol(v);
    if (p.Tipo != tcMARCAMP)
        return p;
    return GeoVet(tcMARCAMP, p.Coord1, 1);
}

// These accessors convert as needed, so each one works on either vector form.
long double MarcVet(const TGeoVetor& v) { return Pol(v).Coord1; }
long double AmpVet(const TGeoVetor& v) { return Pol(v).Coord2; }
long double XVet(const TGeoVetor& v) { return Ret(v).Coord1; }
long double YVet(const TGeoVetor& v) { return Ret(v).Coord2; }

long double AngEntreVet(const TGeoVetor& v, const TGeoVetor& w)
{
    return DifAngG(w.Coord1, v.Coord1);
}

bool VetsIguais(const TGeoVetor& v, const TGeoVetor& w)
{
    // Both vectors are compared in polar form, to Dig digits, on bearing and on amplitude.
    const TGeoVetor a = Pol(v), b = Pol(w);
    return Iguais(a.Coord1, b.Coord1) && Iguais(a.Coord2, b.Coord2);
}

// ---- Great circle ------------------------------------------------------------

TGeoVetor OrtoVetor(const TGeoPonto& p0, const TGeoPonto& q0)
{
    const TGeoPonto p = ConvLatLong(p0), q = ConvLatLong(q0);
    if (Indeterminado(p) || Indeterminado(q))
        return VetorIndeterminado();
    const long double fp = Rad(p.Coord1), lp = Rad(p.Coord2);
    const long double fq = Rad(q.Coord1), lq = Rad(q.Coord2);
    const long double dFi = fq - fp, dLam = lq - lp;
    // a and b are the absolute latitude and longitude gaps, normalised to [0, 2π); b decides the
    // meridian cases below.
    const long double a = AngPad(Vabs(dFi)), b = AngPad(Vabs(dLam));

    // Checked before the pole cases, so equal points give a zero vector.
    if (PtosIguais(p, q))
        return GeoVet(tcMARCAMP, 0, 0);
    // From a pole every direction is north or south, so the bearing carries the target's longitude
    // instead; OrtoDesloca and LoxoDesloca read this convention back. The distance is the latitude
    // gap, at one mile per minute.
    if (NoPolo(fp))
        return GeoVet(tcMARCAMP, q.Coord2, a * CRaioTerraMilhas);
    // If the target is at a pole or on the same meridian, the bearing is north when the latitude
    // rises and south otherwise.
    if (NoPolo(fq) || Iguais(b, 0))
        return GeoVet(tcMARCAMP, dFi > 0 ? 0 : (dFi < 0 ? 180 : 0), a * CRaioTerraMilhas);
    if (Iguais(b, CPi)) {
        // Opposite meridians: the shortest path goes over a pole.
        long double d = CPi - (fp + fq);
        // d starts as the arc over the north pole. Example: both points at 60°N give π/3, which is
        // 3600 miles at bearing 0. Both at 60°S give 5π/3, more than half a turn, so the arc over
        // the south pole, 2π − d = π/3, is taken at bearing 180.
        long double marc = 0;
        if (d > CPi) {
            d = C2Pi - d;
            marc = 180;
        }
        return GeoVet(tcMARCAMP, marc, d * CRaioTerraMilhas);
    }
    const long double sfp = sinl(fp), cfp = cosl(fp), sfq = sinl(fq), cfq = cosl(fq);
    // Spherical law of cosines for the central angle; the clip keeps rounding from pushing the
    // cosine past ±1.
    const long double cd = Clip(sfp * sfq + cfp * cfq * cosl(b), -1, 1);
    const long double d = acosl(cd);
    const long double sd = sinl(d);
    if (d == 0 || sd == 0)
        return GeoVet(tcMARCAMP, 0, 0);
    // The initial course from the cosine rule, cos C = (sin φq − sin φp cos d)/(cos φp sin d),
    // lies only in 0..π, which is an eastward course.
    long double marc = ArcCosPro((sfq - sfp * cd) / (cfp * sd));
    // Chooses east or west. dLam = +40° has b < π and keeps the eastward course. dLam = +300° has
    // b > π, so the product is negative and the course is mirrored west. dLam < 0 with b < π also
    // goes west, and dLam = −300° goes east.
    if ((CPi - b) * dLam < 0)
        marc = C2Pi - marc;
    return GeoVet(tcMARCAMP, Graus(marc), d * CRaioTerraMilhas);
}

TGeoPonto OrtoDesloca(const TGeoPonto& p0, const TGeoVetor& v0)
{
    const TGeoPonto p = ConvLatLong(p0);
    const TGeoVetor v = Pol(v0);
    if (Indeterminado(p) || v.Tipo != tcMARCAMP)
        return PontoIndeterminado();
    long double marc = v.Coord1;
    // The amplitude in miles becomes an angle modulo a full turn: 15000 miles is 250°.
    long double d = AngPad(v.Coord2 * CMilhaParaRad);
    if (d > CPi) {
        // The short way round: the other direction.
        marc = MarcValida(marc + 180);
        // Continuing the example: 250° becomes 110°, with the bearing reversed.
        d = C2Pi - d;
    }
    if (d == 0)
        return p;
    // Due north or due south, the point moves along its meridian; AoLongoDoMeridiano handles a
    // pass over a pole.
    if (Iguais(marc, 0))
        return AoLongoDoMeridiano(p.Coord1 + Graus(d), p.Coord2);
    if (Iguais(marc, 180))
        return AoLongoDoMeridiano(p.Coord1 - Graus(d), p.Coord2);
    const long double fp = Rad(p.Coord1), lp = Rad(p.Coord2);
    if (NoPolo(fp)) {
        // From a pole the bearing names the meridian to follow.
        const long double lat = fp > 0 ? 90 - Graus(d) : -90 + Graus(d);
        return GeoPto(tcLATLONG, lat, marc);
    }
    const long double teta = Rad(marc);
    // Destination latitude from sin φ2 = sin φ1 cos d + cos φ1 sin d cos θ.
    const long double f2 = ArcSinPro(sinl(fp) * cosl(d) + cosl(fp) * sinl(d) * cosl(teta));
    const long double den = cosl(fp) * cosl(f2);
    // The cosine rule gives only the size of the longitude change, 0..π. den is zero when the
    // destination is at a pole, where any longitude will do, so 0 is used.
    const long double dl = den == 0 ? 0 : ArcCosPro((cosl(d) - sinl(fp) * sinl(f2)) / den);
    // A bearing of up to 180° moves east, above that west; AngSim wraps the sum into (−π, π].
    const long double l2 = AngSim(teta <= CPi ? lp + dl : lp - dl);
    return PontoRad(f2, l2);
}

long double OrtoAnguloDeChegada(const TGeoPonto& p, const TGeoVetor& v)
{
    const TGeoPonto q = OrtoDesloca(p, v);
    // −1 marks failure, since a valid course is never negative.
    if (Indeterminado(q))
        return -1;
    // The course on arrival is the back bearing turned by 180: a back bearing of 300 gives 120.
    return MarcValida(OrtoMarcacao(q, p) + 180);
}

TGeoPonto OrtoTriangula(const TGeoPonto& p0, const TGeoPonto& q0, long double marcP,
                        long double marcQ)
{
    const TGeoPonto p = ConvLatLong(p0), q = ConvLatLong(q0);
    if (Indeterminado(p) || Indeterminado(q))
        return PontoIndeterminado();
    marcP = MarcValida(marcP);
    marcQ = MarcValida(marcQ);
    // Coincident stations give no base line.
    if (Iguais(p.Coord1, q.Coord1) && Iguais(p.Coord2, q.Coord2))
        return PontoIndeterminado();
    const TGeoVetor ida = OrtoVetor(p, q), volta = OrtoVetor(q, p);
    // A line of sight along the base line meets the other one nowhere useful.
    for (long double marc : {ida.Coord1, volta.Coord1})
        if (Iguais(marc, marcP) || Iguais(marc, marcQ))
            return PontoIndeterminado();
    // c is the base line as an angle. A and B are the triangle's angles at p and at q, between the
    // base line and each line of sight.
    const long double c = ida.Coord2 * CMilhaParaRad;
    const long double A = Rad(Vabs(marcP - ida.Coord1));
    const long double B = Rad(Vabs(marcQ - volta.Coord1));
    if (A == 0 || B == 0)
        return PontoIndeterminado();
    // The side from p to the fix comes from the four-parts formula, tan b = sin c / (cos c cos A +
    // sin A cot B). With B = 90°, cot B is zero and this becomes tan c / cos A. With both angles
    // right, the side is a quarter circle.
    long double b;
    if (!Iguais(B, CPiSobre2))
        b = atanl(sinl(c) / (sinl(A) / tanl(B) + cosl(c) * cosl(A)));
    else if (!Iguais(A, CPiSobre2))
        b = atanl(tanl(c) / cosl(A));
    else
        b = CPiSobre2;
    if (!std::isfinite(b))
        return PontoIndeterminado();
    // The fix is reached from p along p's own line of sight.
    return OrtoDesloca(p, GeoVet(tcMARCAMP, marcP, b * CRaioTerraMilhas));
}

TGeoPonto OrtoPMA(const TGeoPonto& a0, const TGeoPonto& b0, const TGeoPonto& p0)
{
    const TGeoPonto a = ConvLatLong(a0), b = ConvLatLong(b0), p = ConvLatLong(p0);
    if (Indeterminado(a) || Indeterminado(b) || Indeterminado(p))
        return PontoIndeterminado();
    // If the angle at b, between the directions to p and to a, is 90° or more, the nearest point
    // of the segment is b itself; the next test does the same at a.
    if (Vabs(DifAngG(OrtoMarcacao(b, p), OrtoMarcacao(b, a))) >= 90)
        return b;
    const long double marcAB = OrtoMarcacao(a, b);
    const long double angA = Vabs(DifAngG(OrtoMarcacao(a, p), marcAB));
    if (angA >= 90)
        return a;
    const long double alfa = Rad(angA);
    const long double d = OrtoDistPtoPto(a, p) * CMilhaParaRad;
    // The along-segment distance comes from the right triangle at the foot of the perpendicular:
    // tan x = cos α tan d. At d = 90° tan d is unbounded, so d itself, signed by cos α, is used.
    const long double x =
        Iguais(d, CPiSobre2) ? Sgn(cosl(alfa)) * d : atanl(cosl(alfa) * tanl(d));
    // The foot is reached from a along the bearing of ab.
    return OrtoDesloca(a, GeoVet(tcMARCAMP, marcAB, x * CRaioTerraMilhas));
}

TGeoPonto OrtoCruzaMeridiano(const TGeoPonto& p0, long double marcacao, long double longitude)
{
    const TGeoPonto p = ConvLatLong(p0);
    if (Indeterminado(p))
        return PontoIndeterminado();
    const long double marc = MarcValida(marcacao);
    const long double lm = LongValida(longitude);
    // Due north or south, the great circle meets every meridian at the pole.
    if (Iguais(marc, 0))
        return GeoPto(tcLATLONG, 90, lm);
    if (Iguais(marc, 180))
        return GeoPto(tcLATLONG, -90, lm);
    if (Iguais(lm, p.Coord2))
        return GeoPto(tcLATLONG, p.Coord1, lm);
    const long double fi = Rad(p.Coord1);
    const long double teta = Rad(marc);
    const long double dl = Rad(lm - p.Coord2);
    // D is the angle between the two meridians, at most π.
    long double D = Vabs(dl);
    if (D > CPi)
        D = C2Pi - D;
    // leste is true when the target meridian lies east by less than half a turn; a difference
    // below −π also counts as east after wrapping.
    const bool leste = (dl > 0 && dl < CPi) || dl < -CPi;
    long double C;
    if (leste)
        C = teta < CPi ? teta : teta - CPi;
    else
        C = teta < CPi ? CPi - teta : C2Pi - teta;
    long double colat;
    // Four-parts formula in the triangle pole–p–crossing: cot colat = (sin D cot C + sin φ cos
    // D)/cos φ. A negative atan is lifted by π, so the colatitude lies in (0, π]. When C is 90°,
    // cot C is zero and tan(lat) = tan φ cos D.
    if (!Iguais(C, CPiSobre2)) {
        colat = atanl(cosl(fi) / (sinl(D) / tanl(C) + sinl(fi) * cosl(D)));
        if (colat < 0)
            colat += CPi;
    } else {
        colat = CPiSobre2 - atanl(tanl(fi) * cosl(D));
    }
    if (!std::isfinite(colat))
        return PontoIndeterminado();
    return GeoPto(tcLATLONG, Graus(CPiSobre2 - colat), lm);
}

TGeoPonto OrtoCruzaParalelo(const TGeoPonto& p0, long double marcacao, long double latitude)
{
    const TGeoPonto p = ConvLatLong(p0);
    if (Indeterminado(p))
        return PontoIndeterminado();
    const long double marc = MarcValida(marcacao);
    const long double lat = LatValida(latitude);
    const bool norte = lat > p.Coord1, sul = lat < p.Coord1;
    // If p is already on the parallel, or heads straight at it along its meridian, the crossing
    // keeps p's longitude.
    if (Iguais(p.Coord1, lat) || (norte && Iguais(marc, 0)) || (sul && Iguais(marc, 180)))
        return GeoPto(tcLATLONG, lat, p.Coord2);
    // Heading straight away along the meridian reaches the parallel only after passing the pole,
    // on the opposite meridian.
    if ((norte && Iguais(marc, 180)) || (sul && Iguais(marc, 0)))
        return GeoPto(tcLATLONG, lat, LongValida(p.Coord2 + 180));

    // A is the angle between the course and the meridian, measured toward the target parallel. s
    // picks the root, and e is +1 for an eastward and −1 for a westward longitude change. Example:
    // with the parallel to the north, bearing 45 gives A = 45, s = 1, e = 1, while bearing 135
    // gives A = 45, s = −1, e = 1.
    long double A = 0, s = 0, e = 0;
    if ((norte && marc > 0 && marc <= 90) || (sul && marc >= 90 && marc < 180)) {
        A = marc; s = 1; e = 1;
    }
    if ((norte && marc >= 90 && marc < 180) || (sul && marc > 0 && marc <= 90)) {
        A = 180 - marc; s = -1; e = 1;
    }
    if ((norte && marc > 180 && marc <= 270) || (sul && marc >= 270 && marc < 360)) {
        A = marc - 180; s = -1; e = -1;
    }
    if ((norte && marc >= 270 && marc < 360) || (sul && marc > 180 && marc <= 270)) {
        A = 360 - marc; s = 1; e = -1;
    }
    const long double f0 = Rad(p.Coord1), ft = Rad(lat);
    const long double a = cosl(ft) / sinl(Rad(A));
    const long double b = cosl(f0) * cosl(ft);
    const long double c = sinl(f0) * sinl(ft);
    long double u;
    // Equal |a| and |b| make the leading coefficient a² − b² vanish, so the linear solution is
    // used for u, the cosine of the longitude change.
    if (Iguais(Vabs(a), Vabs(b))) {
        u = (1 - a * a - c * c) / (2 * b * c);
    } else {
        const long double den = a * a - b * b;
        const long double Bq = b * c / den;
        const long double Cq = (1 - a * a - c * c) / den;
        // A negative discriminant means the course never reaches that latitude.
        if (Bq * Bq < Cq)
            return PontoIndeterminado();
        u = Bq + s * sqrtl(Bq * Bq - Cq);
    }
    if (!std::isfinite(u))
        return PontoIndeterminado();
    // The longitude moves by arccos u, east or west according to e, and is then wrapped back once
    // into [−π, π].
    long double lon = Rad(p.Coord2) + e * ArcCosPro(u);
    if (Vabs(lon) > CPi)
        lon -= C2Pi * Sgn(lon);
    return GeoPto(tcLATLONG, lat, Graus(lon));
}

bool OrtoPertinencia(const TGeoPonto& p, const TGeoPonto& a, const TGeoPonto& b)
{
    if (Indeterminado(ConvLatLong(p)) || Indeterminado(ConvLatLong(a)) ||
        Indeterminado(ConvLatLong(b)))
        return false;
    const long double dap = OrtoDistPtoPto(a, p);
    // p can lie on ab only if it is no farther from a than b is.
    if (dap > OrtoDistPtoPto(a, b))
        return false;
    const TGeoVetor u = Uni(OrtoVetor(a, b));
    // p lies on the segment when walking from a toward b by the distance a–p lands on p, to Dig
    // digits.
    return PtosIguais(OrtoDesloca(a, GeoVet(tcMARCAMP, u.Coord1, dap)), p);
}

bool OrtoPertinenciaSegmentada(const TGeoPonto& p, const TGeoPonto& a, const TGeoPonto& b,
                               long double n)
{
    const long double total = OrtoDistPtoPto(a, b);
    // A piece length that is not positive would never end the walk: the
    // segment is then tested whole.
    if (total <= n || !(n > 0))
        return OrtoPertinencia(p, a, b);
    const long double marc = OrtoMarcacao(a, b);
    TGeoPonto inicio = ConvLatLong(a);
    // The walk uses pieces of n miles along the great circle from a, the last one ending at b.
    // With a total of 250 and n = 100, the pieces end at 100, 200 and b.
    for (long double feito = n;; feito += n) {
        const bool ultimo = feito >= total;
        // Each piece end is measured from a, not from the previous end, so errors do not
        // accumulate.
        const TGeoPonto fim = ultimo ? b : OrtoDesloca(a, GeoVet(tcMARCAMP, marc, feito));
        if (OrtoPertinencia(p, inicio, fim))
            return true;
        if (ultimo)
            return false;
        inicio = fim;
    }
}

TGeoPonto OrtoCruzaSegmentos(const TGeoPonto& a1, const TGeoPonto& a2, const TGeoPonto& b1,
                             const TGeoPonto& b2)
{
    for (const TGeoPonto* x : {&a1, &a2, &b1, &b2})
        if (Indeterminado(ConvLatLong(*x)))
            return PontoIndeterminado();
    // A segment of a single point has no direction for its line.
    if (PtosIguais(a1, a2) || PtosIguais(b1, b2))
        return PontoIndeterminado();
    if (PtosIguais(a1, b1) || PtosIguais(a1, b2))
        return ConvLatLong(a1);
    if (PtosIguais(a2, b1) || PtosIguais(a2, b2))
        return ConvLatLong(a2);
    // Intersects the two full great circles from a1 and b1 along their segment bearings; the
    // result counts only if it lies on both segments.
    const TGeoPonto t = OrtoTriangula(a1, b1, OrtoMarcacao(a1, a2), OrtoMarcacao(b1, b2));
    if (!Indeterminado(t) && OrtoPertinencia(t, a1, a2) && OrtoPertinencia(t, b1, b2))
        return t;
    return PontoIndeterminado();
}

long double OrtoMarcacao(const TGeoPonto& p, const TGeoPonto& q)
{
    const TGeoVetor v = OrtoVetor(p, q);
    // −1 marks failure, since a valid bearing is never negative.
    return v.Tipo == tcMARCAMP ? v.Coord1 : -1;
}

long double OrtoDistPtoPto(const TGeoPonto& p, const TGeoPonto& q)
{
    const TGeoVetor v = OrtoVetor(p, q);
    // −1 marks failure, since a valid distance is never negative.
    return v.Tipo == tcMARCAMP ? v.Coord2 : -1;
}

long double OrtoDistPtoSeg(const TGeoPonto& p, const TGeoPonto& a, const TGeoPonto& b)
{
    // OrtoPMA takes the segment first and the point last.
    const TGeoPonto pma = OrtoPMA(a, b, p);
    if (Indeterminado(pma))
        return -1;
    return OrtoDistPtoPto(p, pma);
}

long double OrtoDistSegSeg(const TGeoPonto& a1, const TGeoPonto& a2, const TGeoPonto& b1,
                           const TGeoPonto& b2)
{
    for (const TGeoPonto* x : {&a1, &a2, &b1, &b2})
        if (Indeterminado(ConvLatLong(*x)))
            return -1;
    // Crossing segments are at distance 0. Otherwise the four endpoint-to-segment distances are
    // compared.
    if (!Indeterminado(OrtoCruzaSegmentos(a1, a2, b1, b2)))
        return 0;
    return MenorDistancia(OrtoDistPtoSeg(a1, b1, b2), OrtoDistPtoSeg(a2, b1, b2),
                          OrtoDistPtoSeg(b1, a1, a2), OrtoDistPtoSeg(b2, a1, a2));
}

// ---- Rhumb line ---------------------------------------------------------------

TGeoVetor LoxoVetor(const TGeoPonto& p0, const TGeoPonto& q0)
{
    const TGeoPonto p = ConvLatLong(p0), q = ConvLatLong(q0);
    if (Indeterminado(p) || Indeterminado(q))
        return VetorIndeterminado();
    const long double fp = Rad(p.Coord1), fq = Rad(q.Coord1);
    const long double dFi = fq - fp;
    const long double dLam = Rad(q.Coord2 - p.Coord2);
    // From or to a pole, or on a single meridian, the rhumb line is the meridian: bearing 0 or
    // 180, with the latitude gap as the distance.
    if (NoPolo(fp) || NoPolo(fq) || dLam == 0)
        return GeoVet(tcMARCAMP, dFi >= 0 ? 0 : 180, Vabs(dFi) * CRaioTerraMilhas);
    // Along a parallel, the longitude gap shrinks by the cosine of the latitude: 60° of longitude
    // at 60°N is 1800 miles.
    if (dFi == 0)
        return GeoVet(tcMARCAMP, dLam > 0 ? 90 : 270, Vabs(dLam) * cosl(fp) * CRaioTerraMilhas);
    // dPsi is the gap in Mercator ordinates, where a rhumb line is straight, so the bearing from
    // north is atan2(dLam, dPsi).
    const long double dPsi = logl(tanl(CPiSobre4 + fq / 2) / tanl(CPiSobre4 + fp / 2));
    const long double marc = AngPad(atan2l(dLam, dPsi));
    // The distance is dFi / cos θ. Since tan θ = dLam / dPsi, it is written as sqrt(dFi² +
    // (dFi·tan θ)²), which avoids dividing by cos θ near east or west.
    const long double k = dFi * dLam / dPsi;
    return GeoVet(tcMARCAMP, Graus(marc), sqrtl(dFi * dFi + k * k) * CRaioTerraMilhas);
}

TGeoPonto LoxoDesloca(const TGeoPonto& p0, const TGeoVetor& v0)
{
    const TGeoPonto p = ConvLatLong(p0);
    const TGeoVetor v = Pol(v0);
    if (Indeterminado(p) || v.Tipo != tcMARCAMP)
        return PontoIndeterminado();
    const long double marc = v.Coord1;
    const long double d = v.Coord2 * CMilhaParaRad;
    const long double fp = Rad(p.Coord1), lp = Rad(p.Coord2);
    if (NoPolo(fp))
        return GeoPto(tcLATLONG, Graus(fp + d), marc);
    // Due east or west, the latitude stays and the longitude changes by d / cos φ; PontoRad wraps
    // the result.
    if (Iguais(marc, 90))
        return PontoRad(fp, lp + d / cosl(fp));
    if (Iguais(marc, 270))
        return PontoRad(fp, lp - d / cosl(fp));
    if (Iguais(marc, 0))
        return AoLongoDoMeridiano(Graus(fp + d), p.Coord2);
    if (Iguais(marc, 180))
        return AoLongoDoMeridiano(Graus(fp - d), p.Coord2);
    const long double teta = Rad(marc);
    // The latitude changes by d cos θ, and the longitude by tan θ times the Mercator ordinate gap
    // between the two latitudes.
    const long double f2 = fp + d * cosl(teta);
    const long double l2 = lp + tanl(teta) * logl(tanl(CPiSobre4 + f2 / 2) /
                                                 tanl(CPiSobre4 + fp / 2));
    return PontoRad(f2, l2);
}

TGeoPonto LoxoCruzaParalelo(const TGeoPonto& p0, long double marcacao, long double latitude)
{
    const TGeoPonto p = ConvLatLong(p0);
    if (Indeterminado(p))
        return PontoIndeterminado();
    const long double marc = MarcValida(marcacao);
    const long double lat = LatValida(latitude);
    if (Iguais(p.Coord1, lat))
        return p;
    // Due east or west, a rhumb line keeps its latitude and never reaches another parallel.
    if (Iguais(marc, 90) || Iguais(marc, 270))
        return PontoIndeterminado();
    const long double fp = Rad(p.Coord1), ft = Rad(lat);
    // At a pole, the result takes the bearing as its longitude, following the pole convention.
    if (NoPolo(fp) || NoPolo(ft))
        return GeoPto(tcLATLONG, lat, marc);
    // Along a rhumb line, the longitude change is tan θ times the Mercator ordinate change.
    const long double lon = Rad(p.Coord2) + tanl(Rad(marc)) * (YMercator(ft) - YMercator(fp));
    return PontoRad(ft, lon);
}

TGeoPonto LoxoCruzaMeridiano(const TGeoPonto& p0, long double marcacao, long double longitude)
{
    const TGeoPonto p = ConvLatLong(p0);
    if (Indeterminado(p))
        return PontoIndeterminado();
    const long double marc = MarcValida(marcacao);
    const long double fp = Rad(p.Coord1);
    // If p is already on the meridian, or is at a pole, p itself is the result.
    if (Iguais(longitude, p.Coord2) || NoPolo(fp))
        return p;
    if (Iguais(marc, 0))
        return GeoPto(tcLATLONG, 90, longitude);
    if (Iguais(marc, 180))
        return GeoPto(tcLATLONG, -90, longitude);
    // Due east or west, the meridian is met at p's latitude.
    if (Iguais(marc, 90) || Iguais(marc, 270))
        return GeoPto(tcLATLONG, p.Coord1, longitude);
    // The inverse of LoxoCruzaParalelo: the Mercator ordinate changes by Δλ / tan θ.
    const long double y = Rad(longitude - p.Coord2) / tanl(Rad(marc)) + YMercator(fp);
    return PontoRad(LatMercator(y), Rad(longitude));
}

TGeoPonto LoxoTriangula(const TGeoPonto& p0, const TGeoPonto& q0, long double marcP,
                        long double marcQ)
{
    const TGeoPonto p = ConvLatLong(p0), q = ConvLatLong(q0);
    if (Indeterminado(p) || Indeterminado(q))
        return PontoIndeterminado();
    marcP = MarcValida(marcP);
    marcQ = MarcValida(marcQ);
    if (PtosIguais(p, q))
        return PontoIndeterminado();
    // Equal or opposite bearings give no single crossing.
    const long double dif = Vabs(marcQ - marcP);
    if (Iguais(dif, 0) || Iguais(dif, 180))
        return PontoIndeterminado();
    // An east–west line is a parallel, so the other line's crossing of that latitude is the fix.
    if (Iguais(marcP, 90) || Iguais(marcP, 270))
        return LoxoCruzaParalelo(q, marcQ, p.Coord1);
    if (Iguais(marcQ, 90) || Iguais(marcQ, 270))
        return LoxoCruzaParalelo(p, marcP, q.Coord1);
    const long double fp = Rad(p.Coord1), fq = Rad(q.Coord1);
    // At a pole, p's bearing is a longitude, so the fix is where q's line meets that meridian.
    if (NoPolo(fp))
        return LoxoCruzaMeridiano(q, marcQ, marcP);
    if (NoPolo(fq))
        return LoxoCruzaMeridiano(p, marcP, marcQ);
    const long double tp = tanl(Rad(marcP)), tq = tanl(Rad(marcQ));
    const long double yp = YMercator(fp), yq = YMercator(fq);
    const long double lp = Rad(p.Coord2), lq = Rad(q.Coord2);
    // Each line is x = l + tan θ (y − y0) in the Mercator plane. Setting lp + tp(y − yp) equal to
    // lq + tq(y − yq) and solving gives this y, and x then follows from p's line.
    const long double y = ((tq * yq - tp * yp) - (lq - lp)) / (tq - tp);
    return PontoRad(LatMercator(y), lp + tp * (y - yp));
}

TGeoPonto LoxoPMA(const TGeoPonto& a0, const TGeoPonto& b0, const TGeoPonto& p0)
{
    TGeoPonto a = ConvLatLong(a0), b = ConvLatLong(b0), p = ConvLatLong(p0);
    if (Indeterminado(a) || Indeterminado(b) || Indeterminado(p))
        return PontoIndeterminado();
    // The originals are kept, so an end of the segment is returned without the shift or the pole
    // nudge.
    const TGeoPonto aOriginal = a, bOriginal = b;
    // Keep the three points off the antimeridian.
    long double desvio = 0;
    const long double menor = Min(Min(a.Coord2, b.Coord2), p.Coord2);
    const long double maior = Max(Max(a.Coord2, b.Coord2), p.Coord2);
    if (menor < 0 && maior > 90) {
        // The same shift is added to all three longitudes and subtracted from the result at the
        // end.
        desvio = (180 - maior) + 1;
        for (TGeoPonto* x : {&a, &b, &p})
            x->Coord2 = LongValida(x->Coord2 + desvio);
    }
    // The Mercator plane has no room for the poles.
    for (TGeoPonto* x : {&a, &b, &p})
        if (Vabs(x->Coord1) == 90)
            x->Coord1 -= Sgn(x->Coord1) * CCentesimoSegundo;
    if (PtosIguais(a, b))
        return aOriginal;
    const long double xa = Rad(a.Coord2), ya = YMercator(Rad(a.Coord1));
    const long double xb = Rad(b.Coord2), yb = YMercator(Rad(b.Coord1));
    const long double xp = Rad(p.Coord2), yp = YMercator(Rad(p.Coord1));
    const long double dx = xb - xa, dy = yb - ya;
    // t is the projection parameter of p onto ab in the Mercator plane: 0 at a and 1 at b. A
    // zero-length plane segment makes it non-finite.
    const long double t = (dx * (xp - xa) + dy * (yp - ya)) / (dx * dx + dy * dy);
    if (!std::isfinite(t))
        return PontoIndeterminado();
    // Beyond either end of the segment, the nearest point is that end.
    if (t <= 0)
        return aOriginal;
    if (t >= 1)
        return bOriginal;
    const long double lat = LatMercator(ya + t * dy);
    const long double lon = Graus(xa + t * dx) - desvio;
    return GeoPto(tcLATLONG, Graus(lat), LongValida(lon));
}

TGeoPonto LoxoCruzaSegmentos(const TGeoPonto& a10, const TGeoPonto& a20, const TGeoPonto& b10,
                             const TGeoPonto& b20)
{
    TGeoPonto a1 = ConvLatLong(a10), a2 = ConvLatLong(a20);
    TGeoPonto b1 = ConvLatLong(b10), b2 = ConvLatLong(b20);
    for (const TGeoPonto* x : {&a1, &a2, &b1, &b2})
        if (Indeterminado(*x))
            return PontoIndeterminado();
    // A segment of one point gets a tiny length.
    for (auto [ini, fim] : {std::pair{&a1, &a2}, std::pair{&b1, &b2}})
        if (PtosIguais(*ini, *fim)) {
            fim->Coord1 += CCentesimoSegundo;
            fim->Coord2 += CCentesimoSegundo;
        }
    // Points at or past a pole are moved a hundredth of an arc-second inside it, where YMercator
    // is finite.
    for (TGeoPonto* x : {&a1, &a2, &b1, &b2})
        if (Vabs(x->Coord1) >= 90)
            x->Coord1 = Sgn(x->Coord1) * (90 - CCentesimoSegundo);
    struct XY { long double x, y; };
    auto plano = [](const TGeoPonto& g) { return XY{Rad(g.Coord2), YMercator(Rad(g.Coord1))}; };
    const XY pa1 = plano(a1), pa2 = plano(a2), pb1 = plano(b1), pb2 = plano(b2);
    const XY da{pa2.x - pa1.x, pa2.y - pa1.y};
    const XY db{pb1.x - pb2.x, pb1.y - pb2.y};
    const XY w{pb1.x - pa1.x, pb1.y - pa1.y};
    // Solves a1 + t·da = b1 − u·db (db points from b2 to b1) by Cramer's rule; a zero determinant
    // means the segments are parallel in the plane.
    const long double den = db.y * da.x - db.x * da.y;
    if (den == 0)
        return PontoIndeterminado();
    const long double t = (db.y * w.x - db.x * w.y) / den;
    const long double u = (w.y * da.x - w.x * da.y) / den;
    // A crossing must lie within both segments, with 0 ≤ t ≤ 1 and 0 ≤ u ≤ 1.
    if (!(t >= 0 && t <= 1 && u >= 0 && u <= 1))
        return PontoIndeterminado();
    return PontoRad(LatMercator(pa1.y + t * da.y), pa1.x + t * da.x);
}

bool LoxoPertinencia(const TGeoPonto& p, const TGeoPonto& a, const TGeoPonto& b)
{
    if (Indeterminado(ConvLatLong(p)) || Indeterminado(ConvLatLong(a)) ||
        Indeterminado(ConvLatLong(b)))
        return false;
    // p counts as on ab when the great-circle bearing from a to p and the one from p to b differ
    // by less than one arc-second.
    return Vabs(OrtoMarcacao(a, p) - OrtoMarcacao(p, b)) < CSegundo;
}

long double LoxoMarcacao(const TGeoPonto& p, const TGeoPonto& q)
{
    const TGeoVetor v = LoxoVetor(p, q);
    return v.Tipo == tcMARCAMP ? v.Coord1 : -1;
}

long double LoxoDistPtoPto(const TGeoPonto& p, const TGeoPonto& q)
{
    const TGeoVetor v = LoxoVetor(p, q);
    return v.Tipo == tcMARCAMP ? v.Coord2 : -1;
}

long double LoxoDistPtoSeg(const TGeoPonto& p, const TGeoPonto& a, const TGeoPonto& b)
{
    // The foot comes from OrtoPMA, and the distance to it is then measured along a rhumb line.
    const TGeoPonto pma = OrtoPMA(a, b, p);
    if (Indeterminado(pma))
        return -1;
    return LoxoDistPtoPto(p, pma);
}

long double LoxoDistSegSeg(const TGeoPonto& a1, const TGeoPonto& a2, const TGeoPonto& b1,
                           const TGeoPonto& b2)
{
    for (const TGeoPonto* x : {&a1, &a2, &b1, &b2})
        if (Indeterminado(ConvLatLong(*x)))
            return -1;
    // Same scheme as OrtoDistSegSeg, with rhumb-line crossings and distances.
    if (!Indeterminado(LoxoCruzaSegmentos(a1, a2, b1, b2)))
        return 0;
    return MenorDistancia(LoxoDistPtoSeg(a1, b1, b2), LoxoDistPtoSeg(a2, b1, b2),
                          LoxoDistPtoSeg(b1, a1, a2), LoxoDistPtoSeg(b2, a1, a2));
}

// ---- Spherical transverse Mercator -----------------------------------------

void IniciaUTM(long double longitudeOrigem, int zona)
{
    // ConvUTM and ConvLatLong both read this origin, so it must not change between a conversion
    // and its inverse.
    g_longitudeOrigemUTM = longitudeOrigem;
    g_zonaUTM = zona;
}

TGeoPonto ConvUTM(const TGeoPonto& p)
{
    if (p.Tipo != tcLATLONG)
        return p;
    if (!std::isfinite(p.Coord1) || !std::isfinite(p.Coord2))
        return PontoIndeterminado();
    // Zones are 6° wide, counted from the origin. With origin −180, longitude −45 gives 135/6 + 1
    // = 23.5, so zone 23, whose central meridian is −180 + 138 − 3 = −45.
    const long double zonaReal = truncl((p.Coord2 - g_longitudeOrigemUTM) / 6 + 1);
    const int zona = static_cast<int>(zonaReal);
    const long double meridiano = g_longitudeOrigemUTM + 6 * zonaReal - 3;
    const long double fi = Rad(p.Coord1);
    const long double dl = Rad(p.Coord2 - meridiano);
    // x = R·atanh(B), with B = cos φ sin Δλ measured from the central meridian, and y = R·atan(tan
    // φ / cos Δλ). No false easting or northing is added. B = ±1, at 90° from the central
    // meridian, makes x infinite, which is caught below.
    const long double B = cosl(fi) * sinl(dl);
    const long double x = (UTM_RaioTerrestre / 2) * logl((1 + B) / (1 - B));
    const long double y = UTM_RaioTerrestre * atanl(tanl(fi) / cosl(dl));
    if (!std::isfinite(x) || !std::isfinite(y))
        return PontoIndeterminado();
    return GeoPto(tcXYUTM, x, y, zona);
}

TGeoPonto ConvLatLong(const TGeoPonto& p)
{
    // Non-UTM points, including indeterminate ones, pass through unchanged.
    if (p.Tipo != tcXYUTM)
        return p;
    // Coordinates that are not numbers, or so far out that the hyperbolic
    // tangent overflows, name no position.
    if (!std::isfinite(p.Coord1) || !std::isfinite(p.Coord2))
        return PontoIndeterminado();
    // g is tanh(x/R), built from exp(2x/R); t is tan(y/R). The code then takes m as the cosine of
    // the latitude.
    const long double e2x = expl(2 * p.Coord1 / UTM_RaioTerrestre);
    const long double g = (e2x - 1) / (e2x + 1);
    const long double t = tanl(p.Coord2 / UTM_RaioTerrestre);
    const long double m = sqrtl((g * g * t * t + 1) / (t * t + 1));
    long double lat = ArcCosProG(m);
    // m gives only the size of the latitude; its sign follows y.
    if (p.Coord2 < 0)
        lat = -lat;
    // The central meridian comes from the point's zona and the current origin. The longitude
    // offset is asin(g / m), or 0 at a pole, where m is 0.
    const long double meridiano = g_longitudeOrigemUTM + 6.0L * p.Zona - 3;
    const long double lon = meridiano + (m == 0 ? 0 : ArcSinProG(g / m));
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return PontoIndeterminado();
    return GeoPto(tcLATLONG, lat, lon);
}
