// Login and password change against an SQLite user table: hashes, values of
// the former encoding, bound values, checked names, and the two dialogs.
#include "EntradasHostis.h"
#include "gandrel/FrmLogin.h"
#include "gandrel/Login.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// Reference Argon2id hash of "ação" (UTF-8), m=65536 KiB, t=2, p=1.
const QString HASH_CONHECIDO = QStringLiteral(
    "$argon2id$v=19$m=65536,t=2,p=1$WlpaWlpaWlpaWlpaWlpaWg$p22HJbhzOn0r1Zk1I4NdpNMMclVvRB/YYOLg9jSBAco");

class LoginBanco : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // A fresh UUID as the connection name keeps each test's connection apart from any other
        // registered in the process, such as the read-only one added later under this name plus a
        // suffix.
        FConexao = QUuid::createUuid().toString();
        {
            // The inner block limits the lifetime of this local handle; the connection stays
            // registered under FConexao and is reached again through Banco().
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConexao);
            db.setDatabaseName(FDir.filePath(QStringLiteral("usuarios.db")));
            ASSERT_TRUE(db.open());
            // Executar's ASSERT_TRUE only returns from Executar, so SetUp goes on after a failed
            // create, but the test is already marked failed; senha is 128 wide, the limit the hash
            // tests check against.
            Executar("create table usuarios (chave integer primary key, login varchar(40), "
                     "senha varchar(128), grupo varchar(20))");
        }
        FLogin = std::make_unique<TLogin>();
        FLogin->TableName = QStringLiteral("usuarios");
        FLogin->LoginField = QStringLiteral("login");
        FLogin->SenhaField = QStringLiteral("senha");
        FLogin->GrupoField = QStringLiteral("grupo");
        FLogin->ChaveField = QStringLiteral("chave");
        // The TLogin gets its own handle to the same named connection, which is why TearDown must
        // drop it before removing the connection.
        FLogin->DataBase = Banco();
    }
    void TearDown() override
    {
        // Resetting first releases the TLogin's database handle; removeDatabase while a
        // QSqlDatabase still refers to the connection makes Qt report it as still in use.
        FLogin.reset();
        QSqlDatabase::database(FConexao, false).close();
        QSqlDatabase::removeDatabase(FConexao);
    }
    // Passing false returns the registered connection without trying to reopen it.
    QSqlDatabase Banco() const { return QSqlDatabase::database(FConexao, false); }
    void Executar(const char* sql)
    {
        QSqlQuery q(Banco());
        ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
    }
    // Values are bound positionally in column order chave, login, senha, grupo; the group defaults
    // to "adm" when a test does not care.
    void Inserir(int chave, const QString& login, const QString& senha, const QString& grupo = QStringLiteral("adm"))
    {
        QSqlQuery q(Banco());
        q.prepare(QStringLiteral("insert into usuarios values (?, ?, ?, ?)"));
        q.addBindValue(chave);
        q.addBindValue(login);
        q.addBindValue(senha);
        q.addBindValue(grupo);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // A failed query or a key with no row yields the marker text, so a missing row never compares
    // equal to an expected hash or stored value.
    QString Senha(int chave) const
    {
        QSqlQuery q(Banco());
        q.prepare(QStringLiteral("select senha from usuarios where chave = ?"));
        q.addBindValue(chave);
        if (!q.exec() || !q.next())
            return QStringLiteral("<nenhuma>");
        return q.value(0).toString();
    }

    // Members are destroyed in reverse order, so FLogin goes first and the temporary directory
    // holding usuarios.db is removed last.
    QTemporaryDir FDir;
    QString FConexao;
    std::unique_ptr<TLogin> FLogin;
};

