// The register on hostile input: typed numbers of every odd kind, files that
// are not databases, tables without their columns and columns holding values
// of the wrong kind. Each either works or throws one of our exceptions; a
// file that is not a database is never changed.
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "vimbrel/BancoRegistro.h"
#include "vimbrel/Cadastro.h"
#include "vimbrel/Registros.h"
#include "merrowin/Texto.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <climits>
#include <cmath>
#include <functional>
#include "EntradasHostis.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Lists every kind of record and looks up parties.
void ListarTudo(QSqlDatabase& bd)
{
    // Each kind of record is listed through its own call, with the table's name passed as the
    // first argument, so one kind's failure is reported apart from the others.
    SoExcecoesNossas(QStringLiteral("Poco"), [&] { TPoco::ListarTodos(bd); });
    SoExcecoesNossas(QStringLiteral("BarragemExistente"), [&] { TBarragemExistente::ListarTodos(bd); });
    SoExcecoesNossas(QStringLiteral("BarragemProposta"), [&] { TBarragemProposta::ListarTodos(bd); });
    SoExcecoesNossas(QStringLiteral("Captacao"), [&] { TCaptacao::ListarTodos(bd); });
    SoExcecoesNossas(QStringLiteral("Outros"), [&] { TOutros::ListarTodos(bd); });
    SoExcecoesNossas(QStringLiteral("Responsavel"), [&] { TResponsavel::ListarTodos(bd); });
    // Besides the ordinary codes 1 and 2, the lookup is tried with zero, a negative code and
    // INT_MAX.
    for (int codigo : {1, 2, 0, -1, INT_MAX})
        SoExcecoesNossas(QStringLiteral("ObterPorCodigo"), [&] { TResponsavel::ObterPorCodigo(codigo, bd); });
    // A well with a photo is also written, so the write path and its photo rows are exercised on
    // whatever database this is.
    SoExcecoesNossas(QStringLiteral("Gravar"), [&] {
        TPoco p(QStringLiteral("P"), QString(), QString(), QStringLiteral("1"), QStringLiteral("2"),
                QStringLiteral("3"), QStringLiteral("4"));
        p.IncluirFoto(QStringLiteral("a.jpg"));
        p.Gravar(bd);
    });
}

// A connection under a name of its own, closed and removed at the end.
class TConexao {
public:
    // A fresh UUID as the connection name lets several TConexao live at once without sharing an
    // entry in Qt's registry of named connections.
    explicit TConexao(const QString& caminho) : m_nome(QUuid::createUuid().toString())
    {
        bd = AbrirBancoRegistro(caminho, m_nome);
    }
    ~TConexao()
    {
        bd.close();
        // Qt's removeDatabase wants no handle on the name still alive, so bd is emptied before the
        // name is removed.
        bd = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nome);
    }
    QSqlDatabase bd;

private:
    QString m_nome;
};

}  // namespace

TEST(EntradasHostisRegistro, TypedNumbersAreFiniteOrRejected)
{
    // Each of these must throw EConvertError: values that overflow to infinity, nan and inf, "ni"
    // in lower case or with a leading space, repeated or mixed separators, a double sign, an
    // Arabic-Indic digit, a currency sign, an inner space and a lone comma.
    const QStringList ruins = {QStringLiteral("1e400"), QStringLiteral("-1e400"), QStringLiteral("1,8e308"),
                               QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("ni"),
                               QStringLiteral(" NI"), QStringLiteral("1,2,3"), QStringLiteral("1.2,3"),
                               QStringLiteral("--1"), QStringLiteral("\u0661"), QStringLiteral("$10"),
                               QStringLiteral("1 2"), QStringLiteral(",")};
    for (const QString& t : ruins)
        EXPECT_THROW(TUso::TextoParaNumero(t), EConvertError) << t.toStdString();
    // Only the exact "NI" and the empty string give -1, the value that elsewhere marks a latitude
    // or longitude as not informed.
    EXPECT_EQ(TUso::TextoParaNumero(QStringLiteral("NI")), -1);
    EXPECT_EQ(TUso::TextoParaNumero(QString()), -1);

    // The fixed seed makes every run draw the same strings.
    std::mt19937 rng(53);
    // The alphabet mixes digits, both separators, signs, exponent letters, the letters of NI, a
    // space, a no-break space and stray symbols.
    const QString alfabeto = QStringLiteral("0123456789,.-+eENI $x\u00A0");
    // Lengths run from 0 to 10, so the empty string is among the draws.
    std::uniform_int_distribution<int> letra(0, int(alfabeto.size()) - 1), tamanho(0, 10);
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        TSeparadorDecimalTemporario s{sep};
        // That gives 3000 strings under each separator, 6000 in all.
        for (int i = 0; i < 3000; ++i) {
            QString t;
            for (int n = tamanho(rng); n > 0; --n)
                t += alfabeto[letra(rng)];
            SoExcecoesNossas(t, [&] {
                // Where long double is wider than double, a value such as 1e400 is finite as long
                // double but infinite once narrowed, so both are checked.
                const long double v = TUso::TextoParaNumero(t);
                EXPECT_TRUE(std::isfinite(v)) << t.toStdString();
                EXPECT_TRUE(std::isfinite(static_cast<double>(v))) << t.toStdString();
            });
        }
    }
}

