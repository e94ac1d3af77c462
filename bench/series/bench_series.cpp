// Monthly series through the data module.
//
//  * Load: 100 stations x 80 years of monthly flows (96,000 rows) with
//    CarregarVazoesPeriodo, beside the same SELECT iterated with the sqlite3
//    C API reading the same five columns (the floor any loader can reach).
//    The ratio "load / raw" is printed at the end.
//  * Store: a 1,000-cell typed series with GravarSequencia (one
//    transaction), once into empty months (inserts) and once over the rows
//    it wrote before (updates).
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Builds a temporary database holding one monthly row for each station and month. It then times
// the data module's period load against a bare sqlite3 step loop over the same query, and times a
// 1,000-cell typed series being written into empty months and then over its own rows. Every
// benchmark reaches the database through g_ambiente, so main must set it before
// RunSpecifiedBenchmarks. Relator stores the per-iteration real time of the two load benchmarks,
// and main prints their ratio only when both are positive.
constexpr int kEstacoes = 100;
constexpr int kPrimeiroAno = 1921;
constexpr int kAnos = 80;
constexpr int kCelulasGravadas = 1000;

struct Ambiente {
    // Declared before dao, so it is built first and removed last; the DAO is destroyed while its
    // database file still exists.
    QTemporaryDir pasta;
    TdtmDAO dao;
    QString caminho;

    Ambiente()
    {
        if (!pasta.isValid())
            throw Exception(QStringLiteral("Pasta temporária indisponível."));
        caminho = pasta.filePath(QStringLiteral("quelvo.mdb"));
        dao.AtribuirCaminhoBanco(caminho);
        TBancoDeDados& db = dao.Conexao();
        // All 96,000 inserts share one transaction and commit once in Confirmar.
        TTransacao transacao(db);
        QSqlQuery q = db.Preparar(QStringLiteral(
            "INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Data, Media, OrigemInformacao, Removido)"
            " VALUES (?, ?, ?, ?, 0, 0)"));
        // Pre-incremented, so RegistroID runs from 1 to 96,000 with no repeats.
        int registro = 0;
        for (int e = 0; e < kEstacoes; ++e)
            for (int a = 0; a < kAnos; ++a)
                for (int m = 1; m <= 12; ++m) {
                    // Station e gets code 40000000 + e and mean 10 + e + 0.01·m. For example,
                    // station 2 in month 3 gets 12.03, dated "1921-03-01" in its first year.
                    VincularValores(q, {++registro, 40000000 + e,
                                        QDate(kPrimeiroAno + a, m, 1).toString(Qt::ISODate),
                                        10.0 + e + 0.01 * m});
                    ExecutarConsulta(q);
                }
        q.finish();
        transacao.Confirmar();
    }
};

Ambiente* g_ambiente = nullptr;
double g_tempoCarga = 0, g_tempoBruto = 0;

// The statement CarregarVazoesPeriodo runs, with its bound dates written in.
QByteArray SqlBruto()
{
    TBancoDeDados& db = g_ambiente->dao.Conexao();
    // Covers '1921-01-01' up to but not including '2001-01-01', which is all 80 years. The month
    // and year expressions come from the same connection, so the text matches the loader's
    // statement.
    return QStringLiteral("SELECT EstacaoCodigo, %1 AS Mes, Media, %2 AS ano, Data FROM Vazoes"
                          " WHERE Removido = 0 AND Data >= '%3-01-01' AND Data < '%4-01-01'"
                          " ORDER BY EstacaoCodigo, Data")
        .arg(db.ExpressaoMes(QStringLiteral("Data")), db.ExpressaoAno(QStringLiteral("Data")))
        .arg(kPrimeiroAno)
        .arg(kPrimeiroAno + kAnos)
        .toUtf8();
}

void BM_CarregarVazoesPeriodo(benchmark::State& state)
{
    TSeqList lista;
    for (auto _ : state) {
        g_ambiente->dao.CarregarVazoesPeriodo(lista, kPrimeiroAno, kPrimeiroAno + kAnos - 1);
        benchmark::DoNotOptimize(lista.Count());
    }
    // Checked once after timing: one series per station, and the first series holding 960 months.
    if (lista.Count() != kEstacoes || lista.ObterItem(0)->Quantidade() != kAnos * 12)
        state.SkipWithError("carga incompleta");
    state.SetItemsProcessed(state.iterations() * kEstacoes * kAnos * 12);
}

