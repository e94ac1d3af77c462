// The plant model: the monthly simulation against hand-computed values, the
// regularised-flow search against the sequent-peak storage-yield method, the
// evaporation and the cascade.
#include <ostrel/Topologia.h>
#include <ostrel/Usina.h>

#include <merrowin/Excecoes.h>
#include <merrowin/Numeros.h>

#include <gtest/gtest.h>

#include "UsinasAleatorias.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>

namespace {

const std::vector<double> Zeros5(5, 0.0);
const std::vector<double> Zeros12(12, 0.0);
constexpr double Db = CUsina::SegundosMesBalanco;
constexpr double De = CUsina::SegundosMesEvaporacao;

struct TDados {
    double volumeTotal = 0, volumeMorto = 0, nivelMinimo = 0, nivelMaximo = 0, vazaoInicial = 0;
    std::vector<double> volumeNivel = Zeros5, nivelArea = Zeros5, jusante = Zeros5, evaporacao = Zeros12;
    double rendimento = 90, perda = 0;
    std::optional<double> volumeUtilMostrado;  // what page 1 showed; total - dead when not given
};

std::unique_ptr<CUsina> NovaUsina(const TDados& d, const QString& nome = QStringLiteral("U"))
{
    auto u = CUsina::Criar(nome);
    u->DefinirDados(QStringLiteral("Rio"), nome, QString(), QString(), 0, 0, d.volumeTotal, d.volumeMorto,
                    d.volumeUtilMostrado.value_or(d.volumeTotal - d.volumeMorto), d.perda, d.rendimento, 0, 0, d.nivelMinimo, d.nivelMaximo,
                    d.vazaoInicial, d.jusante, d.volumeNivel, d.nivelArea, d.evaporacao, d.evaporacao);
    return u;
}

void Periodo(CUsina& u, int mes, int ano, int meses)
{
    u.MesInicio = mes;
    u.AnoInicio = ano;
    const int fim = (mes - 1) + meses - 1;
    u.MesFim = fim % 12 + 1;
    u.AnoFim = ano + fim / 12;
}

// Simulates every month at the plant's current regularised flow, as the
// search does, without searching.
void SimularSemBusca(CUsina& u, const std::vector<double>& naturais, double vmo = 0, double usos = 0)
{
    u.VMO = vmo;
    u.FracaoUsos = usos / 100.0;
    u.VazoesNaturais = naturais;
    u.VolumeUtil = u.VolumeTotal - u.VolumeMorto;
    u.CalcularVazoesDisponiveis();
    u.SimularMeses();
}

// Reservoir of 26 298 000 m3 of useful storage, no dead volume, level
// 100 + V (hm3), no evaporation; flows 15, 5, 3, 20 from January 2001.
std::unique_ptr<CUsina> CasoManual(double q, double nivelMinimo = 100)
{
    TDados d;
    d.volumeTotal = 26298000;
    d.nivelMinimo = nivelMinimo;
    d.nivelMaximo = 126.298;
    d.vazaoInicial = q;
    d.volumeNivel = {100, 1, 0, 0, 0};
    auto u = NovaUsina(d);
    Periodo(*u, 1, 2001, 4);
    return u;
}

const std::vector<double> FluxosManuais{15, 5, 3, 20};

void ExpectSerie(const std::vector<double>& obtido, const std::vector<double>& esperado, double tol,
                 const char* nome)
{
    ASSERT_EQ(obtido.size(), esperado.size()) << nome;
    for (size_t i = 0; i < esperado.size(); ++i)
        EXPECT_NEAR(obtido[i], esperado[i], tol) << nome << " month " << i;
}

// Sequent-peak method: starting full, storage never falls below zero while
// no window of months a..b draws more than the useful volume, so the
// largest sustainable flow is the smallest (VU/Db + sum of inflows)/months.
double VazaoSequentPeak(const std::vector<double>& afluencias, double volumeUtil)
{
    double melhor = std::numeric_limits<double>::infinity();
    for (size_t a = 0; a < afluencias.size(); ++a) {
        double soma = 0;
        for (size_t b = a; b < afluencias.size(); ++b) {
            soma += afluencias[b];
            melhor = std::min(melhor, (volumeUtil / Db + soma) / double(b - a + 1));
        }
    }
    return melhor;
}

// A change to the hand case that its simulation refuses, and the fields
// the refusal names.
struct TCasoRecusado {
    const char* nome;
    std::function<void(CUsina&, std::vector<double>&)> mudar;
    const char* campos;
};

// Each case, simulated from the hand case at 10 m3/s, throws E saying
// "<its fields>: este valor <verb> <efeito>" (or "estes valores").
template <typename E>
void ConferirRecusas(const std::vector<TCasoRecusado>& casos, const QString& efeito)
{
    for (const TCasoRecusado& c : casos) {
        SCOPED_TRACE(c.nome);
        auto u = CasoManual(10);
        std::vector<double> fluxos = FluxosManuais;
        c.mudar(*u, fluxos);
        try {
            u->Simular(fluxos, 0, 0);
            ADD_FAILURE() << "accepted; regularised flow " << u->VazaoRegularizada;
        } catch (const E& e) {
            const QString campos = QString::fromUtf8(c.campos);
            const QString inicio = campos + (campos.contains(QLatin1Char(',')) ? QStringLiteral(": estes valores ")
                                                                               : QStringLiteral(": este valor "));
            EXPECT_TRUE(e.Mensagem().startsWith(inicio)) << e.Mensagem().toStdString();
            EXPECT_TRUE(e.Mensagem().contains(efeito)) << e.Mensagem().toStdString();
        }
    }
}

}  // namespace