TEST_F(LoginBanco, RightAndWrongPasswords)
{
    Inserir(1, QStringLiteral("ana"), TLogin::GerarHash(QStringLiteral("certa")), QStringLiteral("chefes"));
    Inserir(2, QStringLiteral("bia"), TLogin::GerarHash(QStringLiteral("certa")));
    EXPECT_FALSE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("errada")));
    EXPECT_FALSE(FLogin->Logar(QStringLiteral("ninguem"), QStringLiteral("certa")));
    EXPECT_FALSE(FLogin->Logado());
    // Only the pair whose stored hash matches logs in; an unknown login fails the same way as a
    // wrong password.
    ASSERT_TRUE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("certa")));
    EXPECT_TRUE(FLogin->Logado());
    EXPECT_EQ(FLogin->Login(), QStringLiteral("ana"));
    EXPECT_EQ(FLogin->Grupo(), QStringLiteral("chefes"));
    // The integer key 1 comes back as the text "1".
    EXPECT_EQ(FLogin->Chave(), QStringLiteral("1"));
    // a failed attempt leaves the user logged in
    EXPECT_FALSE(FLogin->Logar(QStringLiteral("bia"), QStringLiteral("errada")));
    EXPECT_EQ(FLogin->Login(), QStringLiteral("ana"));
    EXPECT_TRUE(FLogin->Logado());
}

TEST_F(LoginBanco, TwoRowsWithTheSameLoginAndPasswordFail)
{
    Inserir(1, QStringLiteral("ana"), TLogin::GerarHash(QStringLiteral("certa")));
    Inserir(2, QStringLiteral("ana"), TLogin::GerarHash(QStringLiteral("certa")));
    // Both rows match login and password, yet the test expects the login to be refused and no
    // session opened.
    EXPECT_FALSE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("certa")));
    EXPECT_FALSE(FLogin->Logado());
}

TEST_F(LoginBanco, AFormerValueLogsInOnceAndIsReplacedByAHash)
{
    // clear text under an identity encoding, and the former default encoding
    Inserir(1, QStringLiteral("ana"), QStringLiteral("clara"));
    Inserir(2, QStringLiteral("bia"), Codifica(QStringLiteral("velha")));
    // A callback that leaves the text as it is makes the stored "clara" compare as clear text.
    FLogin->OnCriptografar = [](QObject*, QString&) {};
    // The comparison is case-sensitive, and a failed attempt leaves the stored value untouched.
    EXPECT_FALSE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("Clara")));
    EXPECT_EQ(Senha(1), QStringLiteral("clara"));
    ASSERT_TRUE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("clara")));
    // A successful login with a former value rewrites the row with an Argon2id hash that still
    // fits the 128-wide column.
    EXPECT_TRUE(Senha(1).startsWith(QLatin1String("$argon2id$")));
    EXPECT_LE(Senha(1).size(), 128);
    // The second login succeeds against the new hash, not the replaced clear text.
    EXPECT_TRUE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("clara")));

    // Clearing the callback brings back the default handling, which must accept the value written
    // by Codifica.
    FLogin->OnCriptografar = nullptr;
    ASSERT_TRUE(FLogin->Logar(QStringLiteral("bia"), QStringLiteral("velha")));
    EXPECT_TRUE(Senha(2).startsWith(QLatin1String("$argon2id$")));
    EXPECT_TRUE(FLogin->Logar(QStringLiteral("bia"), QStringLiteral("velha")));
}

TEST_F(LoginBanco, KnownAnswerOfTheReferenceHash)
{
    Inserir(1, QStringLiteral("ana"), HASH_CONHECIDO);
    // The unaccented spelling must not match; fromUtf8 at the next line makes sure the accented
    // characters reach the check as intended.
    EXPECT_FALSE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("acao")));
    EXPECT_TRUE(FLogin->Logar(QStringLiteral("ana"), QString::fromUtf8("ação")));
    // A value that is already an Argon2id hash is left as stored after a successful login.
    EXPECT_EQ(Senha(1), HASH_CONHECIDO);
}

