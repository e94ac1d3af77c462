// The evaporation models against an independent implementation of the same
// formulas (values to 7 significant digits, relative tolerance 1e-6) and the
// published FAO-56 examples (at their published precision).
#include "torvelin/BalancoHidrico.h"
#include "torvelin/Crae.h"
#include "torvelin/Crle.h"
#include "torvelin/ETo.h"
#include "torvelin/Funcoes.h"
#include "torvelin/Kohler.h"
#include "torvelin/Linacre.h"
#include "torvelin/TanqueClasseA.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <array>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

// Pi as long double, so Rad keeps long double precision.
constexpr long double Pi = std::numbers::pi_v<long double>;
long double Rad(long double graus) { return graus * Pi / 180.0L; }

// One part in a million plus 1e-12, matching reference values given to seven significant digits.
#define EXPECT_REL(valor, esperado)                                                                            \
    EXPECT_NEAR(static_cast<double>(valor), (esperado), 1e-6 * std::fabs(double(esperado)) + 1e-12)

// Rounded to the published decimals.
double Publicado(long double v, int decimais)
{
    // RoundTo counts digits as powers of ten, so a negative count means decimals: Publicado(81.77,
    // 1) rounds at 10^-1 to 81.8.
    return static_cast<double>(RoundTo(v, -decimais));
}

TEST(RoundTo, HalvesGoToEvenAtTheChosenDigit)
{
    // 1234.5 lies halfway between 1234 and 1235 and goes to the even 1234; at digit 2, 1250 goes
    // to 1200 and 1350 to 1400.
    EXPECT_DOUBLE_EQ(double(RoundTo(1234.5L, 0)), 1234.0);
    EXPECT_DOUBLE_EQ(double(RoundTo(1250.0L, 2)), 1200.0);
    EXPECT_DOUBLE_EQ(double(RoundTo(1350.0L, 2)), 1400.0);
    EXPECT_DOUBLE_EQ(double(RoundTo(0.25L, -1)), 0.2);
    EXPECT_DOUBLE_EQ(double(RoundTo(-0.35L, -1)), -0.4);
    EXPECT_DOUBLE_EQ(double(RoundTo(1234.5678L, -2)), 1234.57);
    // NaN cannot be rounded and throws EMathError instead of returning.
    EXPECT_THROW(RoundTo(NAN, -1), EMathError);
}

// ------------------------------------------------------------- FAO-56

TEST(FAO56, PublishedExamples)
{
    // Each result is rounded to the digits the published example prints before the exact
    // comparison.
    EXPECT_EQ(Publicado(UnETo::PressaoAtmosferica(0, 1800), 1), 81.8);
    EXPECT_EQ(Publicado(UnETo::ConstantePsicrometrica(0, 1800), 3), 0.054);
    EXPECT_EQ(Publicado(UnETo::PressaoSaturacaoVapor(24.5L, 15), 2), 2.39);

    // Example 8: 20° S, 3 September.
    const long double phi8 = Rad(-20);
    EXPECT_EQ(Publicado(UnETo::DistanciaRelativaTerraSol(246), 3), 0.985);
    EXPECT_EQ(Publicado(UnETo::DeclinacaoSolar(246), 3), 0.120);
    EXPECT_EQ(Publicado(UnETo::AnguloHorarioPorDoSol(phi8, 246), 3), 1.527);
    EXPECT_EQ(Publicado(UnETo::RadiacaoExtraterrestre(phi8, 246, 0.082L), 1), 32.2);
    EXPECT_EQ(Publicado(UnETo::DuracaoMaximaInsolacao(phi8, 246), 1), 11.7);

    // Example 10: 22°54' S, 15 May, 7.1 hours of sunshine.
    EXPECT_EQ(Publicado(UnETo::RadiacaoSolar(7.1L, Rad(-(22 + 54 / 60.0L)), 135, 0.082L), 1), 14.5);
    // A 3.2 m/s wind measured at 10 m becomes 2.4 m/s at 2 m.
    EXPECT_EQ(Publicado(UnETo::VelocidadeVento2m(3.2L, 10), 1), 2.4);

    // Example 17: 13°44' N, April.
    const long double phi17 = Rad(13 + 44 / 60.0L);
    EXPECT_EQ(Publicado(UnETo::RadiacaoExtraterrestre(phi17, 105, 0.082L), 2), 38.06);
    EXPECT_EQ(Publicado(UnETo::DuracaoMaximaInsolacao(phi17, 105), 2), 12.31);
    EXPECT_EQ(Publicado(UnETo::RadiacaoSolar(8.5L, phi17, 105, 0.082L), 2), 22.65);
}