TEST(Simulacao, HandCaseAtTen)
{
    auto u = CasoManual(10);
    SimularSemBusca(*u, FluxosManuais);
    ExpectSerie(u->Balanco, {13149000, -13149000, -18408600, 26298000}, 1e-6, "balance");
    ExpectSerie(u->Armazenamento, {26298000, 13149000, -5259600, 21038400}, 1e-6, "storage");
    ExpectSerie(u->PercentualUtil, {100, 50, -20, 80}, 1e-9, "percent");
    ExpectSerie(u->NivelMontante, {126.298, 113.149, 94.7404, 121.0384}, 1e-9, "level");
    ExpectSerie(u->VazaoDefluente, {15, 10, 10, 10}, 1e-12, "outflow");
    ExpectSerie(u->VazaoTurbinada, {10, 10, 10, 10}, 1e-12, "turbined");
    ExpectSerie(u->VazaoVertida, {5, 0, 0, 0}, 1e-12, "spill");
    EXPECT_DOUBLE_EQ(u->VazaoMLT, 10.75);
    // Energy: net head (level, no tailwater, no loss) x g x efficiency x Q.
    EXPECT_NEAR(u->Energia[0], 126.298 * 9.81 * 0.9 * 10 / 1000 * 730.5, 1e-9);
}

TEST(Simulacao, EmptyStorageMonthOutflowIsTheInflow)
{
    auto u = CasoManual(9);
    SimularSemBusca(*u, FluxosManuais);
    ASSERT_EQ(u->Armazenamento[2], 0.0);
    EXPECT_DOUBLE_EQ(u->VazaoDefluente[2], 3);
    EXPECT_DOUBLE_EQ(u->VazaoTurbinada[2], 9);
    EXPECT_DOUBLE_EQ(u->VazaoVertida[2], -6);
}

TEST(Simulacao, InflowAboveTheFlowKeepsTheReservoirFullAndSpillsTheRest)
{
    auto u = CasoManual(2);
    SimularSemBusca(*u, FluxosManuais);
    ExpectSerie(u->PercentualUtil, {100, 100, 100, 100}, 0, "percent");
    ExpectSerie(u->VazaoVertida, {13, 3, 1, 18}, 1e-12, "spill");
}

TEST(Simulacao, WithoutStorageTheTurbineTakesWhatArrives)
{
    TDados d;
    d.volumeTotal = d.volumeMorto = 5e6;
    d.volumeNivel = {50, 0, 0, 0, 0};
    d.vazaoInicial = 10;
    auto u = NovaUsina(d);
    Periodo(*u, 1, 2001, 4);
    u->Simular(FluxosManuais, 0, 0);
    EXPECT_EQ(u->VazaoRegularizada, 10);  // no search
    ExpectSerie(u->Armazenamento, {0, 0, 0, 0}, 0, "storage");
    ExpectSerie(u->PercentualUtil, {0, 0, 0, 0}, 0, "percent");
    ExpectSerie(u->Balanco, {0, 0, 0, 0}, 0, "balance");
    ExpectSerie(u->VazaoTurbinada, {10, 5, 3, 10}, 0, "turbined");
    ExpectSerie(u->VazaoDefluente, {15, 5, 3, 20}, 0, "outflow");
    ExpectSerie(u->QuedaLiquida, {50, 50, 50, 50}, 0, "head without tailwater");
}

TEST(Simulacao, TailwaterAndLossReduceTheHead)
{
    auto u = CasoManual(10);
    u->CoefJusante = {20, 0.5, 0, 0, 0};
    u->PerdaHidraulica = 1.5;
    SimularSemBusca(*u, FluxosManuais);
    EXPECT_NEAR(u->QuedaLiquida[0], 126.298 - (20 + 0.5 * 15) - 1.5, 1e-9);
    EXPECT_NEAR(u->NivelJusante[1], 25, 1e-12);
}

// Regularised-flow search -------------------------------------------------

class BuscaManual : public ::testing::TestWithParam<double> {};

TEST_P(BuscaManual, FindsNineFromAnyStart)
{
    auto u = CasoManual(GetParam());
    u->Simular(FluxosManuais, 0, 0);
    EXPECT_NEAR(u->VazaoRegularizada, 9, 2e-6);
    EXPECT_GE(CUsina::Minimo(u->Armazenamento), -1e-6 * Db * 4) << "series of the last simulation";
}

INSTANTIATE_TEST_SUITE_P(Partidas, BuscaManual, ::testing::Values(10.0, 0.0, 30.0));

TEST(Busca, MinimumLevelBelowTheDeadVolumeLevelStillStopsAtEmptyStorage)
{
    // Page 1 leaves the levels at 0 when they were not imported: the search
    // must still stop where the storage would go negative.
    auto u = CasoManual(10, 0);
    u->Simular(FluxosManuais, 0, 0);
    EXPECT_NEAR(u->VazaoRegularizada, 9, 2e-6);
}

TEST(Busca, StepsShrinkToOneMillionth)
{
    // Six divisions of 1 by 10 leave a step just above 1e-6, so the search
    // runs one more pass with it: the result is on the 1e-6 grid near 9.
    auto u = CasoManual(10);
    u->Simular(FluxosManuais, 0, 0);
    EXPECT_LT(std::fabs(u->VazaoRegularizada - 9), 2e-6);
    EXPECT_NE(u->VazaoRegularizada, 10);
}

TEST(Busca, SmallPondageFallingBelowMinusTheUsefulVolumeInOneMonth)
{
    // Storage drops from full to below -VU in one month: a minimum that
    // skipped such values would report a flow the reservoir cannot hold.
    TDados d;
    d.volumeTotal = 11e6;
    d.volumeMorto = 1e7;
    d.volumeNivel = {500, 2, 0, 0, 0};
    d.nivelMinimo = 520;
    d.nivelMaximo = 522;
    d.vazaoInicial = 100;
    auto u = NovaUsina(d);
    Periodo(*u, 1, 2001, 12);
    const std::vector<double> q{120, 90, 60, 40, 30, 28, 35, 50, 80, 110, 130, 140};
    u->Simular(q, 0, 0);
    const double esperado = VazaoSequentPeak(q, 1e6);
    EXPECT_NEAR(esperado, 28 + 1e6 / Db, 1e-12);
    EXPECT_NEAR(u->VazaoRegularizada, esperado, 2e-6);
    EXPECT_NEAR(u->VazaoRegularizada, 28.380257, 2e-6);
}

