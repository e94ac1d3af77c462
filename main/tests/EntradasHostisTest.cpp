// The data module on hostile databases: files that are not databases, tables
// that lack columns, and columns holding text where numbers belong, NULLs,
// dates that are not dates and numbers at the edges. Every routine either
// works or throws one of our exceptions; a file that is not a database is
// never changed.
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <climits>
#include <functional>
#include "EntradasHostis.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Every reading and writing routine of the data module, each on its own.
void ExercitarTudo(TdtmDAO& dao)
{
    // The one list is reused across the listing calls, and each call carries its routine's name as
    // a label.
    QStringList lista;
    SoExcecoesNossas("ListarAnosVazoes", [&] { dao.ListarAnosVazoes(lista); });
    SoExcecoesNossas("ListarEstacoesClimatologicas", [&] { dao.ListarEstacoesClimatologicas(lista); });
    SoExcecoesNossas("ListarEstacoesPluviometricas", [&] { dao.ListarEstacoesPluviometricas(lista); });
    SoExcecoesNossas("ListarParametrosQualidadeAgua", [&] { dao.ListarParametrosQualidadeAgua(lista); });
    SoExcecoesNossas("ListarQualidadeAgua", [&] { dao.ListarQualidadeAgua(lista, 1); });
    SoExcecoesNossas("ListarVazoesBarragem", [&] { dao.ListarVazoesBarragem(lista, 1); });
    SoExcecoesNossas("ListarVazaoCaracteristica", [&] { dao.ListarVazaoCaracteristica(lista); });
    // An ordinary year and the two ends of the four-digit years.
    for (int ano : {2000, 1, 9999}) {
        TSeqList s;
        SoExcecoesNossas("CarregarClimaEstacoes", [&] { dao.CarregarClimaEstacoes(s, ano, 1); });
        SoExcecoesNossas("CarregarClimaEstacao", [&] { dao.CarregarClimaEstacao(s, ano, 1, 1); });
    }
    {
        TSeqList s;
        SoExcecoesNossas("CarregarVazoesPeriodo", [&] { dao.CarregarVazoesPeriodo(s, 1999, 2001); });
        // The same period with its ends reversed.
        SoExcecoesNossas("CarregarVazoesPeriodo", [&] { dao.CarregarVazoesPeriodo(s, 2001, 1999); });
        // Zero bounds on whatever the period load left in s, possibly nothing.
        SoExcecoesNossas("CarregarVazoes", [&] { dao.CarregarVazoes(s, 0, 0); });
    }
    {
        TSeqList s;
        SoExcecoesNossas("CarregarVazoesEstacoes", [&] {
            // One station code that is not a number sits between two that are.
            dao.CarregarVazoesEstacoes({QStringLiteral("1"), QStringLiteral("abc"), QStringLiteral("2")}, 1999,
                                       2001, s);
        });
        SoExcecoesNossas("CarregarVazoes", [&] { dao.CarregarVazoes(s, 0, 0); });
    }
    {
        TEstacaoDrenagemList pontos;
        SoExcecoesNossas("CarregarPontos", [&] { dao.CarregarPontos(pontos); });
    }
    // Ordinary ids plus the negative and INT_MAX edges. p keeps whatever the Localizar calls read
    // from the bad rows, and only Id and Tipo are reset before it is written back, so the writers
    // also see hostile field values.
    for (int id : {1, 2, -1, INT_MAX}) {
        TEstacaoDrenagem p;
        SoExcecoesNossas("LocalizarEstacao", [&] { dao.LocalizarEstacao(id, &p); });
        SoExcecoesNossas("LocalizarEstacaoClimatologica", [&] { dao.LocalizarEstacaoClimatologica(id, &p); });
        SoExcecoesNossas("ObterAreaDrenagem", [&] { dao.ObterAreaDrenagem(id); });
        p.Id = id;
        p.Tipo = tpPosto;
        SoExcecoesNossas("AlterarPonto", [&] { dao.AlterarPonto(p); });
        SoExcecoesNossas("InserirPonto", [&] { dao.InserirPonto(p); });
    }
    for (const QString& t : TabelasComRegistroID())
        SoExcecoesNossas("ObterProximoRegistroID", [&] { dao.ObterProximoRegistroID(t); });
    // A typed cell of 12.5 on 1 January 2000, written once as a normal cell and once as an
    // imported one under another station.
    TCelula c;
    c.Atribuir(ocDigitado, 12.5);
    c.Data = DateToSerial(QDate(2000, 1, 1));
    SoExcecoesNossas("GravarCelula", [&] { dao.GravarCelula(QStringLiteral("1"), c); });
    SoExcecoesNossas("GravarCelulaImportada", [&] { dao.GravarCelulaImportada(QStringLiteral("2"), c); });
    // The decimal separators are mixed: one argument uses ',' and another '.'.
    SoExcecoesNossas("AlterarVazaoCaracteristica", [&] {
        dao.AlterarVazaoCaracteristica(QStringLiteral("x"), QStringLiteral("1,5"), QStringLiteral("2"),
                                       QStringLiteral("0.9"));
    });
}

