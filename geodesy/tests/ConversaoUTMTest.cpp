// Ellipsoidal UTM: the grid rules (zones, bands, false northing), the
// ellipsoid table, bad input, and GeographicLib's transverse Mercator as an
// oracle for the series.
#include "merrowin/Conversao_UTM_LL.h"
#include "merrowin/Excecoes.h"

#include <GeographicLib/TransverseMercator.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

// UTM scale factor on the central meridian; the oracle is built with it too, so both sides scale
// the same way.
constexpr double kK0 = 0.9996;

// Holds the three out-parameters of one forward conversion; zona is the zone number followed by
// one band letter, as in "23K".
struct Grade {
    double norte = 0, leste = 0;
    QString zona;
};

// Turns the out-parameter call into a returned value so the tests can be written as one
// expression; the ellipsoid defaults to WGS-84.
Grade ParaUTM(double lat, double lon, int elip = ELIPSOIDE_WGS84)
{
    Grade g;
    ConverteLatLong_para_GradeUTM(lat, lon, g.norte, g.leste, g.zona, elip);
    return g;
}

// Drops the last character, the band letter, and parses the rest: "23K" gives "23", which gives
// 23. Text that does not parse gives 0, which matches no expected zone.
int NumeroDaZona(const QString& zona) { return zona.left(zona.size() - 1).toInt(); }

// The oracle: a transverse Mercator on the same a and e^2 as the table row.
GeographicLib::TransverseMercator Oraculo(int elip)
{
    // The flattening comes from the row's e^2, because b/a = sqrt(1 - e^2). For WGS-84, e^2 =
    // 0.00669438 gives f of about 0.0033528, near 1/298.257. The oracle therefore works on the
    // same two numbers the code's series uses.
    const RecElipsoide& r = elipsoide[elip];
    const double f = 1 - std::sqrt(1 - r.Excentricidade2);
    return GeographicLib::TransverseMercator(r.SemiEixoMaior, f, kK0);
}

// Zone n covers longitudes 6n-186 up to 6n-180, so its centre is 6n-183. For example, zone 23 is
// centred on -45 and zone 60 on 177.
double MeridianoCentral(int zona) { return zona * 6.0 - 183.0; }

}  // namespace

TEST(ConversaoUTM, RioDeJaneiroIsInZone23KWithFalseNorthing)
{
    const Grade g = ParaUTM(-22.9, -43.2);
    EXPECT_EQ(g.zona, QStringLiteral("23K"));
    // South of the equator the northing carries the 10,000,000 m false northing, so a point at
    // 22.9 S lands between 7e6 and 1e7.
    EXPECT_GT(g.norte, 7000000.0);
    EXPECT_LT(g.norte, 10000000.0);
    EXPECT_GT(g.leste, 600000.0);  // east of the central meridian -45
}

TEST(ConversaoUTM, ZoneNumbersIncludingNorwayAndSvalbard)
{
    struct Caso {
        double lat, lon;
        int zona;
    };
    // Longitudes wrap: 180, -180 and 540 all fall in zone 1, and -190 is read as 170, which gives
    // zone 59. The Norway rows fall in zone 32 only from 3 E, and only between 56 and 64 N. The
    // Svalbard rows use only zones 31, 33, 35 and 37, up to 42 E. At 84.5 N the plain 6-degree
    // rule applies again: (10+180)/6 = 31.67 gives zone 32.
    const Caso casos[] = {
        {0, 180, 1},      {0, -180, 1},    {0, 179.9, 60}, {0, 540, 1},  {0, -190, 59},
        {60, 5, 32},      {60, 2.9, 31},   {60, 12, 33},   {55.9, 5, 31}, {64, 5, 31},
        {75, 10, 33},     {75, 8.9, 31},   {75, 21, 35},   {75, 33, 37},  {75, 42, 38},
        {84.5, 10, 32},   {-22.9, -43.2, 23},
    };
    for (const Caso& c : casos) {
        const Grade g = ParaUTM(c.lat, c.lon);
        EXPECT_EQ(NumeroDaZona(g.zona), c.zona) << c.lat << " " << c.lon;
    }
}