TEST(Busca, UsefulVolumeIsTotalLessDeadWhateverThePageShowed)
{
    // The hand case raised by a dead volume of 5 hm3 (level 100 + V - 5):
    // the same answer, 9, however wrong the useful volume shown on page 1.
    for (const double mostrado : {0.0, 1.0, 26298000.0 / 2, 26298000.0 * 3, -26298000.0}) {
        TDados d;
        d.volumeTotal = 26298000 + 5e6;
        d.volumeMorto = 5e6;
        d.volumeUtilMostrado = mostrado;
        d.nivelMinimo = 100;
        d.nivelMaximo = 126.298;
        d.vazaoInicial = 10;
        d.volumeNivel = {95, 1, 0, 0, 0};
        auto u = NovaUsina(d);
        Periodo(*u, 1, 2001, 4);
        EXPECT_EQ(u->VolumeUtilInformado, mostrado);
        u->Simular(FluxosManuais, 0, 0);
        EXPECT_EQ(u->VolumeUtil, 26298000) << mostrado;
        EXPECT_EQ(u->Armazenamento.front(), 26298000) << mostrado;
        EXPECT_NEAR(u->VazaoRegularizada, 9, 2e-6) << mostrado;
    }
}

namespace {

TDados Dados(const TUsinaAleatoria& p)
{
    TDados d;
    d.volumeTotal = p.volumeTotal;
    d.volumeMorto = p.volumeMorto;
    d.nivelMinimo = p.nivelMinimo;
    d.nivelMaximo = p.nivelMaximo;
    d.vazaoInicial = p.vazaoInicial;
    d.volumeNivel = p.volumeNivel;
    d.nivelArea = p.nivelArea;
    d.evaporacao = p.evaporacao;
    return d;
}

}  // namespace

TEST(Busca, RandomPlantsHoldTheirFlowAboveTheMinimumLevelAndNeverAboveTheMeanInflow)
{
    std::mt19937 g(20021);
    for (int caso = 0; caso < 150; ++caso) {
        const TUsinaAleatoria p = UsinaAleatoria(g);
        auto u = NovaUsina(Dados(p));
        Periodo(*u, p.mesInicio, 2000, p.anos * 12);
        u->Simular(p.naturais, p.vmo, p.usos);
        const double q = u->VazaoRegularizada;
        SCOPED_TRACE(::testing::Message() << "plant " << caso << " Q " << q << " start " << p.vazaoInicial);
        EXPECT_LE(q, u->VazaoMLT);
        EXPECT_GE(CUsina::Minimo(u->Armazenamento), 0);
        EXPECT_GE(CUsina::Minimo(u->NivelMontante), u->NivelMinimo);
        // The largest flow held: a little more is not, whatever the start.
        u->VazaoRegularizada = q + 1e-5;
        u->SimularMeses();
        EXPECT_TRUE(CUsina::Minimo(u->Armazenamento) < 0 || CUsina::Minimo(u->NivelMontante) < u->NivelMinimo);
        u->VazaoRegularizada = p.vazaoInicial > q ? 0 : 3 * q + 10;
        u->Simular(p.naturais, p.vmo, p.usos);
        EXPECT_NEAR(u->VazaoRegularizada, q, 1e-5);
    }
}

namespace {

// An ordinary plant for the table of flows found: a reservoir of 500 hm3 of
// useful storage above 200 hm3 of dead volume, a rising level curve, a
// surface that grows with the level, a yearly evaporation cycle, and a river
// whose monthly pattern each year of the period scales.
struct TPlantaComum {
    TDados d;
    int mesInicio = 1, anos = 10;
    std::vector<double> padrao{180, 220, 240, 170, 110, 80, 60, 45, 40, 55, 90, 140};  // January first
    std::vector<double> anosUmidos{1.0, 0.7, 1.2, 0.55, 0.9, 1.1, 0.6, 1.3, 0.8, 1.0, 0.45, 0.95, 1.15};
    double escala = 1, vmo = 0, usos = 0;

    TPlantaComum()
    {
        d.volumeTotal = 7e8;
        d.volumeMorto = 2e8;
        d.volumeNivel = {400, 0.05, -1e-5, 0, 0};
        d.nivelArea = {-198, 0.5, 0, 0, 0};
        d.evaporacao = {120, 110, 115, 100, 90, 85, 95, 120, 150, 160, 140, 125};
        d.nivelMaximo = 430.1;
        d.vazaoInicial = 300;
    }

    std::vector<double> Naturais() const
    {
        std::vector<double> q;
        for (int i = 0; i < anos * 12; ++i)
            q.push_back(escala * padrao[size_t((mesInicio - 1 + i) % 12)] *
                        anosUmidos[size_t(i / 12) % anosUmidos.size()]);
        return q;
    }
};

// The level rising 0.01 m a hm3 and a constant surface of 10 km2 keep the
// simulation of an enormous reservoir finite.
void CurvasLineares(TPlantaComum& p)
{
    p.d.volumeNivel = {400, 0.01, 0, 0, 0};
    p.d.nivelArea = {10, 0, 0, 0, 0};
}

void EnormeNoAlcance(TPlantaComum& p)
{
    CurvasLineares(p);
    p.d.volumeTotal = 1e14;
    p.d.nivelMaximo = CUsina::Polinomio(p.d.volumeNivel, 1e8);
    p.anos = 100;
}

struct TCasoComum {
    const char* nome;
    std::function<void(TPlantaComum&)> mudar;
    double vazaoEncontrada;  // the flow a walk that simulated every step found, to the last bit
};

}  // namespace

