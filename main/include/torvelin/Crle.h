#pragma once
// Morton's complementary-relationship lake evaporation model (CRLE).
//
// Plain functions on long double. Arguments: month number i, day of the
// year J (of the 15th of the month), altitude z (m), relative humidity RH
// (%), air temperature T (°C), sunshine n (hours per day) and latitude
// (the entry point takes degrees, south negative; the chain takes phi in
// radians).
// Sunshine above the maximum daylight is taken as the maximum. Inputs
// outside the formulas' domains throw EMathError.

namespace UnCrle {

// Evaporation of an open water surface Ew, mm/day.
long double CalcularCRLE(int i, int J, long double z, long double RH, long double T, long double n, long double latitude);

// equilibrium temperature TP, °C (at most 100 Newton steps, else EMathError)
long double TemperaturaEquilibrio(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// potential evapotranspiration ETP, W/m²
long double EvapotranspiracaoPotencial(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// net radiation at TP, RTP, W/m²
long double RadiacaoLiquidaTP(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// heat-transfer coefficient lambda, mbar/°C
long double CoeficienteTransferenciaCalor(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// vapour-transfer coefficient fT
long double CoeficienteTransferenciaVapor(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// stability factor xi (at least 1; RT below 0 enters as 0; 1 for saturated air)
long double FatorEstabilidade(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// net radiation at air temperature RT, W/m²
long double RadiacaoLiquida(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// global radiation G, W/m²
long double RadiacaoGlobal(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// clear-sky global radiation G0, W/m²
long double RadiacaoGlobalCeuClaro(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// average albedo a
long double Albedo(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// clear-sky albedo a0
long double AlbedoCeuClaro(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// clear-sky zenith albedo azz
long double AlbedoZenitalCeuClaro(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// net long-wave loss B, W/m²
long double RadiacaoOndaLonga(int i, int J, long double z, long double RH, long double T, long double n, long double phi);
// One Newton step of TP from the value TP given.
long double IncrementoTemperaturaEquilibrio(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double TP);

}  // namespace UnCrle
