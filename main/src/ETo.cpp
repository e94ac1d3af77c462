/*
 * Computes daily reference evapotranspiration by three formulas, together with the quantities they
 * share: air pressure from altitude, vapour pressures from temperature and humidity, solar
 * geometry from latitude and day of year, and the radiation terms built from these. Each top-level
 * Calcular function builds its inputs by calling the smaller functions, so a change to one helper
 * reaches every method that uses it. Latitude phi is in radians, since it goes straight into
 * std::tan, std::sin and std::cos, and J is the day of the year on a 365-day cycle. Many results
 * pass through UnFuncoes::Finito, and two out-of-domain inputs raise EMathError.
 */
#include "torvelin/ETo.h"

#include "torvelin/Funcoes.h"

#include "merrowin/Excecoes.h"

#include <QString>
#include <cmath>
#include <numbers>

namespace UnETo {

namespace {
// Kept in long double so that the angle terms below are not rounded to double before the
// trigonometry.
constexpr long double Pi = std::numbers::pi_v<long double>;
using UnFuncoes::Finito;

// Saturation vapour pressure at one temperature, returned narrowed to double. At T = 0 the
// exponent is 0, so the result is 0.6108.
double ESat(long double T)
{
    return static_cast<double>(0.6108L * std::exp(17.27L * T / (T + 237.3L)));
}
}  // namespace

// Depends on altitude z alone. At z = 0 the base is 1, giving 101.3, and the value falls as z
// grows.
long double PressaoAtmosferica(long double /*T*/, long double z)
{
    return Finito(101.3L * std::pow((293.0L - 0.0065L * z) / 293.0L, 5.26L));
}

// Scales the pressure linearly. At z = 0 this gives 0.000665 × 101.3 ≈ 0.0674.
long double ConstantePsicrometrica(long double T, long double z)
{
    return 0.000665L * PressaoAtmosferica(T, z);
}

// Averages the saturation pressure at Tmax and at Tmin instead of evaluating it once at the mean
// temperature, so a wide daily range raises the result.
long double PressaoSaturacaoVapor(long double Tmax, long double Tmin)
{
    const long double a = ESat(Tmax);
    const long double b = ESat(Tmin);
    return Finito((a + b) / 2.0L);
}

// RH is a percentage. At RH = 100 the actual pressure equals the saturation pressure, so es − ea
// in the combination formula becomes 0.
long double PressaoRealVapor(long double Tmax, long double Tmin, long double RH)
{
    return PressaoSaturacaoVapor(Tmax, Tmin) * RH / 100.0L;
}

// Takes es as already computed by the caller. The denominator squares the mean temperature plus
// 237.3, so Tmax = 30 and Tmin = 10 give d = 257.3.
long double DeclividadeCurvaSaturacao(long double es, long double Tmax, long double Tmin)
{
    const long double d = (Tmax + Tmin) / 2.0L + 237.3L;
    return Finito(4098.0L * es / (d * d));
}

// The argument runs once through 2π over 365 days, shifted by 1.39 rad. J = 366 is accepted and
// simply continues the cycle.
long double DeclinacaoSolar(int J)
{
    return 0.409L * std::sin(2.0L * Pi * J / 365.0L - 1.39L);
}

// cos peaks at J = 0, giving 1.033, and is lowest halfway through the year, giving about 0.967.
long double DistanciaRelativaTerraSol(int J)
{
    return 1.0L + 0.033L * std::cos(2.0L * Pi * J / 365.0L);
}

// The product −tan(phi)·tan(declination) goes to UnFuncoes::ArcoCosseno. At phi = 0 that argument
// is 0 for every day.
long double AnguloHorarioPorDoSol(long double phi, int J)
{
    return UnFuncoes::ArcoCosseno(-std::tan(phi) * std::tan(DeclinacaoSolar(J)));
}

// Converts the hour angle into hours of daylight: an angle of π/2 gives 24 × (π/2) / π = 12 h.
long double DuracaoMaximaInsolacao(long double phi, int J)
{
    return 24.0L * AnguloHorarioPorDoSol(phi, J) / Pi;
}

// The hour angle and the declination are computed once and reused in both terms of the sum. Gsc
// multiplies the whole result linearly.
long double RadiacaoExtraterrestre(long double phi, int J, long double Gsc)
{
    const long double ws = AnguloHorarioPorDoSol(phi, J);
    const long double d = DeclinacaoSolar(J);
    return Finito((24.0L * 60.0L / Pi) * Gsc * DistanciaRelativaTerraSol(J)
                  * (ws * std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::sin(ws)));
}

// The sunshine ratio n/N scales the extraterrestrial radiation between 0.25 (n = 0) and 0.75 (n =
// N).
long double RadiacaoSolar(long double n, long double phi, int J, long double Gsc)
{
    return Finito((0.25L + 0.5L * n / DuracaoMaximaInsolacao(phi, J)) * RadiacaoExtraterrestre(phi, J, Gsc));
}

// Reduces wind measured at height z to 2 m.
long double VelocidadeVento2m(long double uz, long double z)
{
    // l must exceed 1 for log(l) to be positive, which requires z > 6.42 / 67.8 ≈ 0.095 m. A NaN z
    // also fails the negated test and throws. At z = 10, l = 672.58 and the factor is about 4.87 /
    // 6.511 ≈ 0.748.
    const long double l = 67.8L * z - 5.42L;
    if (!(l > 1.0L))
        throw EMathError(QStringLiteral("Altura do anemômetro fora do domínio (%1 m)").arg(double(z)));
    return Finito(uz * 4.87L / std::log(l));
}

long double RadiacaoOndaLongaLiquida(long double Tmax, long double /*Tm*/, long double Tmin, long double /*n*/,
                                     long double RH, long double phi, long double z, int J, long double Rs,
                                     long double Gsc)
{
    // Clear-sky radiation grows with altitude. At z = 0 and n = N, Rs equals 0.75·Ra, so Rs/Rso =
    // 1 and the cloud factor 1.35 − 0.35 is 1.
    const long double Rso = (0.75L + 2e-5L * z) * RadiacaoExtraterrestre(phi, J, Gsc);
    const long double ea = PressaoRealVapor(Tmax, Tmin, RH);
    // Both extremes are shifted to absolute temperature and raised to the fourth power, then
    // averaged.
    const long double a = std::pow(Tmax + 273.16L, 4.0L);
    const long double b = std::pow(Tmin + 273.16L, 4.0L);
    return Finito(4.903e-9L * (a + b) / 2.0L * (0.34L - 0.14L * std::sqrt(ea)) * (1.35L * Rs / Rso - 0.35L));
}

long double RadiacaoLiquidaFAO(long double Tmax, long double Tm, long double Tmin, long double n, long double RH,
                               long double phi, long double z, int J, long double Rs, long double Gsc,
                               long double albedo)
{
    // The shortwave part keeps 1 − albedo of Rs; the long-wave loss is subtracted from it.
    return (1.0L - albedo) * Rs - RadiacaoOndaLongaLiquida(Tmax, Tm, Tmin, n, RH, phi, z, J, Rs, Gsc);
}

long double FluxoCalorSolo(long double Tm, long double TmAnterior)
{
    // Positive when the month warms compared with the previous one. Equal means give 0.
    return 0.14L * (Tm - TmAnterior);
}

long double CalcularEToPenmanMonteith(long double Tmax, long double Tmin, long double n, long double RH,
                                      long double u2, long double phi, long double z, int J, long double Rs,
                                      long double TmaxAnterior, long double TminAnterior, long double Gsc,
                                      long double albedo)
{
    // Tp is the mean of the previous period's extremes and feeds the soil heat flux G.
    const long double Tm = (Tmax + Tmin) / 2.0L;
    const long double Tp = (TmaxAnterior + TminAnterior) / 2.0L;
    const long double Rn = RadiacaoLiquidaFAO(Tmax, Tm, Tmin, n, RH, phi, z, J, Rs, Gsc, albedo);
    const long double G = FluxoCalorSolo(Tm, Tp);
    const long double es = PressaoSaturacaoVapor(Tmax, Tmin);
    const long double ea = PressaoRealVapor(Tmax, Tmin, RH);
    const long double delta = DeclividadeCurvaSaturacao(es, Tmax, Tmin);
    const long double gama = ConstantePsicrometrica(Tm, z);
    // The radiation term weights Rn − G by delta; the wind term is scaled by the vapour deficit es
    // − ea. Both are divided by delta + gama·(1 + 0.34·u2).
    return Finito((0.408L * delta * (Rn - G) + gama * (900.0L / (Tm + 273.0L)) * u2 * (es - ea))
                  / (delta + gama * (1.0L + 0.34L * u2)));
}

long double PercentagemHorasDiurnas(long double phi, int J)
{
    // The yearly sum depends on the latitude alone; a station's twelve months
    // share it.
    thread_local long double ultimaLatitude = NAN, ultimaSoma = 0.0L;
    // The NaN start fails this comparison, so the first call on each thread computes the sum. A
    // NaN phi is recomputed on every call.
    if (!(phi == ultimaLatitude)) {
        long double soma = 0.0L;
        // Repeats the body of DuracaoMaximaInsolacao for each day 1..365, so the sum is the year's
        // total of maximum daylight hours.
        for (int d = 1; d <= 365; ++d)
            soma += UnFuncoes::ArcoCosseno(-std::tan(phi) * std::tan(0.409L * std::sin(2.0L * Pi * d / 365.0L - 1.39L)))
                    * 24.0L / Pi;
        ultimaSoma = soma;
        ultimaLatitude = phi;
    }
    // Returns the day's share of yearly daylight in percent. At phi = 0 every day gets the same
    // hours, so the result is 100 / 365 ≈ 0.274.
    return Finito(100.0L * DuracaoMaximaInsolacao(phi, J) / ultimaSoma);
}

long double FatorBlaneyCriddle(long double Tm, long double phi, int J)
{
    // The percentage of daylight multiplies a factor linear in the mean temperature.
    return PercentagemHorasDiurnas(phi, J) * (0.46L * Tm + 8.13L);
}

long double CoeficienteABlaneyCriddle(long double n, long double RH, long double phi, int J)
{
    // Falls by 1 for each unit of n/N and rises by 0.0043 per percent of RH.
    return Finito(0.0043L * RH - n / DuracaoMaximaInsolacao(phi, J) - 1.41L);
}

long double CoeficienteBBlaneyCriddle(long double n, long double RH, long double Ud, long double phi, int J)
{
    // r = n/N is computed once and used alone and in its product with RH.
    const long double r = n / DuracaoMaximaInsolacao(phi, J);
    return Finito(0.81917L - 0.0040922L * RH + 1.0705L * r + 0.065649L * Ud - 0.0059684L * RH * r
                  - 0.0005967L * RH * Ud);
}

long double CalcularEToBlaneyCriddle(long double Tmax, long double Tmin, long double n, long double RH,
                                     long double u2, long double phi, int J)
{
    const long double Tm = (Tmax + Tmin) / 2.0L;
    // Ud is the 2 m wind scaled by 1.33; only coefficient B uses it.
    const long double Ud = 1.33L * u2;
    return Finito(CoeficienteABlaneyCriddle(n, RH, phi, J)
                  + CoeficienteBBlaneyCriddle(n, RH, Ud, phi, J) * FatorBlaneyCriddle(Tm, phi, J));
}

long double CalcularEToHargreavesSamani(long double Tmax, long double Tmin, long double phi, int J,
                                        long double Gsc)
{
    // Rejected because sqrt(Tmax − Tmin) would be taken of a negative number. Equal extremes pass
    // and give 0.
    if (Tmax < Tmin)
        throw EMathError(QStringLiteral("Temperatura máxima menor que a mínima (%1 < %2)")
                             .arg(double(Tmax))
                             .arg(double(Tmin)));
    const long double Tm = (Tmax + Tmin) / 2.0L;
    return Finito(0.0023L * 0.408L * RadiacaoExtraterrestre(phi, J, Gsc) * (Tm + 17.8L) * std::sqrt(Tmax - Tmin));
}

}  // namespace UnETo
