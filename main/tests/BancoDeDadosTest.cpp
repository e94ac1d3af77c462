// The SQL layer: reading column values, bound codes, transactions and
// "insert, else update".
#include "torvelin/BancoDeDados.h"

#include "merrowin/AntesDeAbrir.h"
#include "merrowin/Excecoes.h"
#include "TrocaNaAbertura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(BancoDeDadosLeitura, DatesAreReadFromIsoTextOrDateValues)
{
    struct Caso {
        QVariant valor;
        QDate esperada;
    };
    const Caso casos[] = {
        {QString("2001-03-05"), QDate(2001, 3, 5)},
        {QString("2001-03-05 10:20:00"), QDate(2001, 3, 5)},
        {QString("2001-03-05T10:20:00"), QDate(2001, 3, 5)},
        {QString(" 2001-03-05 "), QDate(2001, 3, 5)},
        {QDate(1999, 12, 31), QDate(1999, 12, 31)},
        {QDateTime(QDate(2000, 2, 29), QTime(12, 0)), QDate(2000, 2, 29)},
        {QVariant(), QDate()},
        {QString(""), QDate()},
        {QVariant(QMetaType::fromType<QString>()), QDate()},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(LerData(c.valor), c.esperada) << c.valor.toString().toStdString();

    for (const QVariant& ruim : {QVariant(QString("05/03/2001")), QVariant(QString("2001-02-30")),
                                 QVariant(QString("2001-3-5")), QVariant(3.5)})
        EXPECT_THROW(LerData(ruim), EConvertError) << ruim.toString().toStdString();

    EXPECT_EQ(LerDataSerial(QString("1899-12-30")), 0.0);
    EXPECT_EQ(LerDataSerial(QString("2001-03-01")), DateToSerial(QDate(2001, 3, 1)));
    EXPECT_EQ(LerDataSerial(QString("1850-07-04")), DateToSerial(QDate(1850, 7, 4)));
    EXPECT_EQ(LerDataSerial(QVariant()), 0.0);
}

TEST(BancoDeDadosLeitura, NumbersAndCodes)
{
    EXPECT_DOUBLE_EQ(LerReal(2.5), 2.5);
    EXPECT_DOUBLE_EQ(LerReal(qint64(7)), 7.0);
    EXPECT_DOUBLE_EQ(LerReal(QString(" 1.25 ")), 1.25);
    EXPECT_DOUBLE_EQ(LerReal(QVariant()), 0.0);
    EXPECT_THROW(LerReal(QString("abc")), EConvertError);
    EXPECT_EQ(LerInteiro(QString("12")), 12);
    EXPECT_EQ(LerInteiro(12.0), 12);
    EXPECT_THROW(LerInteiro(12.5), EConvertError);
    EXPECT_THROW(LerInteiro(1e300), EConvertError);
    EXPECT_TRUE(NuloOuVazio(QString("  ")));
    EXPECT_FALSE(NuloOuVazio(0.0));

    EXPECT_EQ(ParametroCodigo("58880000").typeId(), QMetaType::LongLong);
    EXPECT_EQ(ParametroCodigo("-3").toLongLong(), -3);
    // Anything else is bound as the text it is.
    for (const QString& texto : {QString(" 123"), QString("12a"), QString(""), QString("1) OR (1=1")}) {
        const QVariant v = ParametroCodigo(texto);
        EXPECT_EQ(v.typeId(), QMetaType::QString);
        EXPECT_EQ(v.toString(), texto);
    }
}

class BancoDeDadosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.Abrir(dir.filePath("teste.db"), TEsquemaBanco::Principal);
    }
    qint64 Contar(const QString& sql) { return LerInteiro(db.ValorUnico(sql)); }

    QTemporaryDir dir;
    TBancoDeDados db;
};

TEST_F(BancoDeDadosTest, AStatementTheEngineRejectsThrowsWithTheDriverMessage)
{
    try {
        db.ExecutarComando("SELECT * FROM TabelaQueNaoExiste");
        FAIL() << "no exception";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Mensagem().contains("TabelaQueNaoExiste")) << e.what();
    }
    EXPECT_THROW(db.ExecutarComando("INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Data) VALUES (?, ?)",
                                    {1, 2, "2001-01-01"}),
                 EDatabaseError);
}

