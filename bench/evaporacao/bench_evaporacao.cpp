// Indexing of the net-evaporation results (TEvaporacaoLiquida::Indexar) on
// 20 climatological stations x 55 years (105,600 climate rows, 132,000
// result rows), beside a baseline with the sqlite3 C API that, in one
// transaction, empties the result table, reads the same climate rows (one
// prepared query per variable and station-year, as the data module reads them) and inserts the same number of rows.
// Prints both times and the ratio Indexar / baseline (target: at most 10).
#include "torvelin/EvaporacaoLiquida.h"
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// The 8 codes are the climate variables stored per station and month; with 20 stations and 55
// years that makes 20 × 55 × 12 × 8 = 105,600 climate rows.
constexpr int kEstacoes = 20;
constexpr int kPrimeiroAno = 1950;
constexpr int kAnos = 55;
const int kCodigos[8] = {10, 11, 12, 40, 60, 70, 80, 90};

double Segundos(std::chrono::steady_clock::time_point inicio)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// Fills 20 stations (ids 101 to 120) and their monthly climate values inside one transaction,
// committed only at the end; the one prepared INSERT is rebound and run for every row.
void Preparar(TdtmDAO& dao)
{
    TBancoDeDados& db = dao.Conexao();
    TTransacao transacao(db);
    QSqlQuery q = db.Preparar(QStringLiteral(
        "INSERT INTO tb_climaestacao (id_estacao, num_tipo, dat_data, val_valor) VALUES (?, ?, ?, ?)"));
    for (int e = 0; e < kEstacoes; ++e) {
        db.ExecutarComando(QStringLiteral("INSERT INTO tb_estacao (Removido, id_Estacao, Nom_Nome, ptf_Latitude,"
                                          " ptf_Longitude, ptf_Altitude) VALUES (0, ?, ?, ?, ?, ?)"),
                           {101 + e, QStringLiteral("EST %1").arg(e), -15.0 - 0.4 * e, -44.0 - 0.3 * e,
                            400.0 + 30 * e});
        for (int a = 0; a < kAnos; ++a)
            for (int m = 1; m <= 12; ++m) {
                // 0.5236 is close to π/6, so the sine completes one cycle every 12 months; d
                // drifts the level by station and year, from 0 at e = 0, a = 0 to 0.95 + 1.08 =
                // 2.03 at e = 19, a = 54.
                const double s = std::sin(m * 0.5236), d = 0.05 * e + 0.02 * a;
                const double v[8] = {22 + 3 * s + d, 28 + 3 * s + d, 16 + 3 * s + d, 2.5 + 0.3 * s,
                                     150 + 30 * s,   120 + 110 * std::cos(m * 0.5236), 7 + s, 70 - 8 * s};
                for (int k = 0; k < 8; ++k) {
                    // Dates are stored as ISO text for the first of each month, such as
                    // 1950-01-01, which the baseline's range query compares as strings.
                    VincularValores(q, {101 + e, kCodigos[k],
                                        QDate(kPrimeiroAno + a, m, 1).toString(Qt::ISODate), v[k]});
                    ExecutarConsulta(q);
                }
            }
    }
    // The query is finished before the commit so no statement is left active on the connection.
    q.finish();
    transacao.Confirmar();
}

// SQLITE_DONE and SQLITE_ROW count as success alongside SQLITE_OK, so the same check serves open,
// exec and step; any other code throws with the connection's message.
void Checar(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
}

