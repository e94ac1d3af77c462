#pragma once
// World unit of every map: a position is a pair of whole arc-seconds
// (latitude first), a rectangle a pair of positions. Around them: the
// process-wide unit settings, the text forms of positions, distances and
// angles, rectangle arithmetic, planar geometry on screen points and on
// positions, distances and bearings on the earth, and the tracing of lines,
// circular arcs and elliptic arcs into arrays of positions.
//
// Conventions:
//  * distances on the earth are nautical miles of 1852.33 metres;
//  * bearings ("marcacao") are nautical degrees, clockwise from north;
//    mathematical angles are degrees counter-clockwise from east;
//    nautical = 450 - mathematical and back by the same formula;
//  * the screen TPoint/TRect are plain integer records: Right - Left is the
//    width; convert to QRect only when painting (ParaQRect).
#include <QLatin1String>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>
#include <cstdint>
#include <span>

// ---------------------------------------------------------------------------
// Records

// Latitude and longitude in seconds of arc, north and east positive.
// Valid ranges: Lat -324000..323999, Long -648000..647999.
struct TGISPosicao {
    int32_t Lat = 0;
    int32_t Long = 0;
    friend bool operator==(const TGISPosicao&, const TGISPosicao&) = default;
};

// A rectangle of the world: Canto1 south-west, Canto2 north-east when valid.
struct TGISRet {
    TGISPosicao Canto1;
    TGISPosicao Canto2;
    friend bool operator==(const TGISRet&, const TGISRet&) = default;
};

// Dynamic array of positions. The tracing routines fill an array whose
// length the caller has set beforehand.
using TGISArrayPosicao = QVector<TGISPosicao>;

// Screen point (y grows downward).
struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Screen rectangle: Right - Left is the width, Bottom - Top the height.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int x, int y) { return TPoint{x, y}; }
inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }

