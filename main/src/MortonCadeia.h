/*
 * Turns one month's inputs into evapotranspiration through a chain of static steps: sunshine
 * ratio, clear-sky albedo and global radiation, net radiation, a stability factor, vapour and heat
 * transfer coefficients, an iterated equilibrium temperature TP, and then potential and
 * wet-environment evapotranspiration. The template parameter supplies the constants and the albedo
 * base and final combination. Each plain method recomputes everything upstream of it. Each "De"
 * variant takes an upstream value already computed, so Termos and Calcular can compute the shared
 * values once and pass them on. Most results pass through UnFuncoes::Finito.
 */
#pragma once
// The chain of Morton's complementary-relationship models, shared by the
// lake (CRLE) and areal (CRAE) units, which differ only in the constants of
// `C`. Internal to those two units.
#include "torvelin/Funcoes.h"

#include "merrowin/Excecoes.h"

#include <QString>
#include <cmath>

namespace Morton {

// Inputs of one month; phi in radians.
struct TEntrada {
    // i feeds the noon zenith angle, extraterrestrial radiation and transmittances; J feeds only
    // the maximum sunshine duration.
    int i;
    int J;
    // T is in degrees Celsius, since the chain adds 273 to get kelvin; z reaches the chain only
    // through the pressure ratio.
    long double z, RH, T, n, phi, PA;
};

// C must provide AlbedoZenitalBase(const TEntrada&), EpsilonSigma, QuatroEpsilonSigma, fZ, b0, b1,
// b2 and Resultado(ETW, ETP).
template <class C>
struct TCadeia {
    using F = TEntrada;

    // S = n / N, taken as 1 above 1.
    static long double RazaoInsolacao(const F& e)
    {
        // S is capped only from above, so a negative n passes through unchanged.
        const long double S = UnFuncoes::Finito(e.n / UnFuncoes::DuracaoMaximaInsolacao(e.phi, e.J));
        return S > 1.0L ? 1.0L : S;
    }

    static long double GamaP(const F& e) { return 0.66L * UnFuncoes::RazaoPressaoAtmosferica(e.z); }

    static long double AlbedoZenitalBase(const F& e) { return C::AlbedoZenitalBase(e); }

    static long double AlbedoZenitalCeuClaro(const F& e)
    {
        const long double b = AlbedoZenitalBase(e);
        long double X = UnFuncoes::PressaoSaturacaoVaporMb(e.T) - UnFuncoes::PressaoVaporMb(e.T, e.RH);
        // X is the vapour deficit in mb, clamped to [0,1]. A deficit of 0.5 gives 1 - 0.25 = 0.75,
        // so the result is b + 0.75·(0.34 - b); a deficit of 1 mb or more gives b, and a saturated
        // month gives 0.34.
        if (X < 0.0L)
            X = 0.0L;
        if (X > 1.0L)
            X = 1.0L;
        return b + (0.34L - b) * (1.0L - X * X);
    }

    static long double AlbedoCeuClaro(const F& e)
    {
        const long double Z = UnFuncoes::AnguloZenitalMeioDia(e.i, e.phi);
        const long double zr = UnFuncoes::GrausParaRadianos(Z);
        // Z in degrees feeds exp(0.012Z) while the trigonometry uses radians; the denominator
        // vanishes as Z reaches 90 degrees.
        return UnFuncoes::Finito(AlbedoZenitalCeuClaro(e)
                                 * (std::exp(1.08L) - (2.16L * std::cos(zr) / 3.14159L + std::sin(zr))
                                                          * std::exp(0.012L * Z))
                                 / (1.473L * (1.0L - std::sin(zr))));
    }

    static long double RadiacaoGlobalCeuClaro(const F& e) { return RadiacaoGlobalCeuClaroDe(e, AlbedoCeuClaro(e)); }
    static long double RadiacaoGlobalCeuClaroDe(const F& e, long double a0)
    {
        const long double GE = UnFuncoes::RadiacaoExtraterrestreMorton(e.i, e.phi);
        const long double tau = UnFuncoes::TransmitanciaCeuClaro(e.i, e.z, e.T, e.RH, e.phi);
        const long double taua = UnFuncoes::TransmitanciaAbsorcao(e.i, e.z, e.T, e.RH, e.phi);
        return UnFuncoes::Finito(GE * tau * (1.0L + (1.0L - tau / taua) * (1.0L + a0 * tau)));
    }

