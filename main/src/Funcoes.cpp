/*
 * Solar, vapour-pressure and radiation quantities for evapotranspiration, in two groups: one set
 * of formulas in kPa and radians (FAO section), and one in millibars with a step count `i` (Morton
 * section). Many functions are built from the others. For example, TransmitanciaCeuClaro combines
 * CossenoZenitalMedio, RazaoPressaoAtmosferica, CoeficienteTurbidez and AguaPrecipitavel. Invalid
 * steps are reported by throwing EMathError, not by returning NaN or infinity. Finito checks
 * results for that, and ArcoCosseno checks its argument before calling acos. Latitudes `phi` are
 * in radians throughout.
 */
#include "torvelin/Funcoes.h"

#include "merrowin/Excecoes.h"

#include <QString>
#include <cmath>
#include <numbers>

namespace UnFuncoes {

namespace {
constexpr long double Pi = std::numbers::pi_v<long double>;

// Both helpers take degrees. The Morton formulas below are written in degrees, so they go through
// these instead of calling std::sin and std::cos directly.
long double SenoGraus(long double graus) { return std::sin(GrausParaRadianos(graus)); }
long double CossenoGraus(long double graus) { return std::cos(GrausParaRadianos(graus)); }

// e°(T), kPa, rounded to double as the sum takes it.
double PressaoSaturacaoTemperatura(long double T)
{
    // At T = 0 the exponent is 0, so the result is 0.6108. At T = 20 the exponent is 345.4 / 257.3
    // ≈ 1.342, giving about 0.6108 × 3.83 ≈ 2.34 kPa.
    return static_cast<double>(0.6108L * std::exp(17.27L * T / (T + 237.3L)));
}
}  // namespace

// Acts as a gate for the whole file: an infinite or NaN intermediate raises EMathError here, so it
// cannot reach a caller as a number.
long double Finito(long double x)
{
    if (!std::isfinite(x))
        throw EMathError(QStringLiteral("Operação de ponto flutuante inválida"));
    return x;
}

long double ArcoCosseno(long double x)
{
    // The test is written as a negation so that NaN, which fails both comparisons, is rejected
    // along with values outside -1..1.
    if (!(x >= -1.0L && x <= 1.0L))
        throw EMathError(QStringLiteral("Argumento do arco cosseno fora do intervalo -1..1"));
    return std::acos(x);
}

long double GrausParaRadianos(long double graus) { return graus * Pi / 180.0L; }
long double RadianosParaGraus(long double radianos) { return radianos * 180.0L / Pi; }

// --- FAO form

long double DistanciaRelativaTerraSol(int J)
{
    // Gives 1.033 when the cosine term is 1 (J = 0) and 0.967 when it is -1.
    return 1.0L + 0.033L * std::cos(6.28318L * J / 365.0L);
}

long double DeclinacaoSolar(int J)
{
    return 0.409L * std::sin(J * 6.28318L / 365.0L - 1.405L);
}

long double AnguloHorarioPorDoSol(long double phi, int J)
{
    // At high latitudes with a large declination, -tan(phi)·tan(δ) leaves -1..1, and ArcoCosseno
    // throws instead of returning NaN.
    return ArcoCosseno(-std::tan(phi) * std::tan(DeclinacaoSolar(J)));
}

long double DuracaoMaximaInsolacao(long double phi, int J)
{
    return 24.0L * AnguloHorarioPorDoSol(phi, J) / 3.14159L;
}

long double PressaoSaturacaoVapor(long double Tmax, long double Tmin)
{
    const long double a = PressaoSaturacaoTemperatura(Tmax);
    const long double b = PressaoSaturacaoTemperatura(Tmin);
    // Averages the pressures at Tmax and Tmin rather than taking the pressure at the mean
    // temperature. With Tmax 20 and Tmin 0, (2.34 + 0.61) / 2 ≈ 1.47 kPa.
    return Finito((a + b) / 2.0L);
}

long double PressaoRealVapor(long double Tmax, long double Tmin, long double RH)
{
    return PressaoSaturacaoVapor(Tmax, Tmin) * RH / 100.0L;
}

long double TemperaturaPontoOrvalho(long double Tmax, long double Tmin, long double RH)
{
    const long double ea = PressaoRealVapor(Tmax, Tmin, RH);
    // An RH of 0 gives ea = 0, and log(0) is not finite. The negated test also rejects a NaN ea.
    if (!(ea > 0.0L))
        throw EMathError(QStringLiteral("Logaritmo de número não positivo no ponto de orvalho"));
    const long double l = std::log(ea);
    // With ea = 1 kPa, l = 0 and the result is 116.91 / 16.78 ≈ 6.97.
    return Finito((116.91L + 237.3L * l) / (16.78L - l));
}

long double PressaoAtmosferica(long double /*T*/, long double z)
{
    // At z = 0 the base is 1, so the result is 101.3.
    return Finito(101.3L * std::pow((293.0L - 0.0065L * z) / 293.0L, 5.26L));
}

// --- Morton

long double RazaoPressaoAtmosferica(long double z)
{
    // Gives the ratio to sea-level pressure: 1 at z = 0, and smaller as z rises.
    return Finito(std::pow((288.0L - 0.0065L * z) / 288.0L, 5.256L));
}

long double PressaoSaturacaoVaporMb(long double T)
{
    return Finito(6.11L * std::exp(17.27L * T / (T + 237.3L)));
}

long double PressaoVaporMb(long double T, long double RH)
{
    return PressaoSaturacaoVaporMb(T) * RH / 100.0L;
}

long double DeclividadeCurvaSaturacao(long double T)
{
    const long double d = T + 237.3L;
    // At T = 0: 4098.17 × 6.11 / 237.3² ≈ 25040 / 56311 ≈ 0.445.
    return Finito(4098.17L * PressaoSaturacaoVaporMb(T) / (d * d));
}

long double RaioVetorTerrestre(int i)
{
    return 1.0L + SenoGraus(29.5L * i - 106.0L) / 60.0L;
}

long double DeclinacaoMorton(int i)
{
    return GrausParaRadianos(23.2L * SenoGraus(29.5L * i - 94.0L));
}

long double CossenoLatitudeDeclinacao(int i, long double phi)
{
    return std::cos(phi - DeclinacaoMorton(i));
}

long double AnguloZenitalMeioDia(int i, long double phi)
{
    return RadianosParaGraus(ArcoCosseno(CossenoLatitudeDeclinacao(i, phi)));
}

long double CossenoAnguloHorarioMorton(int i, long double phi)
{
    const long double theta = DeclinacaoMorton(i);
    // Finito catches the division when cos(phi)·cos(theta) reaches 0.
    return Finito(1.0L - CossenoLatitudeDeclinacao(i, phi) / (std::cos(phi) * std::cos(theta)));
}

long double AnguloHorarioMorton(int i, long double phi)
{
    return RadianosParaGraus(ArcoCosseno(CossenoAnguloHorarioMorton(i, phi)));
}

long double CossenoZenitalMedio(int i, long double phi)
{
    const long double theta = DeclinacaoMorton(i);
    const long double omega = AnguloHorarioMorton(i, phi);
    // The sin(ω)/ω term takes ω in degrees and rescales it to radians. An ω of 0 produces 0/0,
    // which Finito turns into EMathError.
    return Finito(CossenoLatitudeDeclinacao(i, phi)
                  + std::cos(phi) * std::cos(theta) * (SenoGraus(omega) / omega * 180.0L / 3.14159L - 1.0L));
}

long double RadiacaoExtraterrestreMorton(int i, long double phi)
{
    const long double rho = RaioVetorTerrestre(i);
    return Finito((1354.0L / (rho * rho)) * (AnguloHorarioMorton(i, phi) / 180.0L) * CossenoZenitalMedio(i, phi));
}

long double AguaPrecipitavel(long double T, long double RH)
{
    // The denominator 0.49 + T/129 reaches zero near T = -63.21. Rejecting T ≤ -63.2 keeps every
    // division done here on a positive denominator.
    if (T <= -63.2L)
        throw EMathError(QStringLiteral("Temperatura do ar fora do domínio do modelo (%1 °C)")
                             .arg(static_cast<double>(T)));
    return Finito(PressaoVaporMb(T, RH) / (0.49L + T / 129.0L));
}

long double CoeficienteTurbidez(int i, long double T, long double z, long double phi)
{
    // c is clamped to 0..5. For example, T = 30 gives -9, clamped to 0; T = 10 gives 11, clamped
    // to 5; T = 18 gives 3.
    long double c = 21.0L - T;
    if (c < 0.0L)
        c = 0.0L;
    if (c > 5.0L)
        c = 5.0L;
    const long double cz = CossenoZenitalMedio(i, phi);
    return Finito((0.5L + 2.5L * cz * cz) * std::exp(c * (RazaoPressaoAtmosferica(z) - 1.0L)));
}

long double TransmitanciaCeuClaro(int i, long double z, long double T, long double RH, long double phi)
{
    const long double cz = CossenoZenitalMedio(i, phi);
    const long double pps = RazaoPressaoAtmosferica(z);
    const long double j = CoeficienteTurbidez(i, T, z, phi);
    const long double W = AguaPrecipitavel(T, RH);
    long double e = -0.089L * std::pow(pps / cz, 0.75L) - 0.083L * std::pow(j / cz, 0.9L)
                    - 0.029L * std::pow(W / cz, 0.6L);
    Finito(e);
    // The exponent is floored at -675, so the transmittance returned is never below exp(-675).
    if (e < -675.0L)
        e = -675.0L;
    return std::exp(e);
}

long double TransmitanciaAbsorcao(int i, long double z, long double T, long double RH, long double phi)
{
    const long double cz = CossenoZenitalMedio(i, phi);
    const long double j = CoeficienteTurbidez(i, T, z, phi);
    const long double W = AguaPrecipitavel(T, RH);
    const long double m1 = std::sqrt(0.0029L) * std::pow(W / cz, 0.3L);
    const long double m2 = 0.029L * std::pow(W / cz, 0.6L);
    // The absorption term uses the smaller of the two power laws in W/cz.
    const long double m = m2 < m1 ? m2 : m1;
    const long double e = Finito(-0.0415L * std::pow(j / cz, 0.9L) - m);
    return std::exp(e < -675.0L ? -675.0L : e);
}

long double AcrescimoRadiacaoNuvens(long double T, long double RH, long double z, long double S)
{
    // zeta is clamped to 0..1, and a NaN ends as 0 because it fails the first test. With a
    // humidity ratio of 0.6 and S = 0.1, zeta = 10 × (0.6 − 0.1 − 0.42) = 0.8.
    long double zeta = 10.0L * (PressaoVaporMb(T, RH) / PressaoSaturacaoVaporMb(T) - S - 0.42L);
    if (!(zeta > 0.0L))
        zeta = 0.0L;
    if (!(zeta < 1.0L))
        zeta = 1.0L;
    const long double u = 1.0L - S;
    return Finito(0.18L * ((1.0L - zeta) * u * u + zeta * std::sqrt(u)) / RazaoPressaoAtmosferica(z));
}

}  // namespace UnFuncoes
