// Ellipsoidal UTM by the series expansions of the transverse Mercator
// projection (USGS form): forward to sixth order in A, inverse through the
// footpoint latitude.
#include "merrowin/Conversao_UTM_LL.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <array>
#include <cmath>

namespace {

// UTM's fixed scale factor on the central meridian. The forward conversion multiplies by it and
// the inverse divides by it.
constexpr double k0 = 0.9996;
// The false easting puts the central meridian at 500000 m. The false northing is added to southern
// latitudes so their northings stay positive, and it is taken off again on the way back.
constexpr double FalsoLeste = 500000.0;
constexpr double FalsoNorte = 10000000.0;
constexpr double GrausParaRad = 3.14159265358979323846 / 180.0;
constexpr double RadParaGraus = 180.0 / 3.14159265358979323846;

// A row of the ellipsoid table: semi-axes a and b in metres, and e2, the first eccentricity
// squared, stored as written rather than derived from a and b. The conversions use only a and e2;
// b is only copied into the public record.
struct LinhaElipsoide {
    const char* nome;  // UTF-8
    double a, b, e2;
};

// Row i is ellipsoid number i+1. Both tables below are built in this order and looked up at numero
// - 1, so inserting or reordering rows renumbers every ellipsoid after that point.
constexpr std::array<LinhaElipsoide, ELIPSOIDE_ULTIMO> CLinhas{{
    {"Airy 1830", 6377563.4, 6356256.91, 0.00667054100762765},
    {"Airy Modificado", 6377340.19, 6356034.45, 0.00667053966716667},
    {"Astro Chuá", 6378388.0, 6378160.0, 7.14901398250461e-05},
    {"Australiano 1965", 6378160.0, 6356774.72, 0.00669454160310579},
    {"Bessel 1841", 6377397.16, 6356078.96, 0.00667437467022511},
    {"Bessel 1841 (Namíbia)", 6377483.87, 6356165.38, 0.00667437471649305},
    {"Clarke 1866", 6378206.4, 6356583.8, 0.00676865799729127},
    {"Clarke 1880", 6378249.15, 6356514.87, 0.00680351269931704},
    {"Everest 1830", 6377276.35, 6356075.41, 0.00663784916940612},
    {"Everest 1938", 6377304.06, 6356103.04, 0.00663784538089893},
    {"Everest 1956", 6377301.24, 6356100.23, 0.00663784518552582},
    {"Everest 1969", 6377295.66, 6356094.67, 0.00663784473243174},
    {"Everest (Sabah & Sarawak)", 6377298.56, 6356097.55, 0.00663784797037362},
    {"Fischer 1960 (Mercury)", 6378166.0, 6356784.28, 0.00669342275025378},
    {"Fischer Modificado 1960", 6378155.0, 6356773.32, 0.00669342177382992},
    {"Fischer 1968", 6378150.0, 6356768.34, 0.00669342076178291},
    {"GRS 1967", 6378160.0, 6356774.52, 0.00669460410684314},
    {"GRS 1980", 6378137.0, 6356732.31, 0.00670063170388246},
    {"Hayford (Córrego Alegre)", 6378388.0, 6356911.9, 0.0067226844374591},
    {"Helmert 1906", 6378200.0, 6356818.17, 0.00669342150667573},
    {"Hough", 6378270.0, 6356794.34, 0.00672267109559618},
    {"International", 6378388.0, 6356911.95, 0.00672266881230444},
    {"Krassovsky", 6378245.0, 6356863.02, 0.00669342123952531},
    {"SGS 85", 6378136.0, 6356751.3, 0.00669438548986337},
    {"South American Datum 1969 (SAD 69)", 6378160.0, 6356774.72, 0.00669454160310579},
    {"WGS-60", 6378165.0, 6356783.29, 0.00669342067273331},
    {"WGS-66", 6378145.0, 6356759.77, 0.00669454169479159},
    {"WGS-72", 6378135.0, 6356750.52, 0.00669431778329635},
    {"WGS-84", 6378137.0, 6356752.31, 0.00669438131684428},
}};

// Everything a conversion needs that depends on the ellipsoid alone.
struct Coeficientes {
    // ep2 is the second eccentricity squared, e2 / (1 - e2), used by both series.
    double a, e2, ep2;
    // Meridian arc: M = a*(m0*phi - m2*sin 2phi + m4*sin 4phi - m6*sin 6phi).
    double m0, m2, m4, m6;
    // Footpoint latitude from mu.
    double f2, f4, f6;
};

// Expands the meridian-arc series in powers of e2 up to e2 cubed, and the footpoint series in e1 =
// (1 - sqrt(1-e2)) / (1 + sqrt(1-e2)). Each conversion then pays only for its sines and square
// roots.
Coeficientes Calcular(const LinhaElipsoide& l)
{
    Coeficientes c{};
    const double e2 = l.e2, e4 = e2 * e2, e6 = e4 * e2;
    c.a = l.a;
    c.e2 = e2;
    c.ep2 = e2 / (1 - e2);
    c.m0 = 1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256;
    c.m2 = 3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024;
    c.m4 = 15 * e4 / 256 + 45 * e6 / 1024;
    c.m6 = 35 * e6 / 3072;
    const double r = std::sqrt(1 - e2);
    const double e1 = (1 - r) / (1 + r);
    const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_3 * e1;
    c.f2 = 3 * e1 / 2 - 27 * e1_3 / 32;
    c.f4 = 21 * e1_2 / 16 - 55 * e1_4 / 32;
    c.f6 = 151 * e1_3 / 96;
    return c;
}

// Built once, on the first call, from every row of CLinhas. Function-local static initialisation
// runs once even when the first calls are concurrent.
const std::array<Coeficientes, ELIPSOIDE_ULTIMO>& TabelaCoeficientes()
{
    static const std::array<Coeficientes, ELIPSOIDE_ULTIMO> tabela = [] {
        std::array<Coeficientes, ELIPSOIDE_ULTIMO> t{};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = Calcular(CLinhas[i]);
        return t;
    }();
    return tabela;
}

// The public records, numbered from 1 in table order, with names decoded from the UTF-8 literals.
const std::array<RecElipsoide, ELIPSOIDE_ULTIMO>& TabelaRegistros()
{
    static const std::array<RecElipsoide, ELIPSOIDE_ULTIMO> tabela = [] {
        std::array<RecElipsoide, ELIPSOIDE_ULTIMO> t{};
        for (size_t i = 0; i < t.size(); ++i) {
            t[i].Codigo = static_cast<int>(i) + 1;
            t[i].Nome = QString::fromUtf8(CLinhas[i].nome);
            t[i].SemiEixoMaior = CLinhas[i].a;
            t[i].SemiEixoMenor = CLinhas[i].b;
            t[i].Excentricidade2 = CLinhas[i].e2;
        }
        return t;
    }();
    return tabela;
}

// Throws Exception with the valid range in its message. It runs before any table index, so both
// lookups below only reach numero - 1 for numbers this check accepts.
void ValidarElipsoide(int numero)
{
    if (!TTabelaElipsoides::Valido(numero))
        throw Exception(QStringLiteral("Elipsóide inválido: %1. Os elipsóides vão de %2 a %3.")
                            .arg(numero)
                            .arg(ELIPSOIDE_PRIMEIRO)
                            .arg(ELIPSOIDE_ULTIMO));
}

const Coeficientes& CoeficientesDe(int numero)
{
    ValidarElipsoide(numero);
    return TabelaCoeficientes()[static_cast<size_t>(numero - 1)];
}

}  // namespace