TEST_F(LoginBanco, PasswordChange)
{
    Inserir(1, QStringLiteral("ana"), TLogin::GerarHash(QStringLiteral("certa")));
    Inserir(2, QStringLiteral("bia"), TLogin::GerarHash(QStringLiteral("outra")));
    const QString daBia = Senha(2);
    // With nobody logged in the change is refused even though the current password is right.
    EXPECT_FALSE(FLogin->TrocarSenha(QStringLiteral("certa"), QStringLiteral("nova")));  // nobody logged in
    ASSERT_TRUE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("certa")));
    const QString antes = Senha(1);

    // a wrong current password changes nothing
    EXPECT_FALSE(FLogin->TrocarSenha(QStringLiteral("errada"), QStringLiteral("nova")));
    EXPECT_EQ(Senha(1), antes);

    // quotes travel as values
    const QString nova = QStringLiteral("d'Ávila' or '1'='1");
    ASSERT_TRUE(FLogin->TrocarSenha(QStringLiteral("certa"), nova));
    EXPECT_NE(Senha(1), antes);
    // The other user's row is unchanged, so the update touches only the logged-in key.
    EXPECT_EQ(Senha(2), daBia);
    EXPECT_TRUE(FLogin->Logado());
    EXPECT_TRUE(FLogin->Logar(QStringLiteral("ana"), nova));
    // After the change the old password no longer logs in.
    EXPECT_FALSE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("certa")));

    // logged out: the key is gone and nothing changes
    FLogin->Sair();
    EXPECT_FALSE(FLogin->Logado());
    EXPECT_EQ(FLogin->Login(), QString());
    EXPECT_EQ(FLogin->Chave(), QString());
    const QString depois = Senha(1);
    // Once logged out, the change is refused even with the right current password, and the row
    // keeps its value.
    EXPECT_FALSE(FLogin->TrocarSenha(nova, QStringLiteral("outra")));
    EXPECT_EQ(Senha(1), depois);
}

TEST_F(LoginBanco, PasswordChangeOfAFormerValue)
{
    Inserir(1, QStringLiteral("ana"), QStringLiteral("clara"));
    FLogin->OnCriptografar = [](QObject*, QString&) {};
    ASSERT_TRUE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("clara")));
    ASSERT_TRUE(FLogin->TrocarSenha(QStringLiteral("clara"), QStringLiteral("escura")));
    // Changing away from a clear-text value stores a hash, checked directly with VerificarHash
    // instead of through Logar.
    EXPECT_TRUE(TLogin::VerificarHash(Senha(1), QStringLiteral("escura")));
}

TEST_F(LoginBanco, NamesThatAreNotIdentifiersAreRefusedBeforeAnyQuery)
{
    Inserir(1, QStringLiteral("ana"), TLogin::GerarHash(QStringLiteral("certa")));
    ASSERT_TRUE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("certa")));
    const struct {
        // A pointer to a QString member of TLogin lets each case overwrite exactly one name field.
        QString TLogin::*campo;
        const char* valor;
    } casos[] = {{&TLogin::TableName, "u;drop table u"},
                 {&TLogin::TableName, "usuarios;drop table usuarios"},
                 {&TLogin::TableName, ""},
                 {&TLogin::LoginField, "login = login or 1"},
                 {&TLogin::SenhaField, "senha--"},
                 {&TLogin::GrupoField, "1grupo"},
                 {&TLogin::ChaveField, "chave\n"}};
    for (const auto& c : casos) {
        // A fresh TLogin per case keeps one bad name from carrying into the next and starts it
        // logged out.
        TLogin l;
        l.TableName = FLogin->TableName;
        l.LoginField = FLogin->LoginField;
        l.SenhaField = FLogin->SenhaField;
        l.GrupoField = FLogin->GrupoField;
        l.ChaveField = FLogin->ChaveField;
        l.DataBase = Banco();
        l.*c.campo = QString::fromUtf8(c.valor);
        // Each bad name must throw EDatabaseError; the table surviving is shown at the end, where
        // the normal login still works.
        EXPECT_THROW(l.Logar(QStringLiteral("ana"), QStringLiteral("certa")), EDatabaseError) << c.valor;
    }
    FLogin->TableName = QStringLiteral("usuarios;drop table usuarios");
    // The password change checks the table name as well, also by throwing.
    EXPECT_THROW(FLogin->TrocarSenha(QStringLiteral("certa"), QStringLiteral("x")), EDatabaseError);
    FLogin->TableName = QStringLiteral("usuarios");
    EXPECT_TRUE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("certa")));
}