TEST(Busca, OrdinaryPlantsKeepTheFlowsTheSearchHasAlwaysFound)
{
    // The search simulates only some of its steps: it must end on the very
    // flow that simulating each of them gave (a hundred to 2,000 simulations
    // on these plants, 31,000 on the enormous reservoir), after a few dozen.
    const std::vector<TCasoComum> casos = {
        {"seasonal river over 10 years, start above the flow held", [](TPlantaComum&) {}, 64.262410999999659},
        {"start below the flow held", [](TPlantaComum& p) { p.d.vazaoInicial = 0; }, 64.262411000000128},
        {"start far above the flow held", [](TPlantaComum& p) { p.d.vazaoInicial = 2000; }, 64.262410999999659},
        {"period from July", [](TPlantaComum& p) { p.mesInicio = 7; }, 69.255027999999697},
        {"uses of 25% of a VMO of 120, months of deficit",
         [](TPlantaComum& p) {
             p.vmo = 120;
             p.usos = 25;
         },
         42.842745999999913},
        {"minimum operating level above the dead volume's", [](TPlantaComum& p) { p.d.nivelMinimo = 422.5; },
         45.265405000000221},
        {"small pondage of 5 hm3",
         [](TPlantaComum& p) {
             p.d.volumeTotal = 2.05e8;
             p.d.nivelMaximo = CUsina::Polinomio(p.d.volumeNivel, 205);
         },
         23.506599999999942},
        {"5,000 hm3 over 40 years, start 10",
         [](TPlantaComum& p) {
             p.d.volumeTotal = 5.2e9;
             p.d.volumeNivel = {400, 0.01, 0, 0, 0};
             p.d.nivelMaximo = 452;
             p.d.vazaoInicial = 10;
             p.anos = 40;
         },
         108.98431300000055},
        {"semi-arid: evaporation above the inflow of a small river",
         [](TPlantaComum& p) {
             p.escala = 0.05;
             p.d.nivelArea = {200, 0, 0, 0, 0};
             p.d.vazaoInicial = 20;
         },
         -2.0347000000000048},
        {"no dead volume, level linear in the volume, no evaporation, 3 years from October",
         [](TPlantaComum& p) {
             p.d.volumeMorto = 0;
             p.d.volumeTotal = 3e8;
             p.d.volumeNivel = {350, 0.1, 0, 0, 0};
             p.d.nivelMaximo = 380;
             p.d.evaporacao = Zeros12;
             p.mesInicio = 10;
             p.anos = 3;
         },
         67.515422999999856},
        {"100 years", [](TPlantaComum& p) { p.anos = 100; }, 57.409510000000232},
        {"1,000 years", [](TPlantaComum& p) { p.anos = 1000; }, 57.409510000000232},
        {"a reservoir of 1e14 m3 over 100 years: the flow held lies 31,000 m3/s above the start", EnormeNoAlcance,
         31794.88691299994},
    };
    for (const TCasoComum& c : casos) {
        SCOPED_TRACE(c.nome);
        TPlantaComum p;
        c.mudar(p);
        auto u = NovaUsina(p.d);
        Periodo(*u, p.mesInicio, 1991, p.anos * 12);
        u->Simular(p.Naturais(), p.vmo, p.usos);
        EXPECT_EQ(u->VazaoRegularizada, c.vazaoEncontrada);
        EXPECT_LE(u->Simulacoes, 80);
    }
}

TEST(Busca, HandCaseAgreesWithSequentPeak)
{
    EXPECT_NEAR(VazaoSequentPeak(FluxosManuais, 26298000), 9, 1e-12);
}

TEST(Busca, ThreeYearsWithEvaporationAndUsesAgreeWithSequentPeak)
{
    TDados d;
    d.volumeTotal = 180e6;
    d.volumeMorto = 40e6;
    d.volumeNivel = {300, 0.05, 0, 0, 0};
    d.nivelArea = {6.5, 0, 0, 0, 0};  // constant surface: evaporation independent of the level
    d.evaporacao = {110, 100, 105, 95, 90, 85, 95, 120, 150, 160, 140, 120};
    d.nivelMinimo = 0;
    d.nivelMaximo = 310;
    d.vazaoInicial = 0;
    auto u = NovaUsina(d);
    Periodo(*u, 10, 2000, 36);
    std::vector<double> q;
    const double padrao[12] = {25, 40, 70, 95, 110, 80, 60, 40, 30, 22, 18, 16};  // Oct..Sep
    for (int a = 0; a < 3; ++a)
        for (int m = 0; m < 12; ++m)
            q.push_back(padrao[m] * (a == 1 ? 0.6 : 1.0 + 0.1 * a));
    const double vmo = 50, usos = 30;  // 15 m3/s of uses
    u->Simular(q, vmo, usos);

    std::vector<double> afluencia;
    for (size_t i = 0; i < q.size(); ++i) {
        const double d0 = q[i] - 15 > 0 ? q[i] - 15 : q[i];
        const double e = d.evaporacao[(10 - 1 + i) % 12];
        afluencia.push_back(d0 - 6.5e6 * e / 1000 / De);
    }
    ExpectSerie(u->VazoesAfluentes, afluencia, 1e-9, "inflow after evaporation");
    const double esperado = VazaoSequentPeak(afluencia, 140e6);
    EXPECT_NEAR(u->VazaoRegularizada, esperado, 2e-6);
}

TEST(Busca, TotalVolumeBelowDeadVolumeGivesUpWithAMessage)
{
    TDados d;
    d.volumeTotal = 1e6;
    d.volumeMorto = 2e6;
    d.volumeNivel = {100, 1, 0, 0, 0};
    d.vazaoInicial = 5;
    auto u = NovaUsina(d);
    Periodo(*u, 1, 2001, 4);
    try {
        u->Simular(FluxosManuais, 0, 0);
        FAIL() << "the search cannot end";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Volume total, Volume morto: estes valores impedem a busca da vazão "
                                               "regularizada de convergir: o volume total é menor que o volume morto."));
    }
}

