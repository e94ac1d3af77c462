/*
 * Checks the GISUtils routines on positions held as whole arc-seconds of latitude and longitude,
 * where 324000 is 90 degrees and 648000 is 180: the range checks, the degree, UTM, distance and
 * angle texts, screen and world rectangle arithmetic, planar segment geometry, distances and
 * bearings on the earth, and the tracers that fill arrays of points. Many routines read
 * process-wide settings (units, projection, position format, UTM zone and ellipsoid);
 * ConfiguracaoGuarda copies them when a test starts and writes them back when it ends, so each
 * test may change them freely. The text tests run once with '.' and once with ',' as the decimal
 * separator.
 */
#include "merrowin/Excecoes.h"
#include "merrowin/GISUtils.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"

#include <gtest/gtest.h>
#include <map>
#include <QRegularExpression>
#include <cmath>
#include <vector>

namespace {

// Restores every unit setting when a test ends, so tests may change them.
class ConfiguracaoGuarda {
public:
    // Copies every setting the tests change, at construction, before the test body runs.
    ConfiguracaoGuarda()
        : distancia(UNIDADE_DISTANCIA), posicao(UNIDADE_POSICAO), angulo(UNIDADE_ANGULO),
          projecao(GEO_PROJECAO), formato(FORMATO_POSICAO), zona(UTM_ZONA),
          elipsoide(UTM_ELIPSOIDE)
    {
    }
    // Runs when the fixture is destroyed, also after a failed ASSERT returns early from the test
    // body.
    ~ConfiguracaoGuarda()
    {
        UNIDADE_DISTANCIA = distancia;
        UNIDADE_POSICAO = posicao;
        UNIDADE_ANGULO = angulo;
        GEO_PROJECAO = projecao;
        FORMATO_POSICAO = formato;
        UTM_ZONA = zona;
        UTM_ELIPSOIDE = elipsoide;
    }

private:
    TUnidadeDistancia distancia;
    TUnidadePosicao posicao;
    TUnidadeAngulo angulo;
    TGeoProjecao projecao;
    TFormato_Posicao formato;
    QString zona;
    int elipsoide;
};

class GISUtilsTest : public ::testing::Test {
protected:
    // A fixture member, so the copy is taken before each test and written back after it.
    ConfiguracaoGuarda guarda;
};

// Expected texts hold a non-ASCII byte written as a Latin-1 escape, so results are turned into
// Latin-1 bytes and compared byte for byte.
QByteArray L1(const QString& s) { return ParaLatin1(s); }

}  // namespace

// Lets gtest print positions in failure messages, and lets expectations stream a position after
// <<.
static std::ostream& operator<<(std::ostream& os, const TGISPosicao& p)
{
    return os << "(" << p.Lat << ", " << p.Long << ")";
}

// ---------------------------------------------------------------------------
// Settings, checks, angles

TEST_F(GISUtilsTest, DefaultsOfTheUnitSettings)
{
    // These hold only while every test puts the settings back; ConfiguracaoGuarda keeps that true
    // across the tests of this file.
    EXPECT_EQ(UNIDADE_DISTANCIA, uMilhas);
    EXPECT_EQ(UNIDADE_POSICAO, uGraus);
    EXPECT_EQ(UNIDADE_ANGULO, uDeGraus);
    EXPECT_EQ(GEO_PROJECAO, geoOrtodromica);
    EXPECT_EQ(FORMATO_POSICAO, fpGraus);
    EXPECT_EQ(UTM_ZONA, QStringLiteral("22K"));
    EXPECT_EQ(UTM_ELIPSOIDE, 29);
    EXPECT_EQ(QString(CSTRUnidadeDistancia[uKilometros]), QStringLiteral("Km"));
    EXPECT_EQ(QString(CSTRUnidadePosicao[uUTM]), QStringLiteral("UTM"));
    EXPECT_EQ(QString(CSTRUnidadeAngulo[uRadianos]), QStringLiteral("Radianos"));
    // One byte for the distance unit, and eight for a position: two 32-bit arc-second counts.
    EXPECT_EQ(sizeof(TUnidadeDistancia), 1u);
    EXPECT_EQ(sizeof(TGISPosicao), 8u);
}

TEST_F(GISUtilsTest, ValidaPositionsAndRectangles)
{
    // Valid latitudes run from -324000 to 323999 and longitudes from -648000 to 647999; the
    // positive limit itself is out.
    struct {
        int lat, lng;
        bool valida;
    } posicoes[] = {
        {0, 0, true},          {323999, 647999, true},   {-324000, -648000, true},
        {324000, 0, false},    {0, 648000, false},       {-324001, 0, false},
        {0, -648001, false},
    };
    for (auto c : posicoes)
        EXPECT_EQ(Valida(GISPosicao(c.lat, c.lng)), c.valida) << c.lat << " " << c.lng;

    struct {
        TGISRet r;
        bool valida;
    } rets[] = {
        {GISRet(-10, -20, 10, 20), true},
        {GISRet(10, -20, -10, 20), false},     // corners swapped in latitude
        {GISRet(-10, -20, -10, 20), false},    // no height
        {GISRet(-10, 20, 10, 20), false},      // no width
        {GISRet(-10, -20, 324000, 20), false}, // corner past the pole
        {GISRet(-324000, -648000, 323999, 647999), true},
    };
    for (const auto& c : rets)
        EXPECT_EQ(Valida(c.r), c.valida) << c.r.Canto1 << c.r.Canto2;
    // A position already in range comes back unchanged.
    EXPECT_EQ(Normaliza(GISPosicao(5, -7)), GISPosicao(5, -7));
}

TEST_F(GISUtilsTest, AnglesAndUnits)
{
    struct {
        double x, r;
    } casos[] = {{360, 360}, {-30, 330}, {725, 5}, {0, 0}, {720, 360}, {-360, 0}, {45.5, 45.5},
                 {-725, 355}};
    for (auto c : casos)
        EXPECT_DOUBLE_EQ(NormalizaAngulo(c.x), c.r) << c.x;
    EXPECT_DOUBLE_EQ(NormalizaAngulo(360e9 + 90), 90);
    // Huge multiples of 360 end where the loops would: 360 from above, 0 from below.
    EXPECT_DOUBLE_EQ(NormalizaAngulo(360e9), 360);
    EXPECT_DOUBLE_EQ(NormalizaAngulo(-360e9), 0);
    EXPECT_DOUBLE_EQ(NormalizaAngulo(-360e9 - 30), 330);
    // An infinite angle raises EMathError rather than never reaching the range.
    EXPECT_THROW(NormalizaAngulo(INFINITY), EMathError);

    // The results fit 450 minus the angle: 90 gives 360 and 0 gives 450, with no reduction into 0
    // to 360.
    EXPECT_DOUBLE_EQ(GrauToMarinha(90), 360);
    EXPECT_DOUBLE_EQ(GrauToMarinha(0), 450);  // no wrapping
    EXPECT_DOUBLE_EQ(MarinhaToGrau(GrauToMarinha(30)), 30);
    // The nautical mile is taken as 1852.33 metres in both directions.
    EXPECT_DOUBLE_EQ(MilhasNauticasToMetros(1), 1852.33);
    EXPECT_DOUBLE_EQ(MetrosToMilhasNauticas(1852.33 * 3), 3);
}