TEST(FAO56, VariantsOfThisSystem)
{
    // The slope takes es, not e°(Tm) (FAO gives 0.2458 here).
    EXPECT_REL(UnETo::DeclividadeCurvaSaturacao(4.421798L, 34.8L, 25.6L), 0.2532347);
    const long double phi17 = Rad(13 + 44 / 60.0L);
    const long double Rs = UnETo::RadiacaoSolar(8.5L, phi17, 105, 0.082L);
    // The previous month's Tmax and Tmin are each one degree below this month's.
    EXPECT_REL(UnETo::CalcularEToPenmanMonteith(34.8L, 25.6L, 8.5L, 64.45342L, 2, phi17, 2, 105, Rs, 33.8L, 24.6L,
                                                0.082L, 0.23L),
               5.717636);
    // The Morton-family declination keeps 6.28318 and the offset 1.405.
    EXPECT_REL(UnFuncoes::DeclinacaoSolar(246), 0.1255094);
}

// ------------------------------------------------------------- Morton

struct CasoMorton {
    // i is the month and J the day of year given to both models; crle and crae are the reference
    // results.
    int i, J;
    long double z, RH, T, n, lat;
    double crle, crae;
};

class MortonTest : public ::testing::TestWithParam<CasoMorton> {};

TEST_P(MortonTest, MatchesIndependentImplementation)
{
    const CasoMorton c = GetParam();
    EXPECT_REL(UnCrle::CalcularCRLE(c.i, c.J, c.z, c.RH, c.T, c.n, c.lat), c.crle);
    // CRAE's last argument is 1400 in every case.
    EXPECT_REL(UnCrae::CalcularCRAE(c.i, c.J, c.z, c.RH, c.T, c.n, c.lat, 1400), c.crae);
}

// The first and last cases differ only in UR, 75 against 100.
INSTANTIATE_TEST_SUITE_P(
    Casos, MortonTest,
    ::testing::Values(CasoMorton{1, 15, 500, 75, 25, 6.5L, -20, 5.425805, 4.572277},
                      // With |latitude| in the albedo base (0.686 with the signed one).
                      CasoMorton{8, 227, 500, 55, 22, 8.5L, -20, 3.862061, 1.001690},
                      CasoMorton{7, 196, 200, 60, 24, 10, 35, 6.067096, 3.905166},
                      // Net radiation below zero: xi takes max(RT, 0).
                      CasoMorton{6, 166, 800, 95, 8, 1.967541L, -33, 0.0886571, 0.0983381},
                      // Saturated air: xi = 1.
                      CasoMorton{1, 15, 500, 100, 25, 6.5L, -20, 2.314356, 2.357540}));

TEST(Morton, LimitsOfTheWetEnvironmentValue)
{
    // One Newton step already below 0.01.
    EXPECT_REL(UnCrae::CalcularCRAE(1, 15, 0, 60, 15, 10.472871L, -20, 1400), 4.329622);
    // ETW above ETP: ETW = ETP, result ETP / 28.5.
    const long double phi = Rad(-20);
    const long double r = UnCrae::CalcularCRAE(1, 15, 0, 80, 5, 6.545544L, -20, 1400);
    EXPECT_REL(r, 3.053317);
    // The same result is reached through ETP divided by 28.5, so the cap is checked by route as
    // well as by number.
    EXPECT_REL(r, double(UnCrae::EvapotranspiracaoPotencial(1, 15, 0, 80, 5, 6.545544L, phi, 1400) / 28.5L));
    // ETW at or below ETP / 2: no areal evapotranspiration.
    EXPECT_EQ(double(UnCrae::CalcularCRAE(1, 15, 0, 20, 10, 0.654554L, -20, 1400)), 0.0);
}