TEST(Busca, EnormousFiniteValuesThatKeepTheSearchFromConvergingAreNamed)
{
    // Finite values whose simulation stays finite, but put the flow held
    // beyond the reach of the search's steps (1 m3/s a simulation, lost in
    // the rounding of an enormous flow): the refusal names the fields.
    const std::vector<TCasoRecusado> casos = {
        {"total volume 1e308", [](CUsina& u, auto&) { u.VolumeTotal = 1e308; }, "Volume total"},
        {"total volume 1e12, held flow near 95,000 m3/s above the start and more",
         [](CUsina& u, auto&) { u.VolumeTotal = 1.1e12; }, "Volume total"},
        {"dead and total volume far apart",
         [](CUsina& u, auto&) {
             u.VolumeMorto = 1e20;
             u.VolumeTotal = 2e20;
         },
         "Volume total, Volume morto"},
        {"start of the regularised flow", [](CUsina& u, auto&) { u.VazaoRegularizada = 1e100; }, "Engolimento Máximo"},
        {"area curve",
         [](CUsina& u, auto&) {
             u.CoefNivelArea[0] = 1e12;
             u.Evaporacao.assign(12, 100);
         },
         "NA reservatório X Área A0"},
        {"evaporation depths",
         [](CUsina& u, auto&) {
             u.CoefNivelArea[0] = 1;
             u.Evaporacao.assign(12, 1e20);
         },
         "Evaporação de Jan, Evaporação de Fev, Evaporação de Mar, Evaporação de Abr"},
        {"every inflow", [](CUsina&, auto& f) { f.assign(4, 1e12); },
         "Vazão de Jan/2001, Vazão de Fev/2001, Vazão de Mar/2001, Vazão de Abr/2001"},
    };
    ConferirRecusas<Exception>(
        casos, QStringLiteral("a busca da vazão regularizada de convergir (a vazão mantida fica fora do seu alcance)."));
    // Just within the search's reach, an enormous reservoir is searched as
    // any other: its flow is the sequent-peak flow.
    auto u = CasoManual(10);
    u->VolumeTotal = 1e12;
    u->Simular(FluxosManuais, 0, 0);
    EXPECT_GT(u->VazaoRegularizada, 90000);
    EXPECT_NEAR(u->VazaoRegularizada, VazaoSequentPeak(FluxosManuais, 1e12), 1e-5);
}

TEST(Busca, LongPeriodsBeyondTheSearchsReachAreRefusedAfterFewSimulationsAndAShortMessage)
{
    // The search looks for the flow held within its bound of steps from the
    // start (1 m3/s each at first); a flow held farther away is refused. On
    // 100 and 1,000 years of a seasonal river that refusal must not cost a
    // simulation per step: a few more than the steps' logarithm in all. The
    // message names the fields, with the months summarised.
    struct TCasoLongo {
        const char* nome;
        std::function<void(TPlantaComum&)> mudar;
        const char* campos100;
        const char* campos1000;
    };
    const std::vector<TCasoLongo> casos = {
        {"total volume 1e16",
         [](TPlantaComum& p) {
             EnormeNoAlcance(p);
             p.d.volumeTotal = 1e16;
         },
         "Volume total: este valor impede", "Volume total: este valor impede"},
        {"total volume 1e308",
         [](TPlantaComum& p) {
             EnormeNoAlcance(p);
             p.d.volumeTotal = 1e308;
         },
         "Volume total: este valor impede", "Volume total: este valor impede"},
        {"every monthly flow 1e17",
         [](TPlantaComum& p) {
             p.padrao.assign(12, 1e17);
             p.anosUmidos = {1};
         },
         "Vazões de 1200 meses (Jan/1991 a Dez/2090): estes valores impedem",
         "Vazões de 12000 meses (Jan/1991 a Dez/2990): estes valores impedem"},
    };
    const double passos = std::log2(double(CUsina::MaximoPassosBusca));
    for (const int anos : {100, 1000}) {
        for (const TCasoLongo& c : casos) {
            SCOPED_TRACE(::testing::Message() << c.nome << ", " << anos << " years");
            TPlantaComum p;
            c.mudar(p);
            p.anos = anos;
            auto u = NovaUsina(p.d);
            Periodo(*u, 1, 1991, anos * 12);
            try {
                u->Simular(p.Naturais(), 0, 0);
                ADD_FAILURE() << "accepted; regularised flow " << u->VazaoRegularizada;
            } catch (const Exception& e) {
                const QString m = e.Mensagem();
                EXPECT_TRUE(m.startsWith(QString::fromUtf8(anos == 100 ? c.campos100 : c.campos1000)))
                    << m.toStdString();
                EXPECT_TRUE(m.endsWith(QStringLiteral(" a busca da vazão regularizada de convergir (a vazão mantida "
                                                      "fica fora do seu alcance).")))
                    << m.toStdString();
                EXPECT_LE(m.size(), 200) << m.toStdString();
            }
            EXPECT_LE(u->Simulacoes, 2 * passos + 4);
        }
    }
}