// Null, blank and non-numeric text; numbers too large for a double or a 64-bit integer; malformed,
// impossible and partial dates; 32- and 64-bit integer edges; small integers; huge doubles; and a
// binary value. The byte array is given its length of 3 because it holds a zero byte, where a
// plain C string would end.
const QVariantList kValoresFeios = {
    QVariant(), QStringLiteral(""), QStringLiteral(" "), QStringLiteral("abc"), QStringLiteral("1e400"),
    QStringLiteral("NaN"), QStringLiteral("2000-13-45"), QStringLiteral("2000-02-30"),
    QStringLiteral("0000-00-00"), QStringLiteral("9999-12-31"), QStringLiteral("1/2/2003"),
    QStringLiteral("2000-01-15"), QStringLiteral("2000-06-01 10:00:00"), QStringLiteral("2000-1-1"),
    QStringLiteral("2000-01-01Tlixo"), QStringLiteral("2000"), QStringLiteral("12,5"),
    QStringLiteral("9223372036854775807"), QStringLiteral("-9223372036854775808"),
    QStringLiteral("99999999999999999999"), QVariant(1e308), QVariant(-1e308), QVariant(0.5),
    QVariant(qlonglong(LLONG_MAX)), QVariant(qlonglong(LLONG_MIN)), QVariant(INT_MAX), QVariant(INT_MIN),
    QVariant(-1), QVariant(0), QVariant(1), QVariant(2), QVariant(4), QVariant(2000), QVariant(12.5),
    QVariant(QByteArray("\x00\xff\x01", 3))};

}  // namespace