    static long double RadiacaoGlobal(const F& e) { return RadiacaoGlobalDe(e, AlbedoCeuClaro(e)); }
    static long double RadiacaoGlobalDe(const F& e, long double a0)
    {
        const long double S = RazaoInsolacao(e);
        const long double GE = UnFuncoes::RadiacaoExtraterrestreMorton(e.i, e.phi);
        // Clear-sky radiation is weighted by S, plus a diffuse share of GE. With S = 1 only the
        // clear-sky term remains; S = 0 gives 0.08·GE; S = 0.5 gives half the clear-sky value plus
        // 0.115·GE.
        return S * RadiacaoGlobalCeuClaroDe(e, a0) + (0.08L + 0.30L * S) * (1.0L - S) * GE;
    }

    static long double Albedo(const F& e) { return AlbedoDe(e, AlbedoCeuClaro(e)); }
    static long double AlbedoDe(const F& e, long double a0)
    {
        const long double S = RazaoInsolacao(e);
        const long double Z = UnFuncoes::AnguloZenitalMeioDia(e.i, e.phi);
        // S = 1 keeps a0; S = 0 with Z = 33 degrees gives a0·0.9.
        return a0 * (S + (1.0L - S) * (1.0L - Z / 330.0L));
    }

    static long double RadiacaoOndaLonga(const F& e)
    {
        const long double pps = UnFuncoes::RazaoPressaoAtmosferica(e.z);
        const long double rhoc =
            UnFuncoes::AcrescimoRadiacaoNuvens(e.T, e.RH, e.z, RazaoInsolacao(e));
        const long double tk = e.T + 273.0L;
        const long double corpoNegro = C::EpsilonSigma * tk * tk * tk * tk;
        const long double B =
            corpoNegro * (1.0L - (1.0L + rhoc) * (0.71L + 0.007L * UnFuncoes::PressaoVaporMb(e.T, e.RH) * pps));
        // The long-wave loss never drops below 3% of the black-body term, however cloudy or humid
        // the month.
        const long double minimo = 0.03L * corpoNegro;
        return UnFuncoes::Finito(B < minimo ? minimo : B);
    }

    static long double RadiacaoLiquida(const F& e)
    {
        // a0 is computed once and shared by the albedo and the global radiation.
        const long double a0 = AlbedoCeuClaro(e);
        return UnFuncoes::Finito((1.0L - AlbedoDe(e, a0)) * RadiacaoGlobalDe(e, a0) - RadiacaoOndaLonga(e));
    }

    // A negative net radiation enters as 0 (the factor would swing and could
    // divide by zero), and saturated air (v - vD <= 0) gives 1.
    static long double FatorEstabilidade(const F& e) { return FatorEstabilidadeDe(e, RadiacaoLiquida(e)); }
    static long double FatorEstabilidadeDe(const F& e, long double RT)
    {
        const long double v = UnFuncoes::PressaoSaturacaoVaporMb(e.T);
        const long double vD = UnFuncoes::PressaoVaporMb(e.T, e.RH);
        // Saturated or supersaturated air returns 1 before the radiation is looked at.
        if (v - vD <= 0.0L)
            return 1.0L;
        if (RT < 0.0L)
            RT = 0.0L;
        const long double pps = UnFuncoes::RazaoPressaoAtmosferica(e.z);
        long double termo = 0.0L;
        // With RT at 0 the radiation term is skipped, so xi = 1/(0.28·(1 + vD/v)); for vD/v = 0.5
        // that is about 2.38.
        if (RT != 0.0L)
            termo = UnFuncoes::DeclividadeCurvaSaturacao(e.T) * RT
                    / (GamaP(e) * std::sqrt(1.0L / pps) * C::fZ * C::b0 * (v - vD));
        const long double xi = UnFuncoes::Finito(1.0L / (0.28L * (1.0L + vD / v) + termo));
        // xi is at least 1, which keeps the division in CoeficienteTransferenciaVaporDe finite.
        return xi <= 1.0L ? 1.0L : xi;
    }

    static long double CoeficienteTransferenciaVapor(const F& e)
    {
        return CoeficienteTransferenciaVaporDe(e, FatorEstabilidade(e));
    }
    static long double CoeficienteTransferenciaVaporDe(const F& e, long double xi)
    {
        const long double pps = UnFuncoes::RazaoPressaoAtmosferica(e.z);
        return UnFuncoes::Finito(std::sqrt(1.0L / pps) * C::fZ / xi);
    }

    static long double CoeficienteTransferenciaCalor(const F& e)
    {
        return CoeficienteTransferenciaCalorDe(e, CoeficienteTransferenciaVapor(e));
    }
    static long double CoeficienteTransferenciaCalorDe(const F& e, long double fT)
    {
        const long double tk = e.T + 273.0L;
        return UnFuncoes::Finito(GamaP(e) + C::QuatroEpsilonSigma * tk * tk * tk / fT);
    }