// ---------------------------------------------------------------------------
// Degree texts

TEST_F(GISUtilsTest, DegreeTextsMatchByteForByteAndRoundTrip)
{
    // Latitudes are written as two-digit degrees and longitudes as three, then minutes, seconds
    // and hemisphere: -82447 is 22*3600 + 54*60 + 7, so "225407S"; zero takes S and W.
    struct {
        int v;
        bool latitude;
        const char* compacto;
        const char* extenso;
    } casos[] = {
        {-82447, true, "225407S", "22\xBA" "54'07''S"},
        {-155100, false, "0430500W", "043\xBA" "05'00''W"},
        {0, true, "000000S", "00\xBA" "00'00''S"},
        {0, false, "0000000W", "000\xBA" "00'00''W"},
        {323999, true, "895959N", "89\xBA" "59'59''N"},
        {647999, false, "1795959E", "179\xBA" "59'59''E"},
        {1, true, "000001N", "00\xBA" "00'01''N"},
        {-81015, true, "223015S", "22\xBA" "30'15''S"},
        {-155520, false, "0431200W", "043\xBA" "12'00''W"},
    };
    for (auto c : casos) {
        EXPECT_EQ(L1(IntToGrau(c.v, c.latitude)), QByteArray(c.compacto)) << c.v;
        EXPECT_EQ(L1(IntToGrauS(c.v, c.latitude)), QByteArray(c.extenso)) << c.v;
        // The compact text must read back to the exact arc-second count.
        EXPECT_EQ(GrauToInt(IntToGrau(c.v, c.latitude)), c.v) << c.v;
    }
}

TEST_F(GISUtilsTest, GrauToIntReadsShortAndLowerCaseTexts)
{
    // Digits are read from the right as seconds, then minutes, then degrees, so "105N" is 1 minute
    // 5 seconds, 65; lower-case hemisphere letters are accepted.
    struct {
        const char* texto;
        int v;
    } casos[] = {{"5S", -5}, {"5s", -5}, {"105N", 65}, {"225407s", -82447},
                 {"0430500w", -155100}, {"1795959E", 647999}, {"000000N", 0}};
    for (auto c : casos)
        EXPECT_EQ(GrauToInt(QString::fromLatin1(c.texto)), c.v) << c.texto;
    // Empty text, a letter among the digits and letters only are all refused.
    for (const char* ruim : {"", "22A407S", "2254x7S", "abcdefgS"})
        EXPECT_THROW(GrauToInt(QString::fromLatin1(ruim)), EConvertError) << ruim;
}

TEST_F(GISUtilsTest, LatLongToStrFollowsTheFormatSetting)
{
    // With fpLatLong both parts are compact texts joined by " : ", and each part reads back
    // through GrauToInt.
    FORMATO_POSICAO = fpLatLong;
    EXPECT_EQ(LatLongToStr(GISPosicao(0, 0)), QStringLiteral("000000S : 0000000W"));
    const QStringList partes = LatLongToStr(GISPosicao(0, 0)).split(QStringLiteral(" : "));
    ASSERT_EQ(partes.size(), 2);
    EXPECT_EQ(GrauToInt(partes[0]), 0);
    EXPECT_EQ(GrauToInt(partes[1]), 0);

    FORMATO_POSICAO = fpGraus;
    EXPECT_EQ(L1(LatLongToStr(GISPosicao(-82447, -155100))),
              QByteArray("22\xBA" "54'07''S : 043\xBA" "05'00''W"));
    // Positions past the poles and the antimeridian are written at 90 and 180 degrees, keeping
    // their hemisphere.
    EXPECT_EQ(L1(LatLongToStr(GISPosicao(-324001, 648001))),
              QByteArray("90\xBA" "00'00''S : 180\xBA" "00'00''E"));
    EXPECT_EQ(L1(LatLongToStr(GISPosicao(324000, -648000))),
              QByteArray("90\xBA" "00'00''N : 180\xBA" "00'00''W"));  // at the limits: unchanged

    FORMATO_POSICAO = fpSegundos;
    // fpSegundos writes the raw arc-second counts.
    EXPECT_EQ(LatLongToStr(GISPosicao(-82447, -155100)), QStringLiteral("-82447 : -155100"));

    FORMATO_POSICAO = fpUTM;
    // fpUTM gives exactly the LatLongToStrUTM text.
    EXPECT_EQ(LatLongToStr(GISPosicao(-82447, -155100)), LatLongToStrUTM(GISPosicao(-82447, -155100)));
}

// ---------------------------------------------------------------------------
// UTM texts