TEST(Morton, AlbedoBaseIsTheSameNorthAndSouth)
{
    // The same inputs at 20° S and 20° N must give one value, since the base takes |latitude|.
    const long double sul = UnCrae::AlbedoZenitalBase(8, 227, 500, 55, 22, 8.5L, Rad(-20), 1400);
    const long double norte = UnCrae::AlbedoZenitalBase(8, 227, 500, 55, 22, 8.5L, Rad(20), 1400);
    EXPECT_EQ(double(sul), double(norte));
}

TEST(Morton, StabilityFactorStaysFiniteWithNegativeNetRadiation)
{
    const long double phi = Rad(-33);
    // Precondition: net radiation is negative for these inputs, otherwise the test would check
    // nothing.
    ASSERT_LT(double(UnCrle::RadiacaoLiquida(6, 166, 800, 95, 8, 1.967541L, phi)), 0.0);
    const long double xi = UnCrle::FatorEstabilidade(6, 166, 800, 95, 8, 1.967541L, phi);
    EXPECT_TRUE(std::isfinite(double(xi)));
    EXPECT_GE(double(xi), 1.0);
    EXPECT_LT(double(xi), 2.0);  // 15.5 with the raw RT
}

TEST(Morton, SunshineAboveTheDaylightIsTheDaylight)
{
    // N is the day's longest possible sunshine; n above it gives the same result as n = N.
    const long double N = UnFuncoes::DuracaoMaximaInsolacao(Rad(-20), 15);
    EXPECT_EQ(double(UnCrle::CalcularCRLE(1, 15, 500, 75, 25, N + 3, -20)),
              double(UnCrle::CalcularCRLE(1, 15, 500, 75, 25, N, -20)));
}

TEST(Morton, InputsOutsideTheDomainThrow)
{
    // Polar night: the hour-angle cosines leave -1..1.
    EXPECT_THROW(UnCrle::CalcularCRLE(6, 166, 0, 60, 5, 0, -80), EMathError);
    EXPECT_THROW(UnFuncoes::AnguloHorarioPorDoSol(Rad(80), 172), EMathError);
    EXPECT_THROW(UnFuncoes::AguaPrecipitavel(-63.2L, 50), EMathError);
    EXPECT_THROW(UnCrae::CalcularCRAE(1, 15, 0, 60, -70, 5, -20, 1400), EMathError);
    // A NaN humidity throws instead of passing through to the result.
    EXPECT_THROW(UnCrle::CalcularCRLE(1, 15, 0, NAN, 20, 5, -20), EMathError);
}

TEST(Morton, CloudTermAtFullSunshineAndHumidAir)
{
    // zeta = 1 when vD/v - S - 0.42 >= 0.1: rho_c = 0.18 (1 - S)^0.5 / (p/ps), 0 at S = 1.
    const long double pps = UnFuncoes::RazaoPressaoAtmosferica(500);
    // S = 0.25 gives 0.18 × √0.75 / pps.
    EXPECT_REL(UnFuncoes::AcrescimoRadiacaoNuvens(20, 90, 500, 0.25L), double(0.18L * std::sqrt(0.75L) / pps));
    EXPECT_EQ(double(UnFuncoes::AcrescimoRadiacaoNuvens(20, 90, 500, 1)), 0.0);
}

// ------------------------------------------------------------- classical