const TTabelaElipsoides elipsoide;

const RecElipsoide& TTabelaElipsoides::operator[](int numero) const
{
    ValidarElipsoide(numero);
    return TabelaRegistros()[static_cast<size_t>(numero - 1)];
}

// Returns X for 72 to 84 inclusive, a band 12 degrees tall. Otherwise it scans the 8-degree bands
// from the top: 64 to 72 is W, 0 to 8 is N, -80 to -72 is C. Anything outside -80 to 84, NaN
// included, falls through to Z.
QString AtribuiLetraParaUTM(double latitude)
{
    if (latitude <= 84 && latitude >= 72)
        return QStringLiteral("X");
    static const char letras[] = "CDEFGHJKLMNPQRSTUVW";  // from -80 upward, 8 degrees each
    for (int i = 18; i >= 0; --i)
        if (latitude < 72 && latitude >= -80 + 8.0 * i)
            return QString(QLatin1Char(letras[i]));
    return QStringLiteral("Z");
}

void ConverteLatLong_para_GradeUTM(double latitude, double longitude, double& norte,
                                   double& leste, QString& zona, int numElipsoide)
{
    const Coeficientes& c = CoeficientesDe(numElipsoide);
    // The ellipsoid is checked first, so a bad ellipsoid number throws before a non-finite
    // position does.
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        throw EMathError(QStringLiteral("Posição geográfica inválida para a conversão UTM."));

    // Longitude into [-180, 180).
    const double L = longitude - 360.0 * std::floor((longitude + 180.0) / 360.0);

    // Zones are numbered from 1 at -180 in 6-degree steps. L = -45.5 gives 134.5 / 6 = 22.4, so
    // zone 23, whose central meridian below is (23-1)*6 - 180 + 3 = -45.
    int numZona = static_cast<int>((L + 180.0) / 6.0) + 1;
    // The standard's irregular areas: zone 32 widens over 3 to 12 east between 56 and 64 north.
    // Between 72 and 84 north only zones 31, 33, 35 and 37 are used, with the widths tested below.
    if (latitude >= 56.0 && latitude < 64.0 && L >= 3.0 && L < 12.0)
        numZona = 32;
    if (latitude >= 72.0 && latitude < 84.0) {
        if (L >= 0.0 && L < 9.0)
            numZona = 31;
        else if (L >= 9.0 && L < 21.0)
            numZona = 33;
        else if (L >= 21.0 && L < 33.0)
            numZona = 35;
        else if (L >= 33.0 && L < 42.0)
            numZona = 37;
    }
    const double meridiano = (numZona - 1) * 6 - 180 + 3;
    zona = QString::number(numZona) + AtribuiLetraParaUTM(latitude);

    const double fi = latitude * GrausParaRad;
    const double s = std::sin(fi), co = std::cos(fi);
    const double tg = s / co;
    const double N = c.a / std::sqrt(1 - c.e2 * s * s);
    const double T = tg * tg;
    const double C = c.ep2 * co * co;
    // A is the offset from the central meridian in radians, scaled by cos phi. On the central
    // meridian A = 0, so the easting is exactly 500000.
    const double A = co * (L - meridiano) * GrausParaRad;

    // sin 2phi, sin 4phi and sin 6phi from the double-angle identities.
    const double s2 = 2 * s * co, c2 = co * co - s * s;
    const double s4 = 2 * s2 * c2, c4 = c2 * c2 - s2 * s2;
    const double s6 = s4 * c2 + c4 * s2;
    // M is the meridian arc from the equator to phi. At the equator M and tg are 0, so the
    // northing there is 0.
    const double M = c.a * (c.m0 * fi - c.m2 * s2 + c.m4 * s4 - c.m6 * s6);

    const double A2 = A * A, A3 = A2 * A, A4 = A3 * A, A5 = A4 * A, A6 = A5 * A;
    leste = k0 * N *
                (A + (1 - T + C) * A3 / 6 +
                 (5 - 18 * T + T * T + 72 * C - 58 * c.ep2) * A5 / 120) +
            FalsoLeste;
    norte = k0 * (M + N * tg *
                          (A2 / 2 + (5 - T + 9 * C + 4 * C * C) * A4 / 24 +
                           (61 - 58 * T + T * T + 600 * C - 330 * c.ep2) * A6 / 720));
    // Southern latitudes get the false northing. The inverse decides by the zone letter instead,
    // which agrees because N is the first band north of the equator.
    if (latitude < 0)
        norte += FalsoNorte;
}

