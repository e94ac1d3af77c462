#include "merrowin/GISUtils.h"

#include "merrowin/Conversao_UTM_LL.h"
#include "merrowin/Excecoes.h"
#include "merrowin/GeoLib.h"
#include "merrowin/Numeros.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// ---------------------------------------------------------------------------
// Settings

TUnidadeDistancia UNIDADE_DISTANCIA = uMilhas;
TUnidadePosicao UNIDADE_POSICAO = uGraus;
TUnidadeAngulo UNIDADE_ANGULO = uDeGraus;
TGeoProjecao GEO_PROJECAO = geoOrtodromica;
TFormato_Posicao FORMATO_POSICAO = fpGraus;
QString UTM_ZONA = QStringLiteral("22K");
int UTM_ELIPSOIDE = 29;

namespace {

constexpr int SEG_90 = 324000;   // 90 degrees in arc-seconds
constexpr int SEG_180 = 648000;  // 180 degrees in arc-seconds
constexpr long double PI_L = 3.14159265358979323846264338327950288L;
const QChar GRAU(0x00BA);

long double Radianos(long double graus) { return graus * PI_L / 180.0L; }
long double Graus(long double radianos) { return radianos * 180.0L / PI_L; }

// acos that never sees an argument pushed just past +-1 by rounding.
long double ArcCos(long double x) { return std::acos(std::clamp(x, -1.0L, 1.0L)); }

int ParaInt(int64_t v)
{
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        throw EConvertError(QStringLiteral("Valor fora do intervalo de coordenadas: %1").arg(qlonglong(v)));
    return static_cast<int>(v);
}

// A position as a navigation point (degrees); latitudes at or past a pole
// are pulled back to 89.99 so the spherical formulas stay finite.
long double LatitudeGeo(const TGISPosicao& p)
{
    long double lat = p.Lat / 3600.0L;
    if (lat >= 90)
        lat = 89.99L;
    else if (lat <= -90)
        lat = -89.99L;
    return lat;
}

TGeoPonto ParaGeo(const TGISPosicao& p)
{
    return GeoPto(tcLATLONG, LatitudeGeo(p), p.Long / 3600.0L);
}

TGISPosicao DeGeo(const TGeoPonto& g)
{
    return TGISPosicao{RoundInt(g.Coord1 * 3600.0L), RoundInt(g.Coord2 * 3600.0L)};
}

TGeoPonto Desloca(const TGeoPonto& p, long double marcacao, long double distancia)
{
    TGeoVetor v = GeoVet(tcMARCAMP, MarcValida(marcacao), distancia);
    return GEO_PROJECAO == geoOrtodromica ? OrtoDesloca(p, v) : LoxoDesloca(p, v);
}

void ExigirPontos(const TGISArrayPosicao& pontos)
{
    if (pontos.size() < 2)
        throw Exception(QStringLiteral(
            "O traçado precisa de um vetor com pelo menos dois pontos."));
}

// A value typed as text, as a double; one that a double cannot hold is an
// error of the text, not an infinity.
double ParaDouble(long double v, const QString& texto)
{
    if (!(std::fabs(v) <= static_cast<long double>(std::numeric_limits<double>::max())))
        throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(texto));
    return static_cast<double>(v);
}

// Splits "<number><unit>" into the trailing run of non-digit characters (the
// unit) and the rest (the number), both trimmed. Without any digit the whole
// text is the number.
void SepararUnidade(const QString& texto, QString& numero, QString& unidade)
{
    const QString t = texto.trimmed();
    qsizetype i = t.size();
    while (i > 0 && !(t[i - 1] >= QLatin1Char('0') && t[i - 1] <= QLatin1Char('9')))
        --i;
    if (i == 0) {
        numero = t;
        unidade.clear();
    } else {
        numero = t.left(i).trimmed();
        unidade = t.mid(i).trimmed();
    }
}

// Integers for the planar geometry: x and y of either kind of point.
struct Pt {
    long double x = 0, y = 0;
};
Pt P(const TPoint& p) { return Pt{static_cast<long double>(p.X), static_cast<long double>(p.Y)}; }
Pt P(const TGISPosicao& p) { return Pt{static_cast<long double>(p.Long), static_cast<long double>(p.Lat)}; }

