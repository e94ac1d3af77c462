/*
 * Estimates evaporation by the Linacre method. CalcularEvaporacaoLinacre turns latitude into
 * radians and gets solar radiation from extraterrestrial radiation, scaled by a cloudiness factor
 * built from P. It takes the dew point from the temperatures and humidity, adds an altitude
 * factor, and combines these in one expression checked by UnFuncoes::Finito.
 */
#include "torvelin/Linacre.h"

#include "torvelin/Funcoes.h"

#include <cmath>
#include <numbers>

namespace UnLinacre {

namespace {
// (24 60 / pi) Gsc with Gsc = 0.082 MJ/m² per minute.
constexpr long double ConstanteRadiacao = 24.0L * 60.0L / std::numbers::pi_v<long double> * 0.082L;
}  // namespace

long double FatorAltitudeLinacre(long double z)
{
    return 1.0L - 8.7e-5L * z;
}

long double NebulosidadeLinacre(long double P)
{
    if (!(P >= 1.0L))
        P = 1.0L;  // also a NaN: the check below reports it
    const long double l = std::log10(P);
    // For P = 10, l = 1 and the factor is 1 + 0.51 + 1 = 2.51; P at or below 1 gives 1.
    return UnFuncoes::Finito(1.0L + 0.51L * l + l * l);
}

long double RadiacaoExtraterrestreLinacre(long double phi, int J)
{
    const long double ws = UnFuncoes::AnguloHorarioPorDoSol(phi, J);
    const long double d = UnFuncoes::DeclinacaoSolar(J);
    return UnFuncoes::Finito(ConstanteRadiacao * UnFuncoes::DistanciaRelativaTerraSol(J)
                             * (ws * std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::sin(ws)));
}

long double RadiacaoSolarLinacre(long double phi, int J, long double P)
{
    // A factor of 2.51 keeps 0.85 - 0.118 = 0.732 of the extraterrestrial radiation; a factor
    // above about 18.1 makes the fraction negative.
    return (0.85L - 0.047L * NebulosidadeLinacre(P)) * RadiacaoExtraterrestreLinacre(phi, J) / 0.0864L;
}

long double CalcularEvaporacaoLinacre(int J, long double T, long double Tmax, long double Tmin, long double RH,
                                      long double z, long double P, long double u2, long double latitude)
{
    UnFuncoes::Finito(P);
    const long double phi = UnFuncoes::GrausParaRadianos(latitude);
    const long double Rs = RadiacaoSolarLinacre(phi, J, P);
    const long double Td = UnFuncoes::TemperaturaPontoOrvalho(Tmax, Tmin, RH);
    const long double F = FatorAltitudeLinacre(z);
    return UnFuncoes::Finito((0.015L + 0.00042L * T + 1e-6L * z) * (0.8L * Rs - 40.0L + 2.5L * F * u2 * (T - Td)));
}

}  // namespace UnLinacre