TEST_F(LoginBanco, DatabaseErrorsReachTheCaller)
{
    FLogin->TableName = QStringLiteral("nao_existe");
    // A query on a table that does not exist surfaces as an exception rather than as a failed
    // login.
    EXPECT_THROW(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("x")), EDatabaseError);
}

TEST(Hash, FreshHashesAreSaltedAndFitTheColumn)
{
    const QString a = TLogin::GerarHash(QStringLiteral("segredo"));
    const QString b = TLogin::GerarHash(QStringLiteral("segredo"));
    // Two hashes of the same password differ, so each one carries its own salt.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$")));
    EXPECT_LE(a.size(), 128);
    EXPECT_TRUE(TLogin::VerificarHash(a, QStringLiteral("segredo")));
    EXPECT_FALSE(TLogin::VerificarHash(a, QStringLiteral("Segredo")));
    // hashes that would take the machine, or are broken, do not match
    for (const char* ruim : {"$argon2id$v=19$m=4194304,t=2,p=1$WlpaWlpaWlpaWlpaWlpaWg$p22HJbhzOn0r1Zk1I4NdpNMMclVvRB/YYOLg9jSBAco",
                             "$argon2id$v=19$m=65536,t=99999,p=1$WlpaWlpaWlpaWlpaWlpaWg$p22HJbhzOn0r1Zk1I4NdpNMMclVvRB/YYOLg9jSBAco",
                             "$argon2id$", "$argon2id$v=19$m=65536,t=2,p=1$$", "segredo"})
        EXPECT_FALSE(TLogin::VerificarHash(QString::fromLatin1(ruim), QStringLiteral("segredo"))) << ruim;
}

TEST(CodificacaoAntiga, EncodesWithoutZerosAndDecodingNeverReadsOutside)
{
    // Inputs run from empty through 40 characters.
    for (const QString& t : {QString(), QStringLiteral("a"), QStringLiteral("senha"), QString(40, QLatin1Char('x'))}) {
        const QString c = Codifica(t);
        // Even the empty text encodes to at least 20 characters.
        EXPECT_GE(c.size(), 20);
        EXPECT_FALSE(c.contains(QChar(0)));
        // Encoding the same text twice gives the same result.
        EXPECT_EQ(Codifica(t), c);
    }
    // m outside 2..length-1 gives nothing
    const struct {
        QString texto;
        QString esperado;
    } casos[] = {{QString(), QString()},
                 {QStringLiteral("ab"), QString()},
                 {QString(QChar(37)) + QStringLiteral("xy") + QChar(0), QString()},  // m = 1
                 {QString(QChar(0)) + QStringLiteral("xyz") + QChar(200), QString()},  // m too large
                 {QString(QChar(0)) + QStringLiteral("q") + QChar(7) + QChar(40), QString(QChar(QLatin1Char('q').unicode() ^ 7))}};  // m = 2
    // Each text Decodifica cannot take yields an empty string; the last case expects a single
    // character, 'q' XOR 7.
    for (const auto& c : casos)
        EXPECT_EQ(Decodifica(c.texto), c.esperado);
    // The fixed seed makes the 5000 random texts the same on every run.
    std::mt19937 rng(7);
    // The alphabet mixes NUL, 255 and a character outside Latin-1 with ordinary ones.
    const QString alfabeto = QStringLiteral("abc%()*+,-./0123") + QChar(0) + QChar(255) + QChar(0x2603);
    for (int i = 0; i < 5000; ++i) {
        const QString t = TextoAleatorio(rng, 30, alfabeto);
        // Decodifica's results are discarded; both the random text and a mutated encoding of it
        // are fed in inside SoExcecoesNossas.
        SoExcecoesNossas(t, [&] {
            Decodifica(t);
            Decodifica(Mutar(rng, Codifica(t), alfabeto));
        });
    }
}