TEST_F(GISUtilsTest, LatLongToStrUTMWritesZoneNorthingEasting)
{
    // -22.9 and -43.2 degrees in arc-seconds: -82440 and -155520.
    const TGISPosicao p = GISPosicao(RoundInt(-22.9L * 3600), RoundInt(-43.2L * 3600));
    double norte = 0, leste = 0;
    QString zona;
    LatLongToUTM(p, norte, leste, zona);
    // Longitude -43.2 falls in zone floor((180 - 43.2) / 6) + 1 = 23, and latitude -22.9 in band
    // K, which covers -24 to -16 degrees.
    EXPECT_EQ(zona, QStringLiteral("23K"));
    EXPECT_GT(norte, 7000000);
    const QString t = LatLongToStrUTM(p);
    // GeographicLib's transverse Mercator on WGS-84 (k0 0.9996, central
    // meridian 45W) puts the point at N 7466421.4007, E 684623.6733.
    EXPECT_NEAR(norte, 7466421.4007, 0.01);
    EXPECT_NEAR(leste, 684623.6733, 0.01);
    // Zone, then northing, then easting, each rounded to whole metres: 684623.67 is written
    // 684624.
    EXPECT_EQ(t, QStringLiteral("23K 7466421 684624"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^23K \\d{7} \\d{6}$")).match(t).hasMatch()) << t.toStdString();

    // A one-digit zone loses its padding blank.
    const QString t2 = LatLongToStrUTM(GISPosicao(0, -141 * 3600));
    // Longitude -141 degrees is zone floor(39 / 6) + 1 = 7, and the equator takes band N.
    EXPECT_TRUE(t2.startsWith(QStringLiteral("7N "))) << t2.toStdString();
}

TEST_F(GISUtilsTest, StrUTMToLatLongReadsEastingFirstAndLeavesTheZoneSettingAlone)
{
    const TGISPosicao p = GISPosicao(RoundInt(-22.9L * 3600), RoundInt(-43.2L * 3600));
    double norte = 0, leste = 0;
    QString zona;
    LatLongToUTM(p, norte, leste, zona);
    // The zone padded to 3 characters, then easting and northing zero-padded to 8 digits: 3 + 1 +
    // 8 + 1 + 8 = 21 characters.
    const QString texto = QStringLiteral("%1 %2 %3")
                              .arg(zona, 3)
                              .arg(Round(leste), 8, 10, QLatin1Char('0'))
                              .arg(Round(norte), 8, 10, QLatin1Char('0'));
    ASSERT_EQ(texto.size(), 21);

    UTM_ZONA = QStringLiteral("22K");
    // The zone comes from the text alone; UTM_ZONA, deliberately set to a different zone, stays as
    // it was.
    const TGISPosicao q = StrUTMToLatLong(texto);
    EXPECT_EQ(UTM_ZONA, QStringLiteral("22K"));
    EXPECT_LE(std::abs(q.Lat - p.Lat), 1) << q;
    EXPECT_LE(std::abs(q.Long - p.Long), 1) << q;

    // The same through the setting, with blanks around the zone text.
    UTM_ZONA = QStringLiteral(" 23K ");
    // UTMToLatLong takes easting then northing and reads the zone from UTM_ZONA, blanks trimmed,
    // giving the same position as the text.
    EXPECT_EQ(UTMToLatLong(Round(leste), Round(norte)), q);

    // A failed parse leaves the setting as it was.
    UTM_ZONA = QStringLiteral("22K");
    // A letter inside the easting, and then one inside the zone number.
    EXPECT_THROW(StrUTMToLatLong(QStringLiteral("23K 12x45678 07465432")), EConvertError);
    EXPECT_THROW(StrUTMToLatLong(QStringLiteral("2xK 00500000 07465432")), EConvertError);
    EXPECT_EQ(UTM_ZONA, QStringLiteral("22K"));

    // A one-digit zone padded with a blank: the central meridian of zone 7
    // on the equator.
    EXPECT_EQ(StrUTMToLatLong(QStringLiteral(" 7N 00500000 00000000")), GISPosicao(0, -141 * 3600));
}

// ---------------------------------------------------------------------------
// Distance and angle texts, with a point and with a comma as the process
// decimal separator

class GISUtilsTextoTest : public ::testing::TestWithParam<char> {
protected:
    // The thousands separator is always the other one of '.' and ',', so the two never clash.
    GISUtilsTextoTest()
        : sep(QChar(GetParam()), GetParam() == ',' ? QChar('.') : QChar(','))
    {
    }
    // The expected text with "." as the decimal separator and "_" as the
    // thousands separator, turned into the process's.
    static QString T(const char* s)
    {
        // For example, with ',' as the decimal separator "1_852.33 m" becomes "1.852,33 m".
        QString r = QString::fromLatin1(s);
        r.replace(QLatin1Char('.'), QChar(GetParam()));
        r.replace(QLatin1Char('_'), FormatSettings().ThousandSeparator);
        return r;
    }
    ConfiguracaoGuarda guarda;
    TSeparadorDecimalTemporario sep;
};

TEST_P(GISUtilsTextoTest, DistanciaToStrInEveryUnit)
{
    struct {
        TUnidadeDistancia u;
        double milhas;
        const char* semUnidade;
        const char* comUnidade;
    } casos[] = {
        {uMilhas, 12.5, "12.50", "12.50 mn"},
        {uMetros, 1, "1852.33", "1852.33 m"},
        {uKilometros, 1, "1.85", "1.85 Km"},
        {uMetros, 10, "18523.30", "18523.30 m"},
        {uMilhas, -0.125, "-0.13", "-0.13 mn"},
        {uMilhas, 0, "0.00", "0.00 mn"},
    };
    for (auto c : casos) {
        UNIDADE_DISTANCIA = c.u;
        EXPECT_EQ(DistanciaToStr(c.milhas, false), T(c.semUnidade)) << c.comUnidade;
        EXPECT_EQ(DistanciaToStr(c.milhas, true), T(c.comUnidade)) << c.comUnidade;
    }
}

TEST_P(GISUtilsTextoTest, StrToDistanciaReadsNumberAndUnit)
{
    struct {
        TUnidadeDistancia u;
        const char* texto;
        double milhas;
    } casos[] = {
        {uMilhas, "1_852.33 m", 1},
        {uMilhas, "2 Km", 2000 / 1852.33},
        {uMilhas, "2km", 2000 / 1852.33},
        {uMilhas, "5", 5},
        {uMetros, "5", 5 / 1852.33},
        {uKilometros, "  3.5  ", 3500 / 1852.33},
        {uMetros, "7 mn", 7},
        {uMetros, "7 milhas", 7},  // any other unit text is nautical miles
        {uMilhas, "", 0},
    };
    for (auto c : casos) {
        UNIDADE_DISTANCIA = c.u;
        EXPECT_NEAR(StrToDistancia(T(c.texto)), c.milhas, 1e-12) << c.texto;
    }
    UNIDADE_DISTANCIA = uMilhas;
    // A unit with no number, two decimal separators and a letter before the digits are refused.
    for (const char* ruim : {"abc", "m", "1.2.3 m", "x5 m"})
        EXPECT_THROW(StrToDistancia(T(ruim)), EConvertError) << ruim;
}

TEST_P(GISUtilsTextoTest, DistanceTextsRoundTrip)
{
    for (TUnidadeDistancia u : {uMetros, uKilometros, uMilhas}) {
        UNIDADE_DISTANCIA = u;
        for (double milhas : {0.0, 1.0, 12.5, 1234.56}) {
            const QString t = DistanciaToStr(milhas, true);
            // Two decimals in the unit of the setting.
            const double tolerancia = u == uMetros ? 0.005 / 1852.33 : u == uKilometros ? 5 / 1852.33 : 0.005;
            EXPECT_NEAR(StrToDistancia(t), milhas, tolerancia) << t.toStdString();
            EXPECT_NEAR(StrToDistancia(DistanciaToStr(milhas, false)), milhas, tolerancia);
        }
    }
}

TEST_P(GISUtilsTextoTest, AngleTexts)
{
    UNIDADE_ANGULO = uDeGraus;
    // Two decimals with "Graus" or "Radianos" after them; 180 degrees is written as 3.14 radians.
    EXPECT_EQ(AnguloToStr(45, true), T("45.00 Graus"));
    EXPECT_EQ(AnguloToStr(123.456, false), T("123.46"));
    UNIDADE_ANGULO = uRadianos;
    EXPECT_EQ(AnguloToStr(180, true), T("3.14 Radianos"));
    EXPECT_EQ(AnguloToStr(90, false), T("1.57"));

    struct {
        const char* texto;
        double graus;
    } casos[] = {{"30", 30},
                 {"30 Graus", 30},
                 {"30 graus", 30},
                 {"1 Radianos", 180 / M_PI},
                 {"1.5 rad", 1.5 * 180 / M_PI},  // anything but "Graus" is radians
                 {"-12.25", -12.25},
                 {"", 0}};
    for (auto c : casos)
        EXPECT_NEAR(StrToAngulo(T(c.texto)), c.graus, 1e-12) << c.texto;
    EXPECT_THROW(StrToAngulo(T("abc")), EConvertError);
    // Unlike distances, angle texts refuse thousands separators.
    EXPECT_THROW(StrToAngulo(T("1_000 Graus")), EConvertError);  // no thousands separators here

    UNIDADE_ANGULO = uDeGraus;
    EXPECT_DOUBLE_EQ(StrToAngulo(AnguloToStr(271.25, true)), 271.25);
    UNIDADE_ANGULO = uRadianos;
    // Radians written with two decimals lose up to 0.005 rad, here converted to degrees.
    EXPECT_NEAR(StrToAngulo(AnguloToStr(90, true)), 90, 0.005 * 180 / M_PI);
}

INSTANTIATE_TEST_SUITE_P(Separadores, GISUtilsTextoTest, ::testing::Values('.', ','),
                         [](const auto& info) {
                             // Names the two instances Ponto and Virgula in the test list.
                             return std::string(info.param == '.' ? "Ponto" : "Virgula");
                         });

TEST_F(GISUtilsTest, UnitNamesAreClassifiedWithoutCase)
{
    // Case does not matter; any distance name other than metres or kilometres, empty included, is
    // miles, any angle name but degrees is radians, and any position name but degrees, empty
    // included, is UTM.
    EXPECT_EQ(StrToUnidadeDistancia(QStringLiteral("m")), uMetros);
    EXPECT_EQ(StrToUnidadeDistancia(QStringLiteral("M")), uMetros);
    EXPECT_EQ(StrToUnidadeDistancia(QStringLiteral("KM")), uKilometros);
    EXPECT_EQ(StrToUnidadeDistancia(QStringLiteral("mn")), uMilhas);
    EXPECT_EQ(StrToUnidadeDistancia(QStringLiteral("")), uMilhas);
    EXPECT_EQ(StrToUnidadeAngulo(QStringLiteral("GRAUS")), uDeGraus);
    EXPECT_EQ(StrToUnidadeAngulo(QStringLiteral("x")), uRadianos);
    EXPECT_EQ(StrToUnidadePosicao(QStringLiteral("graus")), uGraus);
    EXPECT_EQ(StrToUnidadePosicao(QStringLiteral("UTM")), uUTM);
    EXPECT_EQ(StrToUnidadePosicao(QStringLiteral("")), uUTM);
}

// ---------------------------------------------------------------------------
// Rectangles

TEST_F(GISUtilsTest, RectangleArithmetic)
{
    // Each coordinate is sorted so the first corner holds the minima.
    EXPECT_EQ(ConcertaRect(GISRet(10, 20, -10, -20)), GISRet(-10, -20, 10, 20));
    EXPECT_EQ(ConcertaRect(Rect(10, 5, 0, 8)), Rect(0, 5, 10, 8));

    EXPECT_EQ(Centro(GISRet(-3, -5, 0, 2)), GISPosicao(-1, -1));  // truncated toward zero
    EXPECT_EQ(Centro(GISRet(-324000, -648000, 324000, 648000)), GISPosicao(0, 0));
    // Integer halves: (0 + 5) / 2 gives 2 and (0 - 3) / 2 gives -1.
    EXPECT_EQ(Centro(Rect(0, 0, 5, -3)), Point(2, -1));

    // Not normalised first: minima of the first corners, maxima of the second.
    EXPECT_EQ(Uniao(GISRet(0, 0, 10, 10), GISRet(5, -5, 20, 8)), GISRet(0, -5, 20, 10));
    // The min of 10 and 5 and the max of 0 and 6 give (5, 5, 6, 6), so an inverted rectangle can
    // shrink the union.
    EXPECT_EQ(Uniao(GISRet(10, 10, 0, 0), GISRet(5, 5, 6, 6)), GISRet(5, 5, 6, 6));
    EXPECT_EQ(Uniao(Rect(0, 0, 10, 10), Rect(-5, 2, 4, 12)), Rect(-5, 0, 10, 12));

    const TGISRet r = GISRet(0, 0, 100, 1000);
    // Each side moves in by the factor times the extent: 0.1 * 100 = 10 and 0.1 * 1000 = 100; a
    // negative factor acts as its absolute value.
    EXPECT_EQ(Escalonar(r, 0.1), GISRet(10, 100, 90, 900));
    EXPECT_EQ(Escalonar(r, -0.1), Escalonar(r, 0.1));
    EXPECT_EQ(Escalonar(r, 0.6), GISRet(60, 600, 40, 400));  // corners cross; returned as computed
    // The offset 0.5 * 5 = 2.5 rounds to 2, which is added to 0 and subtracted from 5, giving 2
    // and 3.
    EXPECT_EQ(Escalonar(GISRet(0, 0, 5, 5), 0.5), GISRet(2, 2, 3, 3));  // 2.5 rounds to even

    // Every side moves out by the amount; a negative amount moves it in.
    EXPECT_EQ(Inflar(Rect(0, 0, 10, 10), 2), Rect(-2, -2, 12, 12));
    EXPECT_EQ(Inflar(Rect(0, 0, 10, 10), -2), Rect(2, 2, 8, 8));
}

TEST_F(GISUtilsTest, RectangleRelations)
{
    struct {
        TRect a, b;
        bool intersecao, contem;
    } casos[] = {
        {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15), true, false},
        {Rect(0, 0, 10, 10), Rect(10, 10, 20, 20), true, false},   // touching corner
        {Rect(0, 0, 10, 10), Rect(11, 0, 20, 10), false, false},
        {Rect(0, 0, 10, 10), Rect(2, 2, 8, 8), true, true},
        {Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), true, true},      // edges included
        {Rect(10, 10, 0, 0), Rect(8, 8, 2, 2), true, true},        // normalised first
        {Rect(0, 0, 10, 10), Rect(-1, 2, 8, 8), true, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Intersecao(c.a, c.b), c.intersecao);
        EXPECT_EQ(Intersecao(c.b, c.a), c.intersecao);
        EXPECT_EQ(Contem(c.a, c.b), c.contem);
        // The same in the world, with Left/Top as Long/Lat.
        const TGISRet ga = GISRet(c.a.Top, c.a.Left, c.a.Bottom, c.a.Right);
        const TGISRet gb = GISRet(c.b.Top, c.b.Left, c.b.Bottom, c.b.Right);
        EXPECT_EQ(Intersecao(ga, gb), c.intersecao);
        EXPECT_EQ(Contem(ga, gb), c.contem);
    }
    // Edges and corners count as inside, and an inverted screen rectangle is accepted as it
    // stands.
    EXPECT_TRUE(PertenceRect(Rect(10, 10, 0, 0), Point(10, 0)));
    EXPECT_TRUE(PertenceRect(Rect(0, 0, 10, 10), Point(5, 5)));
    EXPECT_FALSE(PertenceRect(Rect(0, 0, 10, 10), Point(11, 5)));
    EXPECT_TRUE(PertenceRect(GISRet(10, 10, -10, -10), GISPosicao(-10, 10)));
    EXPECT_FALSE(PertenceRect(GISRet(-10, -10, 10, 10), GISPosicao(0, 11)));
}