// Whole coordinates for the segment crossing, which is decided exactly: a
// crossing computed in floating point lands a hair outside a segment often
// enough to miss segments that meet at an end point.
struct PtI {
    int64_t x = 0, y = 0;
};
PtI PI(const TPoint& p) { return PtI{p.X, p.Y}; }
PtI PI(const TGISPosicao& p) { return PtI{p.Long, p.Lat}; }

// A rational number with a positive denominator. With 32-bit coordinates
// every numerator stays under 2^102 and every denominator under 2^66.
struct TRazao {
    __int128 num = 0, den = 1;
};

// Nearest integer to n/d (d > 0), halves to even.
int ArredondarRazao(const TRazao& r)
{
    __int128 q = r.num / r.den, resto = r.num % r.den;
    if (resto < 0) {  // floor division
        --q;
        resto += r.den;
    }
    if (2 * resto > r.den || (2 * resto == r.den && (q & 1) != 0))
        ++q;
    return static_cast<int>(q);
}

// Foot of the perpendicular from p onto the segment ab, held to the segment:
// the exact projection a + t (b - a) with t = (p - a).(b - a) / |b - a|^2
// clamped to [0, 1], each coordinate rounded halves to even. Exact in
// 128-bit integers for any 32-bit coordinates.
PtI PeDaProjecao(PtI a, PtI b, PtI p)
{
    const __int128 dx = b.x - a.x, dy = b.y - a.y;
    const __int128 den = dx * dx + dy * dy;
    if (den == 0)
        return a;
    const __int128 num = (__int128)(p.x - a.x) * dx + (__int128)(p.y - a.y) * dy;
    if (num <= 0)
        return a;
    if (num >= den)
        return b;
    // n / den with 0 <= |n| < |d| * den: the rounded quotient lies between 0
    // and d, so it fits 64 bits.
    const auto arredondar = [den](__int128 n) {
        __int128 q = n / den, resto = n % den;
        if (resto < 0) {
            --q;
            resto += den;
        }
        if (2 * resto > den || (2 * resto == den && (q & 1) != 0))
            ++q;
        return static_cast<int64_t>(q);
    };
    return PtI{a.x + arredondar(dx * num), a.y + arredondar(dy * num)};
}

// Crossing of the segments ab and cd. Each segment is ordered by x; the
// bounding tests come first; two vertical segments and two segments of equal
// slope (parallel or collinear) never cross; otherwise the crossing of the
// two lines must lie on both segments, bounds included. x and y receive the
// crossing when there is one.
bool Cruzamento(PtI a, PtI b, PtI c, PtI d, TRazao& x, TRazao& y)
{
    if (a.x > b.x)
        std::swap(a, b);
    if (c.x > d.x)
        std::swap(c, d);
    const int64_t cMin = std::min(c.y, d.y), cMax = std::max(c.y, d.y);
    const int64_t aMin = std::min(a.y, b.y), aMax = std::max(a.y, b.y);
    if (aMax < cMin || aMin > cMax || b.x < c.x || a.x > d.x)
        return false;
    const bool abVertical = a.x == b.x;
    const bool cdVertical = c.x == d.x;
    if (abVertical && cdVertical)
        return false;
    const int64_t dx1 = b.x - a.x, dy1 = b.y - a.y;
    const int64_t dx2 = d.x - c.x, dy2 = d.y - c.y;
    if (!abVertical && !cdVertical) {
        // Equal slopes dy1/dx1 = dy2/dx2 exactly when this is zero.
        __int128 den = __int128(dx1) * dy2 - __int128(dy1) * dx2;
        if (den == 0)
            return false;
        // Along ab: a + t (b - a), t = tn / den.
        __int128 tn = __int128(c.x - a.x) * dy2 - __int128(c.y - a.y) * dx2;
        if (den < 0) {
            den = -den;
            tn = -tn;
        }
        x = TRazao{a.x * den + tn * dx1, den};
        y = TRazao{a.y * den + tn * dy1, den};
        return a.x * den <= x.num && x.num <= b.x * den && c.x * den <= x.num
            && x.num <= d.x * den;
    }
    if (cdVertical) {
        // y = a.y + m1 (c.x - a.x), m1 = dy1 / dx1 with dx1 > 0.
        x = TRazao{c.x, 1};
        y = TRazao{__int128(a.y) * dx1 + __int128(dy1) * (c.x - a.x), dx1};
    } else {
        // y = c.y + m2 (a.x - c.x), m2 = dy2 / dx2 with dx2 > 0.
        x = TRazao{a.x, 1};
        y = TRazao{__int128(c.y) * dx2 + __int128(dy2) * (a.x - c.x), dx2};
    }
    return aMin * y.den <= y.num && y.num <= aMax * y.den && cMin * y.den <= y.num
        && y.num <= cMax * y.den;
}