TEST(ConversaoUTM, BandLetters)
{
    struct Caso {
        double lat;
        const char* letra;
    };
    const Caso casos[] = {{84, "X"},    {84.5, "Z"}, {72, "X"},  {71.9, "W"}, {0, "N"},
                          {-0.1, "M"},  {-80, "C"},  {-80.1, "Z"}, {-22.9, "K"}, {7.9, "N"},
                          {8, "P"},     {63.99, "V"}, {-32, "J"}, {-40, "H"}};
    for (const Caso& c : casos)
        EXPECT_EQ(AtribuiLetraParaUTM(c.lat), QString::fromLatin1(c.letra)) << c.lat;
}

TEST(ConversaoUTM, ZoneTextIsTrimmedAndLowerCaseLetterIsNorthern)
{
    const Grade g = ParaUTM(-15.8, -47.9);  // Brasilia, 23L
    ASSERT_EQ(g.zona, QStringLiteral("23L"));
    double lat = 0, lon = 0, lat2 = 0, lon2 = 0;
    ConverteGradeUTM_para_LatLong(g.norte, g.leste, g.zona, lat, lon, ELIPSOIDE_WGS84);
    // Leading and trailing blanks and tabs around the zone text must not change the result, to the
    // last bit.
    ConverteGradeUTM_para_LatLong(g.norte, g.leste, QStringLiteral("  23L \t"), lat2, lon2,
                                  ELIPSOIDE_WGS84);
    EXPECT_NEAR(lat, -15.8, 1e-8);
    EXPECT_NEAR(lon, -47.9, 1e-8);
    EXPECT_DOUBLE_EQ(lat, lat2);
    EXPECT_DOUBLE_EQ(lon, lon2);

    // "23l" sorts after "N": the northing is read without the false northing.
    const Grade n = ParaUTM(15.8, -47.9);
    ConverteGradeUTM_para_LatLong(n.norte, n.leste, QStringLiteral("23l"), lat, lon,
                                  ELIPSOIDE_WGS84);
    EXPECT_NEAR(lat, 15.8, 1e-8);
    EXPECT_NEAR(lon, -47.9, 1e-8);
}

TEST(ConversaoUTM, BadZoneTextRaisesConvertError)
{
    double lat = 0, lon = 0;
    // Empty or blank-only text, a non-numeric prefix, a blank inside the number, and a letter with
    // no number must all raise EConvertError rather than convert.
    for (const char* zona : {"", "   ", "AbK", "2 3K", "K"})
        EXPECT_THROW(ConverteGradeUTM_para_LatLong(7000000, 500000, QString::fromLatin1(zona), lat,
                                                   lon, ELIPSOIDE_WGS84),
                     EConvertError)
            << zona;
}

TEST(ConversaoUTM, EllipsoidOutsideTheTableIsAnError)
{
    double n = 0, e = 0, lat = 0, lon = 0;
    QString zona;
    // The valid numbers are 1..29, so 0, -1, 30 and 1000 must throw in both directions and when
    // the table is indexed directly.
    for (int numero : {0, -1, 30, 1000}) {
        EXPECT_THROW(ConverteLatLong_para_GradeUTM(-22, -43, n, e, zona, numero), Exception);
        EXPECT_THROW(ConverteGradeUTM_para_LatLong(7000000, 500000, QStringLiteral("23K"), lat,
                                                   lon, numero),
                     Exception);
        EXPECT_THROW(elipsoide[numero], Exception);
    }
    try {
        ConverteLatLong_para_GradeUTM(-22, -43, n, e, zona, 30);
    } catch (const Exception& erro) {
        // The error message must name the ellipsoid, so that a user can tell what was refused.
        EXPECT_TRUE(erro.Mensagem().contains(QStringLiteral("Elipsóide"))) << erro.what();
    }
}

