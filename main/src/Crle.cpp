/*
 * Binds the shared Morton calculation chain to the CRLE constants and exposes each stage of that
 * chain as a free function taking one climate entry. Every wrapper builds a Morton::TEntrada in
 * the order {i, J, z, RH, T, n, phi, PA} with PA fixed at 0, then forwards it to the static member
 * of the same name. CalcularCRLE alone takes latitude in degrees; the rest take phi already in
 * radians.
 */
#include "torvelin/Crle.h"

#include "MortonCadeia.h"

namespace {

// Here the base zenith albedo is a fixed 0.05 that ignores the entry. QuatroEpsilonSigma again
// equals four times EpsilonSigma (4 × 5.5e-8 = 2.2e-7), and the two must change together.
struct UnCrleConstantes {
    static constexpr long double EpsilonSigma = 5.5e-8L;
    static constexpr long double QuatroEpsilonSigma = 2.2e-7L;
    static constexpr long double fZ = 25.0L;
    static constexpr long double b0 = 1.12L;
    static constexpr long double b1 = 13.0L;
    static constexpr long double b2 = 1.12L;
    static long double AlbedoZenitalBase(const Morton::TEntrada&) { return 0.05L; }
    // ETP is ignored and the result is ETW alone, scaled. ETW 57 gives 57 / 28.5 = 2.0, whatever
    // ETP is.
    static long double Resultado(long double ETW, long double /*ETP*/) { return ETW / 28.5L; }
};

using Cadeia = Morton::TCadeia<UnCrleConstantes>;

}  // namespace

namespace UnCrle {

long double CalcularCRLE(int i, int J, long double z, long double RH, long double T, long double n, long double latitude)
{
    const long double phi = UnFuncoes::GrausParaRadianos(latitude);
    // PA is 0 in every entry built in this file, and the albedo hook above never reads it. The
    // conversion from degrees happens only here, so a caller of the other wrappers who passes
    // degrees gets wrong results without any error.
    return Cadeia::Calcular({i, J, z, RH, T, n, phi, 0.0L});
}

long double TemperaturaEquilibrio(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::TemperaturaEquilibrio({i, J, z, RH, T, n, phi, 0.0L});
}

long double EvapotranspiracaoPotencial(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::EvapotranspiracaoPotencial({i, J, z, RH, T, n, phi, 0.0L});
}

long double RadiacaoLiquidaTP(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::RadiacaoLiquidaTP({i, J, z, RH, T, n, phi, 0.0L});
}

long double CoeficienteTransferenciaCalor(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::CoeficienteTransferenciaCalor({i, J, z, RH, T, n, phi, 0.0L});
}

long double CoeficienteTransferenciaVapor(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::CoeficienteTransferenciaVapor({i, J, z, RH, T, n, phi, 0.0L});
}

long double FatorEstabilidade(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::FatorEstabilidade({i, J, z, RH, T, n, phi, 0.0L});
}

long double RadiacaoLiquida(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::RadiacaoLiquida({i, J, z, RH, T, n, phi, 0.0L});
}

long double RadiacaoGlobal(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::RadiacaoGlobal({i, J, z, RH, T, n, phi, 0.0L});
}

long double RadiacaoGlobalCeuClaro(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::RadiacaoGlobalCeuClaro({i, J, z, RH, T, n, phi, 0.0L});
}

long double Albedo(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::Albedo({i, J, z, RH, T, n, phi, 0.0L});
}

long double AlbedoCeuClaro(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::AlbedoCeuClaro({i, J, z, RH, T, n, phi, 0.0L});
}

long double AlbedoZenitalCeuClaro(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::AlbedoZenitalCeuClaro({i, J, z, RH, T, n, phi, 0.0L});
}

long double RadiacaoOndaLonga(int i, int J, long double z, long double RH, long double T, long double n, long double phi)
{
    return Cadeia::RadiacaoOndaLonga({i, J, z, RH, T, n, phi, 0.0L});
}

long double IncrementoTemperaturaEquilibrio(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double TP)
{
    // TP is passed beside the entry, not inside it, so the same entry can be evaluated at any TP
    // the caller chooses.
    return Cadeia::IncrementoTemperaturaEquilibrio({i, J, z, RH, T, n, phi, 0.0L}, TP);
}

}  // namespace UnCrle
