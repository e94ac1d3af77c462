#pragma once
// Lake evaporation by Linacre's simplified Penman formula for sparse data,
// mm/day. The cloudiness is estimated from the month's precipitation; a
// precipitation below 1 mm is taken as 1 mm (1 okta).

namespace UnLinacre {

// J day of the year, temperatures in °C, RH in %, z in m, P the month's
// precipitation (mm), u2 wind at 2 m (m/s), latitude in degrees.
long double CalcularEvaporacaoLinacre(int J, long double T, long double Tmax, long double Tmin, long double RH,
                                      long double z, long double P, long double u2, long double latitude);

// 1 - 8.7e-5 z
long double FatorAltitudeLinacre(long double z);
// C = 1 + 0.51 log10(P) + log10(P)^2, oktas.
long double NebulosidadeLinacre(long double P);
// Ra, MJ/m² per day, with the solar geometry of UnFuncoes (phi in radians).
long double RadiacaoExtraterrestreLinacre(long double phi, int J);
// Rs = (0.85 - 0.047 C) Ra / 0.0864, W/m².
long double RadiacaoSolarLinacre(long double phi, int J, long double P);

}  // namespace UnLinacre