TEST(ConversaoUTM, NonFinitePositionIsAnError)
{
    double n = 0, e = 0;
    QString zona;
    // A NaN latitude or an infinite longitude must raise EMathError instead of producing a zone or
    // coordinates.
    EXPECT_THROW(ConverteLatLong_para_GradeUTM(NAN, -43, n, e, zona, 29), EMathError);
    EXPECT_THROW(ConverteLatLong_para_GradeUTM(-22, INFINITY, n, e, zona, 29), EMathError);
}

TEST(ConversaoUTM, EllipsoidTable)
{
    // The whole table, row by row: stored files name ellipsoids by these
    // numbers and names.
    struct Caso {
        int numero;
        const char* nome;
        double a, b, e2;
    };
    const Caso casos[] = {
        {1, "Airy 1830", 6377563.4, 6356256.91, 0.00667054100762765},
        {2, "Airy Modificado", 6377340.19, 6356034.45, 0.00667053966716667},
        {3, "Astro Chuá", 6378388.0, 6378160.0, 7.14901398250461e-05},
        {4, "Australiano 1965", 6378160.0, 6356774.72, 0.00669454160310579},
        {5, "Bessel 1841", 6377397.16, 6356078.96, 0.00667437467022511},
        {6, "Bessel 1841 (Namíbia)", 6377483.87, 6356165.38, 0.00667437471649305},
        {7, "Clarke 1866", 6378206.4, 6356583.8, 0.00676865799729127},
        {8, "Clarke 1880", 6378249.15, 6356514.87, 0.00680351269931704},
        {9, "Everest 1830", 6377276.35, 6356075.41, 0.00663784916940612},
        {10, "Everest 1938", 6377304.06, 6356103.04, 0.00663784538089893},
        {11, "Everest 1956", 6377301.24, 6356100.23, 0.00663784518552582},
        {12, "Everest 1969", 6377295.66, 6356094.67, 0.00663784473243174},
        {13, "Everest (Sabah & Sarawak)", 6377298.56, 6356097.55, 0.00663784797037362},
        {14, "Fischer 1960 (Mercury)", 6378166.0, 6356784.28, 0.00669342275025378},
        {15, "Fischer Modificado 1960", 6378155.0, 6356773.32, 0.00669342177382992},
        {16, "Fischer 1968", 6378150.0, 6356768.34, 0.00669342076178291},
        {17, "GRS 1967", 6378160.0, 6356774.52, 0.00669460410684314},
        {18, "GRS 1980", 6378137.0, 6356732.31, 0.00670063170388246},
        {19, "Hayford (Córrego Alegre)", 6378388.0, 6356911.9, 0.0067226844374591},
        {20, "Helmert 1906", 6378200.0, 6356818.17, 0.00669342150667573},
        {21, "Hough", 6378270.0, 6356794.34, 0.00672267109559618},
        {22, "International", 6378388.0, 6356911.95, 0.00672266881230444},
        {23, "Krassovsky", 6378245.0, 6356863.02, 0.00669342123952531},
        {24, "SGS 85", 6378136.0, 6356751.3, 0.00669438548986337},
        {25, "South American Datum 1969 (SAD 69)", 6378160.0, 6356774.72, 0.00669454160310579},
        {26, "WGS-60", 6378165.0, 6356783.29, 0.00669342067273331},
        {27, "WGS-66", 6378145.0, 6356759.77, 0.00669454169479159},
        {28, "WGS-72", 6378135.0, 6356750.52, 0.00669431778329635},
        {29, "WGS-84", 6378137.0, 6356752.31, 0.00669438131684428},
    };
    // Twenty-nine rows, checked against Low and High below, mean every number the table accepts is
    // pinned by a row here.
    ASSERT_EQ(std::size(casos), 29u);
    for (const Caso& c : casos) {
        const RecElipsoide& r = elipsoide[c.numero];
        EXPECT_EQ(r.Codigo, c.numero);
        EXPECT_EQ(r.Nome, QString::fromUtf8(c.nome));
        // Compared exactly: these are the literal values the table must hold, not computed ones.
        EXPECT_EQ(r.SemiEixoMaior, c.a) << c.numero;
        EXPECT_EQ(r.SemiEixoMenor, c.b) << c.numero;
        EXPECT_EQ(r.Excentricidade2, c.e2) << c.numero;
    }
    for (int i = TTabelaElipsoides::Low(); i <= TTabelaElipsoides::High(); ++i) {
        const RecElipsoide& r = elipsoide[i];
        EXPECT_EQ(r.Codigo, i);
        EXPECT_GT(r.SemiEixoMaior, r.SemiEixoMenor);
        // Each row is consistent in itself: e^2 = 1 - (b/a)^2 to the digits
        // given, so a slip in any column shows here.
        const double razao = r.SemiEixoMenor / r.SemiEixoMaior;
        const double e2 = 1 - razao * razao;
        // This is a relative tolerance. For WGS-84, b/a is about 0.99664719, its square is about
        // 0.99330562, and 1 minus that is about 0.00669438.
        EXPECT_NEAR(e2 / r.Excentricidade2, 1.0, 1e-11) << i;
    }
    EXPECT_EQ(TTabelaElipsoides::Low(), 1);
    EXPECT_EQ(TTabelaElipsoides::High(), 29);
}