TEST(Classicos, MatchIndependentImplementation)
{
    EXPECT_REL(UnKohler::CalcularEvaporacaoKohler(25, 30, 20, 70, 2, 2000, 500), 4.067797);
    EXPECT_REL(UnLinacre::CalcularEvaporacaoLinacre(15, 25, 30, 20, 70, 500, 150, 2, -20), 4.938627);
    EXPECT_REL(UnETo::CalcularEToHargreavesSamani(30, 20, Rad(-20), 15, 0.082L), 5.316023);
    // Equal Tmax and Tmin give 0, while a Tmax below Tmin throws.
    EXPECT_EQ(double(UnETo::CalcularEToHargreavesSamani(25, 25, Rad(-20), 15, 0.082L)), 0.0);
    EXPECT_REL(UnETo::CalcularEToBlaneyCriddle(30, 20, 6, 75, 2, Rad(-20), 15), 3.458250);
    // With 0 and 100 as arguments the share is 100 / 365.
    EXPECT_REL(UnETo::PercentagemHorasDiurnas(0, 100), 100.0 / 365.0);
    // The pan method is the coefficient times the pan value, here 0.7 × 150.
    EXPECT_EQ(double(UnTanqueClasseA::CalcularEvaporacaoTanque(0.7L, 150)), double(0.7L * 150));
}

TEST(Classicos, JanuaryWithItselfAsPreviousMonthHasNoSoilHeatFlux)
{
    // Equal temperatures in this and the previous month give no soil heat flux.
    EXPECT_EQ(double(UnETo::FluxoCalorSolo(25, 25)), 0.0);
    const long double phi = Rad(-20);
    const long double Rs = UnETo::RadiacaoSolar(7, phi, 15, 0.082L);
    const long double a = UnETo::CalcularEToPenmanMonteith(30, 20, 7, 70, 2, phi, 500, 15, Rs, 30, 20, 0.082L, 0.23L);
    const long double b = UnETo::CalcularEToPenmanMonteith(30, 20, 7, 70, 2, phi, 500, 15, Rs, 31, 21, 0.082L, 0.23L);
    // b's previous month is one degree warmer than a's.
    EXPECT_LT(double(a), double(b));  // a warmer month before it releases heat (G < 0)
}

TEST(Classicos, DomainErrorsThrow)
{
    EXPECT_THROW(UnETo::CalcularEToHargreavesSamani(20, 25, Rad(-20), 15, 0.082L), EMathError);
    // Zero or negative radiation throws for Kohler.
    EXPECT_THROW(UnKohler::CalcularEvaporacaoKohler(25, 30, 20, 70, 2, 0, 500), EMathError);
    EXPECT_THROW(UnKohler::CalcularEvaporacaoKohler(25, 30, 20, 70, 2, -5, 500), EMathError);
    // Blaney-Criddle throws at 80° N on day 172, the inputs that also make the hour angle throw.
    EXPECT_THROW(UnETo::CalcularEToBlaneyCriddle(30, 20, 6, 75, 2, Rad(80), 172), EMathError);
}

TEST(Classicos, LinacreTakesLessThanOneMillimetreAsOne)
{
    const long double um = UnLinacre::CalcularEvaporacaoLinacre(15, 25, 30, 20, 70, 500, 1, 2, -20);
    // P of 0 and of 0.4 both give the result of P = 1.
    EXPECT_EQ(double(UnLinacre::NebulosidadeLinacre(0)), 1.0);
    EXPECT_EQ(double(UnLinacre::CalcularEvaporacaoLinacre(15, 25, 30, 20, 70, 500, 0, 2, -20)), double(um));
    EXPECT_EQ(double(UnLinacre::CalcularEvaporacaoLinacre(15, 25, 30, 20, 70, 500, 0.4L, 2, -20)), double(um));
}

// ------------------------------------------------------------- balance

using Ano = std::array<long double, 12>;

// Runs the balance on construction; passagens and inicio receive the number of passes and the
// 0-based month the passes start from, and fechou the returned flag.
struct Balanco {
    Ano ETR{}, NAc{}, ARM{}, EXC{}, DEF{};
    int passagens = 0, inicio = 0;
    bool fechou = false;
    Balanco(const Ano& ETo, const Ano& P, long double CAD)
    {
        fechou = UnBalancoHidrico::CalcularBalancoHidrico(ETR, NAc, ARM, EXC, DEF, ETo, P, CAD, &passagens, &inicio);
    }
};