namespace {

// What a run leaves in a plant: the inputs it takes and every result, by name.
std::vector<std::pair<const char*, std::vector<double>>> Resultados(const CUsina& u)
{
    return {{"VMO", {u.VMO}},
            {"FracaoUsos", {u.FracaoUsos}},
            {"VolumeUtil", {u.VolumeUtil}},
            {"VazaoRegularizada", {u.VazaoRegularizada}},
            {"VazaoMLT", {u.VazaoMLT}},
            {"VazoesNaturais", u.VazoesNaturais},
            {"VazoesIncrementais", u.VazoesIncrementais},
            {"VazoesDisponiveis", u.VazoesDisponiveis},
            {"VazoesAfluentes", u.VazoesAfluentes},
            {"Balanco", u.Balanco},
            {"VolumeEvaporado", u.VolumeEvaporado},
            {"Armazenamento", u.Armazenamento},
            {"PercentualUtil", u.PercentualUtil},
            {"VolumeAcumulado", u.VolumeAcumulado},
            {"NivelMontante", u.NivelMontante},
            {"VazaoTurbinada", u.VazaoTurbinada},
            {"NivelJusante", u.NivelJusante},
            {"QuedaLiquida", u.QuedaLiquida},
            {"Energia", u.Energia},
            {"VazaoDefluente", u.VazaoDefluente},
            {"VazaoVertida", u.VazaoVertida},
            {"MesesDeficit", std::vector<double>(u.MesesDeficit.begin(), u.MesesDeficit.end())}};
}

void ExpectMesmosResultados(const CUsina& obtido, const CUsina& esperado)
{
    const auto a = Resultados(obtido), b = Resultados(esperado);
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_TRUE(a[k].second == b[k].second) << a[k].first;
}

}  // namespace

TEST(Busca, ARefusedRunLeavesThePlantAsItWasAndTheNextRunAsOnAFreshPlant)
{
    // The search walks the plant's regularised flow from its start: a run
    // refused midway must not leave its last flow there as the next run's
    // start (nor any other series of its own), so the next ordinary period
    // on the plant gives what it gives on a plant that never saw the refusal.
    struct TRecusa {
        const char* nome;
        std::function<void(TPlantaComum&)> mudar;
    };
    const std::vector<TRecusa> recusas = {
        {"100 years of 1e17 m3/s: refused by the search, far from its start",
         [](TPlantaComum& p) {
             p.padrao.assign(12, 1e17);
             p.anosUmidos = {1};
             p.anos = 100;
         }},
        {"two months of 1.5e308 m3/s: refused before the search, their mean out of the doubles",
         [](TPlantaComum& p) {
             p.padrao[0] = p.padrao[2] = 1.5e308;
             p.anos = 1;
         }},
    };
    // The run on the plant before the refusal, if any.
    const std::vector<std::pair<const char*, std::function<void(TPlantaComum&)>>> antes = {
        {"a fresh plant", nullptr},
        {"after 3 years from October with uses",
         [](TPlantaComum& p) {
             p.mesInicio = 10;
             p.anos = 3;
             p.vmo = 120;
             p.usos = 25;
         }},
    };
    const auto rodar = [](CUsina& u, const TPlantaComum& p) {
        Periodo(u, p.mesInicio, 1991, p.anos * 12);
        u.Simular(p.Naturais(), p.vmo, p.usos);
    };
    const TPlantaComum comum;
    for (const auto& [nomeAntes, mudarAntes] : antes)
        for (const TRecusa& r : recusas) {
            SCOPED_TRACE(::testing::Message() << r.nome << ", on " << nomeAntes);
            auto u = NovaUsina(comum.d);
            auto testemunha = NovaUsina(comum.d);  // the same plant, never refused
            if (mudarAntes) {
                TPlantaComum p;
                mudarAntes(p);
                rodar(*u, p);
                rodar(*testemunha, p);
            }
            TPlantaComum recusada;
            r.mudar(recusada);
            EXPECT_THROW(rodar(*u, recusada), Exception);
            ExpectMesmosResultados(*u, *testemunha);
            EXPECT_NO_THROW(rodar(*u, comum));
            rodar(*testemunha, comum);
            ExpectMesmosResultados(*u, *testemunha);
            EXPECT_EQ(u->VazaoRegularizada, mudarAntes ? testemunha->VazaoRegularizada : 64.262410999999659);
        }
}

TEST(Busca, MessagesListAFewMonthlyFieldsAndCountTheRest)
{
    // Up to four fields of a month are listed (the hand case's four inflows
    // above); more are given as their count and their first and last months.
    struct TCasoMeses {
        const char* nome;
        int mesInicio, meses;
        std::function<void(CUsina&, std::vector<double>&)> mudar;
        const char* mensagem;
    };
    const std::vector<TCasoMeses> casos = {
        {"five inflows beyond the search's reach", 1, 5, [](CUsina&, auto& f) { f.assign(f.size(), 1e12); },
         "Vazões de 5 meses (Jan/2001 a Mai/2001): estes valores impedem a busca da vazão regularizada de convergir "
         "(a vazão mantida fica fora do seu alcance)."},
        {"six inflows from July", 7, 6, [](CUsina&, auto& f) { f.assign(f.size(), 1e12); },
         "Vazões de 6 meses (Jul/2001 a Dez/2001): estes valores impedem"},
        {"evaporation depths of two years from March", 3, 24,
         [](CUsina& u, auto&) {
             u.CoefNivelArea[0] = 1;
             u.Evaporacao.assign(12, 1e20);
         },
         "Evaporação de 12 meses (Mar a Fev): estes valores impedem"},
        {"every other month of 100 years out of the doubles in their mean", 1, 1200,
         [](CUsina&, auto& f) {
             for (size_t i = 0; i < f.size(); i += 2)
                 f[i] = 1e308;
         },
         "Vazões de 600 meses (Jan/2001 a Nov/2100): estes valores levam a simulação a um número não finito (vazão "
         "MLT)."},
    };
    for (const TCasoMeses& c : casos) {
        SCOPED_TRACE(c.nome);
        auto u = CasoManual(10);
        Periodo(*u, c.mesInicio, 2001, c.meses);
        std::vector<double> fluxos(size_t(c.meses), 10.0);
        c.mudar(*u, fluxos);
        try {
            u->Simular(fluxos, 0, 0);
            ADD_FAILURE() << "accepted; regularised flow " << u->VazaoRegularizada;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Mensagem().startsWith(QString::fromUtf8(c.mensagem))) << e.Mensagem().toStdString();
        }
    }
}