// ---- Oracle: GeographicLib's transverse Mercator ----------------------------

class ConversaoUTMOraculo : public ::testing::TestWithParam<int> {
protected:
    // Brazil on a grid of about 2 degrees, plus points 2.99 degrees from
    // central meridians (the zone edges) from the far north to the far south.
    static std::vector<std::pair<double, double>> Pontos()
    {
        std::vector<std::pair<double, double>> pts;
        // A grid over Brazil's latitudes and longitudes. The float steps accumulate, so the last
        // row or column may or may not be reached.
        for (double lat = -33.5; lat <= 5.5; lat += 1.95)
            for (double lon = -73.8; lon <= -34.8; lon += 2.05)
                pts.emplace_back(lat, lon);
        // Edge points sit 2.9999 degrees either side of each central meridian, at latitudes from
        // the southern bound to near the northern one. The set includes -0.001, 0 and 0.001, where
        // the false northing switches on or off.
        for (double lat : {-79.9, -60.0, -33.7, -10.0, -0.001, 0.0, 0.001, 10.0, 45.0, 70.0, 83.9})
            for (int zona : {19, 22, 25, 33, 55})
                for (double borda : {-2.9999, 2.9999}) {
                    pts.emplace_back(lat, MeridianoCentral(zona) + borda);
                }
        return pts;
    }
};

TEST_P(ConversaoUTMOraculo, ForwardMatchesGeographicLib)
{
    const int elip = GetParam();
    const GeographicLib::TransverseMercator tm = Oraculo(elip);
    for (const auto& [lat, lon] : Pontos()) {
        const Grade g = ParaUTM(lat, lon, elip);
        const int zona = NumeroDaZona(g.zona);
        double x = 0, y = 0;
        // The oracle projects onto the central meridian of the zone the code chose, so zone
        // selection and the series are checked together.
        tm.Forward(MeridianoCentral(zona), lat, lon, x, y);
        EXPECT_NEAR(g.leste, x + 500000.0, 0.01) << lat << " " << lon;
        // The oracle has no false easting or northing, so 500,000 m is added, plus 10,000,000 m
        // south of the equator. Latitude 0 counts as north, and the tolerance is 1 cm.
        EXPECT_NEAR(g.norte, lat < 0 ? y + 10000000.0 : y, 0.01) << lat << " " << lon;
    }
}