void ConverteGradeUTM_para_LatLong(double norte, double leste, const QString& zona,
                                   double& latitude, double& longitude, int numElipsoide)
{
    const Coeficientes& c = CoeficientesDe(numElipsoide);

    // The zone is read as a number followed by exactly one band letter, as in "23K": the last
    // character is the letter and everything before it is the number.
    const QString texto = zona.trimmed();
    if (texto.isEmpty())
        throw EConvertError(QStringLiteral("Zona UTM vazia."));
    const int numZona = StrToInt(texto.left(texto.size() - 1));
    const QChar letra = texto.back();

    const double x = leste - FalsoLeste;
    double y = norte;
    // Letters below N (C to M) are the southern bands, so the false northing added by the forward
    // conversion is removed. Any letter from N up, Z included, is read as northern.
    if (letra < QLatin1Char('N'))
        y -= FalsoNorte;
    // The same meridian as the forward formula: zone 23 gives 23*6 - 183 = -45.
    const double meridiano = numZona * 6.0 - 183.0;

    // mu is the rectifying latitude: the arc y/k0 divided by a*m0, the arc series' leading
    // coefficient. fi1, the footpoint latitude, is the latitude whose meridian arc is y/k0.
    const double mu = (y / k0) / (c.a * c.m0);
    // sin 2mu and cos 2mu come from the library, and the higher multiples come from double-angle
    // identities, as in the forward direction.
    const double s2 = std::sin(2 * mu), c2 = std::cos(2 * mu);
    const double s4 = 2 * s2 * c2, c4 = c2 * c2 - s2 * s2;
    const double s6 = s4 * c2 + c4 * s2;
    const double fi1 = mu + c.f2 * s2 + c.f4 * s4 + c.f6 * s6;

    const double s = std::sin(fi1), co = std::cos(fi1);
    const double tg = s / co;
    const double w = 1 - c.e2 * s * s;
    const double sw = std::sqrt(w);
    const double N1 = c.a / sw;
    const double T1 = tg * tg;
    const double C1 = c.ep2 * co * co;
    // R1 is the meridian radius of curvature at fi1, a(1-e2)/w^(3/2), and N1 is the prime vertical
    // one. D is the easting offset in units of k0*N1.
    const double R1 = c.a * (1 - c.e2) / (w * sw);
    const double D = x / (N1 * k0);
    const double D2 = D * D, D3 = D2 * D, D4 = D3 * D, D5 = D4 * D, D6 = D5 * D;

    const double lat =
        fi1 - (N1 * tg / R1) *
                  (D2 / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * c.ep2) * D4 / 24 +
                   (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * c.ep2 - 3 * C1 * C1) * D6 /
                       720);
    const double lon = (D - (1 + 2 * T1 + C1) * D3 / 6 +
                        (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * c.ep2 + 24 * T1 * T1) * D5 /
                            120) /
                       co;
    // Latitude is the footpoint latitude minus its correction series. Longitude is the central
    // meridian plus the series divided by cos fi1. Both are returned in degrees.
    latitude = lat * RadParaGraus;
    longitude = meridiano + lon * RadParaGraus;
}