// Files that are not databases are refused, or opened without being
// changed; nothing crashes on them afterwards.
TEST(EntradasHostisDAO, FilesThatAreNotDatabasesAreNeverChanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray cabecalho("SQLite format 3");
    cabecalho.append('\0');
    // A file that begins with a database header followed by 4096 bytes of 0xff.
    QByteArray corrompido = cabecalho + QByteArray(4096, '\xff');
    QByteArray cortado;
    {
        TdtmDAO dao;
        // Opening a new path creates a real database file, which is closed before its bytes are
        // copied.
        dao.AtribuirCaminhoBanco(dir.filePath(QStringLiteral("bom.mdb")));
        dao.Conexao().Fechar();
        cortado = LerBytes(dir.filePath(QStringLiteral("bom.mdb")));
        ASSERT_GT(cortado.size(), 4096);
        // The copy is cut to half its size plus 7, so a file of 8192 bytes would keep 4103 and end
        // partway into its data.
        cortado.truncate(cortado.size() / 2 + 7);
    }
    // Plain text, a short non-database header, the junk after a header, the cut real file, and 100
    // zero bytes.
    const QList<QByteArray> ruins = {QByteArray(4096, 'x'), QByteArray("PK\x03\x04 planilha"),
                                     corrompido, cortado, QByteArray(100, '\0')};
    int i = 0;
    for (const QByteArray& b : ruins) {
        const QString caminho = dir.filePath(QStringLiteral("ruim%1.mdb").arg(i++));
        GravarBytes(caminho, b);
        TdtmDAO dao;
        using Abrir = void (TdtmDAO::*)(const QString&, const QString&);
        for (Abrir abrir : {static_cast<Abrir>(&TdtmDAO::AtribuirCaminhoBanco),
                            static_cast<Abrir>(&TdtmDAO::AtribuirCaminhoBancoVimbrel),
                            static_cast<Abrir>(&TdtmDAO::AtribuirCaminhoBancoKestwin),
                            static_cast<Abrir>(&TdtmDAO::AtribuirCaminhoBancoDolmir)}) {
            SoExcecoesNossas("Abrir", [&] { (dao.*abrir)(caminho, TBancoDeDados::DriverPadrao()); });
        }
        // Every routine then runs against whatever state the four openings left.
        ExercitarTudo(dao);
        // Every connection is closed before the bytes are compared.
        dao.Conexao().Fechar();
        dao.ConexaoVimbrel().Fechar();
        dao.ConexaoKestwin().Fechar();
        dao.ConexaoDolmir().Fechar();
        // i was already advanced past this file, hence i - 1.
        EXPECT_EQ(LerBytes(caminho), b) << "file " << i - 1 << " was changed";
    }
    // A folder in place of the file.
    TdtmDAO dao;
    // A folder path must throw EDatabaseError, and the routines then run after that refused
    // opening.
    EXPECT_THROW(dao.AtribuirCaminhoBanco(dir.path()), EDatabaseError);
    ExercitarTudo(dao);
}

// Tables that exist but lack the columns the program reads.
TEST(EntradasHostisDAO, TablesWithoutTheirColumnsGiveDatabaseErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath(QStringLiteral("pobre.mdb"));
    {
        TBancoDeDados b;
        // Each table the program reads is created with only a lixo column, so every column it
        // names is missing.
        b.Abrir(caminho);
        for (const char* t : {"Vazoes", "Estacao", "tb_estacao", "tb_climaestacao", "VazaoCaracteristica",
                              "parametros_qualidade_agua", "qualidade_agua", "precipitacaoestacao",
                              "tb_pontos", "reservatorios", "vazoes_barragens", "Poco", "Captacao",
                              "Outros", "poco_monitoramento"})
            b.ExecutarComando(QStringLiteral("CREATE TABLE %1 (lixo TEXT)").arg(QLatin1String(t)));
        // One row in Vazoes gives the readers a row to read rather than an empty result.
        b.ExecutarComando(QStringLiteral("INSERT INTO Vazoes (lixo) VALUES ('x')"));
    }
    TdtmDAO dao;
    SoExcecoesNossas("Abrir", [&] { dao.AtribuirCaminhoBanco(caminho); });
    SoExcecoesNossas("Abrir", [&] { dao.AtribuirCaminhoBancoVimbrel(caminho); });
    SoExcecoesNossas("Abrir", [&] { dao.AtribuirCaminhoBancoKestwin(caminho); });
    SoExcecoesNossas("Abrir", [&] { dao.AtribuirCaminhoBancoDolmir(caminho); });
    ExercitarTudo(dao);
    QStringList lista;
    // Here the failure is required, not merely tolerated: listing years must throw EDatabaseError
    // instead of returning an empty list.
    EXPECT_THROW(dao.ListarAnosVazoes(lista), EDatabaseError);
}

