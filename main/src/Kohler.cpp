/*
 * Estimates evaporation by the Kohler method. A radiation term, an aerodynamic term (vapour
 * pressure deficit and wind), the psychrometric constant and the slope of the saturation curve are
 * each built from the inputs. CalcularEvaporacaoKohler combines them, and each term passes through
 * UnFuncoes::Finito.
 */
#include "torvelin/Kohler.h"

#include "torvelin/Funcoes.h"

#include "merrowin/Excecoes.h"

#include <QString>
#include <cmath>

namespace UnKohler {

long double TermoRadiacaoKohler(long double T, long double R)
{
    // The negated test also throws for a NaN radiation, which a plain R <= 0 check would let
    // through to the logarithm.
    if (!(R > 0.0L))
        throw EMathError(QStringLiteral("Radiação nula ou negativa no método de Kohler"));
    return UnFuncoes::Finito(
        154.4L * std::exp((0.1024L - 0.010661L * std::log(0.239L * R)) * (1.8L * T - 180.0L) - 0.01544L));
}

long double ConstantePsicrometricaKohler(long double P)
{
    return 0.000661L * P;
}

long double TermoAerodinamicoKohler(long double u, long double /*T*/, long double Tmax, long double Tmin,
                                    long double RH)
{
    const long double deficit =
        UnFuncoes::PressaoSaturacaoVapor(Tmax, Tmin) - UnFuncoes::PressaoRealVapor(Tmax, Tmin, RH);
    return UnFuncoes::Finito(std::pow(deficit, 0.88L) * (0.37L + 0.00255L * u) * 7.518L);
}

long double DeclividadeKohler(long double T)
{
    const long double d = T + 237.3L;
    return UnFuncoes::Finito(2503.0L * std::exp(17.27L * T / d) / (d * d));
}

long double CalcularEvaporacaoKohler(long double T, long double Tmax, long double Tmin, long double RH,
                                     long double u2, long double R, long double z)
{
    const long double gama = ConstantePsicrometricaKohler(UnFuncoes::PressaoAtmosferica(T, z));
    const long double Q = TermoRadiacaoKohler(T, R);
    // T is handed on, but the term ignores it: only Tmax, Tmin and RH form the deficit.
    const long double Ea = TermoAerodinamicoKohler(86.4L * u2, T, Tmax, Tmin, RH);
    return UnFuncoes::Finito(0.7L * (Q + gama * Ea) / (gama + DeclividadeKohler(T)));
}

}  // namespace UnKohler