void BM_SqliteBruto(benchmark::State& state)
{
    sqlite3* db = nullptr;
    // Opened read-only on its own handle, separate from the DAO's connection.
    if (sqlite3_open_v2(g_ambiente->caminho.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        state.SkipWithError("sqlite3_open_v2");
        sqlite3_close(db);
        return;
    }
    const QByteArray sql = SqlBruto();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        double soma = 0;
        long linhas = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Every column is folded into soma so that each value is really fetched. Index 9 of an
            // ISO date such as "1921-03-01" is its last digit.
            soma += static_cast<double>(sqlite3_column_int64(st, 0)) + sqlite3_column_int(st, 1)
                    + sqlite3_column_double(st, 2) + sqlite3_column_int(st, 3);
            const unsigned char* data = sqlite3_column_text(st, 4);
            soma += data ? data[9] : 0;
            ++linhas;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(soma);
        // Checked on every iteration; each pass must return all 96,000 rows.
        if (linhas != kEstacoes * kAnos * 12)
            state.SkipWithError("linhas faltando");
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kEstacoes * kAnos * 12);
}

TSequencia* SerieDigitada()
{
    // Station 99000000 with 1,000 consecutive months starting January 1900. Cell i holds 1.0 +
    // 0.25·i, so cell 4 holds 2.0. The caller owns the returned series.
    const QDate inicio(1900, 1, 1);
    auto* s = new TSequencia(QStringLiteral("99000000"), DateToSerial(inicio),
                             DateToSerial(inicio.addMonths(kCelulasGravadas - 1)));
    for (int i = 0; i < s->Quantidade(); ++i)
        s->AtribuirCelula(i, ocDigitado, 1.0 + i * 0.25);
    return s;
}

void BM_GravarSequenciaInsercao(benchmark::State& state)
{
    std::unique_ptr<TSequencia> s(SerieDigitada());
    TBancoDeDados& db = g_ambiente->dao.Conexao();
    for (auto _ : state) {
        // The delete is left out of the timed part, so each timed write meets empty months and
        // inserts every cell.
        state.PauseTiming();
        db.ExecutarComando(QStringLiteral("DELETE FROM Vazoes WHERE EstacaoCodigo = 99000000"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(g_ambiente->dao.GravarSequencia(*s));
    }
    state.SetItemsProcessed(state.iterations() * kCelulasGravadas);
}

void BM_GravarSequenciaAtualizacao(benchmark::State& state)
{
    std::unique_ptr<TSequencia> s(SerieDigitada());
    // This untimed first write means every timed pass in the loop updates rows that already exist.
    g_ambiente->dao.GravarSequencia(*s);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_ambiente->dao.GravarSequencia(*s));
    state.SetItemsProcessed(state.iterations() * kCelulasGravadas);
}

// Both load benchmarks run for at least one second, which gives the ratio several iterations to
// average.
BENCHMARK(BM_CarregarVazoesPeriodo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SqliteBruto)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_GravarSequenciaInsercao)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GravarSequenciaAtualizacao)->Unit(benchmark::kMillisecond);

// Collects the mean time of the two load benchmarks for the ratio.
class Relator : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Skipped or failed runs leave their global at 0, which stops main from printing the
            // ratio.
            if (r.iterations == 0 || r.error_occurred)
                continue;
            const double t = r.GetAdjustedRealTime();
            // Matched by prefix because reported names may carry argument suffixes.
            if (r.benchmark_name().rfind("BM_CarregarVazoesPeriodo", 0) == 0)
                g_tempoCarga = t;
            else if (r.benchmark_name().rfind("BM_SqliteBruto", 0) == 0)
                g_tempoBruto = t;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        Ambiente ambiente;
        // Points at a local variable; it is cleared before ambiente goes out of scope.
        g_ambiente = &ambiente;
        Relator relator;
        benchmark::RunSpecifiedBenchmarks(&relator);
        if (g_tempoCarga > 0 && g_tempoBruto > 0)
            std::printf("load / raw sqlite3 iteration: %.2f (target at most 1.5)\n", g_tempoCarga / g_tempoBruto);
        g_ambiente = nullptr;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // Returns without benchmark::Shutdown when setup or a run throws.
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
