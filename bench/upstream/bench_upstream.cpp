// Upstream tracing on 1,000,000 synthetic Otto-coded reaches (a unit of n
// reaches splits into units 1..9 of floor(n/9) or ceil(n/9) reaches; codes of
// 6 or 7 digits; list order shuffled with a fixed seed; 6 attributes each).
//
//  1. TMontante::Executar end to end, printed as ratios in one run:
//     - the first click (the code index is built) against a sort of the
//       million codes (target <= 2);
//     - clicks at the outlet (every reach upstream) and on a basin of
//       111,111 reaches against a bare loop over the same upstream reaches
//       that sums their contributing areas (target <= 3);
//     - a small click right after the outlet trace against the same click
//       after a small one (target <= 2).
//  2. Upstream set of three clicks: the sorted index (TIndiceOtto) against a
//     scan of every reach's "COBACIA" attribute, the way a trace without an
//     index reads the layer. Prints scan/index per click.
//  3. Marking 1,000 stations without reach after the outlet trace: the
//     tracer's grid of reach boxes against the walk of the reach list, both
//     choosing the same reach. The walk is timed on the first 20 stations.
#include "merrowin/Numeros.h"
#include "telvarn/GISBase.h"
#include "telvarn/GISElementos.h"
#include "torvelin/Montante.h"
#include "torvelin/Otto.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

