#pragma once
// Support functions of the climatological models: solar geometry and vapour
// pressure in the FAO form (also used by the Linacre and Kohler-Nordenson-Fox
// methods), and the solar-geometry, vapour-pressure and atmospheric
// functions of Morton's complementary-relationship models.
//
// Plain functions on long double without state. Latitudes are in radians,
// J is the day of the year, i the month number (1 to 12). FAO vapour
// pressures are in kPa, Morton's in mbar. An input outside a formula's
// domain (an arccosine argument outside -1..1, T <= -63.2 °C in the
// precipitable water, a non-finite result) throws EMathError.

namespace UnFuncoes {

// Throws EMathError unless x is finite; returns x.
long double Finito(long double x);
// arccos that throws EMathError for an argument outside -1..1.
long double ArcoCosseno(long double x);
// Degrees to radians and back with full pi.
long double GrausParaRadianos(long double graus);
long double RadianosParaGraus(long double radianos);

// --- FAO form ---------------------------------------------------------
// dr = 1 + 0.033 cos(6.28318 J / 365)
long double DistanciaRelativaTerraSol(int J);
// delta = 0.409 sin(J 6.28318 / 365 - 1.405), radians
long double DeclinacaoSolar(int J);
// omega_s = arccos(-tan(phi) tan(delta)), radians
long double AnguloHorarioPorDoSol(long double phi, int J);
// N = 24 omega_s / 3.14159, hours
long double DuracaoMaximaInsolacao(long double phi, int J);
// es = (e°(Tmax) + e°(Tmin)) / 2, kPa; each e° is rounded to double first.
long double PressaoSaturacaoVapor(long double Tmax, long double Tmin);
// ea = es RH / 100, kPa
long double PressaoRealVapor(long double Tmax, long double Tmin, long double RH);
// Dew point from ea, °C.
long double TemperaturaPontoOrvalho(long double Tmax, long double Tmin, long double RH);
// P = 101.3 ((293 - 0.0065 z) / 293)^5.26, kPa; the temperature is not used.
long double PressaoAtmosferica(long double T, long double z);

// --- Morton -----------------------------------------------------------
// p/ps = ((288 - 0.0065 z) / 288)^5.256
long double RazaoPressaoAtmosferica(long double z);
// v = 6.11 exp(17.27 T / (T + 237.3)), mbar
long double PressaoSaturacaoVaporMb(long double T);
// vD = v(T) RH / 100, mbar
long double PressaoVaporMb(long double T, long double RH);
// Delta = 4098.17 v(T) / (T + 237.3)^2, mbar/°C
long double DeclividadeCurvaSaturacao(long double T);
// rho = 1 + sin(29.5 i - 106 degrees) / 60
long double RaioVetorTerrestre(int i);
// theta = 23.2 sin(29.5 i - 94 degrees) degrees, in radians
long double DeclinacaoMorton(int i);
// cos(phi - theta)
long double CossenoLatitudeDeclinacao(int i, long double phi);
// Z = arccos(cos(phi - theta)), degrees
long double AnguloZenitalMeioDia(int i, long double phi);
// 1 - cos(phi - theta) / (cos(phi) cos(theta))
long double CossenoAnguloHorarioMorton(int i, long double phi);
// omega = arccos of the previous value, degrees
long double AnguloHorarioMorton(int i, long double phi);
// Mean cosine of the zenith angle over the day.
long double CossenoZenitalMedio(int i, long double phi);
// GE = (1354 / rho^2) (omega / 180) cos z, W/m²
long double RadiacaoExtraterrestreMorton(int i, long double phi);
// W = vD / (0.49 + T / 129)
long double AguaPrecipitavel(long double T, long double RH);
// j = (0.5 + 2.5 cos² z) exp(c (p/ps - 1)), c = 21 - T held in 0..5
long double CoeficienteTurbidez(int i, long double T, long double z, long double phi);
// Clear-sky transmittancy tau.
long double TransmitanciaCeuClaro(int i, long double z, long double T, long double RH, long double phi);
// Transmittancy tau_a for absorption alone.
long double TransmitanciaAbsorcao(int i, long double z, long double T, long double RH, long double phi);
// Proportional increase of atmospheric radiation due to clouds, rho_c.
long double AcrescimoRadiacaoNuvens(long double T, long double RH, long double z, long double S);

}  // namespace UnFuncoes