// Even-odd point in polygon. Each edge counts as holding its lower end and
// not its upper end, so a ray through a vertex is counted once; the closing
// edge from the last vertex to the first is always implied (it is empty when
// the polygon repeats its first vertex at the end).
template <typename T>
bool DentroDoPoligono(std::span<const T> vertices, const T& alvo)
{
    const Pt p = P(alvo);
    bool dentro = false;
    const size_t n = vertices.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Pt vi = P(vertices[i]);
        const Pt vj = P(vertices[j]);
        if ((vi.y > p.y) == (vj.y > p.y))
            continue;
        // The edge crosses the horizontal line through p: is the crossing to
        // the right of p? (Exact while the products fit the 64-bit mantissa
        // of long double: always for positions, whose differences stay under
        // 2^22.)
        const long double dy = vj.y - vi.y;
        const long double esquerda = (p.x - vi.x) * dy;
        const long double direita = (vj.x - vi.x) * (p.y - vi.y);
        if (dy > 0 ? esquerda < direita : esquerda > direita)
            dentro = !dentro;
    }
    return dentro;
}

// Sweep of an arc between two bearings, shared by the circular and elliptic
// tracers. ponto(theta) gives the position at a nautical angle.
template <typename F>
void TracarArco(double inicial, double final_, TGISArrayPosicao& pontos, bool horario, F ponto)
{
    ExigirPontos(pontos);
    const qsizetype n = pontos.size() - 1;
    const double s = NormalizaAngulo(inicial);
    const double e = NormalizaAngulo(final_);
    double varredura = NormalizaAngulo(e + 360 - s);
    pontos[0] = ponto(s);
    pontos[n] = ponto(e);
    if (varredura == 0)
        varredura = 360;
    else if (s != e && !horario)
        varredura -= 360;
    const double passo = varredura / double(n);
    const qsizetype k = inicial != final_ ? n - 1 : n;
    for (qsizetype i = 1; i <= k; ++i)
        pontos[i] = ponto(NormalizaAngulo(s + passo * double(i)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Constructors and checks

TGISPosicao GISPosicao(int lat, int lng) { return TGISPosicao{lat, lng}; }

TGISRet GISRet(int lat1, int long1, int lat2, int long2)
{
    return TGISRet{TGISPosicao{lat1, long1}, TGISPosicao{lat2, long2}};
}

bool Valida(const TGISPosicao& p)
{
    return p.Lat >= -SEG_90 && p.Lat < SEG_90 && p.Long >= -SEG_180 && p.Long < SEG_180;
}

bool Valida(const TGISRet& r)
{
    return Valida(r.Canto1) && Valida(r.Canto2) && r.Canto1.Lat < r.Canto2.Lat
        && r.Canto1.Long < r.Canto2.Long;
}

TGISPosicao Normaliza(const TGISPosicao& p) { return p; }

// ---------------------------------------------------------------------------
// Angles and units

double GrauToMarinha(double graus) { return 450 - graus; }
double MarinhaToGrau(double marinha) { return 450 - marinha; }

double NormalizaAngulo(double graus)
{
    if (!std::isfinite(graus))
        throw EMathError(QStringLiteral("Ângulo inválido."));
    // Huge values are first brought near the range (exactly) so the loops
    // below stay short; a positive multiple of 360 ends at 360 and a
    // negative one at 0, as the loops would leave them.
    if (std::fabs(graus) > 1e6) {
        const bool positivo = graus > 0;
        graus = std::fmod(graus, 360.0);
        if (graus == 0)
            graus = positivo ? 360 : 0;
    }
    while (graus > 360)
        graus -= 360;
    while (graus < 0)
        graus += 360;
    return graus;
}

double MetrosToMilhasNauticas(double metros) { return metros / METROS_POR_MILHA; }
double MilhasNauticasToMetros(double milhas) { return milhas * METROS_POR_MILHA; }

// ---------------------------------------------------------------------------
// Text forms

int GrauToInt(const QString& texto)
{
    const QString s = QStringLiteral("00000") + texto;
    const qsizetype n = s.size();
    const QChar hemisferio = s[n - 1].toUpper();
    const int segundos = StrToInt(s.mid(n - 3, 2));
    const int minutos = StrToInt(s.mid(n - 5, 2));
    const int graus = StrToInt(s.left(n - 5));
    int64_t v = int64_t(graus) * 3600 + int64_t(minutos) * 60 + segundos;
    if (hemisferio == QLatin1Char('S') || hemisferio == QLatin1Char('W'))
        v = -v;
    return ParaInt(v);
}

namespace {

// Degrees, minutes, seconds and hemisphere letter of a value in arc-seconds.
struct TGMS {
    int64_t graus, minutos, segundos;
    QChar letra;
};

TGMS Decompor(int valor, bool latitude)
{
    const int64_t v = valor < 0 ? -int64_t(valor) : int64_t(valor);
    QChar letra;
    if (latitude)
        letra = valor > 0 ? QLatin1Char('N') : QLatin1Char('S');
    else
        letra = valor > 0 ? QLatin1Char('E') : QLatin1Char('W');
    return TGMS{v / 3600, (v % 3600) / 60, v % 60, letra};
}

// "%Nd": right-aligned in a field of N blanks.
QString Campo(int64_t v, int largura) { return QString::number(v).rightJustified(largura, QLatin1Char(' ')); }

}  // namespace

QString IntToGrau(int segundos, bool latitude)
{
    const TGMS g = Decompor(segundos, latitude);
    QString r = Campo(g.graus, latitude ? 2 : 3) + Campo(g.minutos, 2) + Campo(g.segundos, 2) + g.letra;
    r.replace(QLatin1Char(' '), QLatin1Char('0'));
    return r;
}

QString IntToGrauS(int segundos, bool latitude)
{
    const TGMS g = Decompor(segundos, latitude);
    QString r = Campo(g.graus, latitude ? 2 : 3) + GRAU + Campo(g.minutos, 2) + QLatin1Char('\'')
        + Campo(g.segundos, 2) + QStringLiteral("''") + g.letra;
    r.replace(QLatin1Char(' '), QLatin1Char('0'));
    r.replace(QLatin1Char('_'), QLatin1Char(' '));
    return r;
}

QString CorrigeLatLong(const QString& texto, const TGISPosicao& p, bool latitude)
{
    if (latitude && std::abs(int64_t(p.Lat)) > SEG_90)
        return QStringLiteral("90") + GRAU + QStringLiteral("00'00''S");
    if (!latitude && std::abs(int64_t(p.Long)) > SEG_180)
        return QStringLiteral("180") + GRAU + QStringLiteral("00'00''E");
    return texto;
}

QString LatLongToStr(const TGISPosicao& p)
{
    const QString sep = QStringLiteral(" : ");
    switch (FORMATO_POSICAO) {
    case fpLatLong:
        return IntToGrau(p.Lat, true) + sep + IntToGrau(p.Long, false);
    case fpSegundos:
        return QString::number(p.Lat) + sep + QString::number(p.Long);
    case fpUTM:
        return LatLongToStrUTM(p);
    case fpGraus:
    default:
        return CorrigeLatLong(IntToGrauS(p.Lat, true), p, true) + sep
            + CorrigeLatLong(IntToGrauS(p.Long, false), p, false);
    }
}

void LatLongToUTM(const TGISPosicao& p, double& norte, double& leste, QString& zona)
{
    ConverteLatLong_para_GradeUTM(p.Lat / 3600.0, p.Long / 3600.0, norte, leste, zona,
                                  UTM_ELIPSOIDE);
}

QString LatLongToStrUTM(const TGISPosicao& p)
{
    double norte = 0, leste = 0;
    QString zona;
    LatLongToUTM(p, norte, leste, zona);
    // "%3s_%8.0f_%8.0f", then every blank removed and every "_" made a blank.
    QString r = zona.rightJustified(3, QLatin1Char(' ')) + QLatin1Char('_')
        + FormatarPonto(norte, 0).rightJustified(8, QLatin1Char(' ')) + QLatin1Char('_')
        + FormatarPonto(leste, 0).rightJustified(8, QLatin1Char(' '));
    r.remove(QLatin1Char(' '));
    r.replace(QLatin1Char('_'), QLatin1Char(' '));
    return r;
}

namespace {

TGISPosicao UTMParaPosicao(double leste, double norte, const QString& zona)
{
    double lat = 0, lng = 0;
    ConverteGradeUTM_para_LatLong(norte, leste, zona.trimmed(), lat, lng, UTM_ELIPSOIDE);
    return TGISPosicao{RoundInt(lat * 3600.0L), RoundInt(lng * 3600.0L)};
}

}  // namespace

TGISPosicao UTMToLatLong(double leste, double norte)
{
    return UTMParaPosicao(leste, norte, UTM_ZONA);
}

TGISPosicao StrUTMToLatLong(const QString& texto)
{
    const QString zona = texto.mid(0, 3).trimmed();
    const int leste = StrToInt(texto.mid(4, 8));
    const int norte = StrToInt(texto.mid(13, 8));
    return UTMParaPosicao(leste, norte, zona);
}

QString DistanciaToStr(double milhas, bool comUnidade)
{
    long double v = milhas;
    if (UNIDADE_DISTANCIA == uMetros)
        v = milhas * static_cast<long double>(METROS_POR_MILHA);
    else if (UNIDADE_DISTANCIA == uKilometros)
        v = milhas * static_cast<long double>(METROS_POR_MILHA) / 1000;
    QString r = FloatToStrF(v, TFloatFormat::ffFixed, 15, 2);
    if (comUnidade)
        r += QLatin1Char(' ') + QString(CSTRUnidadeDistancia[UNIDADE_DISTANCIA]);
    return r;
}

double StrToDistancia(const QString& texto)
{
    QString numero, unidade;
    SepararUnidade(texto, numero, unidade);
    numero.remove(FormatSettings().ThousandSeparator);
    if (unidade.isEmpty())
        unidade = CSTRUnidadeDistancia[UNIDADE_DISTANCIA];
    const long double v = numero.isEmpty() ? 0 : StrToFloat(numero);
    switch (StrToUnidadeDistancia(unidade)) {
    case uMetros:
        return ParaDouble(v / static_cast<long double>(METROS_POR_MILHA), texto);
    case uKilometros:
        return ParaDouble(v * 1000 / static_cast<long double>(METROS_POR_MILHA), texto);
    default:
        return ParaDouble(v, texto);
    }
}

QString AnguloToStr(double graus, bool comUnidade)
{
    long double v = graus;
    if (UNIDADE_ANGULO == uRadianos)
        v = Radianos(v);
    QString r = FloatToStrF(v, TFloatFormat::ffFixed, 6, 2);
    if (comUnidade)
        r += QLatin1Char(' ') + QString(CSTRUnidadeAngulo[UNIDADE_ANGULO]);
    return r;
}

double StrToAngulo(const QString& texto)
{
    QString numero, unidade;
    SepararUnidade(texto, numero, unidade);
    if (unidade.isEmpty())
        unidade = CSTRUnidadeAngulo[uDeGraus];
    long double v = numero.isEmpty() ? 0 : StrToFloat(numero);
    if (StrToUnidadeAngulo(unidade) == uRadianos)
        v = Graus(v);
    return ParaDouble(v, texto);
}

TUnidadeDistancia StrToUnidadeDistancia(const QString& texto)
{
    if (texto.compare(CSTRUnidadeDistancia[uMetros], Qt::CaseInsensitive) == 0)
        return uMetros;
    if (texto.compare(CSTRUnidadeDistancia[uKilometros], Qt::CaseInsensitive) == 0)
        return uKilometros;
    return uMilhas;
}

TUnidadeAngulo StrToUnidadeAngulo(const QString& texto)
{
    return texto.compare(CSTRUnidadeAngulo[uDeGraus], Qt::CaseInsensitive) == 0 ? uDeGraus
                                                                               : uRadianos;
}

TUnidadePosicao StrToUnidadePosicao(const QString& texto)
{
    return texto.compare(CSTRUnidadePosicao[uGraus], Qt::CaseInsensitive) == 0 ? uGraus : uUTM;
}

// ---------------------------------------------------------------------------
// Rectangles

TGISRet ConcertaRect(const TGISRet& r)
{
    return GISRet(std::min(r.Canto1.Lat, r.Canto2.Lat), std::min(r.Canto1.Long, r.Canto2.Long),
                  std::max(r.Canto1.Lat, r.Canto2.Lat), std::max(r.Canto1.Long, r.Canto2.Long));
}

TRect ConcertaRect(const TRect& r)
{
    return TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                 std::max(r.Top, r.Bottom)};
}

TGISPosicao Centro(const TGISRet& r)
{
    // Sums in 64 bits; C++ division truncates toward zero.
    return TGISPosicao{int((int64_t(r.Canto1.Lat) + r.Canto2.Lat) / 2),
                       int((int64_t(r.Canto1.Long) + r.Canto2.Long) / 2)};
}

TPoint Centro(const TRect& r)
{
    return TPoint{int((int64_t(r.Left) + r.Right) / 2), int((int64_t(r.Top) + r.Bottom) / 2)};
}

TGISRet Uniao(const TGISRet& a, const TGISRet& b)
{
    return GISRet(std::min(a.Canto1.Lat, b.Canto1.Lat), std::min(a.Canto1.Long, b.Canto1.Long),
                  std::max(a.Canto2.Lat, b.Canto2.Lat), std::max(a.Canto2.Long, b.Canto2.Long));
}

TRect Uniao(const TRect& a, const TRect& b)
{
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

TGISRet Escalonar(const TGISRet& r, double fator)
{
    const int64_t dLat = std::abs(Round((int64_t(r.Canto2.Lat) - r.Canto1.Lat) * (long double)fator));
    const int64_t dLong = std::abs(Round((int64_t(r.Canto2.Long) - r.Canto1.Long) * (long double)fator));
    return GISRet(RoundInt(r.Canto1.Lat + dLat), RoundInt(r.Canto1.Long + dLong),
                  RoundInt(r.Canto2.Lat - dLat), RoundInt(r.Canto2.Long - dLong));
}

TRect Inflar(const TRect& r, int margem)
{
    return TRect{r.Left - margem, r.Top - margem, r.Right + margem, r.Bottom + margem};
}

bool Intersecao(const TGISRet& a, const TGISRet& b)
{
    const TGISRet x = ConcertaRect(a), y = ConcertaRect(b);
    return x.Canto1.Lat <= y.Canto2.Lat && y.Canto1.Lat <= x.Canto2.Lat
        && x.Canto1.Long <= y.Canto2.Long && y.Canto1.Long <= x.Canto2.Long;
}

bool Intersecao(const TRect& a, const TRect& b)
{
    const TRect x = ConcertaRect(a), y = ConcertaRect(b);
    return x.Left <= y.Right && y.Left <= x.Right && x.Top <= y.Bottom && y.Top <= x.Bottom;
}

bool PertenceRect(const TGISRet& r, const TGISPosicao& p)
{
    const TGISRet n = ConcertaRect(r);
    return p.Lat >= n.Canto1.Lat && p.Lat <= n.Canto2.Lat && p.Long >= n.Canto1.Long
        && p.Long <= n.Canto2.Long;
}

bool PertenceRect(const TRect& r, const TPoint& p)
{
    const TRect n = ConcertaRect(r);
    return p.X >= n.Left && p.X <= n.Right && p.Y >= n.Top && p.Y <= n.Bottom;
}

bool Contem(const TGISRet& a, const TGISRet& b)
{
    const TGISRet x = ConcertaRect(a), y = ConcertaRect(b);
    return y.Canto1.Lat >= x.Canto1.Lat && y.Canto2.Lat <= x.Canto2.Lat
        && y.Canto1.Long >= x.Canto1.Long && y.Canto2.Long <= x.Canto2.Long;
}

bool Contem(const TRect& a, const TRect& b)
{
    const TRect x = ConcertaRect(a), y = ConcertaRect(b);
    return y.Left >= x.Left && y.Right <= x.Right && y.Top >= x.Top && y.Bottom <= x.Bottom;
}

// ---------------------------------------------------------------------------
// Geometry

double Distancia(const TPoint& a, const TPoint& b)
{
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    return std::sqrt(dx * dx + dy * dy);
}

namespace {

// Latitudes and longitudes of two positions as navigation points (degrees).
struct TPar {
    long double lat1, long1, lat2, long2;
};

TPar Par(const TGISPosicao& a, const TGISPosicao& b)
{
    return TPar{LatitudeGeo(a), a.Long / 3600.0L, LatitudeGeo(b), b.Long / 3600.0L};
}

// Great-circle arc in radians. Coincident points give exactly 0: the
// arccosine of a value rounded just below 1 would give a few millimetres
// and an arbitrary bearing instead.
long double Arco(const TPar& p)
{
    if (p.lat1 == p.lat2 && p.long1 == p.long2)
        return 0;
    const long double f1 = Radianos(p.lat1), f2 = Radianos(p.lat2);
    const long double dl = Radianos(p.long2 - p.long1);
    return ArcCos(std::sin(f1) * std::sin(f2) + std::cos(f1) * std::cos(f2) * std::cos(dl));
}

// Middle-latitude sailing: differences of latitude and longitude and the
// departure, all in arc-seconds.
struct TLoxo {
    long double dLat, dLong, afastamento;
};

TLoxo Loxo(const TPar& p)
{
    const long double dLat = (p.lat2 - p.lat1) * 3600;
    const long double dLong = (p.long2 - p.long1) * 3600;
    const long double media = std::fabs(Radianos((p.lat1 + p.lat2) / 2));
    return TLoxo{dLat, dLong, std::cos(media) * dLong};
}

}  // namespace

double Distancia(const TGISPosicao& a, const TGISPosicao& b)
{
    const TPar p = Par(a, b);
    if (GEO_PROJECAO == geoOrtodromica)
        return double(Arco(p) * 10800.0L / PI_L);
    const TLoxo l = Loxo(p);
    if (l.dLat == 0)
        return double(std::fabs(l.afastamento) / 60);
    if (l.dLong == 0)
        return double(std::fabs(l.dLat) / 60);
    const long double ang = std::atan(std::fabs(l.afastamento / l.dLat));
    return double(std::fabs(l.afastamento / std::sin(ang)) / 60);
}

double DistanciaAReta(const TPoint& a, const TPoint& b, const TPoint& p)
{
    const PtI f = PeDaProjecao(PI(a), PI(b), PI(p));
    return Distancia(p, TPoint{int(f.x), int(f.y)});
}

double DistanciaAReta(const TGISPosicao& a, const TGISPosicao& b, const TGISPosicao& p)
{
    const PtI f = PeDaProjecao(PI(a), PI(b), PI(p));
    return Distancia(p, TGISPosicao{int(f.y), int(f.x)});
}

bool Intercepta(const TPoint& a, const TPoint& b, const TPoint& c, const TPoint& d)
{
    TRazao x, y;
    return Cruzamento(PI(a), PI(b), PI(c), PI(d), x, y);
}

bool Intercepta(const TGISPosicao& a, const TGISPosicao& b, const TGISPosicao& c,
                const TGISPosicao& d)
{
    TRazao x, y;
    return Cruzamento(PI(a), PI(b), PI(c), PI(d), x, y);
}

bool PontoIntersecao(const TPoint& a, const TPoint& b, const TPoint& c, const TPoint& d,
                     TPoint& cruzamento)
{
    TRazao x, y;
    if (!Cruzamento(PI(a), PI(b), PI(c), PI(d), x, y))
        return false;
    // The crossing lies inside the segments' box, so it fits an int.
    cruzamento = TPoint{ArredondarRazao(x), ArredondarRazao(y)};
    return true;
}

bool PertenceAArea(std::span<const TPoint> vertices, const TPoint& p)
{
    return DentroDoPoligono(vertices, p);
}

bool PertenceAArea(std::span<const TGISPosicao> vertices, const TGISPosicao& p)
{
    return DentroDoPoligono(vertices, p);
}

double Orientacao(const TGISPosicao& de, const TGISPosicao& para)
{
    const TPar p = Par(de, para);
    long double marcacao = 0;
    if (GEO_PROJECAO == geoOrtodromica) {
        const long double d = Arco(p);
        const long double f1 = Radianos(p.lat1), f2 = Radianos(p.lat2);
        const long double dl = Radianos(p.long2 - p.long1);
        if (d == 0) {
            marcacao = p.lat1 + 90;
        } else {
            const long double den = std::cos(f1) * std::sin(d);
            const long double q = (std::sin(f2) - std::sin(f1) * std::cos(d)) / den;
            // Antipodal points: every great circle joins them; take north.
            long double az = std::isfinite(q) ? ArcCos(q) : 0;
            if ((PI_L - std::fabs(dl)) * dl < 0)
                az = 2 * PI_L - az;
            marcacao = Graus(az);
        }
    } else {
        const TLoxo l = Loxo(p);
        if (l.dLat == 0 && l.dLong == 0) {
            marcacao = 0;
        } else if (l.dLat == 0) {
            marcacao = l.dLong > 0 ? 90 : 270;
        } else if (l.dLong == 0) {
            marcacao = l.dLat > 0 ? 0 : 180;
        } else {
            const long double a = Graus(std::atan(std::fabs(l.afastamento / l.dLat)));
            if (l.dLat > 0)
                marcacao = l.dLong > 0 ? a : 360 - a;
            else
                marcacao = l.dLong > 0 ? 180 - a : 180 + a;
        }
    }
    return NormalizaAngulo(double(marcacao));
}

TGISPosicao ObterPontoArco(const TGISPosicao& centro, double marcacao, double distancia)
{
    return DeGeo(Desloca(ParaGeo(centro), marcacao, distancia));
}

void TracaLinha(const TGISPosicao& p1, const TGISPosicao& p2, TGISArrayPosicao& pontos)
{
    ExigirPontos(pontos);
    const qsizetype n = pontos.size() - 1;
    TGISPosicao sul = p1, norte = p2;
    if (sul.Lat > norte.Lat)
        std::swap(sul, norte);
    const TGeoPonto a = ParaGeo(sul), b = ParaGeo(norte);
    long double marcacao, comprimento;
    if (GEO_PROJECAO == geoOrtodromica) {
        marcacao = OrtoVetor(a, b).Coord1;
        comprimento = OrtoDistPtoPto(a, b);
    } else {
        marcacao = LoxoVetor(a, b).Coord1;
        comprimento = LoxoDistPtoPto(a, b);
    }
    const long double passo = comprimento / n;
    for (qsizetype i = 0; i <= n; ++i)
        pontos[i] = DeGeo(Desloca(a, marcacao, passo * i));
    pontos[0] = sul;
    pontos[n] = norte;
}

void TracaArco(double marcacaoInicial, double marcacaoFinal, const TGISPosicao& centro, double raio,
               TGISArrayPosicao& pontos, bool horario)
{
    TracarArco(marcacaoInicial, marcacaoFinal, pontos, horario,
               [&](double theta) { return ObterPontoArco(centro, theta, raio); });
}

void TracaArcoElipse(double rotacao, double anguloInicial, double anguloFinal,
                     const TGISPosicao& centro, double semiEixoLong, double semiEixoLat,
                     TGISArrayPosicao& pontos, bool horario)
{
    const long double rho = Radianos(450.0L - rotacao);
    auto ponto = [&](double theta) {
        const long double t = Radianos(450.0L - theta);
        const long double lat = Round(centro.Lat + semiEixoLat * std::sin(t));
        const long double lng = Round(centro.Long + semiEixoLong * std::cos(t));
        const long double r = std::sqrt((centro.Lat - lat) * (centro.Lat - lat)
                                        + (centro.Long - lng) * (centro.Long - lng));
        const long double a = std::atan2(lat - centro.Lat, lng - centro.Long);
        return TGISPosicao{RoundInt(centro.Lat + r * std::sin(a + rho)),
                           RoundInt(centro.Long + r * std::cos(a + rho))};
    };
    TracarArco(anguloInicial, anguloFinal, pontos, horario, ponto);
}