TEST_F(GISUtilsTest, ScreenRectangleConvertsToQRectForPainting)
{
    // QRect::right() is left + width - 1, so 109 while TRect keeps 110; DeQRect maps it back to
    // 110.
    const TRect r = Rect(10, 20, 110, 70);
    const QRect q = ParaQRect(r);
    EXPECT_EQ(q.width(), 100);
    EXPECT_EQ(q.height(), 50);
    EXPECT_EQ(q.right(), 109);
    EXPECT_EQ(DeQRect(q), r);
    EXPECT_EQ(DeQPoint(ParaQPoint(Point(3, -4))), Point(3, -4));
}

// ---------------------------------------------------------------------------
// Planar geometry

TEST_F(GISUtilsTest, DistanciaARetaOnScreen)
{
    struct {
        TPoint a, b, p;
        double d;
    } casos[] = {
        {Point(0, 0), Point(10, 0), Point(5, 3), 3},       // horizontal
        {Point(10, 0), Point(0, 0), Point(5, -3), 3},      // reversed
        {Point(0, 0), Point(0, 10), Point(4, 5), 4},       // vertical
        {Point(0, 0), Point(0, 10), Point(0, 13), 3},      // beyond the upper end
        {Point(0, 0), Point(10, 0), Point(13, 4), 5},      // beyond the right end
        {Point(0, 0), Point(10, 0), Point(-3, -4), 5},     // beyond the left end
        {Point(0, 0), Point(10, 10), Point(0, 10), std::sqrt(50.0)},
        {Point(0, 0), Point(10, 10), Point(20, 20), std::sqrt(200.0)},
        {Point(3, 3), Point(3, 3), Point(6, 7), 5},        // a point segment
        {Point(0, 0), Point(10, 10), Point(5, 5), 0},      // on the segment
    };
    for (const auto& c : casos)
        EXPECT_NEAR(DistanciaAReta(c.a, c.b, c.p), c.d, 1e-9)
            << c.p.X << "," << c.p.Y;
    // The 3-4-5 triangle.
    EXPECT_DOUBLE_EQ(Distancia(Point(0, 0), Point(3, -4)), 5);
}