namespace {

using Relogio = std::chrono::steady_clock;
double Segundos(Relogio::time_point a, Relogio::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Median of the wall times of `vezes` runs of f (seconds); `antes` runs
// untimed before each.
double Mediana(int vezes, const std::function<void()>& f, const std::function<void()>& antes = {})
{
    std::vector<double> t;
    for (int i = 0; i < vezes; ++i) {
        if (antes)
            antes();
        const auto a = Relogio::now();
        f();
        t.push_back(Segundos(a, Relogio::now()));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void Razao(const char* nome, double nosso, const char* base, double tempoBase, double alvo)
{
    const double r = nosso / tempoBase;
    std::printf("%-44s %10.3f ms  %-22s %10.3f ms  ratio %6.2f  (target <= %.1f) %s\n", nome, nosso * 1e3, base,
                tempoBase * 1e3, r, alvo, r <= alvo ? "ok" : "MISSED");
}

void Gerar(const QString& codigo, int n, QStringList& saida)
{
    if (n <= 1) {
        saida.append(codigo);
        return;
    }
    const int base = n / 9, resto = n % 9;
    for (int i = 0; i < 9; ++i) {
        const int m = base + (i < resto ? 1 : 0);
        if (m > 0)
            Gerar(codigo + QString::number(i + 1), m, saida);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Runs without a display (make bench, a terminal without X).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int N = 1000000;
    QStringList codigos;
    codigos.reserve(N);
    Gerar(QString(), N, codigos);
    std::mt19937 rng(20261214);
    std::shuffle(codigos.begin(), codigos.end(), rng);

    TGISCamada camada(QStringLiteral("Hidrografia"));
    for (int i = 0; i < N; ++i) {
        auto* l = new TGISLinha;
        l->Partes.Add(new TGISPosicaoList);
        const TGISPosicao a{-200000 + (i / 1000) * 60, -200000 + (i % 1000) * 60};
        l->InserirPonto(0, 0, a);
        l->InserirPonto(0, 1, TGISPosicao{a.Lat, a.Long + 30});
        l->CalcularLimites();
        TInformacoes& inf = l->Informacoes;
        inf.Adicionar(QStringLiteral("COTRECHO"), QString::number(i + 1));
        inf.Adicionar(QStringLiteral("COBACIA"), codigos[i]);
        inf.Adicionar(QStringLiteral("NUAREACONT"), QStringLiteral("1000000"));
        inf.Adicionar(QStringLiteral("NUCOMPTREC"), QStringLiteral("1000"));
        inf.Adicionar(QStringLiteral("NUSTRAHLER"), QStringLiteral("1"));
        inf.Adicionar(QStringLiteral("NOME"), QStringLiteral("Trecho %1").arg(i + 1));
        camada.Objetos.Add(l);
    }
    std::printf("bench_upstream: %d reaches\n", N);

    auto reachDe = [&](const char* codigo) {
        for (TGISObjeto* o : camada.Objetos)
            if (o->Informacoes.ObterValorCampoPorNome(QStringLiteral("COBACIA")) == QLatin1String(codigo))
                return o;
        return static_cast<TGISObjeto*>(nullptr);
    };
    TGISObjeto* const foz = reachDe("1111111");
    TGISObjeto* const bacia = reachDe("2111111");
    TGISObjeto* const pequeno = reachDe("8888111");
    TGISObjeto* const pequeno2 = reachDe("8888311");
    if (!foz || !bacia || !pequeno || !pequeno2) {
        std::fprintf(stderr, "bench_upstream: a clicked code is missing\n");
        return 1;
    }
    // Clicks a little way along the reach, as a user clicks.
    auto ponto = [](TGISObjeto* o) {
        const TGISPosicao p = o->Posicao();
        return TGISPosicao{p.Lat, p.Long + 10};
    };

    // 1. Executar end to end.
    std::printf("\n1. TMontante::Executar, end to end (median of the runs)\n");
    {
        // The first click builds the index; its baseline sorts the codes.
        QStringList copia = codigos;
        const auto a = Relogio::now();
        std::sort(copia.begin(), copia.end());
        const double tOrdenar = Segundos(a, Relogio::now());
        TMontante primeiro;
        const auto b = Relogio::now();
        primeiro.Executar(ponto(pequeno), pequeno, {&camada});
        const double tPrimeiro = Segundos(b, Relogio::now());
        primeiro.Limpar();
        Razao("first click (index build), small basin", tPrimeiro, "sort of the codes", tOrdenar, 2.0);
    }
    TMontante m;
    m.Executar(ponto(pequeno), pequeno, {&camada});  // builds the index
    for (TGISObjeto* clicado : {foz, bacia}) {
        m.Executar(ponto(clicado), clicado, {&camada});
        const std::vector<TGISObjeto*> trechos = m.Trechos;
        const double area = m.AreaDrenagem;
        double soma = 0;
        const double tLaco = Mediana(5, [&] {
            soma = 0;
            for (const TGISObjeto* o : trechos)
                soma += TMontante::ConverterNumero(o->Informacoes.ObterValorCampoPorNome(QStringLiteral("NUAREACONT")));
        });
        const double tExecutar = Mediana(5, [&] { m.Executar(ponto(clicado), clicado, {&camada}); },
                                         [&] { m.Executar(ponto(pequeno2), pequeno2, {&camada}); });
        if (m.Trechos != trechos || m.AreaDrenagem != area)
            std::printf("  MISMATCH between runs\n");
        char nome[80];
        std::snprintf(nome, sizeof nome, "click on %s (%zu reaches upstream)",
                      qPrintable(clicado->Informacoes.ObterValorCampoPorNome(QStringLiteral("COBACIA"))),
                      trechos.size());
        Razao(nome, tExecutar, "loop summing areas", tLaco, 3.0);
    }
    {
        // The two clicks are timed in turns, so that both medians come from
        // the same stretch of the run (the processor's speed drifts between
        // stretches by more than the ratio's margin).
        std::vector<double> sozinho, depois;
        for (int i = 0; i < 11; ++i) {
            depois.push_back(Mediana(1, [&] { m.Executar(ponto(pequeno), pequeno, {&camada}); },
                                     [&] { m.Executar(ponto(foz), foz, {&camada}); }));
            for (int j = 0; j < 3; ++j)
                sozinho.push_back(Mediana(1, [&] { m.Executar(ponto(pequeno), pequeno, {&camada}); },
                                          [&] { m.Executar(ponto(pequeno2), pequeno2, {&camada}); }));
        }
        std::sort(sozinho.begin(), sozinho.end());
        std::sort(depois.begin(), depois.end());
        const double tSozinho = sozinho[sozinho.size() / 2];
        const double tDepois = depois[depois.size() / 2];
        char nome[80];
        std::snprintf(nome, sizeof nome, "small click (%zu reaches) after the outlet", m.Trechos.size());
        Razao(nome, tDepois, "after a small click", tSozinho, 2.0);
    }
    m.Limpar();

    std::printf("\n2. Upstream sets through the index against a scan of the layer\n");
    auto t0 = Relogio::now();
    TIndiceOtto indice;
    indice.Reservar(N);
    for (int i = 0; i < N; ++i)
        indice.Adicionar(camada.Objetos[i]->Informacoes.ObterValorCampoPorNome(QStringLiteral("COBACIA")), i);
    indice.Ordenar();
    auto t1 = Relogio::now();
    std::printf("index build: %.3f s\n", Segundos(t0, t1));

    for (const char* k : {"1111111", "2111111", "8888111"}) {
        const QString clicado = QString::fromLatin1(k);
        const QString p = PrefixoOtto(clicado);
        auto a = Relogio::now();
        std::vector<int> varredura;
        for (int i = 0; i < N; ++i) {
            const QString c = camada.Objetos[i]->Informacoes.ObterValorCampoPorNome(QStringLiteral("COBACIA")).trimmed();
            if (!c.isEmpty() && c.startsWith(p) && QString::compare(c, clicado) >= 0)
                varredura.push_back(i);
        }
        auto b = Relogio::now();
        const int repeticoes = varredura.size() > 100000 ? 3 : 200;
        std::vector<int> r;
        for (int j = 0; j < repeticoes; ++j)
            r = indice.Montante(clicado);
        auto c = Relogio::now();
        const double tScan = Segundos(a, b), tIndice = Segundos(b, c) / repeticoes;
        std::printf("click %s: %zu upstream, scan %.4f s, index %.6f s, scan/index %.0f%s\n", k, r.size(), tScan,
                    tIndice, tScan / tIndice, r == varredura ? "" : "  MISMATCH");
    }

    // 3. Station marking after the outlet trace.
    std::printf("\n3. Station marking\n");
    auto a = Relogio::now();
    TGISObjeto* saida = foz;
    m.Executar(saida->Posicao(), saida, {&camada});
    auto b = Relogio::now();
    std::printf("outlet trace (index lookup included): %zu reaches, %.3f s\n", m.Trechos.size(), Segundos(a, b));

    std::uniform_int_distribution<int> qual(0, N - 1), desvio(-30, 30);
    std::vector<TGISPosicao> estacoes;
    for (int i = 0; i < 1000; ++i) {
        const TGISPosicao p = camada.Objetos[qual(rng)]->Area().Canto1;
        estacoes.push_back(TGISPosicao{p.Lat + desvio(rng), p.Long + desvio(rng)});
    }
    double d = 0;
    a = Relogio::now();
    m.LocalizarTrechoProximoGrade(estacoes[0], 1.0, d);  // builds the grid
    b = Relogio::now();
    std::vector<int> grade;
    for (const TGISPosicao& p : estacoes)
        grade.push_back(m.LocalizarTrechoProximoGrade(p, 1.0, d));
    auto c = Relogio::now();
    constexpr int kCaminhadas = 20;
    int iguais = 0;
    for (int i = 0; i < kCaminhadas; ++i) {
        const int w = m.LocalizarTrechoProximo(estacoes[size_t(i)], 1.0, d);
        iguais += (d <= 1.0 ? w : -1) == grade[size_t(i)];
    }
    auto e = Relogio::now();
    const double tGrade = Segundos(b, c) / 1000, tWalk = Segundos(c, e) / kCaminhadas;
    std::printf("marking: grid build %.3f s; per station walk %.6f s, grid %.8f s, walk/grid %.0f; "
                "same reach %d/%d\n",
                Segundos(a, b), tWalk, tGrade, tWalk / tGrade, iguais, kCaminhadas);
    m.Limpar();
    return 0;
}