    // The values of the chain that do not depend on TP, each computed once.
    struct TTermos {
        long double RT, fT, lambda;
    };
    // The order is forced: the stability factor needs RT, fT needs the stability factor, and
    // lambda needs fT.
    static TTermos Termos(const F& e)
    {
        TTermos t;
        t.RT = RadiacaoLiquida(e);
        t.fT = CoeficienteTransferenciaVaporDe(e, FatorEstabilidadeDe(e, t.RT));
        t.lambda = CoeficienteTransferenciaCalorDe(e, t.fT);
        return t;
    }

    // One step of the equilibrium temperature from TP.
    static long double IncrementoTemperaturaEquilibrio(const F& e, long double TP)
    {
        // Recomputes RT, fT and lambda on every call, several times over, unlike
        // TemperaturaEquilibrioDe, which reuses a TTermos.
        const long double lambda = CoeficienteTransferenciaCalor(e);
        const long double fT = CoeficienteTransferenciaVapor(e);
        return Passo(e, TP, lambda, fT, RadiacaoLiquida(e));
    }

    static long double Passo(const F& e, long double TP, long double lambda, long double fT, long double RT)
    {
        const long double vD = UnFuncoes::PressaoVaporMb(e.T, e.RH);
        // Newton step on the energy-balance residual f(TP) = lambda·(T - TP) + vD + RT/fT - v(TP).
        // Its derivative is -(lambda + slope), so the step is f divided by lambda + slope.
        return UnFuncoes::Finito((lambda * (e.T - TP) + vD + RT / fT - UnFuncoes::PressaoSaturacaoVaporMb(TP))
                                 / (lambda + UnFuncoes::DeclividadeCurvaSaturacao(TP)));
    }

    // Newton steps from T until one is at most 0.01 (that one included);
    // more than 100 steps throw EMathError.
    static long double TemperaturaEquilibrio(const F& e) { return TemperaturaEquilibrioDe(e, Termos(e)); }
    static long double TemperaturaEquilibrioDe(const F& e, const TTermos& t)
    {
        // The iteration starts from the air temperature.
        long double TP = e.T;
        for (int passo = 0; passo < 100; ++passo) {
            const long double delta = Passo(e, TP, t.lambda, t.fT, t.RT);
            TP += delta;
            if (std::fabs(delta) <= 0.01L)
                return TP;
        }
        // Reached only when none of 100 steps was 0.01 or smaller in size.
        throw EMathError(QStringLiteral("A temperatura de equilíbrio não convergiu em 100 passos"));
    }

    static long double EvapotranspiracaoPotencial(const F& e)
    {
        const TTermos t = Termos(e);
        return EvapotranspiracaoPotencialDe(e, t, TemperaturaEquilibrioDe(e, t));
    }
    static long double EvapotranspiracaoPotencialDe(const F& e, const TTermos& t, long double TP)
    {
        // Net radiation less the transfer term driven by the difference between TP and T.
        return UnFuncoes::Finito(t.RT - t.lambda * t.fT * (TP - e.T));
    }

    static long double RadiacaoLiquidaTP(const F& e)
    {
        const TTermos t = Termos(e);
        const long double TP = TemperaturaEquilibrioDe(e, t);
        return RadiacaoLiquidaTPDe(e, t, TP, EvapotranspiracaoPotencialDe(e, t, TP));
    }
    static long double RadiacaoLiquidaTPDe(const F& e, const TTermos& t, long double TP, long double ETP)
    {
        // Adds back the sensible-heat share gamma·fT·(TP - T) to ETP.
        return UnFuncoes::Finito(ETP + GamaP(e) * t.fT * (TP - e.T));
    }

    // TP is the same whichever step asks for it, so it is found once.
    static long double Calcular(const F& e)
    {
        const TTermos t = Termos(e);
        const long double TP = TemperaturaEquilibrioDe(e, t);
        const long double ETP = EvapotranspiracaoPotencialDe(e, t, TP);
        const long double RTP = RadiacaoLiquidaTPDe(e, t, TP, ETP);
        // ETW is kept within [ETP/2, ETP]. With ETP = 100, an ETW of 30 becomes 50 and an ETW of
        // 120 becomes 100.
        long double ETW = C::b1 + C::b2 * RTP / (1.0L + GamaP(e) / UnFuncoes::DeclividadeCurvaSaturacao(TP));
        if (ETW <= ETP / 2.0L)
            ETW = ETP / 2.0L;
        else if (ETP <= ETW)
            ETW = ETP;
        return UnFuncoes::Finito(C::Resultado(ETW, ETP));
    }
};

}  // namespace Morton