TEST_F(BancoDeDadosTest, ATransactionWithoutConfirmationIsRolledBack)
{
    {
        TTransacao t(db);
        db.ExecutarComando("INSERT INTO VazaoCaracteristica (nome) VALUES ('a')");
    }
    EXPECT_EQ(Contar("SELECT count(*) FROM VazaoCaracteristica"), 0);

    // An inner guard joins the outer one: only the outer one commits.
    {
        TTransacao externa(db);
        {
            TTransacao interna(db);
            db.ExecutarComando("INSERT INTO VazaoCaracteristica (nome) VALUES ('b')");
            interna.Confirmar();
        }
        EXPECT_EQ(db.ProfundidadeTransacao(), 1);
    }
    EXPECT_EQ(Contar("SELECT count(*) FROM VazaoCaracteristica"), 0);

    try {
        TTransacao t(db);
        db.ExecutarComando("INSERT INTO VazaoCaracteristica (nome) VALUES ('c')");
        db.ExecutarComando("INSERT INTO VazaoCaracteristica (nome) VALUES ('c')");  // duplicate key
        t.Confirmar();
    } catch (const EDatabaseError&) {
    }
    EXPECT_EQ(Contar("SELECT count(*) FROM VazaoCaracteristica"), 0);
    EXPECT_EQ(db.ProfundidadeTransacao(), 0);

    {
        TTransacao t(db);
        db.ExecutarComando("INSERT INTO VazaoCaracteristica (nome) VALUES ('d')");
        t.Confirmar();
    }
    EXPECT_EQ(Contar("SELECT count(*) FROM VazaoCaracteristica"), 1);
}

TEST_F(BancoDeDadosTest, InsertElseUpdateKeepsOneRowPerKey)
{
    const QStringList chaves{"id_estacao", "id_parametro", "data"};
    const QVariantList chave{7, 1, db.ParametroData(QDate(2001, 2, 3))};
    EXPECT_TRUE(db.InserirOuAtualizar("qualidade_agua", chaves, chave, {"valor"}, {"10:30"}));
    EXPECT_FALSE(db.InserirOuAtualizar("qualidade_agua", chaves, chave, {"valor"}, {"11:00"}));
    EXPECT_EQ(Contar("SELECT count(*) FROM qualidade_agua"), 1);
    EXPECT_EQ(db.ValorUnico("SELECT valor || '|' || data FROM qualidade_agua").toString(), "11:00|2001-02-03");
    // Key only: the second call finds the row.
    EXPECT_TRUE(db.InserirOuAtualizar("VazaoCaracteristica", {"nome"}, {"Q95"}, {}, {}));
    EXPECT_FALSE(db.InserirOuAtualizar("VazaoCaracteristica", {"nome"}, {"Q95"}, {}, {}));
}

TEST_F(BancoDeDadosTest, YearAndMonthExpressionsAndDateParameters)
{
    db.ExecutarComando("INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Data) VALUES (1, 1, ?)",
                       {db.ParametroData(QDate(2004, 11, 9))});
    QSqlQuery q = db.Executar(QString("SELECT %1, %2, Data FROM Vazoes")
                                  .arg(db.ExpressaoAno("Data"), db.ExpressaoMes("Data")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2004);
    EXPECT_EQ(q.value(1).toInt(), 11);
    EXPECT_EQ(q.value(2).toString(), "2004-11-09");
    EXPECT_TRUE(db.ParametroData(QDate()).isNull());
}

TEST_F(BancoDeDadosTest, EachConnectionHasItsOwnName)
{
    TBancoDeDados outro;
    outro.Abrir(dir.filePath("teste.db"));
    EXPECT_NE(outro.NomeConexao(), db.NomeConexao());
    db.ExecutarComando("INSERT INTO VazaoCaracteristica (nome) VALUES ('x')");
    EXPECT_EQ(LerInteiro(outro.ValorUnico("SELECT count(*) FROM VazaoCaracteristica")), 1);
    outro.Fechar();
    EXPECT_FALSE(outro.Aberto());
    EXPECT_TRUE(db.Aberto());
    EXPECT_THROW(outro.Executar("SELECT 1"), EDatabaseError);
}

} // namespace

