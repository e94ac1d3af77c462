// What a login gives away and what it spends: unknown names cost what wrong
// passwords cost, stored hashes beyond the limits are never computed, former
// values on a read-only database still log in, and passwords that are not
// valid UTF-16 are refused.
#include "gandrel/Login.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <time.h>

namespace {

std::mutex& Trava()
{
    static std::mutex m;
    return m;
}

// Every stored form the hash library was asked to check, in order.
QStringList& Verificados()
{
    static QStringList l;
    return l;
}

// How many hashes the library was asked to compute from scratch.
int& Calculados()
{
    static int n = 0;
    return n;
}

}  // namespace

// Stands in for the hash library's check in this test program: notes the
// stored form, then runs the library's own.
extern "C" int crypto_pwhash_str_verify(const char* str, const char* passwd, unsigned long long passwdlen)
{
    using TVerificar = int (*)(const char*, const char*, unsigned long long);
    static const auto real = reinterpret_cast<TVerificar>(dlsym(RTLD_NEXT, "crypto_pwhash_str_verify"));
    {
        std::lock_guard<std::mutex> t(Trava());
        Verificados() << QString::fromLatin1(str);
    }
    return real(str, passwd, passwdlen);
}

// The same for the two ways of computing a new hash: counted, then run.
extern "C" int crypto_pwhash_str(char* out, const char* passwd, unsigned long long passwdlen,
                                 unsigned long long opslimit, size_t memlimit)
{
    using TCalcular = int (*)(char*, const char*, unsigned long long, unsigned long long, size_t);
    static const auto real = reinterpret_cast<TCalcular>(dlsym(RTLD_NEXT, "crypto_pwhash_str"));
    {
        std::lock_guard<std::mutex> t(Trava());
        ++Calculados();
    }
    return real(out, passwd, passwdlen, opslimit, memlimit);
}

extern "C" int crypto_pwhash(unsigned char* out, unsigned long long outlen, const char* passwd,
                             unsigned long long passwdlen, const unsigned char* salt, unsigned long long opslimit,
                             size_t memlimit, int alg)
{
    using TDerivar = int (*)(unsigned char*, unsigned long long, const char*, unsigned long long,
                             const unsigned char*, unsigned long long, size_t, int);
    static const auto real = reinterpret_cast<TDerivar>(dlsym(RTLD_NEXT, "crypto_pwhash"));
    {
        std::lock_guard<std::mutex> t(Trava());
        ++Calculados();
    }
    return real(out, outlen, passwd, passwdlen, salt, opslimit, memlimit, alg);
}

namespace {

QStringList TomarVerificados()
{
    std::lock_guard<std::mutex> t(Trava());
    QStringList l = Verificados();
    Verificados().clear();
    return l;
}

int TomarCalculados()
{
    std::lock_guard<std::mutex> t(Trava());
    const int n = Calculados();
    Calculados() = 0;
    return n;
}

// The CPU time this thread has spent, in nanoseconds: the hash runs on the
// calling thread, and other programs on a busy machine do not add to it.
qint64 TempoCPU()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

const QString Interativo = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$");
const QString Sal = QStringLiteral("$WlpaWlpaWlpaWlpaWlpaWg$p22HJbhzOn0r1Zk1I4NdpNMMclVvRB/YYOLg9jSBAco");

class Usuarios : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FConexao = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConexao);
        db.setDatabaseName(FDir.filePath(QStringLiteral("usuarios.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table usuarios (chave integer primary key, login varchar(40), "
                                          "senha varchar(128), grupo varchar(20))")));
    }
    void TearDown() override
    {
        FLogins.clear();
        for (const QString& c : {FConexao, FConexao + QStringLiteral("-leitura")}) {
            QSqlDatabase::database(c, false).close();
            QSqlDatabase::removeDatabase(c);
        }
    }
    std::unique_ptr<TLogin> NovoLogin(const QSqlDatabase& db)
    {
        auto l = std::make_unique<TLogin>();
        l->TableName = QStringLiteral("usuarios");
        l->LoginField = QStringLiteral("login");
        l->SenhaField = QStringLiteral("senha");
        l->GrupoField = QStringLiteral("grupo");
        l->ChaveField = QStringLiteral("chave");
        l->DataBase = db;
        return l;
    }
    // The login on the writable connection.
    TLogin& Login()
    {
        if (FLogins.empty())
            FLogins.push_back(NovoLogin(QSqlDatabase::database(FConexao, false)));
        return *FLogins.front();
    }
    void Inserir(int chave, const QString& login, const QString& senha)
    {
        QSqlQuery q(QSqlDatabase::database(FConexao, false));
        q.prepare(QStringLiteral("insert into usuarios values (?, ?, ?, 'adm')"));
        q.addBindValue(chave);
        q.addBindValue(login);
        q.addBindValue(senha);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    QString Senha(int chave)
    {
        QSqlQuery q(QSqlDatabase::database(FConexao, false));
        q.prepare(QStringLiteral("select senha from usuarios where chave = ?"));
        q.addBindValue(chave);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<nenhuma>");
    }

    QTemporaryDir FDir;
    QString FConexao;
    std::vector<std::unique_ptr<TLogin>> FLogins;
};

}  // namespace