TEST(FrmLogin, OkNeedsBothLoginAndPassword)
{
    // The display name feeds the window title checked just below.
    QApplication::setApplicationDisplayName(QStringLiteral("Bacia"));
    TFrmLogin f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Bacia - Login"));
    EXPECT_EQ(f.size(), QSize(371, 240));
    EXPECT_EQ(f.EdtSenha->echoMode(), QLineEdit::Password);
    const struct {
        const char* login;
        const char* senha;
        bool ok;
    } casos[] = {{"", "", false}, {"ana", "", false}, {"", "x", false}, {"ana", "x", true}, {" ", " ", true}};
    EXPECT_FALSE(f.btnOk->isEnabled());
    for (const auto& c : casos) {
        f.EdtLogin->setText(QString::fromLatin1(c.login));
        f.EdtSenha->setText(QString::fromLatin1(c.senha));
        EXPECT_EQ(f.btnOk->isEnabled(), c.ok) << c.login << "/" << c.senha;
    }
    // The login is returned as typed, without trimming, from the last case.
    EXPECT_EQ(f.ObterLogin(), QStringLiteral(" "));
}

TEST(FrmTrocarSenha, EachEditOpensTheNextAndOkNeedsTheExactConfirmation)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Bacia"));
    TFrmTrocarSenha f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Bacia - Alterar Senha"));
    // EdtLogin holds the current password here, so it is masked too.
    EXPECT_EQ(f.EdtLogin->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.EdtConfirma->echoMode(), QLineEdit::Password);
    const struct {
        const char *atual, *nova, *confirma;
        bool novaHabilitada, confirmaHabilitada, ok;
    } casos[] = {{"", "", "", false, false, false},
                 {"a", "", "", true, false, false},
                 {"a", "Nova", "", true, true, false},
                 {"a", "Nova", "nova", true, true, false},
                 {"a", "Nova", "Nova", true, true, true},
                 {"", "Nova", "Nova", false, false, false},
                 {"a", "", "Nova", true, false, false}};
    for (const auto& c : casos) {
        f.EdtLogin->setText(QString::fromLatin1(c.atual));
        f.EdtSenha->setText(QString::fromLatin1(c.nova));
        f.EdtConfirma->setText(QString::fromLatin1(c.confirma));
        EXPECT_EQ(f.EdtSenha->isEnabled(), c.novaHabilitada) << c.atual << "/" << c.nova << "/" << c.confirma;
        EXPECT_EQ(f.EdtConfirma->isEnabled(), c.confirmaHabilitada) << c.atual << "/" << c.nova << "/" << c.confirma;
        EXPECT_EQ(f.btnOk->isEnabled(), c.ok) << c.atual << "/" << c.nova << "/" << c.confirma;
    }
    // The getters reflect the last case: current "a" and an empty new password.
    EXPECT_EQ(f.ObterSenha(), QStringLiteral("a"));
    EXPECT_EQ(f.ObterSenhaNova(), QStringLiteral(""));
}

