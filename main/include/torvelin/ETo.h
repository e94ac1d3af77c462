#pragma once
// Reference evapotranspiration ETo (mm/day) by FAO Penman-Monteith,
// Blaney-Criddle (Allen-Pruitt regression form) and Hargreaves-Samani, with
// the FAO-56 support functions these use (full pi, declination offset 1.39).
//
// Temperatures in °C, RH in %, n sunshine hours per day, u2 wind at 2 m
// (m/s), phi latitude in radians, z altitude (m), J day of the year, Rs
// solar radiation (MJ/m² per day), Gsc the solar constant (0.082 MJ/m² per
// minute). Inputs outside a formula's domain (-tan(phi) tan(delta) outside
// -1..1, Tmax below Tmin in Hargreaves-Samani, a non-finite result) throw
// EMathError.

namespace UnETo {

long double CalcularEToPenmanMonteith(long double Tmax, long double Tmin, long double n, long double RH,
                                      long double u2, long double phi, long double z, int J, long double Rs,
                                      long double TmaxAnterior, long double TminAnterior, long double Gsc,
                                      long double albedo);
long double CalcularEToBlaneyCriddle(long double Tmax, long double Tmin, long double n, long double RH,
                                     long double u2, long double phi, int J);
long double CalcularEToHargreavesSamani(long double Tmax, long double Tmin, long double phi, int J,
                                        long double Gsc);

// Rs = (0.25 + 0.5 n/N) Ra, MJ/m² per day.
long double RadiacaoSolar(long double n, long double phi, int J, long double Gsc);
// u2 = uz 4.87 / ln(67.8 z - 5.42), m/s.
long double VelocidadeVento2m(long double uz, long double z);

// P = 101.3 ((293 - 0.0065 z) / 293)^5.26, kPa; the temperature is not used.
long double PressaoAtmosferica(long double T, long double z);
// gamma = 0.000665 P, kPa/°C.
long double ConstantePsicrometrica(long double T, long double z);
long double PressaoSaturacaoVapor(long double Tmax, long double Tmin);
long double PressaoRealVapor(long double Tmax, long double Tmin, long double RH);
// Delta = 4098 es / (Tm + 237.3)^2, Tm = (Tmax + Tmin) / 2.
long double DeclividadeCurvaSaturacao(long double es, long double Tmax, long double Tmin);
// delta = 0.409 sin(2 pi J / 365 - 1.39)
long double DeclinacaoSolar(int J);
long double DistanciaRelativaTerraSol(int J);
long double AnguloHorarioPorDoSol(long double phi, int J);
long double DuracaoMaximaInsolacao(long double phi, int J);
// Ra, MJ/m² per day.
long double RadiacaoExtraterrestre(long double phi, int J, long double Gsc);
// Rnl, MJ/m² per day (Tm and n are not used).
long double RadiacaoOndaLongaLiquida(long double Tmax, long double Tm, long double Tmin, long double n,
                                     long double RH, long double phi, long double z, int J, long double Rs,
                                     long double Gsc);
// Rn = (1 - albedo) Rs - Rnl.
long double RadiacaoLiquidaFAO(long double Tmax, long double Tm, long double Tmin, long double n,
                               long double RH, long double phi, long double z, int J, long double Rs,
                               long double Gsc, long double albedo);
// G = 0.14 (Tm - Tm of the previous month).
long double FluxoCalorSolo(long double Tm, long double TmAnterior);
long double CoeficienteABlaneyCriddle(long double n, long double RH, long double phi, int J);
long double CoeficienteBBlaneyCriddle(long double n, long double RH, long double Ud, long double phi, int J);
// p = 100 N / (sum of N over the 365 days of the year).
long double PercentagemHorasDiurnas(long double phi, int J);
// f = p (0.46 Tm + 8.13)
long double FatorBlaneyCriddle(long double Tm, long double phi, int J);

}  // namespace UnETo