TEST_F(GISUtilsTest, DistanciaARetaOnAShallowSegmentUsesTheExactFoot)
{
    // The foot of (300, 10) on (0,0)-(1000,10) is (299.97, 2.9997), which
    // rounds to (300, 3): 7 pixels, not 0.
    EXPECT_DOUBLE_EQ(DistanciaAReta(Point(0, 0), Point(1000, 10), Point(300, 10)), 7);
    // Reversing the segment leaves the result unchanged.
    EXPECT_DOUBLE_EQ(DistanciaAReta(Point(1000, 10), Point(0, 0), Point(300, 10)), 7);
    // Steep segment, the same case with the axes exchanged.
    EXPECT_DOUBLE_EQ(DistanciaAReta(Point(0, 0), Point(10, 1000), Point(10, 300)), 7);
    // A foot halfway between two pixels rounds to the even one: (0,0)-(4,2),
    // P (1,3) projects onto (2, 1) exactly; P (0,1) onto (0.4, 0.2) -> (0, 0).
    EXPECT_DOUBLE_EQ(DistanciaAReta(Point(0, 0), Point(4, 2), Point(1, 3)), std::sqrt(5.0));
    EXPECT_DOUBLE_EQ(DistanciaAReta(Point(0, 0), Point(4, 2), Point(0, 1)), 1);
    // (0,0)-(2,2), P (1,0) projects onto (0.5, 0.5) -> (0, 0) halves to even.
    EXPECT_DOUBLE_EQ(DistanciaAReta(Point(0, 0), Point(2, 2), Point(1, 0)), 1);
    // Extreme coordinates do not overflow.
    EXPECT_DOUBLE_EQ(DistanciaAReta(Point(-2000000000, 0), Point(2000000000, 0), Point(0, 5)), 5);
    // On the earth: a shallow segment along the equator region, the point
    // north of it, the foot lies on the segment, not on the point.
    const double d = DistanciaAReta(GISPosicao(0, 0), GISPosicao(10, 1000), GISPosicao(10, 300));
    // The same rounding in arc-seconds puts the foot at latitude 3 on longitude 300, so the result
    // is the earth distance over 7 arc-seconds of latitude.
    EXPECT_NEAR(d, Distancia(GISPosicao(10, 300), GISPosicao(3, 300)), 1e-9);
    // 7 arc-seconds of latitude is about 7 / 60 = 0.117 nautical miles.
    EXPECT_GT(d, 0.1);
}

TEST_F(GISUtilsTest, DistanciaARetaOnTheEarthIsInNauticalMiles)
{
    // A segment along the equator; the point one degree north of its middle.
    const double d = DistanciaAReta(GISPosicao(0, 0), GISPosicao(0, 7200), GISPosicao(3600, 3600));
    // One degree of latitude is 60 nautical miles here.
    EXPECT_NEAR(d, 60, 1e-6);
    // Past the end: the distance to the end point.
    EXPECT_NEAR(DistanciaAReta(GISPosicao(0, 0), GISPosicao(0, 7200), GISPosicao(0, 10800)), 60, 1e-6);
}

TEST_F(GISUtilsTest, InterceptaSegments)
{
    // Segments that meet count as crossing, at a shared end or a T; collinear overlaps, parallels
    // and separate segments do not.
    struct {
        TPoint a, b, c, d;
        bool cruza;
    } casos[] = {
        {Point(0, 0), Point(10, 10), Point(0, 10), Point(10, 0), true},
        {Point(0, 0), Point(10, 10), Point(10, 10), Point(20, 0), true},   // shared end point
        {Point(0, 0), Point(10, 0), Point(5, 0), Point(15, 0), false},     // collinear overlap
        {Point(0, 0), Point(10, 10), Point(5, 5), Point(15, 15), false},   // collinear overlap
        {Point(0, 0), Point(10, 0), Point(0, 1), Point(10, 1), false},     // parallel
        {Point(0, 0), Point(0, 10), Point(1, 0), Point(1, 10), false},     // both vertical
        {Point(0, 0), Point(0, 10), Point(0, 5), Point(0, 15), false},     // both vertical, overlapping
        {Point(0, 0), Point(4, 4), Point(6, 0), Point(10, -4), false},     // apart
        {Point(5, 0), Point(25, 20), Point(10, 0), Point(10, 8), true},    // one vertical
        {Point(5, 0), Point(25, 20), Point(10, 6), Point(10, 8), false},   // vertical one too short
        {Point(10, 0), Point(10, 8), Point(5, 0), Point(25, 20), true},    // the other vertical
        {Point(0, 5), Point(10, 5), Point(5, 0), Point(5, 5), true},       // T junction
        // Meeting at an end point where a crossing computed in floating point
        // falls just outside a segment.
        {Point(-18, 12), Point(-1, -19), Point(-1, -19), Point(14, -2), true},
        {Point(1, 8), Point(17, 12), Point(1, 8), Point(-9, 6), true},
        {Point(518, 843), Point(637, -178), Point(518, 843), Point(-363, -592), true},
        {Point(13, 18), Point(33, 23), Point(-30, 5), Point(17, 19), true},  // end inside the other
        {Point(4, 3), Point(16, -3), Point(-19, 21), Point(6, 2), true},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Intercepta(c.a, c.b, c.c, c.d), c.cruza) << c.a.X << "," << c.a.Y << " " << c.c.X << "," << c.c.Y;
        // The screen X becomes the longitude and Y the latitude, so the world version sees the
        // same figure.
        auto g = [](const TPoint& p) { return GISPosicao(p.Y, p.X); };
        EXPECT_EQ(Intercepta(g(c.a), g(c.b), g(c.c), g(c.d)), c.cruza);
    }
}

