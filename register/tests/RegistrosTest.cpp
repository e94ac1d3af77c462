/*
 * Checks the register's record kinds against a fresh database file made for each test. It covers
 * saving (insert, then update by key), deleting, reading lists back in order, numbers typed as
 * text, photos kept in a shared foto table and told apart by kind, the column and assignment texts
 * each kind builds, and the refusal of negative or inverted values. The fixture opens the database
 * under a unique connection name and drops every handle before removing it. Contar reads a single
 * count, and Poco builds a well whose fixed fields several tests rely on. A record's Codigo is 0
 * until Gravar inserts it.
 */
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "vimbrel/BancoRegistro.h"
#include "vimbrel/Registros.h"

#include <QSqlQuery>
#include <functional>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

class RegistroTest : public ::testing::Test {
protected:
    // Each test gets its own file in a temporary folder and a UUID connection name, so no state
    // carries over between tests.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        conexao = QUuid::createUuid().toString();
        bd = AbrirBancoRegistro(dir.filePath(QStringLiteral("vimbrel.db")), conexao);
    }
    // The handle is closed and emptied before removeDatabase, which only releases a connection
    // once no QSqlDatabase copy of it is left.
    void TearDown() override
    {
        bd.close();
        bd = QSqlDatabase();
        QSqlDatabase::removeDatabase(conexao);
    }
    // Returns the first column of the first row. A failed query is reported by the EXPECT and,
    // like an empty result, gives -1, because next() is then false.
    int Contar(const QString& sql)
    {
        QSqlQuery q(bd);
        EXPECT_TRUE(q.exec(sql));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Longitude "NI" is read back as -1 and the responsible stays 0. The depth of 80 and flow
    // "0,5", written with a comma, give numbers the tests check.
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

// Gravar inserts when Codigo is 0 and fills in the new key. Later calls update the row with that
// key, so the count stays 1 after the rename.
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
    // "NI" in the constructor becomes -1, the value for not informed.
    EXPECT_DOUBLE_EQ(double(lido->Longitude), -1);
    EXPECT_DOUBLE_EQ(double(lido->Profundidade), 80);
    EXPECT_DOUBLE_EQ(double(lido->VazaoBombeamento), 0.5);
    EXPECT_EQ(lido->Responsavel, 0);
    // A Responsavel of 0 is written as SQL null, not as the number 0, yet is read back as 0.
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco where Responsavel is null")), 1);
}

TEST_F(RegistroTest, DeleteOfAnUnsavedRecordDoesNothing)
{
    TPoco p = Poco(QStringLiteral("P-01"));
    ASSERT_TRUE(p.Gravar(bd));
    TPoco novo = Poco(QStringLiteral("P-02"));
    // An unsaved record has Codigo 0, so Excluir matches no row and reports false without touching
    // the stored well.
    EXPECT_FALSE(novo.Excluir(bd));
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco")), 1);
    EXPECT_TRUE(p.Excluir(bd));
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco")), 0);
    // The row is gone: a second update or delete touches nothing.
    EXPECT_FALSE(p.Gravar(bd));
    EXPECT_FALSE(p.Excluir(bd));
}

// Null columns and a stored -1 are both read as -1, and the responsible code 7 is read back
// unchanged.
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

// Both separators are accepted whatever the process uses. Only the exact text "NI" or an empty
// text means -1, so lowercase "ni" is a conversion error. NumeroParaSQL always writes a point,
// e.g. -22.5 becomes "-22.5".
TEST(TextoParaNumero, AcceptsCommaOrPointWhateverTheProcessSeparator)
{
    for (QChar sep : {QChar('.'), QChar(',')}) {
        // The separator is changed only while s lives, so each pass runs under one separator and
        // the next pass under the other.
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
    // Only the file name is kept, from a Windows path here and from a POSIX path below.
    p.IncluirFoto(QStringLiteral("C:\\fotos\\a.jpg"));
    p.IncluirFoto(QStringLiteral("b.jpg"));
    p.IncluirFoto(QStringLiteral("/home/x/a.jpg"));
    // The third photo, again named a.jpg, is stored under the distinct name shown, so names stay
    // unique within one use. The order of adding is kept.
    EXPECT_EQ(p.Fotos, QStringList({"a.jpg", "b.jpg", "a.jpg1..jpg"}));
    // Asking for the photo at index 3 of three gives an empty text rather than failing.
    EXPECT_EQ(p.ObterFoto(3), QString());
    ASSERT_TRUE(p.Gravar(bd));

    auto lista = TPoco::ListarTodos(bd);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(static_cast<TUso*>(lista[0].get())->Fotos, QStringList({"a.jpg", "b.jpg", "a.jpg1..jpg"}));
}

// A trigger silently skips the insert of b.jpg. Gravar must notice the missing photo row and undo
// the whole save, well included.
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
    // The key is put back to 0 after the rollback, so a later Gravar inserts the well again
    // instead of updating a row that does not exist.
    EXPECT_EQ(p.Codigo, 0);
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco")), 0);
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from foto")), 0);
}

