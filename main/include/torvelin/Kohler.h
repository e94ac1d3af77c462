#pragma once
// Lake evaporation by Kohler-Nordenson-Fox, mm/day.

namespace UnKohler {

// T, Tmax, Tmin in °C, RH in %, u2 wind at 2 m (m/s), R = 100 Rs (Rs in
// MJ/m² per day), z in m. R <= 0 or a non-finite result throws EMathError.
long double CalcularEvaporacaoKohler(long double T, long double Tmax, long double Tmin, long double RH,
                                     long double u2, long double R, long double z);

// Q = 154.4 exp((0.1024 - 0.010661 ln(0.239 R)) (1.8 T - 180) - 0.01544)
long double TermoRadiacaoKohler(long double T, long double R);
// gamma = 0.000661 P
long double ConstantePsicrometricaKohler(long double P);
// Ea = (es - ea)^0.88 (0.37 + 0.00255 u) 7.518, u in km/day (T not used).
long double TermoAerodinamicoKohler(long double u, long double T, long double Tmax, long double Tmin,
                                    long double RH);
// Delta = 2503 exp(17.27 T / (T + 237.3)) / (T + 237.3)^2
long double DeclividadeKohler(long double T);

}  // namespace UnKohler