TEST_F(GISUtilsTest, PontoIntersecaoGivesTheCrossing)
{
    TPoint x{-1, -1};
    // (5,0)-(25,20) is the line y = x - 5, which meets x = 10 at y = 5, whichever segment is given
    // first.
    ASSERT_TRUE(PontoIntersecao(Point(5, 0), Point(25, 20), Point(10, 0), Point(10, 8), x));
    EXPECT_EQ(x, Point(10, 5));
    ASSERT_TRUE(PontoIntersecao(Point(10, 0), Point(10, 8), Point(5, 0), Point(25, 20), x));
    EXPECT_EQ(x, Point(10, 5));
    ASSERT_TRUE(PontoIntersecao(Point(0, 0), Point(10, 10), Point(0, 10), Point(10, 0), x));
    EXPECT_EQ(x, Point(5, 5));
    // (0,0)-(4,2) and (0,3)-(4,-1) meet at (2, 1).
    ASSERT_TRUE(PontoIntersecao(Point(0, 0), Point(4, 2), Point(0, 3), Point(4, -1), x));
    EXPECT_EQ(x, Point(2, 1));
    // Crossings on a half round to even, like every Round of the system.
    struct {
        TPoint a, b, c, d, x;
    } metades[] = {
        {Point(13, -5), Point(1, -13), Point(18, -4), Point(-9, -16), Point(8, -9)},    // x = 7.5
        {Point(16, 13), Point(-17, -1), Point(-13, 6), Point(6, 6), Point(0, 6)},       // x = -0.5
        {Point(-15, -11), Point(5, -1), Point(17, 7), Point(-13, -12), Point(2, -2)},   // y = -2.5
    };
    for (const auto& m : metades) {
        ASSERT_TRUE(PontoIntersecao(m.a, m.b, m.c, m.d, x));
        EXPECT_EQ(x, m.x) << m.x.X << "," << m.x.Y;
    }
    x = Point(-1, -1);
    // A collinear overlap gives false and leaves the output point untouched.
    EXPECT_FALSE(PontoIntersecao(Point(0, 0), Point(10, 0), Point(5, 0), Point(15, 0), x));
    EXPECT_EQ(x, Point(-1, -1));
}

