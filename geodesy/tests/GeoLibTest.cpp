// Spherical navigation: the special cases of each construction, the scalar
// and angle helpers, and GeographicLib's geodesic and rhumb line on the same
// sphere (flattening 0) as an oracle.
#include "merrowin/GeoLib.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a lat/long point through GeoPto, so test inputs get the same normalisation that
// ConstructionValidates checks, e.g. latitude 100 stored as 80.
TGeoPonto LL(long double lat, long double lon) { return GeoPto(tcLATLONG, lat, lon); }
// Builds a bearing-and-amplitude vector; throughout these tests the amplitude is a distance in
// nautical miles.
TGeoVetor MA(long double marc, long double amp) { return GeoVet(tcMARCAMP, marc, amp); }
// An undetermined point, passed to each function that must reject it; although built from 0, 0,
// its Coord1 reads 1.
const TGeoPonto kIndeterminado = GeoPto(tcPONTOINDETERMINADO, 0, 0);

// On this radius one minute of arc is one nautical mile: the circumference is 2π·10800/π = 21600 =
// 360·60, so d degrees of arc span 60·d miles, e.g. 90 degrees gives 5400.
constexpr double kRaio = 10800.0 / M_PI;  // nautical miles

// Difference of two bearings in degrees, in (-180, 180].
double DifMarc(double a, double b) { return std::remainder(a - b, 360.0); }

// Function-local static, built on first use and shared by every test; flattening 0 makes the
// oracle work on the same sphere as the library, so its distances are also in nautical miles.
const GeographicLib::Geodesic& Esfera()
{
    static const GeographicLib::Geodesic g(kRaio, 0);
    return g;
}

// Rhumb-line oracle on the same sphere as Esfera, built once on first call.
const GeographicLib::Rhumb& EsferaLoxo()
{
    static const GeographicLib::Rhumb r(kRaio, 0);
    return r;
}

}  // namespace

// ---- Scalar and angle helpers ------------------------------------------------

TEST(GeoLibEscalares, SaoIguaisUsesRelativeDigits)
{
    // The first argument counts significant digits compared relatively: 1 and 1.000000001 differ
    // in the tenth digit, so they agree to 8; 1.0001 differs in the fifth and does not.
    EXPECT_TRUE(SaoIguais(8, 1, 1.000000001L));
    EXPECT_FALSE(SaoIguais(8, 1, 1.0001L));
    EXPECT_TRUE(SaoIguais(8, 0, 0));
    EXPECT_FALSE(SaoIguais(8, 0, 1e-30L));  // against zero only equality counts
    EXPECT_TRUE(SaoIguais(-3, 1000, 1000.4L));   // digits taken by magnitude
    EXPECT_FALSE(SaoIguais(0, 1, 1.06L));        // at least one digit
    // With one digit, a value of 1 matches 1.04 but not 1.06, so the threshold lies between those.
    EXPECT_TRUE(SaoIguais(0, 1, 1.04L));
}

TEST(GeoLibEscalares, AnglesAndTheirNormalisation)
{
    // Arguments are x then y and the result lies in [0, 2π): (0, 2) on the positive y axis gives
    // π/2, (-1, -1) gives 5π/4, and the origin gets a fixed 3π/2 instead of NaN.
    EXPECT_NEAR(ArcTanxy(0, 0), C3PiSobre2, 1e-18);
    EXPECT_NEAR(ArcTanxy(0, 2), CPiSobre2, 1e-18);
    EXPECT_NEAR(ArcTanxy(-1, -1), 5 * CPi / 4, 1e-18);
    EXPECT_NEAR(ArcTanxy(1, -1), 7 * CPi / 4, 1e-18);
    // Degree version of ArcTanxy: (-1, 1) is in the second quadrant, 135.
    EXPECT_NEAR(ArcTanxyG(-1, 1), 135, 1e-15);

    // Each case gives an input with its expected form in [0, 360), in (-180, 180] and as a
    // latitude folded into [-90, 90]: 100 folds past the pole to 180 - 100 = 80, 725 is 725 - 720
    // = 5, and 270 becomes -90 both ways.
    struct Caso {
        long double x, pad, sim, lat;
    };
    const Caso casos[] = {{0, 0, 0, 0},         {360, 0, 0, 0},       {-30, 330, -30, -30},
                          {180, 180, 180, 0},  {-180, 180, 180, 0},  {725, 5, 5, 5},
                          {100, 100, 100, 80}, {-100, 260, -100, -80}, {270, 270, -90, -90}};
    for (const Caso& c : casos) {
        // The validators MarcValida and LongValida must agree with the plain normalisers on every
        // input; the streamed input names the failing case.
        EXPECT_NEAR(AngPadG(c.x), c.pad, 1e-14) << (double)c.x;
        EXPECT_NEAR(MarcValida(c.x), c.pad, 1e-14) << (double)c.x;
        EXPECT_NEAR(AngSimG(c.x), c.sim, 1e-14) << (double)c.x;
        EXPECT_NEAR(LongValida(c.x), c.sim, 1e-14) << (double)c.x;
        EXPECT_NEAR(LatValida(c.x), c.lat, 1e-14) << (double)c.x;
    }
    // The radian forms follow the same ranges: -π/2 becomes 3π/2 and back.
    EXPECT_NEAR(AngPad(-CPiSobre2), C3PiSobre2, 1e-18);
    EXPECT_NEAR(AngSim(C3PiSobre2), -CPiSobre2, 1e-18);
    // DifAngG takes the short arc with sign: 10 - 350 = -340 becomes 20.
    EXPECT_NEAR(DifAngG(10, 350), 20, 1e-14);
    EXPECT_NEAR(DifAngG(350, 10), -20, 1e-14);
    EXPECT_NEAR(DifAng(0.1L, C2Pi - 0.1L), 0.2L, 1e-17);
    // Trigonometric angles in radians count anticlockwise from east, nautical bearings in degrees
    // clockwise from north: angle 0 is bearing 90, π is 270, and bearing 0 is π/2.
    EXPECT_NEAR(AngTri(0), CPiSobre2, 1e-18);
    EXPECT_NEAR(AngNau(0), 90, 1e-15);
    EXPECT_NEAR(AngNau(CPi), 270, 1e-15);
    // Sums wrap into [0, 360): 350 + 20 = 370 gives 10; MinAngG and MaxAngG compare after that
    // normalisation, so -10 counts as 350.
    EXPECT_NEAR(SomaAngG(350, 20), 10, 1e-14);
    EXPECT_NEAR(MinAngG(-10, 20), 20, 1e-14);
    EXPECT_NEAR(MaxAngG(-10, 20), 350, 1e-14);
    // Out-of-range arguments are clamped instead of giving NaN: 1.0000001 acts as 1, -2 as -1.
    EXPECT_EQ(ArcCosPro(1.0000001L), 0);
    EXPECT_NEAR(ArcSinProG(-2), -90, 1e-15);
}