TEST(Busca, MinimumLevelAboveTheFullReservoirIsReportedAtOnce)
{
    // Full, the hand case stands at 126.298 m: no flow holds 126.3 m. Every
    // flow is refused, so the search would step down until its bound.
    auto u = CasoManual(10, 126.3);
    try {
        u->Simular(FluxosManuais, 0, 0);
        FAIL() << "no flow holds the level";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("O nível mínimo de operação (%1 m) fica acima do nível do "
                                               "reservatório cheio (%2 m): nenhuma vazão o mantém.")
                                    .arg(FloatToStr(126.3), FloatToStr(126.298)));
    }
    // At the full level exactly, a flow is held.
    u = CasoManual(10, 126.298);
    u->Simular(FluxosManuais, 0, 0);
    EXPECT_GE(CUsina::Minimo(u->NivelMontante), 126.298);
}

TEST(Busca, MinimoIsThePlainMinimum)
{
    EXPECT_EQ(CUsina::Minimo({5, -20, 3}), -20);
    EXPECT_EQ(CUsina::Minimo({-1, 4, -0.5}), -1);
    EXPECT_THROW(CUsina::Minimo({}), Exception);
}

// Evaporation -------------------------------------------------------------

TEST(Evaporacao, LevelOfTheFirstMonthsAndLater)
{
    // Area (km2) = level, 1000 mm every month: the evaporated volume (m3) is
    // the level used times 1e6.
    TDados d;
    d.volumeTotal = 26298000;
    d.volumeNivel = {100, 1, 0, 0, 0};
    d.nivelArea = {0, 1, 0, 0, 0};
    d.evaporacao = std::vector<double>(12, 1000);
    d.nivelMaximo = 130;
    d.vazaoInicial = 20;
    auto u = NovaUsina(d);
    Periodo(*u, 1, 2001, 4);
    SimularSemBusca(*u, {150, 150, 150, 150});
    const auto& n = u->NivelMontante;
    ExpectSerie(u->VolumeEvaporado, {130e6, n[0] * 1e6, (n[1] + n[0]) / 2 * 1e6, (n[2] + n[1]) / 2 * 1e6}, 1e-3,
                "evaporated volume");
    EXPECT_NEAR(u->VazoesAfluentes[0], 150 - 130e6 / De, 1e-9);
}

TEST(Evaporacao, JulyStartTakesJulysDepth)
{
    TDados d;
    d.volumeTotal = 26298000;
    d.volumeNivel = {100, 1, 0, 0, 0};
    d.nivelArea = {2, 0, 0, 0, 0};
    for (int m = 0; m < 12; ++m)
        d.evaporacao[size_t(m)] = (m + 1) * 10.0;
    d.vazaoInicial = 1;
    auto u = NovaUsina(d);
    Periodo(*u, 7, 2001, 8);
    SimularSemBusca(*u, std::vector<double>(8, 30));
    EXPECT_DOUBLE_EQ(u->VolumeEvaporado[0], 2e6 * 70 / 1000);  // July
    EXPECT_DOUBLE_EQ(u->VolumeEvaporado[5], 2e6 * 120 / 1000);  // December
    EXPECT_DOUBLE_EQ(u->VolumeEvaporado[6], 2e6 * 10 / 1000);   // January
}

TEST(Evaporacao, DeficitMonthsKeepTheUses)
{
    auto u = CasoManual(1);
    SimularSemBusca(*u, {20, 4, 5, 30}, 10, 50);  // uses 5 m3/s
    EXPECT_EQ(u->MesesDeficit, (std::vector<int>{1, 2}));
    ExpectSerie(u->VazoesDisponiveis, {15, 4, 5, 25}, 0, "available");
}

TEST(Dados, ShortArraysAndBadIndexesThrow)
{
    auto u = CUsina::Criar();
    EXPECT_THROW(u->DefinirDados({}, {}, {}, {}, 0, 0, 1, 0, 1, 0, 90, 0, 0, 0, 0, 1, {0, 0, 0, 0}, Zeros5,
                                 Zeros5, Zeros12, Zeros12),
                 EListError);
    EXPECT_THROW(u->DefinirDados({}, {}, {}, {}, 0, 0, 1, 0, 1, 0, 90, 0, 0, 0, 0, 1, Zeros5, Zeros5, Zeros5,
                                 std::vector<double>(11, 0), Zeros12),
                 EListError);
    EXPECT_THROW(CUsina::Polinomio({1, 2}, 3), EListError);
    auto v = CasoManual(10);
    SimularSemBusca(*v, FluxosManuais);
    EXPECT_THROW(v->CalcularEvaporacao(4), EListError);
    v->MesInicio = 0;
    EXPECT_THROW(v->SimularMeses(), EListError);
}

// The refusal names the series as written, accents included.
TEST(Dados, ShortArrayRefusalsNameTheSeriesInWords)
{
    auto u = CUsina::Criar();
    const std::vector<double> onze(11, 0), quatro(4, 0);
    const struct {
        std::function<void()> chamada;
        const char* mensagem;
    } casos[] = {
        {[&] { u->DefinirDados({}, {}, {}, {}, 0, 0, 1, 0, 1, 0, 90, 0, 0, 0, 0, 1, Zeros5, Zeros5, Zeros5, onze,
                               Zeros12); },
         "Evaporação: são necessários 12 valores, recebidos 11."},
        {[&] { u->DefinirDados({}, {}, {}, {}, 0, 0, 1, 0, 1, 0, 90, 0, 0, 0, 0, 1, Zeros5, quatro, Zeros5, Zeros12,
                               Zeros12); },
         "Coeficientes volume x nível: são necessários 5 valores, recebidos 4."},
        {[&] { u->DefinirDados({}, {}, {}, {}, 0, 0, 1, 0, 1, 0, 90, 0, 0, 0, 0, 1, Zeros5, Zeros5, quatro, Zeros12,
                               Zeros12); },
         "Coeficientes nível x área: são necessários 5 valores, recebidos 4."},
        {[] { CUsina::Polinomio({1, 2}, 3); }, "Coeficientes do polinômio: são necessários 5 valores, recebidos 2."},
    };
    for (const auto& c : casos) {
        try {
            c.chamada();
            ADD_FAILURE() << "accepted: " << c.mensagem;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Mensagem(), QString::fromUtf8(c.mensagem));
        }
    }
}