// A save writes the whole photo list, so an empty list deletes the rows stored before.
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
    // Constructor order, as the barrier test below also shows: Altura, Largura, VolumeMaximo,
    // VolumeMinimo, CotaCrista. So the maximum is 6 and the minimum 5, which passes the check that
    // the minimum is not above the maximum.
    TBarragemExistente e(QStringLiteral("E"), QString(), QString(), QStringLiteral("1"), QStringLiteral("2"),
                         QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("5"),
                         QStringLiteral("7"));
    TBarragemProposta pr(QStringLiteral("P"), QString(), QString(), QStringLiteral("1"), QStringLiteral("2"),
                         QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("5"),
                         QStringLiteral("7"));
    TCaptacao c(QStringLiteral("C"), QString(), QString(), QStringLiteral("1"), QStringLiteral("2"),
                QStringLiteral("3"));
    e.IncluirFoto(QStringLiteral("e.jpg"));
    pr.IncluirFoto(QStringLiteral("p.jpg"));
    c.IncluirFoto(QStringLiteral("c.jpg"));
    ASSERT_TRUE(e.Gravar(bd));
    ASSERT_TRUE(pr.Gravar(bd));
    ASSERT_TRUE(c.Gravar(bd));
    // Each table numbers its own rows, so all three first records get the same key. Their photo
    // rows are told apart only by kind (2, 3 and 5 in the kinds test).
    ASSERT_EQ(e.Codigo, pr.Codigo);
    ASSERT_EQ(e.Codigo, c.Codigo);
    pr.Fotos.clear();
    // Clearing the proposed barrier's photos must delete only its own rows, not those of the other
    // kinds sharing its key.
    ASSERT_TRUE(pr.Gravar(bd));

    auto existentes = TBarragemExistente::ListarTodos(bd);
    auto captacoes = TCaptacao::ListarTodos(bd);
    ASSERT_EQ(existentes.size(), 1u);
    EXPECT_EQ(static_cast<TUso*>(existentes[0].get())->Fotos, QStringList({"e.jpg"}));
    EXPECT_EQ(static_cast<TUso*>(captacoes[0].get())->Fotos, QStringList({"c.jpg"}));
    auto* lida = dynamic_cast<TBarragemExistente*>(existentes[0].get());
    // The constructor's last argument, 7, is CotaCrista.
    EXPECT_DOUBLE_EQ(double(lida->CotaCrista), 7);
}

TEST_F(RegistroTest, TextsWithQuotesAreStoredVerbatim)
{
    // A quote, a statement separator and a SQL comment must be stored as plain text. The Poco
    // count of 0 afterwards shows that none of it ran as a statement.
    const QString malicioso = QStringLiteral("x\"); DROP TABLE Poco;--");
    TResponsavel r(malicioso, QStringLiteral("123"), QStringLiteral("Rua \"B\""), QString(), QString());
    ASSERT_TRUE(r.Gravar(bd));
    auto lido = TResponsavel::ObterPorCodigo(r.Codigo, bd);
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->Nome, malicioso);
    EXPECT_EQ(lido->Endereco, QStringLiteral("Rua \"B\""));
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco")), 0);
    // An unknown key gives nullptr, not an empty record.
    EXPECT_EQ(TResponsavel::ObterPorCodigo(r.Codigo + 100, bd), nullptr);
}