TEST(GeoLibEscalares, IntegerPartsClipsAndQuotients)
{
    // Rounds to nearest, with 2.5 going up to 3.
    EXPECT_EQ(Aprox(2.5L), 3);
    EXPECT_EQ(Aprox(2.4L), 2);
    // MaxIntIn truncates toward zero, MinIntOut rounds away from zero, and MaxParIn takes the even
    // integer nearest zero that does not pass x: 7.9 gives 6, -5.5 gives -4.
    EXPECT_EQ(MaxIntIn(-3.7L), -3);
    EXPECT_EQ(MinIntOut(-3.2L), -4);
    EXPECT_EQ(MinIntOut(3.2L), 4);
    EXPECT_EQ(MaxParIn(7.9L), 6);
    EXPECT_EQ(MaxParIn(-5.5L), -4);
    EXPECT_EQ(Sgn(-0.1L), -1);
    EXPECT_EQ(Sgn(0), 0);
    // Bounds come upper first, then lower.
    EXPECT_EQ(Clip(5, 10, 0), 5);
    EXPECT_EQ(Clip(-5, 10, 0), 0);
    EXPECT_EQ(ClipInt(50, 10, 0), 10);
    EXPECT_EQ(MinVabs(-1, 2), 1);
    EXPECT_EQ(MaxVabs(-3, 2), 3);
    // Division truncates toward zero as in C: -7 by 2 leaves -1; a zero divisor yields 1E20 with
    // the dividend's sign instead of a trap.
    EXPECT_EQ(Quociente(7, 2), 3);
    EXPECT_EQ(Resto(-7, 2), -1);
    EXPECT_EQ(Quociente(-7, 0), -1E20L);
    EXPECT_EQ(Resto(7, 0), 1E20L);
    // The trailing flags decide which ends count: with the fourth set the upper bound 10 is
    // inside, with only the fifth set 10 is outside while the lower bound 0 is inside.
    EXPECT_TRUE(Pertence(5, 10, 0, 0, 0));
    EXPECT_TRUE(Pertence(10, 10, 0, 1, 0));
    EXPECT_FALSE(Pertence(10, 10, 0, 0, 1));
    EXPECT_TRUE(Pertence(0, 10, 0, 0, 1));
    // Swaps in place so the first argument ends up the smaller.
    long double a = 3, b = 1;
    Ordena(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

// ---- Points and vectors ------------------------------------------------------

TEST(GeoLibPontos, ConstructionValidates)
{
    // Latitude 100 folds to 80 and longitude 190 wraps to -170, as LatValida and LongValida do.
    const TGeoPonto p = GeoPto(tcLATLONG, 100, 190);
    EXPECT_EQ(p.Tipo, tcLATLONG);
    EXPECT_NEAR(p.Coord1, 80, 1e-15);
    EXPECT_NEAR(p.Coord2, -170, 1e-15);
    // UTM coordinates are kept as given and the zone is stored alongside them.
    const TGeoPonto u = GeoPto(tcXYUTM, 100, 190, 23);
    EXPECT_EQ(u.Coord1, 100);
    EXPECT_EQ(u.Zona, 23);
    EXPECT_EQ(kIndeterminado.Tipo, tcPONTOINDETERMINADO);
    EXPECT_EQ(kIndeterminado.Coord1, 1);
    // A vector's bearing is normalised into [0, 360): -90 becomes 270.
    EXPECT_EQ(MA(-90, 5).Coord1, 270);

    // The antipode negates latitude and moves longitude by 180: 30 - 180 = -150.
    const TGeoPonto a = Antipoda(LL(20, 30));
    EXPECT_NEAR(a.Coord1, -20, 1e-15);
    EXPECT_NEAR(a.Coord2, -150, 1e-15);
    // A difference of 1e-8 degrees still counts as the same point, while an undetermined point
    // never equals a real one.
    EXPECT_TRUE(PtosIguais(LL(10, 20), LL(10.00000001L, 20)));
    EXPECT_FALSE(PtosIguais(LL(10, 20), kIndeterminado));
}

TEST(GeoLibVetores, Algebra)
{
    // North 1 plus east 1 gives bearing 45 and length √2; the sum stays in polar form.
    const TGeoVetor soma = Adc(MA(0, 1), MA(90, 1));
    EXPECT_EQ(soma.Tipo, tcMARCAMP);
    EXPECT_NEAR(soma.Coord1, 45, 1e-15);
    EXPECT_NEAR(soma.Coord2, std::sqrt(2.0L), 1e-17);

    // Ret gives east and north components: 2·sin 30 = 1 east and 2·cos 30 = √3 north; Pol turns
    // them back into the original vector.
    const TGeoVetor r = Ret(MA(30, 2));
    EXPECT_EQ(r.Tipo, tcDELTAXY);
    EXPECT_NEAR(r.Coord1, 1, 1e-17);
    EXPECT_NEAR(XVet(MA(30, 2)), 1, 1e-17);
    EXPECT_NEAR(YVet(MA(30, 2)), std::sqrt(3.0L), 1e-17);
    EXPECT_TRUE(VetsIguais(Pol(r), MA(30, 2)));

    // A negative factor reverses the direction: 30 + 180 = 210, with length 2·1.
    const TGeoVetor inv = Mesc(-2, MA(30, 1));
    EXPECT_NEAR(inv.Coord1, 210, 1e-14);
    EXPECT_NEAR(inv.Coord2, 2, 1e-17);
    // Rot adds the angle and wraps: 30 + 340 = 370 becomes 10.
    EXPECT_NEAR(Rot(340, MA(30, 3)).Coord1, 10, 1e-14);
    // For the southward (0, -5) Coord2 comes out 1, the unit amplitude, not the north component
    // -1.
    EXPECT_EQ(Uni(GeoVet(tcDELTAXY, 0, -5)).Coord2, 1);
    EXPECT_NEAR(MarcVet(GeoVet(tcDELTAXY, 0, -5)), 180, 1e-14);
    // North 3 minus east 4 is a 3-4-5 triangle, length 5.
    EXPECT_NEAR(AmpVet(Sub(MA(0, 3), MA(90, 4))), 5, 1e-17);
    // The angle is measured the short way across north: from 350 to 20 is 30.
    EXPECT_NEAR(AngEntreVet(MA(350, 1), MA(20, 1)), 30, 1e-14);
    // An undetermined operand makes the sum undetermined.
    EXPECT_EQ(Adc(MA(0, 1), GeoVet(tcVETORINDETERMINADO, 0)).Tipo, tcVETORINDETERMINADO);
}

// ---- Great circle ------------------------------------------------------------

TEST(GeoLibOrto, VectorSpecialCases)
{
    // Each case gives start, end, expected initial bearing and distance in miles, at 60 miles per
    // degree of arc.
    struct Caso {
        TGeoPonto p, q;
        long double marc, dist;
    };
    // Worked cases: (10, 20) and (-10, -160) are antipodes, 180 degrees = 10800 miles by the
    // northern route; the south-pole route is 80 + 70 = 150 degrees = 9000; from the north pole to
    // latitude 30 is 60 degrees = 3600; across the antimeridian is 2 degrees = 120.
    const Caso casos[] = {
        {LL(0, 0), LL(0, 90), 90, 5400},
        {LL(0, 0), LL(0, -90), 270, 5400},
        {LL(10, 20), LL(-10, -160), 0, 10800},     // opposite meridians, over the pole
        {LL(-10, 20), LL(-20, -160), 180, 9000},   // over the south pole
        {LL(90, 0), LL(30, 45), 45, 3600},         // from a pole: bearing names the meridian
        {LL(30, 10), LL(-90, 0), 180, 7200},       // to a pole
        {LL(10, 20), LL(40, 20), 0, 1800},         // same meridian
        {LL(10, 20), LL(10, 20), 0, 0},            // same point
        {LL(0, 179), LL(0, -179), 90, 120},        // across the antimeridian
    };
    for (const Caso& c : casos) {
        // Bearing and distance are checked to 1e-9, in degrees and in miles.
        const TGeoVetor v = OrtoVetor(c.p, c.q);
        EXPECT_EQ(v.Tipo, tcMARCAMP);
        EXPECT_NEAR(v.Coord1, c.marc, 1e-9) << (double)c.p.Coord1 << " " << (double)c.q.Coord1;
        EXPECT_NEAR(v.Coord2, c.dist, 1e-9) << (double)c.p.Coord1 << " " << (double)c.q.Coord1;
    }
}

TEST(GeoLibOrto, CoincidentPointsGiveZeroNeverNaN)
{
    // Nearly coincident points whose cosine rounds above 1 must not give NaN.
    const TGeoPonto pares[][2] = {
        {LL(-22.9, -43.2), LL(-22.9, -43.2)},
        {LL(45, 1e-13L), LL(45, 0)},
        {LL(1e-12L, 0), LL(0, 0)},
        {LL(-89.99999, 123.456), LL(-89.99999, 123.456000000001L)},
    };
    for (const auto& par : pares) {
        // Distance must come out within 1e-6 miles of 0 and the bearing a real value in [0, 360),
        // whatever its direction.
        const long double d = OrtoDistPtoPto(par[0], par[1]);
        const long double m = OrtoMarcacao(par[0], par[1]);
        EXPECT_FALSE(std::isnan(d));
        EXPECT_FALSE(std::isnan(m));
        EXPECT_NEAR(d, 0, 1e-6);
        EXPECT_GE(m, 0);
        EXPECT_LT(m, 360);
    }
}

TEST(GeoLibOrto, UndeterminedPointsGiveMinusOne)
{
    // -1 is the failure value for distances and bearings; for points the failure is an
    // undetermined point, checked below.
    EXPECT_EQ(OrtoDistPtoPto(kIndeterminado, LL(0, 0)), -1);
    EXPECT_EQ(OrtoMarcacao(LL(0, 0), kIndeterminado), -1);
    EXPECT_EQ(OrtoDistPtoSeg(LL(0, 0), kIndeterminado, LL(1, 1)), -1);
    EXPECT_EQ(OrtoDistSegSeg(LL(0, 0), LL(1, 1), LL(2, 2), kIndeterminado), -1);
    EXPECT_EQ(LoxoDistPtoPto(kIndeterminado, LL(0, 0)), -1);
    EXPECT_EQ(LoxoMarcacao(LL(0, 0), kIndeterminado), -1);
    EXPECT_EQ(LoxoDistSegSeg(LL(0, 0), LL(1, 1), LL(2, 2), kIndeterminado), -1);
    EXPECT_EQ(OrtoDesloca(kIndeterminado, MA(10, 10)).Tipo, tcPONTOINDETERMINADO);
    EXPECT_EQ(OrtoTriangula(kIndeterminado, LL(0, 0), 1, 2).Tipo, tcPONTOINDETERMINADO);
}

TEST(GeoLibOrto, DisplacementSpecialCases)
{
    // Worked cases: 600 miles is 10 degrees, so lat 10 north becomes 20; from 80 north 1200 miles
    // reaches 100, folded to 80 on 20 - 180 = -160; 10800 miles is 180 degrees, the antipode;
    // 12000 miles is 200 degrees, so east along the equator gives 200, i.e. -160.
    struct Caso {
        TGeoPonto p;
        TGeoVetor v;
        long double lat, lon;
    };
    const Caso casos[] = {
        {LL(10, 20), MA(33, 0), 10, 20},
        {LL(10, 20), MA(0, 600), 20, 20},
        {LL(10, 20), MA(180, 1200), -10, 20},
        // Over a pole the meridian continues on the opposite side.
        {LL(80, 20), MA(0, 1200), 80, -160},
        {LL(-80, -30), MA(180, 1800), -70, 150},
        {LL(60, 20), MA(0, 10800), -60, -160},
        // Longer than half the world: the short way round.
        {LL(0, 0), MA(90, 12000), 0, -160},
        {LL(0, 0), MA(0, 12000), -20, 180},
        // From a pole along the meridian named by the bearing.
        {LL(90, 0), MA(45, 600), 80, 45},
        {LL(-90, 0), MA(270, 600), -80, -90},
        {LL(0, 0), MA(90, 5400), 0, 90},
    };
    for (const Caso& c : casos) {
        const TGeoPonto q = OrtoDesloca(c.p, c.v);
        EXPECT_EQ(q.Tipo, tcLATLONG);
        EXPECT_NEAR(q.Coord1, c.lat, 1e-9) << (double)c.v.Coord1 << " " << (double)c.v.Coord2;
        // Longitudes go through DifMarc so 180 and -180, or -160 and 200, match.
        EXPECT_NEAR(DifMarc(q.Coord2, c.lon), 0, 1e-9)
            << (double)c.v.Coord1 << " " << (double)c.v.Coord2;
    }
    // The short way round is the reversed bearing over 9600 miles.
    const TGeoPonto longe = OrtoDesloca(LL(10, 10), MA(60, 12000));
    const TGeoPonto perto = OrtoDesloca(LL(10, 10), MA(240, 9600));
    EXPECT_TRUE(PtosIguais(longe, perto));
}

TEST(GeoLibOrto, ArrivalBearing)
{
    // Along the equator the course does not change; elsewhere it is the
    // oracle's forward azimuth at the end point.
    EXPECT_NEAR(OrtoAnguloDeChegada(LL(0, 0), MA(90, 3000)), 90, 1e-9);
    // The oracle's azi2 is the forward azimuth at the end point, what OrtoAnguloDeChegada must
    // give.
    double lat2, lon2, azi2;
    Esfera().Direct(10, 20, 40, 3000, lat2, lon2, azi2);
    EXPECT_NEAR(OrtoAnguloDeChegada(LL(10, 20), MA(40, 3000)), azi2, 1e-8);
}

TEST(GeoLibOrto, Triangulation)
{
    // Sights of 45 and 315 from the ends of a 10-degree equator base meet over its middle,
    // longitude 5; on the sphere tan(lat) = tan 45·sin 5, so lat = atan(0.0872) ≈ 4.98 rather than
    // the plane's 5.
    const TGeoPonto t = OrtoTriangula(LL(0, 0), LL(0, 10), 45, 315);
    ASSERT_EQ(t.Tipo, tcLATLONG);
    EXPECT_NEAR(t.Coord1, 4.98, 0.005);
    EXPECT_NEAR(t.Coord2, 5, 1e-9);
    // Checked against the oracle: the crossing lies on both lines.
    const TGeoPonto p = LL(-20, -45), q = LL(-15, -40);
    const TGeoPonto x = OrtoTriangula(p, q, 20, 300);
    ASSERT_EQ(x.Tipo, tcLATLONG);
    // Taking the remainder modulo 180 accepts the point on either half of the sight's great
    // circle, so a crossing behind an observer still passes.
    EXPECT_NEAR(std::remainder(OrtoMarcacao(p, x) - 20, 180.0), 0, 1e-8);
    EXPECT_NEAR(std::remainder(OrtoMarcacao(q, x) - 300, 180.0), 0, 1e-8);

    // Same point, and sights along the base line: no solution.
    EXPECT_EQ(OrtoTriangula(p, p, 10, 20).Tipo, tcPONTOINDETERMINADO);
    // A sight of 90 from (0, 0) or of 270 from (0, 10) runs along the equator that carries the
    // base, so the lines coincide and no single crossing exists.
    EXPECT_EQ(OrtoTriangula(LL(0, 0), LL(0, 10), 90, 300).Tipo, tcPONTOINDETERMINADO);
    EXPECT_EQ(OrtoTriangula(LL(0, 0), LL(0, 10), 45, 270).Tipo, tcPONTOINDETERMINADO);
}

TEST(GeoLibOrto, MeridianAndParallelCrossings)
{
    // The arguments are start point, bearing and target longitude; the two northern and southern
    // cases mirror each other at ±19.29.
    TGeoPonto c = OrtoCruzaMeridiano(LL(-10, 0), 135, 10);
    EXPECT_NEAR(c.Coord1, -19.29, 0.005);
    EXPECT_NEAR(c.Coord2, 10, 1e-12);
    c = OrtoCruzaMeridiano(LL(10, 0), 45, 10);
    EXPECT_NEAR(c.Coord1, 19.29, 0.005);
    // Bearings 0 and 180 follow the start meridian, whose great circle meets any other meridian
    // only at a pole, so ±90 is reported; a start already on the target meridian gives its own
    // latitude.
    EXPECT_NEAR(OrtoCruzaMeridiano(LL(10, 0), 0, 50).Coord1, 90, 1e-12);
    EXPECT_NEAR(OrtoCruzaMeridiano(LL(10, 0), 180, 50).Coord1, -90, 1e-12);
    EXPECT_NEAR(OrtoCruzaMeridiano(LL(10, 7), 33, 7).Coord1, 10, 1e-12);
    // A course due west reaching a meridian to the west, checked on the circle.
    const TGeoPonto p = LL(30, 40);
    // The bearings include westward courses 200 and 290, whose great circle still reaches
    // longitude 25 on its far side; the modulo-180 check allows that.
    for (long double marc : {30.0L, 90.0L, 200.0L, 290.0L}) {
        const TGeoPonto m = OrtoCruzaMeridiano(p, marc, 25);
        ASSERT_EQ(m.Tipo, tcLATLONG);
        EXPECT_NEAR(m.Coord2, 25, 1e-12);
        EXPECT_NEAR(std::remainder(OrtoMarcacao(p, m) - marc, 180.0), 0, 1e-8) << (double)marc;
    }

    // Parallels: the crossing lies on the great circle of the course.
    struct Caso {
        long double lat0, marc, latAlvo;
    };
    const Caso casos[] = {{0, 45, 20},  {0, 135, -20}, {10, 300, 30}, {10, 200, -5},
                          {-30, 60, 10}, {40, 100, 35}, {40, 260, 20}, {-10, 340, 0}};
    for (const Caso& k : casos) {
        const TGeoPonto o = LL(k.lat0, -50);
        const TGeoPonto x = OrtoCruzaParalelo(o, k.marc, k.latAlvo);
        ASSERT_EQ(x.Tipo, tcLATLONG) << (double)k.marc;
        EXPECT_NEAR(x.Coord1, k.latAlvo, 1e-12);
        EXPECT_NEAR(std::remainder(OrtoMarcacao(o, x) - k.marc, 180.0), 0, 1e-7)
            << (double)k.lat0 << " " << (double)k.marc << " " << (double)k.latAlvo;
    }
    // Straight toward, straight away (over the pole) and never reached.
    EXPECT_NEAR(OrtoCruzaParalelo(LL(10, 20), 0, 30).Coord2, 20, 1e-12);
    EXPECT_NEAR(OrtoCruzaParalelo(LL(10, 20), 180, 30).Coord2, -160, 1e-12);
    // From the equator at bearing 80 the great circle peaks where cos(lat) = sin 80·cos 0, about
    // 10 degrees, so latitude 30 is never reached.
    EXPECT_EQ(OrtoCruzaParalelo(LL(0, 0), 80, 30).Tipo, tcPONTOINDETERMINADO);
}

TEST(GeoLibOrto, ClosestPointAndSegments)
{
    const TGeoPonto a = LL(0, 0), b = LL(0, 10);
    // The foot of (5, 4) on the equator segment is (0, 4), 5 degrees = 300 miles away; points
    // beyond either end clamp to that end.
    TGeoPonto pma = OrtoPMA(a, b, LL(5, 4));
    EXPECT_NEAR(pma.Coord1, 0, 1e-12);
    EXPECT_NEAR(pma.Coord2, 4, 1e-9);
    EXPECT_TRUE(PtosIguais(OrtoPMA(a, b, LL(3, -5)), a));
    EXPECT_TRUE(PtosIguais(OrtoPMA(a, b, LL(3, 15)), b));
    EXPECT_NEAR(OrtoDistPtoSeg(LL(5, 4), a, b), 300, 1e-8);

    // A slanted segment: the foot is the point of the segment nearest to p.
    const TGeoPonto s1 = LL(-20, -50), s2 = LL(-10, -40), p = LL(-12, -48);
    pma = OrtoPMA(s1, s2, p);
    const long double dmin = OrtoDistPtoPto(p, pma);
    for (int i = 0; i <= 200; ++i) {
        const TGeoPonto s = OrtoDesloca(s1, MA(OrtoMarcacao(s1, s2), OrtoDistPtoPto(s1, s2) * i / 200));
        EXPECT_GE(OrtoDistPtoPto(p, s), dmin - 1e-9);
    }
    EXPECT_TRUE(OrtoPertinencia(pma, s1, s2));

    // 100 miles along the segment is inside it; 1000 miles along the same course is expected
    // outside, past s2.
    EXPECT_TRUE(OrtoPertinencia(OrtoDesloca(s1, MA(OrtoMarcacao(s1, s2), 100)), s1, s2));
    EXPECT_FALSE(OrtoPertinencia(LL(-15, -44), s1, s2));
    EXPECT_FALSE(OrtoPertinencia(OrtoDesloca(s1, MA(OrtoMarcacao(s1, s2), 1000)), s1, s2));
    const TGeoPonto meio = OrtoDesloca(s1, MA(OrtoMarcacao(s1, s2), 555));
    // The last argument is varied, including 0 and a negative value; a point on the segment must
    // count as inside for each.
    for (long double n : {100.0L, 37.0L, 5000.0L, 0.0L, -3.0L})
        EXPECT_TRUE(OrtoPertinenciaSegmentada(meio, s1, s2, n)) << (double)n;
    EXPECT_FALSE(OrtoPertinenciaSegmentada(LL(-15, -44), s1, s2, 100));

    // Crossing segments.
    const TGeoPonto c1 = LL(-20, -40), c2 = LL(-10, -50);
    // The two segments form an X, so the crossing lies on both and their distance is exactly 0.
    const TGeoPonto x = OrtoCruzaSegmentos(s1, s2, c1, c2);
    ASSERT_EQ(x.Tipo, tcLATLONG);
    EXPECT_TRUE(OrtoPertinencia(x, s1, s2));
    EXPECT_TRUE(OrtoPertinencia(x, c1, c2));
    EXPECT_EQ(OrtoDistSegSeg(s1, s2, c1, c2), 0);
    // A shared endpoint is itself the crossing; a zero-length first segment gives no crossing.
    EXPECT_TRUE(PtosIguais(OrtoCruzaSegmentos(s1, s2, s2, c2), s2));
    EXPECT_EQ(OrtoCruzaSegmentos(s1, s1, c1, c2).Tipo, tcPONTOINDETERMINADO);
    // Lines that cross beyond the segments.
    EXPECT_EQ(OrtoCruzaSegmentos(LL(0, 0), LL(0, 10), LL(5, 20), LL(-5, 20.5)).Tipo,
              tcPONTOINDETERMINADO);
    // The nearest points are (5, 5) and its foot (0, 5) on the equator segment: 5 degrees = 300
    // miles.
    EXPECT_NEAR(OrtoDistSegSeg(LL(0, 0), LL(0, 10), LL(5, 5), LL(10, 5)), 300, 1e-8);
}

TEST(GeoLibOrto, InverseAndDirectMatchGeographicLib)
{
    // The list includes points near both poles and on either side of the antimeridian; every
    // ordered pair is tried, self pairs included.
    const double pts[][2] = {{-22.9, -43.2}, {-3.1, -60.0}, {-33.7, -53.4}, {5.2, -34.8},
                             {51.5, -0.1},   {-45, 170},    {60, 179},      {-10, 20},
                             {0, 0},         {89, 10},      {-89.5, -100}};
    for (const auto& p : pts)
        for (const auto& q : pts) {
            double s12, azi1, azi2;
            Esfera().Inverse(p[0], p[1], q[0], q[1], s12, azi1, azi2);
            const TGeoVetor v = OrtoVetor(LL(p[0], p[1]), LL(q[0], q[1]));
            EXPECT_NEAR(v.Coord2, s12, 1e-7) << p[0] << "," << p[1] << " " << q[0] << "," << q[1];
            // The bearing is compared only when the points are apart, since for coincident points
            // the oracle's azimuth is arbitrary.
            if (s12 > 1e-6) {
                EXPECT_NEAR(DifMarc(v.Coord1, azi1), 0, 1e-8)
                    << p[0] << "," << p[1] << " " << q[0] << "," << q[1];
            }
        }
    for (const auto& p : pts)
        for (double azi : {0.0, 17.0, 90.0, 133.0, 180.0, 222.0, 270.0, 301.0})
            for (double dist : {1.0, 450.0, 3000.0, 9999.0}) {
                double lat2, lon2;
                Esfera().Direct(p[0], p[1], azi, dist, lat2, lon2);
                const TGeoPonto q = OrtoDesloca(LL(p[0], p[1]), MA(azi, dist));
                EXPECT_NEAR(q.Coord1, lat2, 1e-8) << p[0] << "," << p[1] << " " << azi << " " << dist;
                // Multiplying the longitude error by cos(lat) turns it into an arc-like error that
                // vanishes near the poles, where longitude loses meaning.
                EXPECT_NEAR(DifMarc(q.Coord2, lon2) * std::cos(lat2 * M_PI / 180), 0, 1e-8)
                    << p[0] << "," << p[1] << " " << azi << " " << dist;
            }
}

// ---- Rhumb line --------------------------------------------------------------

TEST(GeoLibLoxo, VectorSpecialCases)
{
    // Along parallel 60 ten degrees of longitude span 10·cos 60 = 5 degrees of arc, 300 miles.
    EXPECT_NEAR(LoxoDistPtoPto(LL(60, 0), LL(60, 10)), 300, 1e-9);
    EXPECT_NEAR(LoxoMarcacao(LL(60, 0), LL(60, 10)), 90, 1e-12);
    EXPECT_NEAR(LoxoMarcacao(LL(60, 10), LL(60, 0)), 270, 1e-12);
    const long double se = LoxoMarcacao(LL(0, 0), LL(-10, 10));
    EXPECT_GT(se, 90);
    EXPECT_LT(se, 180);
    EXPECT_NEAR(LoxoMarcacao(LL(10, 5), LL(-20, 5)), 180, 1e-12);
    EXPECT_NEAR(LoxoDistPtoPto(LL(10, 5), LL(-20, 5)), 1800, 1e-9);
    // From the pole the rhumb line is a meridian: 90 - 30 = 60 degrees = 3600 miles.
    EXPECT_NEAR(LoxoDistPtoPto(LL(90, 5), LL(30, 50)), 3600, 1e-9);
    EXPECT_EQ(LoxoDistPtoPto(LL(7, 8), LL(7, 8)), 0);
}

TEST(GeoLibLoxo, Displacement)
{
    struct Caso {
        TGeoPonto p;
        TGeoVetor v;
        long double lat, lon;
    };
    // Due east 300 miles at latitude 60 is 5 degrees of arc, 10 of longitude; from 80 north 1200
    // miles (20 degrees) passes the pole to 80 on 5 - 180 = -175; from a pole the bearing, even
    // -40, names the meridian.
    const Caso casos[] = {
        {LL(60, 0), MA(90, 300), 60, 10},
        {LL(60, 10), MA(270, 300), 60, 0},  // due west moves west
        {LL(10, 5), MA(180, 1800), -20, 5},
        {LL(80, 5), MA(0, 1200), 80, -175},  // over the pole onto the opposite meridian
        {LL(90, 0), MA(30, 600), 80, 30},    // from a pole, the bearing names the meridian
        {LL(-90, 0), MA(-40, 600), -80, -40},
    };
    for (const Caso& c : casos) {
        const TGeoPonto q = LoxoDesloca(c.p, c.v);
        ASSERT_EQ(q.Tipo, tcLATLONG);
        EXPECT_NEAR(q.Coord1, c.lat, 1e-9) << (double)c.v.Coord1;
        EXPECT_NEAR(DifMarc(q.Coord2, c.lon), 0, 1e-9) << (double)c.v.Coord1;
    }
    // A rhumb line cannot pass a pole: no point.
    EXPECT_EQ(LoxoDesloca(LL(80, 0), MA(45, 6000)).Tipo, tcPONTOINDETERMINADO);
}

TEST(GeoLibLoxo, BearingsWithinRoundingOfACardinalPointTakeItsSpecialCase)
{
    // A bearing a rounding error away from 90 or 270 would otherwise go
    // through tan(bearing) ~ 1e15 times a vanishing logarithm.
    const long double eps = 1e-13L;
    struct Caso {
        TGeoPonto p;
        TGeoVetor v;
        long double lat, lon;
    };
    const Caso casos[] = {
        {LL(60, 0), MA(90 - eps, 300), 60, 10},
        {LL(60, 0), MA(90 + eps, 300), 60, 10},
        {LL(60, 10), MA(270 + eps, 300), 60, 0},
        {LL(10, 5), MA(180 - eps, 1800), -20, 5},
    };
    for (const Caso& c : casos) {
        const TGeoPonto q = LoxoDesloca(c.p, c.v);
        ASSERT_EQ(q.Tipo, tcLATLONG);
        EXPECT_NEAR(q.Coord1, c.lat, 1e-9) << (double)c.v.Coord1;
        EXPECT_NEAR(DifMarc(q.Coord2, c.lon), 0, 1e-9) << (double)c.v.Coord1;
    }
    // A course along the parallel never reaches another one.
    EXPECT_EQ(LoxoCruzaParalelo(LL(60, 0), 90 - eps, 61).Tipo, tcPONTOINDETERMINADO);
    EXPECT_EQ(LoxoCruzaParalelo(LL(60, 0), 270 + eps, 59).Tipo, tcPONTOINDETERMINADO);
    // Lines that are parallel but for rounding: no crossing.
    EXPECT_EQ(LoxoTriangula(LL(0, 0), LL(0, 10), 45, 225 - eps).Tipo, tcPONTOINDETERMINADO);
    // A sight along a parallel meets the other line on that parallel.
    const TGeoPonto p = LL(-20, -50), q = LL(-15, -40);
    // The sight of 90 - eps from p is treated as the parallel -20, so the crossing has latitude
    // -20 on q's line of 200.
    const TGeoPonto par = LoxoTriangula(p, q, 90 - eps, 200);
    ASSERT_EQ(par.Tipo, tcLATLONG);
    EXPECT_NEAR(par.Coord1, -20, 1e-12);
    EXPECT_NEAR(LoxoMarcacao(q, par), 200, 1e-9);
    const TGeoPonto m = LoxoCruzaMeridiano(LL(60, 0), 90 - eps, 10);
    EXPECT_NEAR(m.Coord1, 60, 1e-12);
    EXPECT_NEAR(m.Coord2, 10, 1e-12);
}

TEST(GeoLibLoxo, InverseAndDirectMatchGeographicLib)
{
    // Points stay away from the poles, 85 and -80.5 at most, where rhumb lines stretch without
    // bound.
    const double pts[][2] = {{-22.9, -43.2}, {-3.1, -60.0}, {-33.7, -53.4}, {5.2, -34.8},
                             {51.5, -0.1},   {-45, 70},     {60, 79},       {-10, 20},
                             {0, 0},         {85, 10},      {-80.5, -100}};
    for (const auto& p : pts)
        for (const auto& q : pts) {
            double s12, azi;
            EsferaLoxo().Inverse(p[0], p[1], q[0], q[1], s12, azi);
            const TGeoVetor v = LoxoVetor(LL(p[0], p[1]), LL(q[0], q[1]));
            EXPECT_NEAR(v.Coord2, s12, 1e-7) << p[0] << "," << p[1] << " " << q[0] << "," << q[1];
            if (s12 > 1e-6) {
                EXPECT_NEAR(DifMarc(v.Coord1, azi), 0, 1e-8)
                    << p[0] << "," << p[1] << " " << q[0] << "," << q[1];
            }
        }
    for (const auto& p : pts)
        for (double azi : {0.0, 17.0, 90.0, 133.0, 180.0, 222.0, 270.0, 301.0})
            for (double dist : {1.0, 450.0, 3000.0}) {
                double lat2, lon2;
                EsferaLoxo().Direct(p[0], p[1], azi, dist, lat2, lon2);
                // On this sphere a rhumb line's latitude changes by dist·cos(azi)/60 degrees, e.g.
                // 85 north for 450 miles gives 92.5; such ends lie past a pole, where LoxoDesloca
                // gives no point, so they are skipped.
                const double latFinal = p[0] + dist / 60 * std::cos(azi * M_PI / 180);
                if (std::fabs(latFinal) > 89.9)
                    continue;  // a rhumb line does not pass a pole
                const TGeoPonto q = LoxoDesloca(LL(p[0], p[1]), MA(azi, dist));
                EXPECT_NEAR(q.Coord1, lat2, 1e-8) << p[0] << "," << p[1] << " " << azi << " " << dist;
                // Longitude tolerance is 1e-7, looser than the 1e-8 used for the great circle.
                EXPECT_NEAR(DifMarc(q.Coord2, lon2) * std::cos(lat2 * M_PI / 180), 0, 1e-7)
                    << p[0] << "," << p[1] << " " << azi << " " << dist;
            }
}

TEST(GeoLibLoxo, CrossingsAndTriangulation)
{
    // Bearing 0 never reaches another meridian and reports the pole; bearing 270 keeps the
    // parallel and reaches longitude 10 going west, latitude still 10.
    TGeoPonto c = LoxoCruzaMeridiano(LL(10, 0), 45, 10);
    EXPECT_NEAR(c.Coord1, 19.65, 0.005);
    EXPECT_NEAR(c.Coord2, 10, 1e-12);
    EXPECT_NEAR(LoxoCruzaMeridiano(LL(10, 0), 0, 10).Coord1, 90, 1e-12);
    EXPECT_NEAR(LoxoCruzaMeridiano(LL(10, 0), 270, 10).Coord1, 10, 1e-12);

    const TGeoPonto p = LL(-20, -50);
    // Bearing 90 keeps latitude -20 and never reaches -10; a target equal to the start latitude
    // gives the start point; from a pole the bearing names the meridian, here 77.
    c = LoxoCruzaParalelo(p, 30, -10);
    ASSERT_EQ(c.Tipo, tcLATLONG);
    EXPECT_NEAR(c.Coord1, -10, 1e-12);
    EXPECT_NEAR(LoxoMarcacao(p, c), 30, 1e-9);
    EXPECT_EQ(LoxoCruzaParalelo(p, 90, -10).Tipo, tcPONTOINDETERMINADO);
    EXPECT_TRUE(PtosIguais(LoxoCruzaParalelo(p, 30, -20), p));
    EXPECT_NEAR(LoxoCruzaParalelo(LL(90, 0), 77, 50).Coord2, 77, 1e-12);

    const TGeoPonto q = LL(-15, -40);
    // Bearings 20 and 200 are one direction reversed, so the lines are parallel and give no point;
    // identical observers give none either.
    const TGeoPonto t = LoxoTriangula(p, q, 20, 300);
    ASSERT_EQ(t.Tipo, tcLATLONG);
    EXPECT_NEAR(std::remainder(LoxoMarcacao(p, t) - 20, 180.0), 0, 1e-9);
    EXPECT_NEAR(std::remainder(LoxoMarcacao(q, t) - 300, 180.0), 0, 1e-9);
    EXPECT_EQ(LoxoTriangula(p, q, 20, 200).Tipo, tcPONTOINDETERMINADO);
    EXPECT_EQ(LoxoTriangula(p, p, 20, 30).Tipo, tcPONTOINDETERMINADO);
    // A course along a parallel meets the other line on that parallel.
    const TGeoPonto par = LoxoTriangula(p, q, 90, 200);
    EXPECT_NEAR(par.Coord1, -20, 1e-12);
    EXPECT_NEAR(LoxoMarcacao(q, par), 200, 1e-9);
}

TEST(GeoLibLoxo, SegmentsClosestPointAndMembership)
{
    // The segments form an X symmetric about longitude -45, where they cross.
    const TGeoPonto a1 = LL(-20, -50), a2 = LL(-10, -40), b1 = LL(-20, -40), b2 = LL(-10, -50);
    const TGeoPonto x = LoxoCruzaSegmentos(a1, a2, b1, b2);
    ASSERT_EQ(x.Tipo, tcLATLONG);
    EXPECT_NEAR(LoxoMarcacao(a1, x), LoxoMarcacao(a1, a2), 1e-9);
    EXPECT_NEAR(LoxoMarcacao(b1, x), LoxoMarcacao(b1, b2), 1e-9);
    EXPECT_NEAR(x.Coord2, -45, 1e-12);
    EXPECT_EQ(LoxoDistSegSeg(a1, a2, b1, b2), 0);
    // The lines cross but outside both segments.
    EXPECT_EQ(LoxoCruzaSegmentos(LL(0, 0), LL(1, 1), LL(10, 0), LL(9, 1)).Tipo,
              tcPONTOINDETERMINADO);
    // Parallel segments.
    EXPECT_EQ(LoxoCruzaSegmentos(LL(0, 0), LL(0, 10), LL(1, 0), LL(1, 10)).Tipo,
              tcPONTOINDETERMINADO);
    // The parallel segments lie 1 degree apart along their shared longitudes 3..10, so the
    // distance is 60 miles.
    EXPECT_NEAR(LoxoDistSegSeg(LL(0, 0), LL(0, 10), LL(1, 3), LL(1, 10)), 60, 1e-8);

    // The foot on the equator segment keeps the longitude 3; points outside its longitudes clamp
    // to the ends.
    const TGeoPonto pma = LoxoPMA(LL(0, 0), LL(0, 10), LL(5, 3));
    EXPECT_NEAR(pma.Coord1, 0, 1e-12);
    EXPECT_NEAR(pma.Coord2, 3, 1e-12);
    EXPECT_TRUE(PtosIguais(LoxoPMA(LL(0, 0), LL(0, 10), LL(5, -3)), LL(0, 0)));
    EXPECT_TRUE(PtosIguais(LoxoPMA(LL(0, 0), LL(0, 10), LL(5, 13)), LL(0, 10)));
    // Straddling the antimeridian: the shift is taken back.
    const TGeoPonto ant = LoxoPMA(LL(0, 170), LL(0, -170), LL(2, -175));
    EXPECT_NEAR(ant.Coord1, 0, 1e-12);
    EXPECT_NEAR(ant.Coord2, -175, 1e-9);

    EXPECT_TRUE(LoxoPertinencia(LL(0, 5), LL(0, 0), LL(0, 10)));
    // 0.1 degree off the segment is 6 miles, enough to be outside; (1, 5) lies 1 degree = 60 miles
    // away.
    EXPECT_FALSE(LoxoPertinencia(LL(0.1, 5), LL(0, 0), LL(0, 10)));
    EXPECT_NEAR(LoxoDistPtoSeg(LL(1, 5), LL(0, 0), LL(0, 10)), 60, 1e-8);
}

// ---- Spherical transverse Mercator -----------------------------------------

TEST(GeoLibUTM, RoundTripBothHemispheres)
{
    // Cases cover both hemispheres, longitudes near the antimeridian and a point close to a
    // central meridian; each must survive the conversion round trip to 1e-12 degrees.
    for (const auto& [lat, lon] : std::initializer_list<std::pair<long double, long double>>{
             {-22.9L, -43.2L}, {45.5L, 10.1L}, {-60.0L, 170.9L}, {0.0L, -179.5L}, {1.0L, 2.999L}}) {
        const TGeoPonto u = ConvUTM(LL(lat, lon));
        ASSERT_EQ(u.Tipo, tcXYUTM);
        const TGeoPonto g = ConvLatLong(u);
        ASSERT_EQ(g.Tipo, tcLATLONG);
        EXPECT_NEAR(g.Coord1, lat, 1e-12);
        EXPECT_NEAR(g.Coord2, lon, 1e-12);
        // PtosIguais compares points of different kinds, here UTM against lat/long.
        EXPECT_TRUE(PtosIguais(u, LL(lat, lon)));
    }
    const TGeoPonto u = ConvUTM(LL(0, -45));  // zone 23 central meridian
    EXPECT_EQ(u.Zona, 23);
    EXPECT_NEAR(u.Coord1, 0, 1e-6);
    EXPECT_NEAR(u.Coord2, 0, 1e-6);
    // On the central meridian northing is R·lat in radians, negative in the south.
    const TGeoPonto s = ConvUTM(LL(-10, -45));
    EXPECT_NEAR(s.Coord2, -UTM_RaioTerrestre * 10 * CGrausParaRad, 1e-6);
    // Distances take points of either kind.
    EXPECT_NEAR(OrtoDistPtoPto(ConvUTM(LL(0, 0)), LL(0, 1)), 60, 1e-8);
}

TEST(GeoLibUTM, CoordinatesThatNameNoPositionGiveAnUndeterminedPoint)
{
    // Not numbers, or so far east that the hyperbolic tangent overflows.
    const TGeoPonto ruins[] = {GeoPto(tcXYUTM, NAN, 0, 23), GeoPto(tcXYUTM, 0, INFINITY, 23),
                               GeoPto(tcXYUTM, 1e12L, 0, 23)};
    // Each point must also make the distance fail with -1, since it cannot be converted.
    for (const TGeoPonto& u : ruins) {
        EXPECT_EQ(ConvLatLong(u).Tipo, tcPONTOINDETERMINADO) << (double)u.Coord1;
        EXPECT_EQ(OrtoDistPtoPto(u, LL(0, 0)), -1) << (double)u.Coord1;
    }
    EXPECT_EQ(ConvUTM(kIndeterminado).Tipo, tcPONTOINDETERMINADO);
    EXPECT_EQ(ConvLatLong(kIndeterminado).Tipo, tcPONTOINDETERMINADO);
}

TEST(GeoLibUTM, ZonesCountFromTheOriginSetByIniciaUTM)
{
    // The destructor runs IniciaUTM(-180, 23) when the test ends, even after a failed ASSERT, so
    // later tests see that setting again.
    struct Restaura {
        ~Restaura() { IniciaUTM(-180, 23); }
    } restaura;
    // With the origin at 0, longitude 7 falls in the zone spanning 6..12, west of its central
    // meridian 9, hence a negative easting.
    IniciaUTM(0, 1);
    // Zone 2 of this origin spans 6..12 degrees, central meridian 9.
    const TGeoPonto u = ConvUTM(LL(10, 7));
    ASSERT_EQ(u.Tipo, tcXYUTM);
    EXPECT_EQ(u.Zona, 2);
    EXPECT_LT(u.Coord1, 0);  // west of the central meridian
    const TGeoPonto cm = ConvUTM(LL(0, 9));
    EXPECT_NEAR(cm.Coord1, 0, 1e-6);
    const TGeoPonto g = ConvLatLong(u);
    EXPECT_NEAR(g.Coord1, 10, 1e-12);
    EXPECT_NEAR(g.Coord2, 7, 1e-12);
}