// Reference ETo for the balance tests, highest in December and lowest in June.
const Ano EToBase{130, 120, 115, 95, 80, 70, 75, 95, 110, 125, 130, 135};

TEST(BalancoHidrico, TextbookYearClosesInOnePassFromApril)
{
    const Ano P{250, 200, 150, 60, 40, 20, 10, 20, 60, 120, 180, 230};
    Balanco b(EToBase, P, 100);
    EXPECT_TRUE(b.fechou);
    // inicio 3 is April, counted from 0.
    EXPECT_EQ(b.inicio, 3);
    EXPECT_EQ(b.passagens, 1);
    const std::array<double, 12> etr{130, 120, 115, 89.531191, 63.232154, 38.586176,
                                     23.693618, 27.891741, 62.779909, 120.208992, 130, 135};
    for (int k = 0; k < 12; ++k)
        EXPECT_REL(b.ETR[k], etr[k]) << "month " << k + 1;
    // December's surplus once the soil is full.
    EXPECT_REL(b.EXC[11], 49.07622);
    // A dry month after one at capacity, a wet month that overfills.
    EXPECT_REL(b.NAc[3], -35.0);
    EXPECT_REL(b.ARM[3], double(100 * std::exp(-0.35L)));
    EXPECT_EQ(double(b.ARM[0]), 100.0);
    EXPECT_EQ(double(b.NAc[0]), 0.0);
    EXPECT_EQ(double(b.DEF[0]), 0.0);
}

TEST(BalancoHidrico, NeverWetYearHasNoBalance)
{
    // P is below ETo in every month, so the soil never fills: ETR = P, DEF = ETo − P, and storage,
    // surplus and NAc stay 0.
    const Ano P{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    Balanco b(EToBase, P, 100);
    EXPECT_TRUE(b.fechou);
    EXPECT_EQ(b.inicio, -1);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(double(b.ETR[k]), double(P[k]));
        EXPECT_EQ(double(b.DEF[k]), double(EToBase[k] - P[k]));
        EXPECT_EQ(double(b.ARM[k] + b.EXC[k] + b.NAc[k]), 0.0);
    }
}

TEST(BalancoHidrico, WetOnlyAtTheEndStartsInFebruary)
{
    // Only October to December exceed ETo, 200 against 125, 130 and 135.
    const Ano P{10, 10, 10, 10, 10, 10, 10, 10, 10, 200, 200, 200};
    Balanco b(EToBase, P, 100);
    EXPECT_EQ(b.inicio, 1);
    EXPECT_TRUE(b.fechou);
}

TEST(BalancoHidrico, DrierYearNeedsSeveralPasses)
{
    const Ano P{130, 125, 118, 60, 40, 20, 10, 20, 60, 120, 133, 140};
    Balanco b(EToBase, P, 100);
    EXPECT_TRUE(b.fechou);
    // Passes repeat until the year closes; a capacity of 100000 needs 2380 of them.
    EXPECT_EQ(b.passagens, 3);
    EXPECT_REL(b.ETR[3], 64.927443);
    Balanco grande(EToBase, P, 100000);
    EXPECT_TRUE(grande.fechou);
    EXPECT_EQ(grande.passagens, 2380);
}

