#pragma once
// Navigation on a sphere on which one minute of arc is one nautical mile
// (radius 10800/pi nautical miles): points and vectors, great-circle
// (Orto...) and rhumb-line (Loxo...) problems, a spherical transverse
// Mercator projection and a family of scalar and angle helpers.
//
// Every real number is an extended float (long double). Latitudes and
// longitudes are degrees (north and east positive), bearings are nautical
// degrees (clockwise from north), distances are nautical miles. Functions
// without a G suffix work in radians, those with it in degrees.
//
// No routine raises for geometric degeneracy: an impossible construction
// gives an undetermined point (tcPONTOINDETERMINADO), and the bearing and
// distance shortcuts give -1 for undetermined input.
#include <cstdint>

// Kind of a point.
enum TCoordGeoPonto : uint8_t { tcLATLONG, tcXYUTM, tcPONTOINDETERMINADO };
// Kind of a vector.
enum TCoordGeoVetor : uint8_t { tcMARCAMP, tcDELTAXY, tcVETORINDETERMINADO };

struct TGeoPonto {
    TCoordGeoPonto Tipo = tcPONTOINDETERMINADO;
    long double Coord1 = 0;  // latitude (degrees) or projected x (metres)
    long double Coord2 = 0;  // longitude (degrees) or projected y (metres)
    int Zona = 0;            // projection zone, for tcXYUTM
};

struct TGeoVetor {
    TCoordGeoVetor Tipo = tcVETORINDETERMINADO;
    long double Coord1 = 0;  // bearing (nautical degrees) or delta x (east)
    long double Coord2 = 0;  // amplitude (nautical miles) or delta y (north)
};

// Significant digits of every equality test of this unit (SaoIguais).
extern int Dig;
// Radius in metres of the transverse Mercator projection of this unit.
extern long double UTM_RaioTerrestre;

// Constants.
inline constexpr long double CGrausParaRad = 0.0174532925199432957691L;
inline constexpr long double CRadParaGraus = 57.2957795130823208767L;
inline constexpr long double CPi = 3.14159265358979323846264338327950288L;
inline constexpr long double CPiSobre2 = CPi / 2;
inline constexpr long double C3PiSobre2 = 3 * CPi / 2;
inline constexpr long double C2Pi = 2 * CPi;
inline constexpr long double CPiSobre4 = CPi / 4;
// Nautical miles to radians of arc (pi/10800).
inline constexpr long double CMilhaParaRad = 0.000290888208665721596L;
// Radius of the navigation sphere in nautical miles (10800/pi).
inline constexpr long double CRaioTerraMilhas = 3437.74677078493925264L;

// ---- Construction and validation -----------------------------------------
TGeoPonto GeoPto(TCoordGeoPonto tipo, long double c1, long double c2, int zona = 0);
TGeoVetor GeoVet(TCoordGeoVetor tipo, long double c1, long double c2 = 0);
long double MarcValida(long double x);
long double LatValida(long double x);
long double LongValida(long double x);
TGeoPonto Antipoda(const TGeoPonto& p);
bool PtosIguais(const TGeoPonto& p, const TGeoPonto& q);
void TrocaPto(TGeoPonto& p, TGeoPonto& q);
void TrocaVet(TGeoVetor& v, TGeoVetor& w);

// ---- Vector algebra --------------------------------------------------------
TGeoVetor Ret(const TGeoVetor& v);
TGeoVetor Pol(const TGeoVetor& v);
TGeoVetor Adc(const TGeoVetor& v, const TGeoVetor& w);
TGeoVetor Sub(const TGeoVetor& v, const TGeoVetor& w);
TGeoVetor Rot(long double angulo, const TGeoVetor& v);
TGeoVetor Mesc(long double k, const TGeoVetor& v);
TGeoVetor Uni(const TGeoVetor& v);
long double MarcVet(const TGeoVetor& v);
long double AmpVet(const TGeoVetor& v);
long double XVet(const TGeoVetor& v);
long double YVet(const TGeoVetor& v);
long double AngEntreVet(const TGeoVetor& v, const TGeoVetor& w);
bool VetsIguais(const TGeoVetor& v, const TGeoVetor& w);

// ---- Great circle (orthodrome) ---------------------------------------------
TGeoVetor OrtoVetor(const TGeoPonto& p, const TGeoPonto& q);
TGeoPonto OrtoDesloca(const TGeoPonto& p, const TGeoVetor& v);
long double OrtoAnguloDeChegada(const TGeoPonto& p, const TGeoVetor& v);
TGeoPonto OrtoTriangula(const TGeoPonto& p, const TGeoPonto& q, long double marcP,
                        long double marcQ);