// Plays a user at the modal windows: each login dialog gets the next pair
// (or is cancelled when none is left); each message box is noted and closed.
class TUsuario : public QObject {
public:
    // The timer fires every 20 ms inside the modal dialog's own event loop; as a member it stops
    // when each test block destroys the TUsuario.
    explicit TUsuario(QList<QStringList> tentativas) : FTentativas(std::move(tentativas))
    {
        connect(&FRelogio, &QTimer::timeout, this, [this] { Agir(); });
        FRelogio.start(20);
    }
    QStringList Mensagens;
    int Dialogos = 0;

private:
    void Agir()
    {
        // After 500 ticks it stops playing and only closes whatever modal window is up, so an
        // endless dialog loop still ends.
        if (++FPassos > 500) {  // bounded: give up and let the loop end
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        QWidget* w = QApplication::activeModalWidget();
        if (auto* caixa = qobject_cast<QMessageBox*>(w)) {
            Mensagens << caixa->text();
            caixa->close();
        } else if (auto* f = qobject_cast<TFrmLogin*>(w)) {
            ++Dialogos;
            // With no pair left the dialog is cancelled, which ends the caller's retry loop.
            if (FTentativas.isEmpty()) {
                f->btnCancelar->click();
                return;
            }
            const QStringList t = FTentativas.takeFirst();
            // value() gives an empty string when a pair is short.
            f->EdtLogin->setText(t.value(0));
            f->EdtSenha->setText(t.value(1));
            // When the dialog is also a TFrmTrocarSenha, the pair is current and new password, and
            // the new one is typed again as the confirmation.
            if (auto* troca = qobject_cast<TFrmTrocarSenha*>(f))
                troca->EdtConfirma->setText(t.value(1));
            f->btnOk->click();
        }
    }
    QList<QStringList> FTentativas;
    QTimer FRelogio;
    int FPassos = 0;
};

TEST_F(LoginBanco, DialogLoopsAskAgainUntilSuccessOrCancel)
{
    Inserir(1, QStringLiteral("ana"), TLogin::GerarHash(QStringLiteral("certa")));
    {
        // The wrong pair draws one message and a second dialog; the right pair ends the loop with
        // success.
        TUsuario u({{"ana", "errada"}, {"ana", "certa"}});
        EXPECT_TRUE(FLogin->TelaDeLogin());
        EXPECT_EQ(u.Mensagens, QStringList{QStringLiteral("Login e Senha Incompatíveis!")});
        EXPECT_EQ(u.Dialogos, 2);
    }
    {
        TUsuario u(QList<QStringList>{{"errada", "nova"}});
        // A wrong current password is reported once and the change returns false.
        EXPECT_FALSE(FLogin->TelaDeTrocaDeSenha());
        EXPECT_EQ(u.Mensagens, QStringList{QStringLiteral("Senha incorreta!")});
    }
    {
        TUsuario u(QList<QStringList>{{"certa", "nova"}});
        EXPECT_TRUE(FLogin->TelaDeTrocaDeSenha());
    }
    EXPECT_TRUE(FLogin->Logar(QStringLiteral("ana"), QStringLiteral("nova")));

    // A former value on a database that does not let it be replaced: the
    // user is in, and told the value could not be upgraded.
    Inserir(2, QStringLiteral("bia"), Codifica(QStringLiteral("velha")));
    const QString nome = FConexao + QStringLiteral("-leitura");
    {
        QSqlDatabase leitura = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        leitura.setDatabaseName(FDir.filePath(QStringLiteral("usuarios.db")));
        // Read-only opening makes the upgrade of the former value fail while the read for the
        // login still works.
        leitura.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ASSERT_TRUE(leitura.open());
        FLogin->DataBase = leitura;
        TUsuario u(QList<QStringList>{{"bia", "velha"}});
        // The login still succeeds, and exactly one message explains that the stored value was not
        // upgraded.
        EXPECT_TRUE(FLogin->TelaDeLogin());
        ASSERT_EQ(u.Mensagens.size(), 1);
        EXPECT_TRUE(u.Mensagens[0].startsWith(QStringLiteral("A senha de \"bia\" não pôde ser atualizada")))
            << u.Mensagens[0].toStdString();
        // Pointing the TLogin back at the main connection, and the block ending, leave no handle
        // to the read-only connection when it is removed.
        FLogin->DataBase = Banco();
        leitura.close();
    }
    QSqlDatabase::removeDatabase(nome);
    // The row still holds the former encoding, as nothing could be written.
    EXPECT_EQ(Senha(2), Codifica(QStringLiteral("velha")));
}

}  // namespace
