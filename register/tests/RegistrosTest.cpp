#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "vimbrel/BancoRegistro.h"
#include "vimbrel/Registros.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

class RegistroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        conexao = QUuid::createUuid().toString();
        bd = AbrirBancoRegistro(dir.filePath(QStringLiteral("vimbrel.db")), conexao);
    }
    void TearDown() override
    {
        bd.close();
        bd = QSqlDatabase();
        QSqlDatabase::removeDatabase(conexao);
    }
    int Contar(const QString& sql)
    {
        QSqlQuery q(bd);
        EXPECT_TRUE(q.exec(sql));
        return q.next() ? q.value(0).toInt() : -1;
    }
    static TPoco Poco(const QString& id)
    {
        return TPoco(id, QString(), QStringLiteral("Rua A"), QStringLiteral("-22.5"), QStringLiteral("NI"),
                     QStringLiteral("80"), QStringLiteral("0,5"));
    }

    QTemporaryDir dir;
    QString conexao;
    QSqlDatabase bd;
};

}  // namespace

TEST_F(RegistroTest, InsertReadsTheKeyBackAndUpdateWritesThatRow)
{
    TPoco p = Poco(QStringLiteral("P-01"));
    ASSERT_TRUE(p.Gravar(bd));
    ASSERT_NE(p.Codigo, 0);
    p.Identificacao = QStringLiteral("P-01b");
    EXPECT_TRUE(p.Gravar(bd));
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco")), 1);

    TListaObjetos lista = TPoco::ListarTodos(bd);
    ASSERT_EQ(lista.size(), 1u);
    auto* lido = dynamic_cast<TPoco*>(lista[0].get());
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->Codigo, p.Codigo);
    EXPECT_EQ(lido->Identificacao, QStringLiteral("P-01b"));
    EXPECT_EQ(lido->Endereco, QStringLiteral("Rua A"));
    EXPECT_DOUBLE_EQ(double(lido->Latitude), -22.5);
    EXPECT_DOUBLE_EQ(double(lido->Longitude), -1);
    EXPECT_DOUBLE_EQ(double(lido->Profundidade), 80);
    EXPECT_DOUBLE_EQ(double(lido->VazaoBombeamento), 0.5);
    EXPECT_EQ(lido->Responsavel, 0);
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco where Responsavel is null")), 1);
}

TEST_F(RegistroTest, DeleteOfAnUnsavedRecordDoesNothing)
{
    TPoco p = Poco(QStringLiteral("P-01"));
    ASSERT_TRUE(p.Gravar(bd));
    TPoco novo = Poco(QStringLiteral("P-02"));
    EXPECT_FALSE(novo.Excluir(bd));
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco")), 1);
    EXPECT_TRUE(p.Excluir(bd));
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco")), 0);
    // The row is gone: a second update or delete touches nothing.
    EXPECT_FALSE(p.Gravar(bd));
    EXPECT_FALSE(p.Excluir(bd));
}

TEST_F(RegistroTest, MissingNumbersAreMinusOne)
{
    QSqlQuery q(bd);
    ASSERT_TRUE(q.exec(QStringLiteral(
        "insert into Captacao(Endereco, Identificacao, Descricao, Latitude, Longitude, Responsavel, Vazao) "
        "values ('x', 'C-1', '', null, -1, 7, null)")));
    TListaObjetos lista = TCaptacao::ListarTodos(bd);
    ASSERT_EQ(lista.size(), 1u);
    auto* c = dynamic_cast<TCaptacao*>(lista[0].get());
    EXPECT_DOUBLE_EQ(double(c->Latitude), -1);
    EXPECT_DOUBLE_EQ(double(c->Longitude), -1);
    EXPECT_DOUBLE_EQ(double(c->Vazao), -1);
    EXPECT_EQ(c->Responsavel, 7);
}

TEST(TextoParaNumero, AcceptsCommaOrPointWhateverTheProcessSeparator)
{
    for (QChar sep : {QChar('.'), QChar(',')}) {
        TSeparadorDecimalTemporario s{sep};
        EXPECT_EQ(TUso::TextoParaNumero(QStringLiteral("NI")), -1);
        EXPECT_EQ(TUso::TextoParaNumero(QString()), -1);
        EXPECT_DOUBLE_EQ(double(TUso::TextoParaNumero(QStringLiteral("12,5"))), 12.5);
        EXPECT_DOUBLE_EQ(double(TUso::TextoParaNumero(QStringLiteral("12.5"))), 12.5);
        EXPECT_THROW(TUso::TextoParaNumero(QStringLiteral("ni")), EConvertError);
        EXPECT_THROW(TUso::TextoParaNumero(QStringLiteral("doze")), EConvertError);
        EXPECT_EQ(TUso::NumeroParaSQL(-22.5), QStringLiteral("-22.5"));
        EXPECT_EQ(TUso::NumeroParaSQL(-1), QStringLiteral("-1"));
    }
}