TEST_P(ConversaoUTMOraculo, InverseMatchesGeographicLib)
{
    const int elip = GetParam();
    const GeographicLib::TransverseMercator tm = Oraculo(elip);
    for (const auto& [lat0, lon0] : Pontos()) {
        // A grid point of the zone the position lies in.
        const Grade g = ParaUTM(lat0, lon0, elip);
        const int zona = NumeroDaZona(g.zona);
        // Rounding and then shifting by +0.25 and -0.5 m tests the inverse on a point that is not
        // exactly some forward output.
        const double norte = std::round(g.norte) + 0.25, leste = std::round(g.leste) - 0.5;
        double latO = 0, lonO = 0;
        // The hemisphere is taken from the original latitude, matching the band letter the code
        // put in g.zona.
        tm.Reverse(MeridianoCentral(zona), leste - 500000.0,
                   lat0 < 0 ? norte - 10000000.0 : norte, latO, lonO);
        double lat = 0, lon = 0;
        ConverteGradeUTM_para_LatLong(norte, leste, g.zona, lat, lon, elip);
        // 1e-7 degree is about 1 cm on the ground.
        EXPECT_NEAR(lat, latO, 1e-7) << g.zona.toStdString() << " " << norte << " " << leste;
        EXPECT_NEAR(lon, lonO, 1e-7) << g.zona.toStdString() << " " << norte << " " << leste;
    }
}

TEST_P(ConversaoUTMOraculo, RoundTrip)
{
    const int elip = GetParam();
    for (const auto& [lat, lon] : Pontos()) {
        const Grade g = ParaUTM(lat, lon, elip);
        double lat2 = 0, lon2 = 0;
        // The forward result is fed straight back; to close the loop, the zone text the code
        // produced must be readable by its own inverse.
        ConverteGradeUTM_para_LatLong(g.norte, g.leste, g.zona, lat2, lon2, elip);
        EXPECT_NEAR(lat2, lat, 1e-7) << lat << " " << lon;
        EXPECT_NEAR(lon2, lon, 1e-7) << lat << " " << lon;
    }
}

// WGS-84, Hayford (Corrego Alegre) and SAD 69.
INSTANTIATE_TEST_SUITE_P(Elipsoides, ConversaoUTMOraculo, ::testing::Values(29, 19, 25));

TEST(ConversaoUTM, WideZonesOfNorwayAndSvalbardAgainstGeographicLib)
{
    // Zones 32 (Norway) and 31..37 (Svalbard) reach 6 degrees from their
    // central meridian at these latitudes; the series stay within a few
    // centimetres there (about 1e-6 degree on the way back).
    const GeographicLib::TransverseMercator tm = Oraculo(ELIPSOIDE_WGS84);
    struct Caso {
        double lat, lon;
    };
    // Each point lies near a wide zone's far edge: near 3 E or 11.9 E in zone 32, and near 9 E or
    // 21 E, 32.9 E and 41.9 E in the Svalbard zones.
    const Caso casos[] = {{56.0, 3.0}, {63.9, 3.0}, {60.0, 11.9}, {72.0, 9.0},
                          {72.0, 20.9}, {83.9, 21.0}, {78.0, 32.9}, {75.0, 41.9}};
    for (const Caso& c : casos) {
        const Grade g = ParaUTM(c.lat, c.lon);
        double x = 0, y = 0;
        tm.Forward(MeridianoCentral(NumeroDaZona(g.zona)), c.lat, c.lon, x, y);
        EXPECT_NEAR(g.leste, x + 500000.0, 0.05) << c.lat << " " << c.lon;
        // All the points are north of the equator, so no false northing is added.
        EXPECT_NEAR(g.norte, y, 0.05) << c.lat << " " << c.lon;
        double lat = 0, lon = 0;
        ConverteGradeUTM_para_LatLong(g.norte, g.leste, g.zona, lat, lon, ELIPSOIDE_WGS84);
        // The tolerance is looser than in the 3-degree tests, because the series lose accuracy
        // this far from the central meridian.
        EXPECT_NEAR(lat, c.lat, 2e-6) << c.lat << " " << c.lon;
        EXPECT_NEAR(lon, c.lon, 2e-6) << c.lat << " " << c.lon;
    }
}