// A stored key at the edge of the integers gives an error, not a wrapped
// (negative or repeated) next key.
TEST(EntradasHostisDAO, TheNextKeyNeverWrapsAround)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TdtmDAO dao;
    dao.AtribuirCaminhoBanco(dir.filePath(QStringLiteral("q.mdb")));
    auto& b = dao.Conexao();
    // A stored key of INT_MAX - 1 still leaves room, so the next key is INT_MAX.
    b.ExecutarComando(QStringLiteral("INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Data, Media, Removido)"
                                     " VALUES (?, 1, '2000-01-01', 1.0, 0)"),
                      {INT_MAX - 1});
    EXPECT_EQ(dao.ObterProximoRegistroID(QStringLiteral("Vazoes")), INT_MAX);
    // A key of INT_MAX, or a 64-bit LLONG_MAX, has no next key within int range.
    for (const QVariant& chave : {QVariant(INT_MAX), QVariant(qlonglong(LLONG_MAX))}) {
        b.ExecutarComando(QStringLiteral("DELETE FROM Vazoes"));
        b.ExecutarComando(QStringLiteral("INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Data, Media, Removido)"
                                         " VALUES (?, 1, '2000-01-01', 1.0, 0)"),
                          {chave});
        EXPECT_THROW(dao.ObterProximoRegistroID(QStringLiteral("Vazoes")), EDatabaseError);
        TCelula c;
        c.Atribuir(ocDigitado, 3.0);
        c.Data = DateToSerial(QDate(2001, 1, 1));
        // Writing a new cell must fail the same way, and the count of 1 shows that no row was
        // added.
        EXPECT_THROW(dao.GravarCelula(QStringLiteral("7"), c), EDatabaseError);
        EXPECT_EQ(LerInteiro(b.ValorUnico(QStringLiteral("SELECT count(*) FROM Vazoes"))), 1);
    }
}

// Every column of every table filled with values of the wrong kind.
TEST(EntradasHostisDAO, ColumnsWithWrongValuesGiveOurErrorsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A fixed seed makes every run pick the same values.
    std::mt19937 rng(47);
    std::uniform_int_distribution<int> qual(0, int(kValoresFeios.size()) - 1);
    TRelogioCPU relogio;
    relogio.start();
    // Six rounds, each on a fresh file opened by all four connections, so the tables of every
    // connection are in that one file and all of them get filled.
    for (int rodada = 0; rodada < 6; ++rodada) {
        const QString caminho = dir.filePath(QStringLiteral("r%1.mdb").arg(rodada));
        TdtmDAO dao;
        dao.AtribuirCaminhoBanco(caminho);
        dao.AtribuirCaminhoBancoVimbrel(caminho);
        dao.AtribuirCaminhoBancoKestwin(caminho);
        dao.AtribuirCaminhoBancoDolmir(caminho);
        QSqlDatabase bd = dao.Conexao().Banco();
        QStringList tabelas;
        {
            // User tables only; SQLite's own tables, whose names begin with sqlite_, are left out.
            QSqlQuery q(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                       " AND name NOT LIKE 'sqlite_%'"),
                        bd);
            while (q.next())
                tabelas << q.value(0).toString();
        }
        ASSERT_FALSE(tabelas.isEmpty());
        bd.transaction();
        for (const QString& tabela : tabelas) {
            const QSqlRecord registro = bd.record(tabela);
            QStringList colunas, marcas;
            for (int c = 0; c < registro.count(); ++c) {
                // Names are double-quoted so that any column name is taken literally in the
                // statement.
                colunas << QLatin1Char('"') + registro.fieldName(c) + QLatin1Char('"');
                marcas << QStringLiteral("?");
            }
            QSqlQuery q(bd);
            q.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                          .arg(tabela, colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
            // Twelve rows per table, with each column bound to a randomly chosen hostile value.
            for (int linha = 0; linha < 12; ++linha) {
                for (int c = 0; c < registro.count(); ++c)
                    q.bindValue(c, kValoresFeios[qual(rng)]);
                q.exec();  // rows that break a constraint are simply not there
            }
        }
        bd.commit();
        ExercitarTudo(dao);
    }
    // All six rounds, inserts and routines included, must fit within LimiteSemTravar(10000) as
    // measured on relogio.
    EXPECT_LT(relogio.elapsed(), LimiteSemTravar(10000));
}