TGeoPonto OrtoPMA(const TGeoPonto& a, const TGeoPonto& b, const TGeoPonto& p);
TGeoPonto OrtoCruzaMeridiano(const TGeoPonto& p, long double marcacao, long double longitude);
TGeoPonto OrtoCruzaParalelo(const TGeoPonto& p, long double marcacao, long double latitude);
bool OrtoPertinencia(const TGeoPonto& p, const TGeoPonto& a, const TGeoPonto& b);
bool OrtoPertinenciaSegmentada(const TGeoPonto& p, const TGeoPonto& a, const TGeoPonto& b,
                               long double n);
TGeoPonto OrtoCruzaSegmentos(const TGeoPonto& a1, const TGeoPonto& a2, const TGeoPonto& b1,
                             const TGeoPonto& b2);
long double OrtoMarcacao(const TGeoPonto& p, const TGeoPonto& q);
long double OrtoDistPtoPto(const TGeoPonto& p, const TGeoPonto& q);
long double OrtoDistPtoSeg(const TGeoPonto& p, const TGeoPonto& a, const TGeoPonto& b);
long double OrtoDistSegSeg(const TGeoPonto& a1, const TGeoPonto& a2, const TGeoPonto& b1,
                           const TGeoPonto& b2);

// ---- Rhumb line (loxodrome) ------------------------------------------------
TGeoVetor LoxoVetor(const TGeoPonto& p, const TGeoPonto& q);
TGeoPonto LoxoDesloca(const TGeoPonto& p, const TGeoVetor& v);
TGeoPonto LoxoTriangula(const TGeoPonto& p, const TGeoPonto& q, long double marcP,
                        long double marcQ);
TGeoPonto LoxoPMA(const TGeoPonto& a, const TGeoPonto& b, const TGeoPonto& p);
TGeoPonto LoxoCruzaMeridiano(const TGeoPonto& p, long double marcacao, long double longitude);
TGeoPonto LoxoCruzaParalelo(const TGeoPonto& p, long double marcacao, long double latitude);
TGeoPonto LoxoCruzaSegmentos(const TGeoPonto& a1, const TGeoPonto& a2, const TGeoPonto& b1,
                             const TGeoPonto& b2);
bool LoxoPertinencia(const TGeoPonto& p, const TGeoPonto& a, const TGeoPonto& b);
long double LoxoMarcacao(const TGeoPonto& p, const TGeoPonto& q);
long double LoxoDistPtoPto(const TGeoPonto& p, const TGeoPonto& q);
long double LoxoDistPtoSeg(const TGeoPonto& p, const TGeoPonto& a, const TGeoPonto& b);
long double LoxoDistSegSeg(const TGeoPonto& a1, const TGeoPonto& a2, const TGeoPonto& b1,
                           const TGeoPonto& b2);

// ---- Spherical transverse Mercator -----------------------------------------
// Process-wide origin of the zone count (initially -180) and zone (initially 23).
void IniciaUTM(long double longitudeOrigem, int zona);
TGeoPonto ConvUTM(const TGeoPonto& p);
TGeoPonto ConvLatLong(const TGeoPonto& p);

// ---- Scalar and angle functions --------------------------------------------
long double Vabs(long double x);
long double Sgn(long double x);
long double Aprox(long double x);
long double MaxIntIn(long double x);
long double MinIntOut(long double x);
long double MaxParIn(long double x);
long double Min(long double a, long double b);
long double Max(long double a, long double b);
long double MinVabs(long double a, long double b);
long double MaxVabs(long double a, long double b);
long double Clip(long double x, long double l1, long double l2);
int ClipInt(int x, int l1, int l2);
void Troca(long double& a, long double& b);
void Ordena(long double& a, long double& b);
bool SaoIguais(int digitos, long double a, long double b);
long double Quociente(long double a, long double b);
long double Resto(long double a, long double b);
bool Pertence(long double x, long double l1, long double l2, int incl1, int incl2);
long double AngPad(long double x);
long double AngPadG(long double x);
long double AngSim(long double x);
long double AngSimG(long double x);
long double AngTri(long double x);
long double AngNau(long double x);
long double SinG(long double x);
long double CosG(long double x);
long double TanG(long double x);
long double ArcSinPro(long double x);
long double ArcCosPro(long double x);
long double ArcSinProG(long double x);
long double ArcCosProG(long double x);
long double ArcTanG(long double x);
long double ArcTanxy(long double x, long double y);
long double ArcTanxyG(long double x, long double y);
long double MinAng(long double a, long double b);
long double MaxAng(long double a, long double b);
long double MinAngG(long double a, long double b);
long double MaxAngG(long double a, long double b);
long double SomaAng(long double a, long double b);
long double SomaAngG(long double a, long double b);
long double DifAng(long double a, long double b);
long double DifAngG(long double a, long double b);