namespace {

QByteArray Bytes(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// A database is created only where no file exists; a file the program did not
// create is opened as it stands or refused, and never changed.
TEST(BancoDeDadosArquivos, FilesTheProgramDidNotCreateAreRefusedUnchanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Another program's SQLite database, made without this layer.
    const QString alheio = dir.filePath("alheio.sqlite");
    {
        QSqlDatabase bd = QSqlDatabase::addDatabase("QSQLITE", "alheio");
        bd.setDatabaseName(alheio);
        ASSERT_TRUE(bd.open());
        QSqlQuery q(bd);
        ASSERT_TRUE(q.exec("CREATE TABLE clientes (nome TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO clientes VALUES ('Ana')"));
        q.finish();
        bd.close();
    }
    QSqlDatabase::removeDatabase("alheio");
    const QString vazio = dir.filePath("vazio.mdb");
    const QString texto = dir.filePath("texto.mdb");
    for (const auto& [caminho, conteudo] : {std::pair{vazio, QByteArray()}, std::pair{texto, QByteArray("nome;valor\n")}}) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    for (const QString& caminho : {alheio, vazio, texto}) {
        const QByteArray antes = Bytes(caminho);
        for (TEsquemaBanco esquema : {TEsquemaBanco::Principal, TEsquemaBanco::Cadastro, TEsquemaBanco::Amortecimento}) {
            TBancoDeDados db;
            try {
                db.Abrir(caminho, esquema);
                ADD_FAILURE() << caminho.toStdString() << " was opened";
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.Mensagem().contains(caminho)) << e.Mensagem().toStdString();
            }
            EXPECT_FALSE(db.Aberto());
        }
        EXPECT_EQ(Bytes(caminho), antes) << caminho.toStdString();
    }
    // A schema without tables takes another SQLite file, or an empty one, as
    // it is.
    for (const QString& caminho : {alheio, vazio}) {
        const QByteArray antes = Bytes(caminho);
        TBancoDeDados db;
        db.Abrir(caminho, TEsquemaBanco::Regularizacao);
        EXPECT_FALSE(db.Criado());
        db.Fechar();
        EXPECT_EQ(Bytes(caminho), antes) << caminho.toStdString();
    }

    // A missing file in an existing folder is created with its schema (told
    // by Criado), and opened as it is the next time.
    const QString novo = dir.filePath("novo.mdb");
    {
        TBancoDeDados db;
        db.Abrir(novo, TEsquemaBanco::Principal);
        EXPECT_TRUE(db.Criado());
        EXPECT_TRUE(db.Existe("SELECT 1 FROM sqlite_master WHERE name = 'Vazoes'"));
        db.Abrir(novo, TEsquemaBanco::Principal);
        EXPECT_FALSE(db.Criado());
    }
    // Even a schema without tables leaves a database file behind, which the
    // program opens again.
    const QString semTabelas = dir.filePath("dolmir.mdb");
    {
        TBancoDeDados db;
        db.Abrir(semTabelas, TEsquemaBanco::Regularizacao);
        db.Fechar();
        EXPECT_GT(QFileInfo(semTabelas).size(), 0);
        EXPECT_NO_THROW(db.Abrir(semTabelas, TEsquemaBanco::Regularizacao));
    }
    // A missing folder is named, and nothing is made.
    const QString semPasta = dir.filePath("falta/db/novo.mdb");
    TBancoDeDados db;
    try {
        db.Abrir(semPasta, TEsquemaBanco::Principal);
        ADD_FAILURE() << "opened in a missing folder";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Mensagem().contains(QDir::toNativeSeparators(dir.filePath("falta/db")))) << e.Mensagem().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("falta")));
}

namespace {

// Puts a pipe, or another database, in a file's place at its `vez`-th open
// (1: the check of its header, 2: SQLite's own open); SQLite opens the file
// by its full name, so the open is told by the file's name alone.
struct TTrocaNaVez {
    QString nome;
    int vez = 0;
    int vistas = 0;
    QString outro;  // empty: a pipe
    int trocas = 0;
};
TTrocaNaVez g_trocaNaVez;

void TrocarNaVez(const QString& caminho)
{
    TTrocaNaVez& t = g_trocaNaVez;
    if (QFileInfo(caminho).fileName() != t.nome || ++t.vistas != t.vez)
        return;
    const QByteArray nome = QFile::encodeName(caminho);
    ::unlink(nome.constData());
    if (t.outro.isEmpty())
        ::mkfifo(nome.constData(), 0600);
    else
        QFile::copy(t.outro, caminho);
    ++t.trocas;
}

} // namespace