TEST_F(GISUtilsTest, PertenceAAreaUsesTheEvenOddRule)
{
    const TPoint quadrado[] = {Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10)};
    // The polygon may be open or repeat its first vertex at the end; both give the same answers.
    const TPoint quadradoFechado[] = {Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10), Point(0, 0)};
    // A "U": the notch between x 4 and 6 reaches down to y 2.
    const TPoint u[] = {Point(0, 0), Point(10, 0), Point(10, 10), Point(6, 10),
                        Point(6, 2),  Point(4, 2),  Point(4, 10),  Point(0, 10)};
    const TPoint losango[] = {Point(0, 5), Point(5, 0), Point(10, 5), Point(5, 10)};
    struct {
        // A span, so C arrays and vectors pass through the same overload.
        std::span<const TPoint> poligono;
        TPoint p;
        bool dentro;
    } casos[] = {
        {quadrado, Point(5, 5), true},  // reported outside when the reference point sat at a vertex
        {quadrado, Point(1, 9), true},
        {quadrado, Point(15, 5), false},
        {quadrado, Point(-1, 5), false},
        {quadrado, Point(5, -1), false},
        {quadradoFechado, Point(5, 5), true},
        {quadradoFechado, Point(11, 11), false},
        {u, Point(2, 8), true},
        {u, Point(8, 8), true},
        {u, Point(5, 8), false},  // inside the notch
        {u, Point(5, 1), true},
        {losango, Point(2, 5), true},   // the ray runs through the vertex (10, 5)
        {losango, Point(5, 5), true},
        {losango, Point(9, 1), false},
        {losango, Point(-2, 5), false},  // the ray runs through both side vertices
        {losango, Point(12, 5), false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(PertenceAArea(c.poligono, c.p), c.dentro) << c.p.X << "," << c.p.Y;

    // Degenerate inputs answer false instead of failing.
    EXPECT_FALSE(PertenceAArea(std::span<const TPoint>(), Point(0, 0)));
    const TPoint segmento[] = {Point(0, 0), Point(10, 10)};
    // Two vertices enclose no area.
    EXPECT_FALSE(PertenceAArea(segmento, Point(5, 5)));

    // The world version over an array of positions (Long as x).
    TGISArrayPosicao area{GISPosicao(0, 0), GISPosicao(0, 10), GISPosicao(10, 10), GISPosicao(10, 0)};
    EXPECT_TRUE(PertenceAArea(area, GISPosicao(5, 5)));
    EXPECT_FALSE(PertenceAArea(area, GISPosicao(5, 11)));
    const std::vector<TPoint> v(std::begin(u), std::end(u));
    // A vector of points is accepted too.
    EXPECT_FALSE(PertenceAArea(v, Point(5, 8)));
}

// ---------------------------------------------------------------------------
// The earth

TEST_F(GISUtilsTest, DistanciaOnTheEarth)
{
    // Both projections must agree: 3600 arc-seconds along the equator or a meridian is 60 nautical
    // miles, and at 60 degrees of latitude one degree of longitude is 60 * cos 60 = 30.
    for (TGeoProjecao proj : {geoOrtodromica, geoLoxodromica}) {
        GEO_PROJECAO = proj;
        EXPECT_NEAR(Distancia(GISPosicao(0, 0), GISPosicao(0, 3600)), 60, 1e-9) << proj;
        EXPECT_NEAR(Distancia(GISPosicao(0, 0), GISPosicao(-3600, 0)), 60, 1e-9) << proj;
        EXPECT_NEAR(Distancia(GISPosicao(216000, 0), GISPosicao(216000, 3600)), 30, 0.2) << proj;
        // Coincident points give 0, never NaN, wherever they are.
        // (The last three once gave about 1e-6 nautical miles.)
        for (TGISPosicao p : {GISPosicao(-82447, -155100), GISPosicao(0, 0), GISPosicao(323999, 647999),
                              GISPosicao(1, 1), GISPosicao(-300000, 12345), GISPosicao(-53770, 644351),
                              GISPosicao(25153, 448819), GISPosicao(-306252, 44600)}) {
            const double d = Distancia(p, p);
            // Exactly zero, compared without tolerance.
            EXPECT_EQ(d, 0) << p;
        }
    }
    // Nearly coincident points stay finite.
    GEO_PROJECAO = geoOrtodromica;
    EXPECT_TRUE(std::isfinite(Distancia(GISPosicao(-82447, -155100), GISPosicao(-82447, -155101))));
    // One arc-second of longitude at latitude 22.9 degrees is cos(22.9) / 60 nautical miles.
    EXPECT_NEAR(Distancia(GISPosicao(-82447, -155100), GISPosicao(-82447, -155101)),
                std::cos(82447.0 / 3600 * M_PI / 180) / 60, 1e-6);
}

TEST_F(GISUtilsTest, OrientacaoGivesNauticalBearings)
{
    // From the origin: north 0, east 90, south 180, west 270, and the diagonals halfway between.
    struct {
        TGISPosicao para;
        double marcacao;
    } casos[] = {
        {GISPosicao(3600, 0), 0},     {GISPosicao(0, 3600), 90},
        {GISPosicao(-3600, 0), 180},  {GISPosicao(0, -3600), 270},
        {GISPosicao(3600, 3600), 45}, {GISPosicao(-3600, -3600), 225},
        {GISPosicao(-3600, 3600), 135}, {GISPosicao(3600, -3600), 315},
    };
    for (TGeoProjecao proj : {geoOrtodromica, geoLoxodromica}) {
        GEO_PROJECAO = proj;
        for (const auto& c : casos)
            EXPECT_NEAR(Orientacao(GISPosicao(0, 0), c.para), c.marcacao, 0.01) << proj << c.para;
    }
    GEO_PROJECAO = geoOrtodromica;
    // Coincident points give the latitude in degrees plus 90 under the orthodrome: 36000 is 10
    // degrees, so 100.
    EXPECT_DOUBLE_EQ(Orientacao(GISPosicao(0, 0), GISPosicao(0, 0)), 90);  // latitude + 90
    EXPECT_DOUBLE_EQ(Orientacao(GISPosicao(36000, 5), GISPosicao(36000, 5)), 100);
    // Coincident points anywhere: latitude + 90 (past the pole clamp too).
    for (TGISPosicao p : {GISPosicao(-53770, 644351), GISPosicao(25153, 448819),
                          GISPosicao(-306252, 44600), GISPosicao(303433, 392373),
                          GISPosicao(-82447, -155100)})
        EXPECT_NEAR(Orientacao(p, p), p.Lat / 3600.0 + 90, 1e-9) << p;
    // 179.99 is 89.99 + 90: at latitude 90 degrees the value is taken as 89.99.
    EXPECT_NEAR(Orientacao(GISPosicao(324000, 7), GISPosicao(324000, 7)), 179.99, 1e-9);
    // Points a half-turn apart along the equator still give a finite bearing.
    EXPECT_TRUE(std::isfinite(Orientacao(GISPosicao(0, 0), GISPosicao(0, 648000))));
    GEO_PROJECAO = geoLoxodromica;
    // Under the loxodrome coincident points give 0.
    EXPECT_DOUBLE_EQ(Orientacao(GISPosicao(36000, 5), GISPosicao(36000, 5)), 0);
}

TEST_F(GISUtilsTest, ObterPontoArcoWalksAlongTheBearing)
{
    for (TGeoProjecao proj : {geoOrtodromica, geoLoxodromica}) {
        GEO_PROJECAO = proj;
        // 60 nautical miles due east from the origin is 3600 arc-seconds of longitude; bearings
        // are reduced first, so -90 acts as 270 and 540 as 180.
        EXPECT_EQ(ObterPontoArco(GISPosicao(0, 0), 90, 60), GISPosicao(0, 3600)) << proj;
        EXPECT_EQ(ObterPontoArco(GISPosicao(0, 0), 0, 60), GISPosicao(3600, 0)) << proj;
        EXPECT_EQ(ObterPontoArco(GISPosicao(0, 0), -90, 60), GISPosicao(0, -3600)) << proj;  // 270
        EXPECT_EQ(ObterPontoArco(GISPosicao(0, 0), 540, 60), GISPosicao(-3600, 0)) << proj;  // 180
        const TGISPosicao c = GISPosicao(-82447, -155100);
        const TGISPosicao p = ObterPontoArco(c, 30, 12.5);
        // A point 12.5 miles away at 30 degrees reads back through Distancia and Orientacao within
        // the tolerances.
        EXPECT_NEAR(Distancia(c, p), 12.5, 0.02) << proj;
        EXPECT_NEAR(Orientacao(c, p), 30, 0.2) << proj;
    }
}

// ---------------------------------------------------------------------------
// Tracers

TEST_F(GISUtilsTest, TracersRefuseArraysTooShort)
{
    // Arrays of 0 or 1 elements cannot hold both ends, so all three tracers throw.
    for (int n : {0, 1}) {
        TGISArrayPosicao pts(n);
        EXPECT_THROW(TracaLinha(GISPosicao(0, 0), GISPosicao(10, 10), pts), Exception);
        EXPECT_THROW(TracaArco(0, 90, GISPosicao(0, 0), 1, pts, true), Exception);
        EXPECT_THROW(TracaArcoElipse(0, 0, 90, GISPosicao(0, 0), 100, 50, pts, true), Exception);
    }
}

TEST_F(GISUtilsTest, TracaLinhaRunsFromSouthToNorth)
{
    for (TGeoProjecao proj : {geoOrtodromica, geoLoxodromica}) {
        GEO_PROJECAO = proj;
        TGISArrayPosicao pts(5);
        const TGISPosicao norte = GISPosicao(7200, 100), sul = GISPosicao(-7200, 100);
        // The ends are given north first, but the array always starts at the southern one; five
        // points over 14400 arc-seconds are 3600 apart.
        TracaLinha(norte, sul, pts);
        EXPECT_EQ(pts.first(), sul) << proj;
        EXPECT_EQ(pts.last(), norte) << proj;
        for (int i = 0; i < pts.size(); ++i) {
            EXPECT_EQ(pts[i].Long, 100) << i;
            EXPECT_NEAR(pts[i].Lat, -7200 + 3600 * i, 1) << i;
        }
        // Two elements: just the ordered endpoints.
        TGISArrayPosicao dois(2);
        TracaLinha(GISPosicao(10, 20), GISPosicao(5, 30), dois);
        EXPECT_EQ(dois[0], GISPosicao(5, 30));
        EXPECT_EQ(dois[1], GISPosicao(10, 20));
        // The same point twice.
        TGISArrayPosicao iguais(3);
        // Equal ends fill every element with that point.
        TracaLinha(GISPosicao(10, 20), GISPosicao(10, 20), iguais);
        for (const auto& p : iguais)
            EXPECT_EQ(p, GISPosicao(10, 20));
    }
}

TEST_F(GISUtilsTest, TracaArcoSweepsClockwiseOrCounterClockwise)
{
    const TGISPosicao c = GISPosicao(-82447, -155100);
    const double raio = 10;
    struct {
        double inicio, fim;
        bool horario;
        std::vector<double> marcacoes;  // of the five points
    } casos[] = {
        {350, 10, true, {350, 355, 0, 5, 10}},
        {350, 10, false, {350, 265, 180, 95, 10}},
        {0, 90, true, {0, 22.5, 45, 67.5, 90}},
        {0, 90, false, {0, 292.5, 225, 157.5, 90}},
        {-10, 370, true, {350, 355, 0, 5, 10}},  // bearings normalised first
        {45, 45, true, {45, 135, 225, 315, 45}},  // full circle
        {45, 45, false, {45, 135, 225, 315, 45}},
    };
    // The point 10 nautical miles from the centre along each bearing, from
    // GeographicLib's geodesic on the sphere of the nautical mile, in whole
    // arc-seconds (latitude, longitude).
    const std::map<double, std::pair<int, int>> oraculo = {
        {0, {-81847, -155100}},    {5, {-81849, -155043}},    {10, {-81856, -154987}},
        {22.5, {-81893, -154851}}, {45, {-82023, -154640}},   {67.5, {-82217, -154499}},
        {90, {-82447, -154449}},   {95, {-82499, -154451}},   {135, {-82871, -154639}},
        {157.5, {-83001, -154850}}, {180, {-83047, -155100}}, {225, {-82871, -155561}},
        {265, {-82499, -155749}},  {292.5, {-82217, -155701}}, {315, {-82023, -155560}},
        {350, {-81856, -155213}},  {355, {-81849, -155157}}};
    for (const auto& k : casos) {
        TGISArrayPosicao pts(5);
        TracaArco(k.inicio, k.fim, c, raio, pts, k.horario);
        for (int i = 0; i < 5; ++i) {
            // Each point must lie within one arc-second of the reference for its bearing.
            const auto esperado = oraculo.at(k.marcacoes[i]);
            EXPECT_NEAR(pts[i].Lat, esperado.first, 1)
                << k.inicio << "->" << k.fim << (k.horario ? " cw " : " ccw ") << i;
            EXPECT_NEAR(pts[i].Long, esperado.second, 1)
                << k.inicio << "->" << k.fim << (k.horario ? " cw " : " ccw ") << i;
        }
    }
    // A full circle closes on its first point.
    TGISArrayPosicao circulo(37);
    // 37 points over a full turn are 36 steps of 10 degrees, so the last lands back on the first.
    TracaArco(0, 0, c, raio, circulo, false);
    EXPECT_EQ(circulo.first(), circulo.last());
    for (const auto& p : circulo)
        EXPECT_NEAR(Distancia(c, p), raio, 0.03);
}

TEST_F(GISUtilsTest, TracaArcoElipseInTheArcSecondPlane)
{
    // The semi-axes are arc-seconds, added straight to the centre's coordinates.
    const TGISPosicao c = GISPosicao(1000, 2000);
    TGISArrayPosicao pts(5);
    // Rotation 90 leaves the axes in place: semi-axis 1000 along the
    // longitude, 500 along the latitude.
    TracaArcoElipse(90, 0, 0, c, 1000, 500, pts, true);
    EXPECT_EQ(pts[0], GISPosicao(1500, 2000));  // north
    EXPECT_EQ(pts[1], GISPosicao(1000, 3000));  // east
    EXPECT_EQ(pts[2], GISPosicao(500, 2000));   // south
    EXPECT_EQ(pts[3], GISPosicao(1000, 1000));  // west
    EXPECT_EQ(pts[4], pts[0]);

    // Rotation 0 turns the figure a quarter counter-clockwise.
    TracaArcoElipse(0, 0, 180, c, 1000, 500, pts, true);
    EXPECT_EQ(pts[0], GISPosicao(1000, 1500));  // north point turned to the west
    EXPECT_EQ(pts[2], GISPosicao(2000, 2000));  // east point turned to the north
    EXPECT_EQ(pts[4], GISPosicao(1000, 2500));

    // Counter-clockwise from north to east passes through the west.
    TracaArcoElipse(90, 0, 90, c, 1000, 500, pts, false);
    EXPECT_EQ(pts[0], GISPosicao(1500, 2000));
    // The steps are 67.5 degrees, so pts[2] is at 225: latitude 1000 + 500 cos 225 = 646 and
    // longitude 2000 + 1000 sin 225 = 1293.
    EXPECT_EQ(pts[2], GISPosicao(646, 1293));  // at 225 degrees: south-west
    // pts[1] lies at 292.5 degrees, west of the centre.
    EXPECT_LT(pts[1].Long, 2000);              // west side first
    EXPECT_EQ(pts[4], GISPosicao(1000, 3000));
}

// Setting only the decimal separator, as the programs do, pairs the thousands
// separator with it; texts the program writes then read back the same in the
// same process.
TEST(SeparadorDoProcesso, TextsWrittenUnderEitherSeparatorReadBack)
{
    ConfiguracaoGuarda guarda;
    TSeparadorDecimalTemporario restaurar{QChar('.')};
    for (char decimal : {',', '.'}) {
        // Setting the decimal separator alone must also set the thousands separator to the other
        // character.
        AtribuirSeparadorDecimal(QChar(decimal));
        const QChar milhar = decimal == ',' ? QChar('.') : QChar(',');
        EXPECT_EQ(FormatSettings().ThousandSeparator, milhar) << decimal;

        UNIDADE_DISTANCIA = uMilhas;
        const QString dez = QStringLiteral("10") + QChar(decimal) + QStringLiteral("50");
        // "10,50" or "10.50", whichever separator is in force, reads as 10.5 miles.
        EXPECT_NEAR(StrToDistancia(dez), 10.5, 1e-12) << decimal;
        for (TUnidadeDistancia u : {uMetros, uKilometros, uMilhas}) {
            UNIDADE_DISTANCIA = u;
            const QString t = DistanciaToStr(1.5, true);
            EXPECT_NEAR(StrToDistancia(t), 1.5, 0.005) << t.toStdString();
        }
        UNIDADE_ANGULO = uDeGraus;
        EXPECT_NEAR(StrToAngulo(AnguloToStr(1234.5, true)), 1234.5, 1e-9) << decimal;
        // ffNumber inserts the thousands separator: "1.234,5" under ',' and "1,234.5" under '.'.
        const QString n = FloatToStrF(1234.5L, TFloatFormat::ffNumber, 15, 1);
        EXPECT_EQ(n, QStringLiteral("1") + milhar + QStringLiteral("234") + QChar(decimal) + QStringLiteral("5"));
        // The two-decimal ffFixed text reads back as exactly 1234.5.
        EXPECT_DOUBLE_EQ(double(StrToFloat(FloatToStrF(1234.5L, TFloatFormat::ffFixed, 15, 2))), 1234.5);
    }
}