TEST(EntradasHostisRegistro, FilesThatAreNotDatabasesAreNeverChanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The SQLite header text and its NUL are followed by 4096 bytes of 0xff, so the file starts
    // like a database but holds no valid page.
    QByteArray corrompido("SQLite format 3");
    corrompido.append('\0');
    corrompido += QByteArray(4096, '\xff');
    QByteArray cortado;
    {
        const QString bom = dir.filePath(QStringLiteral("bom.db"));
        {
            // The inner scope closes and removes the connection before the file's bytes are read.
            TConexao c(bom);
        }
        cortado = LerBytes(bom);
        ASSERT_GT(cortado.size(), 4096);
        // Cutting to half plus 3 lands inside a page: a 12288-byte file keeps 6147 bytes.
        cortado.truncate(cortado.size() / 2 + 3);
    }
    int i = 0;
    for (const QByteArray& b : {QByteArray(4096, 'x'), corrompido, cortado, QByteArray(64, '\0')}) {
        const QString caminho = dir.filePath(QStringLiteral("ruim%1.db").arg(i++));
        GravarBytes(caminho, b);
        // Our own Exception is an accepted outcome here; any other std::exception is a failure.
        try {
            TConexao c(caminho);
            ListarTudo(c.bd);
        } catch (const Exception&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        // The bytes are compared after the connection's scope has ended; i - 1 names the file,
        // since i was already advanced when its path was built.
        EXPECT_EQ(LerBytes(caminho), b) << "file " << i - 1 << " was changed";
    }
    // A folder and a path under a missing folder must both fail to open with EDatabaseError.
    EXPECT_THROW(TConexao c(dir.path()), EDatabaseError);
    EXPECT_THROW(TConexao c(dir.filePath(QStringLiteral("nao/existe.db"))), EDatabaseError);
}

TEST(EntradasHostisRegistro, TablesWithoutTheirColumnsGiveDatabaseErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath(QStringLiteral("pobre.db"));
    {
        const QString nome = QUuid::createUuid().toString();
        {
            // The file is built through Qt's SQLite driver directly, so each table has only Codigo
            // and lixo, with one row whose Codigo is 1.
            QSqlDatabase bd = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            bd.setDatabaseName(caminho);
            ASSERT_TRUE(bd.open());
            QSqlQuery q(bd);
            for (const char* t : {"Poco", "BarragemExistente", "BarragemProposta", "Captacao", "Outros",
                                  "Responsavel", "foto"}) {
                ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE %1 (Codigo INTEGER, lixo TEXT)").arg(QLatin1String(t))));
                ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO %1 VALUES (1, 'x')").arg(QLatin1String(t))));
            }
            bd.close();
        }
        QSqlDatabase::removeDatabase(nome);
    }
    TConexao c(caminho);
    ListarTudo(c.bd);
    // Beyond passing ListarTudo, these two calls must fail with EDatabaseError in particular, even
    // though a row with Codigo 1 exists.
    EXPECT_THROW(TPoco::ListarTodos(c.bd), EDatabaseError);
    EXPECT_THROW(TResponsavel::ObterPorCodigo(1, c.bd), EDatabaseError);
}

// Every column of every table filled with values of the wrong kind.
TEST(EntradasHostisRegistro, ColumnsWithWrongValuesGiveOurErrorsOnly)
{
    // The values cover null, empty and plain text, the NI marker, overflowing text numbers, a
    // comma decimal, an impossible date, 64-bit limits as text and as numbers, huge doubles, small
    // integers, binary bytes with a NUL, and 5000 quote marks.
    const QVariantList feios = {
        QVariant(), QStringLiteral(""), QStringLiteral("abc"), QStringLiteral("NI"), QStringLiteral("1e400"),
        QStringLiteral("12,5"), QStringLiteral("2000-13-45"), QStringLiteral("9223372036854775807"),
        QStringLiteral("99999999999999999999"), QVariant(1e308), QVariant(-1e308), QVariant(0.5),
        QVariant(qlonglong(LLONG_MAX)), QVariant(qlonglong(LLONG_MIN)), QVariant(INT_MAX), QVariant(-1),
        QVariant(0), QVariant(1), QVariant(2), QVariant(QByteArray("\x00\xff", 2)),
        QString(5000, QLatin1Char('"'))};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 rng(59);
    std::uniform_int_distribution<int> qual(0, int(feios.size()) - 1);
    for (int rodada = 0; rodada < 8; ++rodada) {
        // Each of the eight rounds opens a new file through AbrirBancoRegistro, so its tables and
        // columns are the register's own.
        TConexao c(dir.filePath(QStringLiteral("r%1.db").arg(rodada)));
        QStringList tabelas;
        {
            QSqlQuery q(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                       " AND name NOT LIKE 'sqlite_%'"),
                        c.bd);
            while (q.next())
                tabelas << q.value(0).toString();
        }
        // An empty list would leave nothing to fill and the round would check nothing.
        ASSERT_FALSE(tabelas.isEmpty());
        c.bd.transaction();
        for (const QString& tabela : tabelas) {
            const QSqlRecord registro = c.bd.record(tabela);
            QStringList colunas, marcas;
            for (int k = 0; k < registro.count(); ++k) {
                // Column names are double-quoted so that keywords or odd names still form valid
                // SQL.
                colunas << QLatin1Char('"') + registro.fieldName(k) + QLatin1Char('"');
                marcas << QStringLiteral("?");
            }
            QSqlQuery q(c.bd);
            q.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                          .arg(tabela, colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
            for (int linha = 0; linha < 10; ++linha) {
                for (int k = 0; k < registro.count(); ++k)
                    q.bindValue(k, feios[qual(rng)]);
                q.exec();  // rows that break a constraint are simply not there
            }
        }
        // All rows of the round are committed together before the listing runs.
        c.bd.commit();
        ListarTudo(c.bd);
    }
}

TEST(EntradasHostisRegistro, MutatedTextListsAreImportedWholeOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TConexao c(dir.filePath(QStringLiteral("vimbrel.mdb")));
    // Ana is stored first so that rows naming her refer to an existing party.
    TResponsavel r(QStringLiteral("Ana"), QString(), QString(), QString(), QString());
    ASSERT_TRUE(r.Gravar(c.bd));
    // The list has a title line, a header and three rows; row 2 has NI and a comma decimal, and
    // row 3 has quotes and statement text in its address.
    const QString valido = QStringLiteral(
        "\tLista de Captações\t\t\t\t\t\t\r\n"
        "#\tIdentificação\tResponsável\tLatitude\tLongitude\tEndereço\t\r\n"
        "1\tC-1\tAna\t-14.5\t-44.5\tPonte\t\r\n"
        "2\tC-2\tNão Informado\tNI\t-44,25\t\t\r\n"
        "3\tC-3\tAna\t-15\t-45\tRua \"A\"; drop table Captacao\t\r\n");
    const QString alfabeto = QStringLiteral("\t\r\n,.-0123456789NIÃ\"';aé");
    const QString arquivo = dir.filePath(QStringLiteral("lista.txt"));
    std::mt19937 rng(71);
    for (int i = 0; i < RodadasDeVarredura(250); ++i) {
        QString t = valido;
        // One to three mutations are applied in turn, each to the previous result.
        for (int n = std::uniform_int_distribution<int>(1, 3)(rng); n > 0; --n)
            t = Mutar(rng, t, alfabeto);
        GravarArquivoLatin1(arquivo, t);
        // The table is emptied each round, so the count below reflects this import only.
        QSqlQuery(c.bd).exec(QStringLiteral("delete from Captacao"));
        TTabela grade{{QStringLiteral("#")}};
        bool importou = false;
        // If an exception leaves this call, importou stays false and the table must be empty.
        SoExcecoesNossas(t, [&] { importou = ImportarTexto(arquivo, grade, c.bd); });
        QSqlQuery q(c.bd);
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from Captacao")));
        ASSERT_TRUE(q.next());
        // Every row listed is stored, and nothing when the import failed.
        EXPECT_EQ(q.value(0).toInt(), importou ? int(grade.size()) - 1 : 0) << t.toStdString();
    }
}