// Conversions for painting. A TRect (L, T, R, B) is the QRect at (L, T)
// with width R - L and height B - T.
inline QPoint ParaQPoint(const TPoint& p) { return QPoint(p.X, p.Y); }
inline TPoint DeQPoint(const QPoint& p) { return TPoint{p.x(), p.y()}; }
inline QRect ParaQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
inline TRect DeQRect(const QRect& r)
{
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// ---------------------------------------------------------------------------
// Enumerations and unit settings

enum TUnidadeDistancia : uint8_t { uMetros, uKilometros, uMilhas };
enum TUnidadePosicao : uint8_t { uGraus, uUTM };
enum TUnidadeAngulo : uint8_t { uDeGraus, uRadianos };
enum TGeoProjecao : uint8_t { geoOrtodromica, geoLoxodromica };
enum TFormato_Posicao : uint8_t { fpLatLong, fpGraus, fpSegundos, fpUTM };

// Process-wide settings, changed by any caller (user-interface thread).
extern TUnidadeDistancia UNIDADE_DISTANCIA;  // uMilhas
extern TUnidadePosicao UNIDADE_POSICAO;      // uGraus
extern TUnidadeAngulo UNIDADE_ANGULO;        // uDeGraus
extern TGeoProjecao GEO_PROJECAO;            // geoOrtodromica
extern TFormato_Posicao FORMATO_POSICAO;     // fpGraus
extern QString UTM_ZONA;                     // "22K"
extern int UTM_ELIPSOIDE;                    // 29 (WGS-84)

// Captions indexed by the enumerations.
inline constexpr QLatin1String CSTRUnidadeDistancia[] = {
    QLatin1String("m"), QLatin1String("Km"), QLatin1String("mn")};
inline constexpr QLatin1String CSTRUnidadePosicao[] = {QLatin1String("Graus"), QLatin1String("UTM")};
inline constexpr QLatin1String CSTRUnidadeAngulo[] = {QLatin1String("Graus"), QLatin1String("Radianos")};

// Metres in one nautical mile.
inline constexpr double METROS_POR_MILHA = 1852.33;

// ---------------------------------------------------------------------------
// Constructors and checks

TGISPosicao GISPosicao(int lat, int lng);
// Canto1 = (lat1, long1), Canto2 = (lat2, long2); no normalising.
TGISRet GISRet(int lat1, int long1, int lat2, int long2);
bool Valida(const TGISPosicao& p);
// Both corners valid and Canto1 strictly south and west of Canto2.
bool Valida(const TGISRet& r);
TGISPosicao Normaliza(const TGISPosicao& p);

// ---------------------------------------------------------------------------
// Angles and units

double GrauToMarinha(double graus);    // 450 - x
double MarinhaToGrau(double marinha);  // 450 - x
// Into [0, 360]: 360 itself stays 360, 725 gives 5, -30 gives 330.
double NormalizaAngulo(double graus);
double MetrosToMilhasNauticas(double metros);
double MilhasNauticasToMetros(double milhas);

// ---------------------------------------------------------------------------
// Text forms (the degree sign is U+00BA, one byte 0xBA in Latin-1)

// [D]DDMMSSH -> signed arc-seconds (S and W negative). Throws EConvertError.
int GrauToInt(const QString& texto);
// DDMMSSH (latitude) or DDDMMSSH (longitude); zero gets S or W.
QString IntToGrau(int segundos, bool latitude);
// DD\xBAMM'SS''H or DDD\xBAMM'SS''H.
QString IntToGrauS(int segundos, bool latitude);
// The text unchanged, or the pole/antimeridian text for out-of-range values.
QString CorrigeLatLong(const QString& texto, const TGISPosicao& p, bool latitude);
// Latitude and longitude joined by " : " in the form of FORMATO_POSICAO.
QString LatLongToStr(const TGISPosicao& p);
// Zone, northing and easting separated by single blanks.
QString LatLongToStrUTM(const TGISPosicao& p);
// Fixed columns: zone 1-3, easting 5-12, northing 14-21 (easting first).
// Converts in that zone; UTM_ZONA is never changed. Throws EConvertError.
TGISPosicao StrUTMToLatLong(const QString& texto);
// Inverse UTM in zone UTM_ZONA on ellipsoid UTM_ELIPSOIDE.
TGISPosicao UTMToLatLong(double leste, double norte);
// UTM of a position on ellipsoid UTM_ELIPSOIDE.
void LatLongToUTM(const TGISPosicao& p, double& norte, double& leste, QString& zona);
// Nautical miles as text in UNIDADE_DISTANCIA (two decimals, process
// decimal separator), optionally followed by " " and the unit caption.
QString DistanciaToStr(double milhas, bool comUnidade);
// Text with an optional unit ("m", "Km", anything else nautical miles;
// none means UNIDADE_DISTANCIA) -> nautical miles. Throws EConvertError.
double StrToDistancia(const QString& texto);
// Degrees as text in UNIDADE_ANGULO (two decimals), optionally with unit.
QString AnguloToStr(double graus, bool comUnidade);
// Text with an optional unit ("Graus" when absent) -> degrees.
double StrToAngulo(const QString& texto);
TUnidadeDistancia StrToUnidadeDistancia(const QString& texto);
TUnidadeAngulo StrToUnidadeAngulo(const QString& texto);
TUnidadePosicao StrToUnidadePosicao(const QString& texto);

// ---------------------------------------------------------------------------
// Rectangles

TGISRet ConcertaRect(const TGISRet& r);
TRect ConcertaRect(const TRect& r);
TGISPosicao Centro(const TGISRet& r);
TPoint Centro(const TRect& r);
// Per-axis minimum of the first corners and maximum of the second corners.
TGISRet Uniao(const TGISRet& a, const TGISRet& b);
TRect Uniao(const TRect& a, const TRect& b);
// Moves every side inward by |round(side length x factor)|.
TGISRet Escalonar(const TGISRet& r, double fator);
TRect Inflar(const TRect& r, int margem);
// Overlap after normalising both; touching edges count.
bool Intersecao(const TGISRet& a, const TGISRet& b);
bool Intersecao(const TRect& a, const TRect& b);
// Inside the normalised rectangle, edges included.
bool PertenceRect(const TGISRet& r, const TGISPosicao& p);
bool PertenceRect(const TRect& r, const TPoint& p);
// B inside A after normalising both, edges included.
bool Contem(const TGISRet& a, const TGISRet& b);
bool Contem(const TRect& a, const TRect& b);

// ---------------------------------------------------------------------------
// Geometry (positions: Long is x, Lat is y)

double Distancia(const TPoint& a, const TPoint& b);  // pixels
// Distance on the earth in nautical miles (GEO_PROJECAO).
double Distancia(const TGISPosicao& a, const TGISPosicao& b);
double DistanciaAReta(const TPoint& a, const TPoint& b, const TPoint& p);  // pixels
double DistanciaAReta(const TGISPosicao& a, const TGISPosicao& b, const TGISPosicao& p);  // nm
bool Intercepta(const TPoint& a, const TPoint& b, const TPoint& c, const TPoint& d);
bool Intercepta(const TGISPosicao& a, const TGISPosicao& b, const TGISPosicao& c,
                const TGISPosicao& d);
bool PontoIntersecao(const TPoint& a, const TPoint& b, const TPoint& c, const TPoint& d,
                     TPoint& cruzamento);
// Point in polygon (even-odd rule; the closing edge is implied). Takes any
// contiguous array (QVector, std::vector, C array).
bool PertenceAArea(std::span<const TPoint> vertices, const TPoint& p);
bool PertenceAArea(std::span<const TGISPosicao> vertices, const TGISPosicao& p);
// Nautical bearing from `de` to `para`, 0..360 (GEO_PROJECAO).
double Orientacao(const TGISPosicao& de, const TGISPosicao& para);
// The position reached from the centre along a bearing over a distance.
TGISPosicao ObterPontoArco(const TGISPosicao& centro, double marcacao, double distancia);

// Tracers: the array must hold at least two elements (Exception otherwise).
// Fills the line from the southern endpoint (element 0) to the northern one.
void TracaLinha(const TGISPosicao& p1, const TGISPosicao& p2, TGISArrayPosicao& pontos);
// Circular arc between two bearings; equal bearings trace a full circle.
void TracaArco(double marcacaoInicial, double marcacaoFinal, const TGISPosicao& centro, double raio,
               TGISArrayPosicao& pontos, bool horario);
// Elliptic arc in the plane of arc-seconds; semi-axes in arc-seconds,
// rotation and angles in nautical degrees.
void TracaArcoElipse(double rotacao, double anguloInicial, double anguloFinal,
                     const TGISPosicao& centro, double semiEixoLong, double semiEixoLat,
                     TGISArrayPosicao& pontos, bool horario);