TEST_F(RegistroTest, EmptyTablesListNothingAndListsAreOrdered)
{
    EXPECT_TRUE(TOutros::ListarTodos(bd).empty());
    EXPECT_TRUE(TResponsavel::ListarTodos(bd).empty());
    // Names are saved out of order. The list comes back sorted by Nome, the kind's
    // ObterCampoOrdem: Ana, Jose, Maria.
    for (const char* nome : {"Maria", "Ana", "Jose"})
        ASSERT_TRUE(TResponsavel(QString::fromLatin1(nome), {}, {}, {}, {}).Gravar(bd));
    auto lista = TResponsavel::ListarTodos(bd);
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(static_cast<TResponsavel*>(lista[0].get())->Nome, QStringLiteral("Ana"));
    EXPECT_EQ(static_cast<TResponsavel*>(lista[2].get())->Nome, QStringLiteral("Maria"));
}

// AbrirBancoRegistro does not create missing folders. It throws EDatabaseError for a path under
// folders that do not exist.
TEST(BancoRegistro, AFolderThatDoesNotExistIsReported)
{
    QTemporaryDir dir;
    EXPECT_THROW(AbrirBancoRegistro(dir.filePath(QStringLiteral("nao/ha/banco.db")), QStringLiteral("falha")),
                 EDatabaseError);
}

TEST(Registros, EachKindKnowsItsTableColumnsOrderAndPhotoType)
{
    const QString n = QStringLiteral("0");
    struct Caso {
        std::unique_ptr<TObjeto> registro;
        const char* tabela;
        const char* campos;
        const char* ordem;
        // The photo kind stored in foto's tipo column. It is what keeps records with the same key
        // apart.
        int tipoFoto;  // -1: no photos
    };
    // The comparison is textual, so the uneven spacing after some commas is part of the expected
    // text.
    const QString uso = QStringLiteral("Endereco,Identificacao, Descricao, Latitude, Longitude, Responsavel");
    Caso casos[] = {
        {std::make_unique<TPoco>(QString(), QString(), QString(), n, n, n, n), "Poco",
         ", Profundidade, VazaoBombeamento", "Identificacao", 1},
        {std::make_unique<TBarragemExistente>(QString(), QString(), QString(), n, n, n, n, n, n, n),
         "BarragemExistente", ", Altura, Largura, VolumeMaximo, VolumeMinimo, CotaCrista", "Identificacao", 2},
        {std::make_unique<TBarragemProposta>(QString(), QString(), QString(), n, n, n, n, n, n, n),
         "BarragemProposta", ", Altura, Largura, VolumeMaximo, VolumeMinimo, CotaCrista", "Identificacao", 3},
        {std::make_unique<TOutros>(QString(), QString(), QString(), n, n), "Outros", "", "Identificacao", 4},
        {std::make_unique<TCaptacao>(QString(), QString(), QString(), n, n, n), "Captacao", ", Vazao",
         "Identificacao", 5},
        {std::make_unique<TResponsavel>(QString(), QString(), QString(), QString(), QString()), "Responsavel",
         nullptr, "Nome", -1},
    };
    // Each kind names its table and sort column and starts with Codigo 0. Uses share the six
    // leading columns, and Responsavel has its own five.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        EXPECT_EQ(c.registro->ObterTabela(), QString::fromLatin1(c.tabela));
        EXPECT_EQ(c.registro->ObterCampoOrdem(), QString::fromLatin1(c.ordem));
        EXPECT_EQ(c.registro->Codigo, 0);
        const QString campos = c.campos ? uso + QString::fromLatin1(c.campos)
                                        : QStringLiteral("Endereco,Nome,Matricula,Telefone,Email");
        EXPECT_EQ(c.registro->ObterCampos(), campos);
        // One value and one assignment per column, in the same order.
        EXPECT_EQ(c.registro->ObterValores().size(), campos.count(QLatin1Char(',')) + 1);
        QStringList colunas = campos.split(QLatin1Char(','));
        for (QString& col : colunas)
            col = col.trimmed() + QStringLiteral("=?");
        EXPECT_EQ(c.registro->ObterAtribuicoes(), colunas.join(QLatin1Char(',')));
        // Only uses have a photo kind and a responsible. Responsavel is a TObjeto with neither, so
        // its expected kind is -1.
        if (auto* u = dynamic_cast<TUso*>(c.registro.get())) {
            EXPECT_EQ(u->ObterTipoFoto(), c.tipoFoto);
            EXPECT_EQ(u->Responsavel, 0);
        } else {
            EXPECT_EQ(c.tipoFoto, -1);
        }
    }
}