// The floor: the same reads and writes with nothing in between.
double Base(const QString& caminho, long long& lidas)
{
    sqlite3* db = nullptr;
    Checar(sqlite3_open(caminho.toUtf8().constData(), &db), db);
    // The clock starts after the open, so connecting is not timed, and it stops before the close.
    const auto inicio = std::chrono::steady_clock::now();
    Checar(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    // This removes the rows Indexar stored, so the baseline writes into an empty table.
    Checar(sqlite3_exec(db, "DELETE FROM precipitacaoestacao", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* ler = nullptr;
    sqlite3_stmt* gravar = nullptr;
    Checar(sqlite3_prepare_v2(db,
                              "SELECT num_tipo, dat_data, val_valor FROM tb_climaestacao"
                              " WHERE num_tipo = ? AND id_estacao = ? AND dat_data >= ? AND dat_data < ?",
                              -1, &ler, nullptr),
           db);
    Checar(sqlite3_prepare_v2(db,
                              "INSERT INTO precipitacaoestacao (id_estacao, dat_data, num_metodo, val_valor)"
                              " VALUES (?, ?, ?, ?)",
                              -1, &gravar, nullptr),
           db);
    double soma = 0;
    lidas = 0;
    for (int a = 0; a < kAnos; ++a)
        for (int e = 0; e < kEstacoes; ++e) {
            const int ano = kPrimeiroAno + a;
            const QByteArray de = QDate(ano, 1, 1).toString(Qt::ISODate).toUtf8();
            // Each station-year reads the half-open range from 1 January of its year to 1 January
            // of the next, so ISO text ordering picks exactly its 12 months.
            const QByteArray ate = QDate(ano + 1, 1, 1).toString(Qt::ISODate).toUtf8();
            for (int codigo : kCodigos) {
                sqlite3_bind_int(ler, 1, codigo);
                sqlite3_bind_int(ler, 2, 101 + e);
                // SQLITE_TRANSIENT makes sqlite copy the text when binding, so the buffers need
                // not outlive the step.
                sqlite3_bind_text(ler, 3, de.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ler, 4, ate.constData(), -1, SQLITE_TRANSIENT);
                while (sqlite3_step(ler) == SQLITE_ROW) {
                    // soma is never reset, so every stored value depends on every row read so far.
                    soma += sqlite3_column_double(ler, 2);
                    ++lidas;
                }
                sqlite3_reset(ler);
            }
            // 10 methods × 12 months give 120 rows per station-year, 132,000 in all, which is the
            // count printed beside the baseline.
            for (int metodo : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10})
                for (int m = 1; m <= 12; ++m) {
                    const QByteArray data = QDate(ano, m, 1).toString(Qt::ISODate).toUtf8();
                    sqlite3_bind_int(gravar, 1, 101 + e);
                    sqlite3_bind_text(gravar, 2, data.constData(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int(gravar, 3, metodo);
                    sqlite3_bind_double(gravar, 4, soma / (m + metodo + 1));
                    // Each step of the INSERT returns SQLITE_DONE, which Checar accepts; the reset
                    // lets the next iteration rebind.
                    Checar(sqlite3_step(gravar), db);
                    sqlite3_reset(gravar);
                }
        }
    sqlite3_finalize(ler);
    sqlite3_finalize(gravar);
    Checar(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double t = Segundos(inicio);
    sqlite3_close(db);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir pasta;
        if (!pasta.isValid())
            throw Exception(QStringLiteral("Pasta temporária indisponível."));
        const QString caminho = pasta.filePath(QStringLiteral("quelvo.mdb"));
        TdtmDAO dao;
        dao.AtribuirCaminhoBanco(caminho);
        Preparar(dao);

        QStringList estacoes;
        for (int e = 0; e < kEstacoes; ++e)
            estacoes << QString::number(101 + e);
        QList<int> anos;
        for (int a = 0; a < kAnos; ++a)
            anos << kPrimeiroAno + a;

        TEvaporacaoLiquida motor(&dao);
        auto inicio = std::chrono::steady_clock::now();
        motor.Indexar(estacoes, anos);
        const double tIndexar = Segundos(inicio);
        const long long linhas =
            LerInteiro(dao.Conexao().ValorUnico(QStringLiteral("SELECT COUNT(*) FROM precipitacaoestacao")));

        // The DAO's connection is closed before Base opens the same file through the C API.
        dao.Conexao().Fechar();
        long long lidas = 0;
        const double tBase = Base(caminho, lidas);

        std::printf("Indexar: %lld rows stored in %.3f s\n", linhas, tIndexar);
        std::printf("sqlite3 baseline: %lld climate rows read, %d rows stored in %.3f s\n", lidas,
                    kEstacoes * kAnos * 120, tBase);
        std::printf("ratio Indexar / baseline: %.2f (target <= 10)\n", tIndexar / tBase);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Mensagem().toUtf8().constData());
        return 1;
    }
    return 0;
}