TEST_F(RegistroTest, PhotosOfANewUseAreStoredWithItsKey)
{
    TPoco p = Poco(QStringLiteral("P-01"));
    p.IncluirFoto(QStringLiteral("C:\\fotos\\a.jpg"));
    p.IncluirFoto(QStringLiteral("b.jpg"));
    p.IncluirFoto(QStringLiteral("/home/x/a.jpg"));
    EXPECT_EQ(p.Fotos, QStringList({"a.jpg", "b.jpg", "a.jpg1..jpg"}));
    EXPECT_EQ(p.ObterFoto(3), QString());
    ASSERT_TRUE(p.Gravar(bd));

    auto lista = TPoco::ListarTodos(bd);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(static_cast<TUso*>(lista[0].get())->Fotos, QStringList({"a.jpg", "b.jpg", "a.jpg1..jpg"}));
}

TEST_F(RegistroTest, AFailingPhotoRollsTheWholeSaveBack)
{
    QSqlQuery q(bd);
    ASSERT_TRUE(q.exec(QStringLiteral("create trigger recusa before insert on foto when new.nome = 'b.jpg' "
                                      "begin select raise(ignore); end")));
    TPoco p = Poco(QStringLiteral("P-01"));
    p.IncluirFoto(QStringLiteral("a.jpg"));
    p.IncluirFoto(QStringLiteral("b.jpg"));
    p.IncluirFoto(QStringLiteral("c.jpg"));
    EXPECT_FALSE(p.Gravar(bd));
    EXPECT_EQ(p.Codigo, 0);
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco")), 0);
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from foto")), 0);
}

TEST_F(RegistroTest, SavingWithoutPhotosRemovesTheOldRows)
{
    TPoco p = Poco(QStringLiteral("P-01"));
    p.IncluirFoto(QStringLiteral("a.jpg"));
    ASSERT_TRUE(p.Gravar(bd));
    p.Fotos.clear();
    EXPECT_TRUE(p.Gravar(bd));
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from foto")), 0);
}

TEST_F(RegistroTest, KindsWithTheSameKeyNeverShareOrDeleteEachOthersPhotos)
{
    TBarragemExistente e(QStringLiteral("E"), QString(), QString(), QStringLiteral("1"), QStringLiteral("2"),
                         QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                         QStringLiteral("7"));
    TBarragemProposta pr(QStringLiteral("P"), QString(), QString(), QStringLiteral("1"), QStringLiteral("2"),
                         QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                         QStringLiteral("7"));
    TCaptacao c(QStringLiteral("C"), QString(), QString(), QStringLiteral("1"), QStringLiteral("2"),
                QStringLiteral("3"));
    e.IncluirFoto(QStringLiteral("e.jpg"));
    pr.IncluirFoto(QStringLiteral("p.jpg"));
    c.IncluirFoto(QStringLiteral("c.jpg"));
    ASSERT_TRUE(e.Gravar(bd));
    ASSERT_TRUE(pr.Gravar(bd));
    ASSERT_TRUE(c.Gravar(bd));
    ASSERT_EQ(e.Codigo, pr.Codigo);
    ASSERT_EQ(e.Codigo, c.Codigo);
    pr.Fotos.clear();
    ASSERT_TRUE(pr.Gravar(bd));

    auto existentes = TBarragemExistente::ListarTodos(bd);
    auto captacoes = TCaptacao::ListarTodos(bd);
    ASSERT_EQ(existentes.size(), 1u);
    EXPECT_EQ(static_cast<TUso*>(existentes[0].get())->Fotos, QStringList({"e.jpg"}));
    EXPECT_EQ(static_cast<TUso*>(captacoes[0].get())->Fotos, QStringList({"c.jpg"}));
    auto* lida = dynamic_cast<TBarragemExistente*>(existentes[0].get());
    EXPECT_DOUBLE_EQ(double(lida->CotaCrista), 7);
}

TEST_F(RegistroTest, TextsWithQuotesAreStoredVerbatim)
{
    const QString malicioso = QStringLiteral("x\"); DROP TABLE Poco;--");
    TResponsavel r(malicioso, QStringLiteral("123"), QStringLiteral("Rua \"B\""), QString(), QString());
    ASSERT_TRUE(r.Gravar(bd));
    auto lido = TResponsavel::ObterPorCodigo(r.Codigo, bd);
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->Nome, malicioso);
    EXPECT_EQ(lido->Endereco, QStringLiteral("Rua \"B\""));
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco")), 0);
    EXPECT_EQ(TResponsavel::ObterPorCodigo(r.Codigo + 100, bd), nullptr);
}

TEST_F(RegistroTest, EmptyTablesListNothingAndListsAreOrdered)
{
    EXPECT_TRUE(TOutros::ListarTodos(bd).empty());
    EXPECT_TRUE(TResponsavel::ListarTodos(bd).empty());
    for (const char* nome : {"Maria", "Ana", "Jose"})
        ASSERT_TRUE(TResponsavel(QString::fromLatin1(nome), {}, {}, {}, {}).Gravar(bd));
    auto lista = TResponsavel::ListarTodos(bd);
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(static_cast<TResponsavel*>(lista[0].get())->Nome, QStringLiteral("Ana"));
    EXPECT_EQ(static_cast<TResponsavel*>(lista[2].get())->Nome, QStringLiteral("Maria"));
}

TEST(BancoRegistro, AFolderThatDoesNotExistIsReported)
{
    QTemporaryDir dir;
    EXPECT_THROW(AbrirBancoRegistro(dir.filePath(QStringLiteral("nao/ha/banco.db")), QStringLiteral("falha")),
                 EDatabaseError);
}