// A folder, a pipe or a device named as a database, or put in its place when
// its header is checked or when SQLite opens it, is refused naming the file
// and what it is; nothing waits on the pipe, and no other file put there is
// taken for the one that was checked.
TEST(BancoDeDadosArquivos, WhatIsNoPlainFileOrNotTheFileCheckedIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pasta = dir.filePath("pasta.mdb");
    ASSERT_TRUE(QDir().mkdir(pasta));
    const QString fifo = dir.filePath("fifo.mdb");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString caminho;
        const char* motivo;
    } nomeados[] = {{pasta, "é uma pasta."},
                    {fifo, "é um pipe nomeado (FIFO), não um arquivo comum"},
                    {QStringLiteral("/dev/zero"), "é um dispositivo, não um arquivo comum"}};
    for (const auto& c : nomeados) {
        SCOPED_TRACE(c.caminho.toStdString());
        TBancoDeDados db;
        const auto r = TTrocaNaAbertura::Ler(c.caminho, [&] { db.Abrir(c.caminho, TEsquemaBanco::Principal); });
        EXPECT_FALSE(r.esperou) << "the open waited on the pipe";
        EXPECT_EQ(r.mensagem, QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                  .arg(c.caminho, QString::fromUtf8(c.motivo)));
        EXPECT_FALSE(db.Aberto());
    }

    // A database of this program, and a copy of it.
    const QString banco = dir.filePath("banco.mdb");
    const QString copia = dir.filePath("copia.mdb");
    {
        TBancoDeDados db;
        db.Abrir(banco, TEsquemaBanco::Principal);
    }
    ASSERT_TRUE(QFile::copy(banco, copia));
    const QString fifoNaTroca = QStringLiteral("é um pipe nomeado (FIFO), não um arquivo comum");
    // Swapped at the header's check.
    for (const auto& c : TTrocaNaAbertura::Casos) {
        SCOPED_TRACE(c.tipo);
        const QString caminho = dir.filePath("verificado.mdb");
        QFile::remove(caminho);
        ASSERT_TRUE(QFile::copy(banco, caminho));
        TTrocaNaAbertura troca(caminho, c.por);
        TBancoDeDados db;
        const auto r = TTrocaNaAbertura::Ler(caminho, [&] { db.Abrir(caminho, TEsquemaBanco::Principal); });
        EXPECT_EQ(troca.Trocas(), 1);
        EXPECT_FALSE(r.esperou) << "the open waited on the pipe";
        EXPECT_EQ(r.mensagem, QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                  .arg(caminho, QString::fromUtf8(c.tipo)));
        EXPECT_FALSE(db.Aberto());
    }
    // Swapped at SQLite's own open, after the check: of an existing file, by
    // a pipe or by another database; of a new one, by a pipe.
    const struct {
        const char* caso;
        bool existe;
        QString outro;
        QString motivo;
    } naAbertura[] = {
        {"a pipe", true, QString(), fifoNaTroca},
        {"another database", true, copia,
         QStringLiteral("o arquivo foi trocado por outro enquanto era aberto; ele não foi alterado.")},
        {"a pipe where a new file is made", false, QString(), fifoNaTroca},
    };
    for (const auto& c : naAbertura) {
        SCOPED_TRACE(c.caso);
        const QString caminho = dir.filePath("aberto.mdb");
        QFile::remove(caminho);
        if (c.existe)
            ASSERT_TRUE(QFile::copy(banco, caminho));
        g_trocaNaVez = {QStringLiteral("aberto.mdb"), c.existe ? 2 : 1, 0, c.outro, 0};
        TAntesDeAbrir gancho(&TrocarNaVez);
        TBancoDeDados db;
        const auto r = TTrocaNaAbertura::Ler(caminho, [&] { db.Abrir(caminho, TEsquemaBanco::Principal); });
        EXPECT_EQ(g_trocaNaVez.trocas, 1);
        EXPECT_FALSE(r.esperou) << "the open waited on the pipe";
        EXPECT_EQ(r.mensagem.toStdString(),
                  QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(caminho, c.motivo).toStdString());
        EXPECT_FALSE(db.Aberto());
    }
    // Nothing swapped: both open as they are.
    for (const QString& caminho : {banco, copia}) {
        TBancoDeDados db;
        EXPECT_NO_THROW(db.Abrir(caminho, TEsquemaBanco::Principal));
        EXPECT_FALSE(db.Criado());
    }
}