// Cascade -----------------------------------------------------------------

TEST(Cascata, VisitingOrderCountAndInflowFromUpstreamAndFirstTributary)
{
    CUsinaArray raiz;
    MontarArvore({QStringLiteral("P1"), QStringLiteral("    T1"), QStringLiteral("        T2"),
                  QStringLiteral("    T3"), QStringLiteral("P2")},
                 raiz);
    ASSERT_EQ(raiz.size(), 2u);
    EXPECT_EQ(raiz[0]->NomeUsina, QStringLiteral("P2"));
    EXPECT_EQ(raiz[1]->NomeUsina, QStringLiteral("P1"));
    ASSERT_EQ(raiz[0]->Afluentes.size(), 2u);
    EXPECT_EQ(raiz[0]->Afluentes[0]->NomeUsina, QStringLiteral("T3"));
    EXPECT_EQ(raiz[0]->Afluentes[1]->NomeUsina, QStringLiteral("T1"));
    ASSERT_EQ(raiz[0]->Afluentes[0]->Afluentes.size(), 1u);
    EXPECT_EQ(raiz[0]->Afluentes[0]->Afluentes[0]->NomeUsina, QStringLiteral("T2"));
    EXPECT_EQ(CUsina::ContarUsinas(raiz), 5);

    std::vector<CUsina*> ordem;
    CUsina::VisitarUsinas(raiz, [&](CUsina& u) { ordem.push_back(&u); });
    QStringList nomes;
    for (CUsina* u : ordem)
        nomes << u->NomeUsina;
    EXPECT_EQ(nomes, (QStringList{"P1", "T1", "T2", "T3", "P2"}));

    CUsina* p1 = ordem[0];
    CUsina* t1 = ordem[1];
    CUsina* t3 = ordem[3];
    CUsina* p2 = ordem[4];
    EXPECT_EQ(p2->ProximaUsina(), p1);
    EXPECT_EQ(p1->ProximaUsina(), nullptr);
    EXPECT_EQ(t3->ProximaUsina(), t1);

    // Every plant a small reservoir, simulated in page order.
    const std::map<QString, std::vector<double>> naturais{
        {"P1", {10, 4, 2, 12}}, {"T1", {6, 3, 1, 8}}, {"T2", {3, 1, 1, 4}},
        {"T3", {12, 5, 3, 15}}, {"P2", {40, 15, 9, 50}}};
    for (CUsina* u : ordem) {
        u->DefinirDados(QStringLiteral("Rio"), u->NomeUsina, {}, {}, 0, 0, 8e6, 1e6, 7e6, 0, 90, 0, 0, 0, 0, 1,
                        Zeros5, {100, 1, 0, 0, 0}, Zeros5, Zeros12, Zeros12);
        Periodo(*u, 1, 2001, 4);
        u->Simular(naturais.at(u->NomeUsina), 0, 0);
    }
    for (int i = 0; i < 4; ++i) {
        const double incremental = naturais.at("P2")[i] - naturais.at("P1")[i] - naturais.at("T3")[i];
        EXPECT_NEAR(p2->VazoesIncrementais[i], incremental, 1e-12);
        EXPECT_NEAR(p2->VazoesDisponiveis[i], incremental + p1->VazaoDefluente[i] + t3->VazaoDefluente[i], 1e-12)
            << "month " << i;
    }
    // T3 receives T1 (upstream) and T2 (its first tributary).
    EXPECT_NEAR(t3->VazoesDisponiveis[1],
                5 - 3 - 1 + t1->VazaoDefluente[1] + ordem[2]->VazaoDefluente[1], 1e-12);
    // P1 has neither: its inflow is its natural flow.
    EXPECT_EQ(p1->VazoesDisponiveis, naturais.at("P1"));
}

TEST(NaoFinitos, DataThatDrivesTheSimulationOutOfTheDoublesIsRefusedNamingTheFields)
{
    // Each case changes the hand case (January 2001, four months) so that
    // some month of the simulation would overflow; the refusal names the
    // field of the page that holds the value responsible.
    const std::vector<TCasoRecusado> casos = {
        {"level curve", [](CUsina& u, auto&) { u.CoefVolumeNivel[2] = 1e308; }, "Volume X NA reservatório A2"},
        {"one inflow", [](CUsina&, auto& f) { f[1] = 1e308; }, "Vazão de Fev/2001"},
        {"two inflows, their mean", [](CUsina&, auto& f) { f[0] = f[2] = 1.5e308; },
         "Vazão de Jan/2001, Vazão de Mar/2001"},
        {"area curve",
         [](CUsina& u, auto&) {
             u.CoefNivelArea[0] = 1e308;
             u.Evaporacao.assign(12, 100);
         },
         "NA reservatório X Área A0"},
        {"evaporation depth",
         [](CUsina& u, auto&) {
             u.CoefNivelArea[0] = 1;
             u.Evaporacao[2] = 1e308;
         },
         "Evaporação de Mar"},
        {"start of the regularised flow", [](CUsina& u, auto&) { u.VazaoRegularizada = 1e303; },
         "Engolimento Máximo"},
        {"head",
         [](CUsina& u, auto&) {
             u.CoefVolumeNivel[0] = 1e308;
             u.PerdaHidraulica = -1e308;
         },
         "Volume X NA reservatório A0, Perda hidráulica"},
        {"energy", [](CUsina& u, auto&) { u.CoefVolumeNivel[0] = 1e307; }, "Volume X NA reservatório A0"},
    };
    ConferirRecusas<EMathError>(casos, QStringLiteral("a simulação a um número não finito"));
}