TEST(BalancoHidrico, SoilThatFillsOnlyOnTheSecondPassForgetsItsEarlierLoss)
{
    // January dry, February to December 8 mm wet each: the passes start in
    // February from an empty soil, which the first pass leaves at 88 mm and
    // the second fills in May. A month that reaches capacity on a later pass
    // drops the loss it accumulated before, so January starts again from a
    // full soil (NAc = D). Month by month after the last pass:
    // ETR, NAc, ARM, EXC, DEF.
    Ano ETo{}, P{};
    // ETo 80 and P 88 every month except January, which gets 30 and 10.
    ETo.fill(80);
    P.fill(88);
    ETo[0] = 30;
    P[0] = 10;
    Balanco b(ETo, P, 100);
    EXPECT_TRUE(b.fechou);
    EXPECT_EQ(b.inicio, 1);
    EXPECT_EQ(b.passagens, 3);
    const double esperado[12][5] = {
        {28.126925, -20.000000, 81.873075, 0.000000, 1.873075},
        {80.000000, -10.677179, 89.873075, 0.000000, 0.000000},
        {80.000000, -2.149870, 97.873075, 0.000000, 0.000000},
        {80.000000, 0.000000, 100.000000, 5.873075, 0.000000},
        {80.000000, 0.000000, 100.000000, 8.000000, 0.000000},
        {80.000000, 0.000000, 100.000000, 8.000000, 0.000000},
        {80.000000, 0.000000, 100.000000, 8.000000, 0.000000},
        {80.000000, 0.000000, 100.000000, 8.000000, 0.000000},
        {80.000000, 0.000000, 100.000000, 8.000000, 0.000000},
        {80.000000, 0.000000, 100.000000, 8.000000, 0.000000},
        {80.000000, 0.000000, 100.000000, 8.000000, 0.000000},
        {80.000000, 0.000000, 100.000000, 8.000000, 0.000000},
    };
    for (int k = 0; k < 12; ++k) {
        // Pointers to the five outputs, in the order of the table's columns.
        const long double* saidas[5] = {&b.ETR[k], &b.NAc[k], &b.ARM[k], &b.EXC[k], &b.DEF[k]};
        for (int c = 0; c < 5; ++c)
            EXPECT_NEAR(double(*saidas[c]), esperado[k][c], 5e-6) << "month " << k + 1 << ", column " << c;
    }
}

TEST(BalancoHidrico, RetentionFollowsThornthwaiteMatherTable)
{
    // Storage left in a 100 mm soil after accumulated losses of 50, 100, 200 mm.
    for (auto [perda, armazenado] : {std::pair{50, 61}, std::pair{100, 37}, std::pair{200, 14}}) {
        Ano P{}, ETo{};
        P.fill(0);
        ETo.fill(0);
        P[0] = 300;  // fills the soil in January
        // February has no rain, so its whole ETo becomes the accumulated loss.
        ETo[1] = perda;
        Balanco b(ETo, P, 100);
        EXPECT_EQ(std::lround(double(b.ARM[1])), armazenado) << perda;
    }
}

TEST(BalancoHidrico, BadInputsThrowBeforeWriting)
{
    const Ano P{250, 200, 150, 60, 40, 20, 10, 20, 60, 120, 180, 230};
    Ano ETR{}, NAc{}, ARM{}, EXC{}, DEF{};
    // 7 marks ETR so the test can see that a throwing call wrote nothing.
    ETR.fill(7);
    // Spans let the test pass an empty ETo and an 11-month P.
    auto chamar = [&](std::span<const long double> ETo, std::span<const long double> p, long double cad) {
        return UnBalancoHidrico::CalcularBalancoHidrico(ETR, NAc, ARM, EXC, DEF, ETo, p, cad);
    };
    // Capacities of 0 and below throw, as do wrong lengths and NaN or infinite values.
    EXPECT_THROW(chamar(EToBase, P, 0), EMathError);
    EXPECT_THROW(chamar(EToBase, P, -10), EMathError);
    EXPECT_THROW(chamar({}, P, 100), EMathError);
    EXPECT_THROW(chamar(EToBase, std::span<const long double>(P).first(11), 100), EMathError);
    Ano ruim = EToBase;
    ruim[5] = NAN;
    EXPECT_THROW(chamar(ruim, P, 100), EMathError);
    ruim[5] = INFINITY;
    EXPECT_THROW(chamar(EToBase, ruim, 100), EMathError);
    // ETR[0] still holds 7 after every throw.
    EXPECT_EQ(double(ETR[0]), 7.0);
}

}  // namespace