TEST_F(Usuarios, EveryFailedLoginChecksOneHashWithinTheLimitsAndTakesAsLong)
{
    const QString daAna = TLogin::GerarHash(QStringLiteral("certa"));
    Inserir(1, QStringLiteral("ana"), daAna);
    Inserir(2, QStringLiteral("bia"), Codifica(QStringLiteral("velha")));  // former encoding
    // Tampered rows asking for more than four times the interactive work,
    // memory or lanes (the first two were accepted up to 1 GiB and 64 passes).
    const QString adulterados[] = {
        QStringLiteral("$argon2id$v=19$m=1048576,t=2,p=1") + Sal, QStringLiteral("$argon2id$v=19$m=65536,t=64,p=1") + Sal,
        QStringLiteral("$argon2id$v=19$m=262145,t=2,p=1") + Sal, QStringLiteral("$argon2id$v=19$m=65536,t=9,p=1") + Sal,
        QStringLiteral("$argon2id$v=19$m=65536,t=2,p=5") + Sal,  QStringLiteral("$argon2i$v=19$m=65536,t=99,p=1") + Sal,
    };
    for (int i = 0; i < int(std::size(adulterados)); ++i)
        Inserir(10 + i, QStringLiteral("adulterado%1").arg(i), adulterados[i]);
    TomarVerificados();

    TomarCalculados();

    // The work of a failed login is the hashes it checks: each check is
    // recorded with its parameters, and nothing else may compute a hash.
    // The CPU time of the thread, the cheaper of two attempts, backs this up
    // against work done some other way.
    auto tempo = [this](const QString& login, const QString& senha) {
        qint64 menor = std::numeric_limits<qint64>::max();
        for (int k = 0; k < 2; ++k) {
            const qint64 inicio = TempoCPU();
            EXPECT_FALSE(Login().Logar(login, senha)) << login.toStdString();
            menor = std::min(menor, TempoCPU() - inicio);
        }
        return menor;
    };
    const qint64 senhaErrada = tempo(QStringLiteral("ana"), QStringLiteral("errada"));
    EXPECT_EQ(TomarVerificados(), QStringList(2, daAna));
    EXPECT_EQ(TomarCalculados(), 0);

    QStringList logins{QStringLiteral("ninguem"), QStringLiteral("bia")};
    for (int i = 0; i < int(std::size(adulterados)); ++i)
        logins << QStringLiteral("adulterado%1").arg(i);
    for (const QString& login : logins) {
        SCOPED_TRACE(login.toStdString());
        const qint64 t = tempo(login, QStringLiteral("errada"));
        const QStringList verificados = TomarVerificados();
        ASSERT_EQ(verificados.size(), 2);
        for (const QString& v : verificados) {
            EXPECT_TRUE(v.startsWith(Interativo)) << v.toStdString();
            EXPECT_NE(v, daAna);
        }
        EXPECT_EQ(TomarCalculados(), 0);
        EXPECT_GT(t, senhaErrada / 4);
        EXPECT_LT(t, senhaErrada * 4 + 100'000'000);
    }
    EXPECT_FALSE(Login().Logado());
}

TEST_F(Usuarios, AFormerValueOnAReadOnlyDatabaseLogsInAndSaysItWasNotUpgraded)
{
    const QString velha = Codifica(QStringLiteral("velha"));
    Inserir(1, QStringLiteral("bia"), velha);
    QSqlDatabase leitura = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConexao + QStringLiteral("-leitura"));
    leitura.setDatabaseName(FDir.filePath(QStringLiteral("usuarios.db")));
    leitura.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    ASSERT_TRUE(leitura.open());
    Login();
    FLogins.push_back(NovoLogin(leitura));
    TLogin& l = *FLogins.back();

    ASSERT_TRUE(l.Logar(QStringLiteral("bia"), QStringLiteral("velha")));
    EXPECT_TRUE(l.Logado());
    EXPECT_EQ(l.Login(), QStringLiteral("bia"));
    EXPECT_TRUE(l.Aviso().startsWith(QStringLiteral("A senha de \"bia\" não pôde ser atualizada"))) << l.Aviso().toStdString();
    EXPECT_EQ(Senha(1), velha);
    EXPECT_FALSE(l.Logar(QStringLiteral("bia"), QStringLiteral("errada")));

    // On a writable database the same login upgrades the value and warns of nothing.
    ASSERT_TRUE(Login().Logar(QStringLiteral("bia"), QStringLiteral("velha")));
    EXPECT_EQ(Login().Aviso(), QString()) << Login().Aviso().toStdString();
    EXPECT_TRUE(TLogin::EhHash(Senha(1)));
}

TEST_F(Usuarios, PasswordsThatAreNotValidUtf16AreRefused)
{
    // A lone surrogate reaches UTF-8 as the replacement character: these
    // three would all be the password of the row.
    const QString substituto = QStringLiteral("x") + QChar(0xFFFD) + QStringLiteral("y");
    Inserir(1, QStringLiteral("ana"), TLogin::GerarHash(substituto));
    const QString invalidas[] = {
        QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"),
        QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("y"),
        QStringLiteral("x") + QChar(0xDFFF) + QChar(0xD83D) + QStringLiteral("y"),
    };
    for (const QString& s : invalidas) {
        EXPECT_FALSE(TLogin::VerificarHash(Senha(1), s));
        EXPECT_FALSE(Login().Logar(QStringLiteral("ana"), s));
    }
    EXPECT_FALSE(Login().Logado());
    ASSERT_TRUE(Login().Logar(QStringLiteral("ana"), substituto));
    const QString antes = Senha(1);
    for (const QString& s : invalidas) {
        EXPECT_FALSE(Login().TrocarSenha(substituto, s));
        EXPECT_FALSE(Login().TrocarSenha(s, QStringLiteral("nova")));
    }
    EXPECT_EQ(Senha(1), antes);
    // A valid pair of surrogates is a character like any other.
    const QString emoji = QStringLiteral("a") + QChar(0xD83D) + QChar(0xDE00);
    ASSERT_TRUE(Login().TrocarSenha(substituto, emoji));
    EXPECT_TRUE(Login().Logar(QStringLiteral("ana"), emoji));
}