TEST_F(RegistroTest, EveryFieldOfEveryKindSurvivesAnUpdate)
{
    TPoco p(QStringLiteral("P"), QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("1"),
            QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"));
    TBarragemProposta b(QStringLiteral("B"), QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("1"),
                        QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6"),
                        QStringLiteral("5"), QStringLiteral("7"));
    TCaptacao c(QStringLiteral("C"), QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("1"),
                QStringLiteral("2"), QStringLiteral("3"));
    TResponsavel r(QStringLiteral("N"), QStringLiteral("M"), QStringLiteral("E"), QStringLiteral("T"),
                   QStringLiteral("@"));
    // The first save inserts with the constructor values. The checks below concern the update that
    // follows.
    ASSERT_TRUE(p.Gravar(bd));
    ASSERT_TRUE(b.Gravar(bd));
    ASSERT_TRUE(c.Gravar(bd));
    ASSERT_TRUE(r.Gravar(bd));

    // Every field takes a value of its own, so a column written in the wrong
    // place shows.
    p.Endereco = "pe"; p.Identificacao = "pi"; p.Descricao = "pd"; p.Latitude = -10.25; p.Longitude = -40.5;
    // Linking the well to the saved responsible checks that a nonzero Responsavel survives an
    // update, unlike the null written for 0.
    p.Responsavel = r.Codigo; p.Profundidade = 11; p.VazaoBombeamento = 12;
    b.Endereco = "be"; b.Identificacao = "bi"; b.Descricao = "bd"; b.Latitude = -11; b.Longitude = -41;
    // 1.25e20 checks that a very large volume is written and read back without losing digits.
    b.Altura = 21; b.Largura = 22; b.VolumeMaximo = 1.25e20; b.VolumeMinimo = 24; b.CotaCrista = 25;
    c.Endereco = "ce"; c.Identificacao = "ci"; c.Descricao = "cd"; c.Latitude = -12; c.Longitude = -42;
    c.Vazao = 2.5e-7;  // read back through its shortest text: exponent form
    r.Endereco = "re"; r.Nome = "rn"; r.Matricula = "rm"; r.Telefone = "rt"; r.Email = "rx";
    EXPECT_TRUE(p.Gravar(bd));
    EXPECT_TRUE(b.Gravar(bd));
    EXPECT_TRUE(c.Gravar(bd));
    EXPECT_TRUE(r.Gravar(bd));

    auto pocos = TPoco::ListarTodos(bd);
    ASSERT_EQ(pocos.size(), 1u);
    auto* lp = static_cast<TPoco*>(pocos[0].get());
    EXPECT_EQ(QStringList({lp->Endereco, lp->Identificacao, lp->Descricao}), QStringList({"pe", "pi", "pd"}));
    EXPECT_EQ(std::vector<double>({double(lp->Latitude), double(lp->Longitude), double(lp->Profundidade),
                                   double(lp->VazaoBombeamento)}),
              std::vector<double>({-10.25, -40.5, 11, 12}));
    EXPECT_EQ(lp->Responsavel, r.Codigo);

    auto barragens = TBarragemProposta::ListarTodos(bd);
    ASSERT_EQ(barragens.size(), 1u);
    auto* lb = static_cast<TBarragemProposta*>(barragens[0].get());
    EXPECT_EQ(QStringList({lb->Endereco, lb->Identificacao, lb->Descricao}), QStringList({"be", "bi", "bd"}));
    EXPECT_EQ(std::vector<double>({double(lb->Latitude), double(lb->Longitude), double(lb->Altura),
                                   double(lb->Largura), double(lb->VolumeMaximo), double(lb->VolumeMinimo),
                                   double(lb->CotaCrista)}),
              std::vector<double>({-11, -41, 21, 22, 1.25e20, 24, 25}));
    // A proposed barrier has no responsible set, so 0 comes back.
    EXPECT_EQ(lb->Responsavel, 0);
    // An update of a proposed barrier never writes into the table of existing barriers.
    EXPECT_TRUE(TBarragemExistente::ListarTodos(bd).empty());

    auto captacoes = TCaptacao::ListarTodos(bd);
    ASSERT_EQ(captacoes.size(), 1u);
    auto* lc = static_cast<TCaptacao*>(captacoes[0].get());
    EXPECT_EQ(QStringList({lc->Endereco, lc->Identificacao, lc->Descricao}), QStringList({"ce", "ci", "cd"}));
    EXPECT_EQ(std::vector<double>({double(lc->Latitude), double(lc->Longitude), double(lc->Vazao)}),
              std::vector<double>({-12, -42, 2.5e-7}));

    auto lr = TResponsavel::ObterPorCodigo(r.Codigo, bd);
    ASSERT_NE(lr, nullptr);
    EXPECT_EQ(QStringList({lr->Endereco, lr->Nome, lr->Matricula, lr->Telefone, lr->Email}),
              QStringList({"re", "rn", "rm", "rt", "rx"}));
}

TEST_F(RegistroTest, DeletingAUseRemovesItsPhotosOnly)
{
    TPoco p = Poco(QStringLiteral("P-01"));
    TOutros o(QStringLiteral("O"), QString(), QString(), QStringLiteral("1"), QStringLiteral("2"));
    p.IncluirFoto(QStringLiteral("p1.jpg"));
    p.IncluirFoto(QStringLiteral("p2.jpg"));
    o.IncluirFoto(QStringLiteral("o.jpg"));
    ASSERT_TRUE(p.Gravar(bd));
    ASSERT_TRUE(o.Gravar(bd));
    // The well and the other use share key 1. Deleting the well must remove only the photos of
    // kind 1, the well's kind.
    ASSERT_EQ(p.Codigo, o.Codigo);  // same key, other kind
    EXPECT_TRUE(p.Excluir(bd));
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from Poco")), 0);
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from foto where tipo = 1")), 0);
    auto outros = TOutros::ListarTodos(bd);
    ASSERT_EQ(outros.size(), 1u);
    EXPECT_EQ(static_cast<TUso*>(outros[0].get())->Fotos, QStringList({"o.jpg"}));
}

// Each kind checks its values in Gravar. A negative value, or a minimum volume above the maximum,
// throws EConvertError naming the field's label in quotes, and nothing is written.
TEST_F(RegistroTest, NegativeDepthsFlowsAndVolumesAndAnInvertedVolumeRangeAreRefusedByName)
{
    struct Caso {
        std::function<std::unique_ptr<TUso>()> criar;
        const char* campo;  // named in the refusal; none when the record is saved
    };
    auto poco = [](const char* prof, const char* vazao) {
        return [=] { return std::unique_ptr<TUso>(new TPoco("P", "", "", "-14.5", "-44.5", prof, vazao)); };
    };
    auto barragem = [](const char* max, const char* min) {
        return [=] {
            // Altura -3 and CotaCrista -2 are negative on purpose. The case ("100", "100") is
            // saved, so only the volumes are checked among a barrier's fields.
            return std::unique_ptr<TUso>(new TBarragemExistente("B", "", "", "-14.5", "-44.5", "-3", "", max, min, "-2"));
        };
    };
    auto captacao = [](const char* vazao) {
        return [=] { return std::unique_ptr<TUso>(new TCaptacao("C", "", "", "-14.5", "-44.5", vazao)); };
    };
    // "NI" and empty both mean -1, which is never refused. With a maximum of "NI" the minimum of
    // 200 is not compared, but 200 against a maximum of 100 is refused under "Vol. Min.".
    const Caso casos[] = {
        {poco("-5", "0,5"), "Profundidade"},
        {poco("80", "-0,01"), "Bombeamento"},
        {poco("NI", ""), nullptr},  // not informed is no negative number
        {poco("0", "0"), nullptr},
        {barragem("-100", "NI"), "Vol. Máx."},
        {barragem("100", "-0.5"), "Vol. Min."},
        {barragem("100", "200"), "Vol. Min."},
        {barragem("100", "100"), nullptr},
        {barragem("NI", "200"), nullptr},
        {captacao("-2"), "Captação"},
        {captacao("0,35"), nullptr},
    };
    for (const Caso& c : casos) {
        std::unique_ptr<TUso> u = c.criar();
        SCOPED_TRACE(u->ObterTabela().toStdString() + " " + (c.campo ? c.campo : "saved"));
        // Counted before the save so a refused save can be shown to leave the table as it was.
        const int antes = Contar("select count(*) from " + u->ObterTabela());
        if (!c.campo) {
            EXPECT_TRUE(u->Gravar(bd));
            continue;
        }
        try {
            u->Gravar(bd);
            // Reached only when Gravar returns without throwing. A return of false is still a
            // failure here.
            ADD_FAILURE() << "saved";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.campo))))
                << e.Mensagem().toStdString();
        }
        // A refused record keeps key 0 and adds no row.
        EXPECT_EQ(u->Codigo, 0);
        EXPECT_EQ(Contar("select count(*) from " + u->ObterTabela()), antes);
    }
}
