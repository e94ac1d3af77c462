// The regularised-flow search (CUsina::Simular) on a seasonal river of 100
// and 1,000 years: an ordinary reservoir, an enormous one whose flow held lies
// 31,000 m3/s above the start, and data whose flow held lies beyond the
// search's reach (a total volume of 1e16 or 1e308, every monthly flow at
// 1e17), which it refuses. Each is timed in CPU time beside one simulation of
// the same period (CUsina::SimularMeses), the least any search costs: the
// ratio is the search's cost in simulations (target: at most 100), and the
// search must answer within a second.
#include "ostrel/Usina.h"

#include "merrowin/Excecoes.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double Cpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct TCaso {
    const char* nome;
    double volumeTotal;
    double escala;  // of the river's monthly flows
};

const double Padrao[12] = {180, 220, 240, 170, 110, 80, 60, 45, 40, 55, 90, 140};
const double Anos[7] = {1.0, 0.7, 1.2, 0.55, 0.9, 1.1, 0.6};

std::unique_ptr<CUsina> Usina(const TCaso& c, int anos)
{
    auto u = CUsina::Criar(QStringLiteral("Bench"));
    const std::vector<double> zeros(5, 0.0), nivel{400, 0.01, 0, 0, 0}, area{10, 0, 0, 0, 0};
    const std::vector<double> evaporacao{120, 110, 115, 100, 90, 85, 95, 120, 150, 160, 140, 125};
    u->DefinirDados(QStringLiteral("Rio"), QStringLiteral("Bench"), {}, {}, 0, 0, c.volumeTotal, 2e8,
                    c.volumeTotal - 2e8, 0, 90, 0, 0, 0, CUsina::Polinomio(nivel, c.volumeTotal / 1e6), 300, zeros,
                    nivel, area, evaporacao, evaporacao);
    u->MesInicio = 1;
    u->AnoInicio = 1991;
    u->MesFim = 12;
    u->AnoFim = 1991 + anos - 1;
    return u;
}

std::vector<double> Vazoes(const TCaso& c, int anos)
{
    std::vector<double> q;
    for (int i = 0; i < anos * 12; ++i)
        q.push_back(c.escala * Padrao[i % 12] * Anos[(i / 12) % 7]);
    return q;
}

}  // namespace

int main()
{
    const TCaso casos[] = {
        {"ordinary reservoir (500 hm3)", 7e8, 1},
        {"enormous reservoir (1e14 m3)", 1e14, 1},
        {"total volume 1e16 (refused)", 1e16, 1},
        {"total volume 1e308 (refused)", 1e308, 1},
        {"every monthly flow 1e17 (refused)", 7e8, 1e17 / 240},
    };
    bool ok = true;
    std::printf("bench_reservatorio: regularised-flow search, CPU time\n");
    for (const int anos : {100, 1000}) {
        for (const TCaso& c : casos) {
            if (anos == 1000 && c.volumeTotal == 1e14)
                continue;  // 3,000 m3/s above the start: an ordinary search
            const std::vector<double> q = Vazoes(c, anos);
            // One simulation of the period at the start value: the floor.
            auto base = Usina(c, anos);
            base->VMO = 0;
            base->FracaoUsos = 0;
            base->VazoesNaturais = q;
            base->VolumeUtil = base->VolumeTotal - base->VolumeMorto;
            base->CalcularVazoesDisponiveis();
            double simulacao = 1e300;
            for (int r = 0; r < 5; ++r) {
                const double t0 = Cpu();
                base->SimularMeses();
                simulacao = std::min(simulacao, Cpu() - t0);
            }
            double busca = 1e300;
            long long simulacoes = 0;
            QString resultado;
            for (int r = 0; r < 3; ++r) {
                auto u = Usina(c, anos);
                const double t0 = Cpu();
                try {
                    u->Simular(q, 0, 0);
                    resultado = QStringLiteral("flow %1 m3/s").arg(u->VazaoRegularizada, 0, 'f', 6);
                } catch (const Exception& e) {
                    resultado = QStringLiteral("refused, message of %1 characters").arg(e.Mensagem().size());
                }
                busca = std::min(busca, Cpu() - t0);
                simulacoes = u->Simulacoes;
            }
            const double razao = busca / simulacao;
            const bool bom = razao <= 100 && busca <= 1.0;
            ok = ok && bom;
            std::printf("%5d years  %-36s search %9.3f ms  one simulation %7.3f ms  ratio %6.1f (target <= 100)  "
                        "%lld simulations  %s  %s\n",
                        anos, c.nome, busca * 1e3, simulacao * 1e3, razao, simulacoes,
                        resultado.toUtf8().constData(), bom ? "ok" : "SLOW");
        }
    }
    return ok ? 0 : 1;
}
