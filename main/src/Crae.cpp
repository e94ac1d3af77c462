/*
 * Binds the shared Morton calculation chain to one set of constants and exposes each stage of that
 * chain as a free function. The anonymous struct gives Morton::TCadeia its numeric constants and
 * two hooks: the base zenith albedo and the rule that combines ETW and ETP. Each wrapper packs its
 * arguments into a Morton::TEntrada in the fixed order {i, J, z, RH, T, n, phi, PA}. It then
 * forwards that entry to the static member of the same name. The wrappers hold no state, so they
 * can be called in any order.
 */
#include "torvelin/Crae.h"

#include "MortonCadeia.h"

namespace {

// Constants and hooks that Morton::TCadeia reads as its template argument. QuatroEpsilonSigma is
// kept equal to four times EpsilonSigma (4 × 5.22e-8 = 2.088e-7), so a change to one needs the
// same change to the other.
struct UnCraeConstantes {
    static constexpr long double EpsilonSigma = 5.22e-8L;
    static constexpr long double QuatroEpsilonSigma = 2.088e-7L;
    static constexpr long double fZ = 28.0L;
    static constexpr long double b0 = 1.0L;
    static constexpr long double b1 = 14.0L;
    static constexpr long double b2 = 1.2L;
    // Morton's published model takes the latitude by its absolute value, so
    // one climate gives one albedo north and south of the equator.
    static long double AlbedoZenitalBase(const Morton::TEntrada& e)
    {
        const long double pps = UnFuncoes::RazaoPressaoAtmosferica(e.z);
        const long double r = std::fabs(UnFuncoes::RadianosParaGraus(e.phi)) / 42.0L;
        // Inside this function the locals b1 and b2 hide the struct's constants of the same names.
        // At latitude 42 degrees r is 1 and the bracket is 3. With PA 1000 and pps 1, this gives
        // 0.26 - 0.36 = -0.10.
        const long double b1 = 0.26L - 0.00012L * e.PA * std::sqrt(pps) * (1.0L + r + r * r);
        const long double b2 = 0.5L * (0.91L - UnFuncoes::PressaoVaporMb(e.T, e.RH)
                                                   / UnFuncoes::PressaoSaturacaoVaporMb(e.T));
        // The smaller candidate wins, then it is clamped to [0.11, 0.17]. The -0.10 above becomes
        // 0.11. With PA 0 (b1 0.26) and a vapour-pressure ratio of 0.5 (b2 0.205), the result
        // becomes 0.17.
        long double b = b2 < b1 ? b2 : b1;
        if (b < 0.11L)
            b = 0.11L;
        if (b > 0.17L)
            b = 0.17L;
        return UnFuncoes::Finito(b);
    }
    // ETW counts twice against one ETP. ETW 100 and ETP 120 give (200 - 120) / 28.5 ≈ 2.81, and
    // the result turns negative once ETP exceeds twice ETW.
    static long double Resultado(long double ETW, long double ETP) { return (2.0L * ETW - ETP) / 28.5L; }
};

using Cadeia = Morton::TCadeia<UnCraeConstantes>;

}  // namespace

namespace UnCrae {

long double CalcularCRAE(int i, int J, long double z, long double RH, long double T, long double n, long double latitude, long double PA)
{
    // Only this entry point converts latitude from degrees. The other wrappers pass phi straight
    // into the entry, and AlbedoZenitalBase reads it as radians, so those wrappers must be given
    // radians.
    const long double phi = UnFuncoes::GrausParaRadianos(latitude);
    return Cadeia::Calcular({i, J, z, RH, T, n, phi, PA});
}

long double TemperaturaEquilibrio(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::TemperaturaEquilibrio({i, J, z, RH, T, n, phi, PA});
}

long double EvapotranspiracaoPotencial(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::EvapotranspiracaoPotencial({i, J, z, RH, T, n, phi, PA});
}

long double RadiacaoLiquidaTP(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::RadiacaoLiquidaTP({i, J, z, RH, T, n, phi, PA});
}

long double CoeficienteTransferenciaCalor(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::CoeficienteTransferenciaCalor({i, J, z, RH, T, n, phi, PA});
}

long double CoeficienteTransferenciaVapor(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::CoeficienteTransferenciaVapor({i, J, z, RH, T, n, phi, PA});
}

long double FatorEstabilidade(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::FatorEstabilidade({i, J, z, RH, T, n, phi, PA});
}

long double RadiacaoLiquida(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::RadiacaoLiquida({i, J, z, RH, T, n, phi, PA});
}

long double RadiacaoGlobal(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::RadiacaoGlobal({i, J, z, RH, T, n, phi, PA});
}

long double RadiacaoGlobalCeuClaro(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::RadiacaoGlobalCeuClaro({i, J, z, RH, T, n, phi, PA});
}

long double Albedo(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::Albedo({i, J, z, RH, T, n, phi, PA});
}

long double AlbedoCeuClaro(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::AlbedoCeuClaro({i, J, z, RH, T, n, phi, PA});
}

long double AlbedoZenitalCeuClaro(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::AlbedoZenitalCeuClaro({i, J, z, RH, T, n, phi, PA});
}

long double RadiacaoOndaLonga(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::RadiacaoOndaLonga({i, J, z, RH, T, n, phi, PA});
}

long double AlbedoZenitalBase(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA)
{
    return Cadeia::AlbedoZenitalBase({i, J, z, RH, T, n, phi, PA});
}

long double IncrementoTemperaturaEquilibrio(int i, int J, long double z, long double RH, long double T, long double n, long double phi, long double PA, long double TP)
{
    // TP travels beside the entry rather than inside it, so one set of climate inputs can be
    // evaluated at any TP the caller picks.
    return Cadeia::IncrementoTemperaturaEquilibrio({i, J, z, RH, T, n, phi, PA}, TP);
}

}  // namespace UnCrae
