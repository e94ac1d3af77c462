/*
 * Builds a throwaway SQLite file with a six-row SIMBOLO table and checks how
 * TTabelaDeSimbolosBD::ImportarBD turns an executed query into symbols. Consecutive rows in query
 * order with the same IDTIPOBJ become one TSimboloComposto of font symbols, and a lone row becomes
 * a TSimboloFonte by itself. Import replaces the symbols the table held, keeps its labels and
 * notifies no observer. A query missing a column, or one never executed, raises EDatabaseError and
 * leaves the symbols in place. Each test gets its own database file and connection from the
 * fixture.
 */
#include "sondrik/TabelaDeSimbolosBD.h"
#include "merrowin/Excecoes.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// A SQLite file with a symbol table, on a connection of its own.
class TabelaDeSimbolosBDTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A fresh name per test keeps QSqlDatabase's global registry of connections from clashing
        // between tests. The file lives in the temporary directory and is removed with it.
        conexao = QStringLiteral("simbolos-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
        db.setDatabaseName(dir.filePath(QStringLiteral("simbolos.db")));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE SIMBOLO (ID INTEGER PRIMARY KEY, IDTIPOBJ TEXT, "
                                          "CARACTER INTEGER, PROPORCAO REAL, FONTE TEXT)")));
        struct Linha {
            const char* grupo;
            int caractere;
            double proporcao;
            const char* fonte;
        };
        // Insertion order fixes the IDs, giving groups A, A, B, C, C, C. B's code 300 does not fit
        // in one byte.
        const Linha linhas[] = {{"A", 65, 1.0, "Arial"},    {"A", 66, 0.5, "Wingdings"},
                                {"B", 300, 0.75, "Serif"},  {"C", 67, 1.0, "Arial"},
                                {"C", 68, 1.0, "Arial"},    {"C", 69, 0.25, "Symbol"}};
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "INSERT INTO SIMBOLO (IDTIPOBJ, CARACTER, PROPORCAO, FONTE) VALUES (?, ?, ?, ?)")));
        for (const Linha& l : linhas) {
            q.addBindValue(QString::fromLatin1(l.grupo));
            q.addBindValue(l.caractere);
            q.addBindValue(l.proporcao);
            q.addBindValue(QString::fromLatin1(l.fonte));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    void TearDown() override
    {
        // The connection is fetched without being opened, then closed and removed. By now the test
        // body's own QSqlDatabase and QSqlQuery copies are gone.
        QSqlDatabase::database(conexao, false).close();
        QSqlDatabase::removeDatabase(conexao);
    }
    QSqlDatabase Banco() const { return QSqlDatabase::database(conexao); }

    // Throwing instead of returning null makes a wrong symbol kind fail the test as an exception
    // rather than crash on a bad cast.
    static const TSimboloFonte& Fonte(ISimbolo* s)
    {
        auto* f = dynamic_cast<TSimboloFonte*>(s);
        if (!f)
            throw std::runtime_error("not a font symbol");
        return *f;
    }

    QTemporaryDir dir;
    QString conexao;
};

}  // namespace

TEST_F(TabelaDeSimbolosBDTest, AdjacentRowsOfOneKindFormComposites)
{
    // Import must give the same result from a scrollable query and from a forward-only one.
    for (bool somenteAvante : {false, true}) {
        QSqlQuery q(Banco());
        q.setForwardOnly(somenteAvante);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM SIMBOLO ORDER BY ID")));

        TTabelaDeSimbolosBD t;
        t.Simbolos().Add(new TSimboloFonte);  // cleared first
        t.AtribuirRotulos({QStringLiteral("fica")});
        struct Contador : IObServer {
            void AtualizarServer(ISubject*) override { ++vezes; }
            int vezes = 0;
        } obs;
        t.AdicionarObserver(&obs);
        t.ImportarBD(q);
        // Importing notifies no observer and leaves the labels set beforehand.
        EXPECT_EQ(obs.vezes, 0);
        EXPECT_EQ(t.Rotulos(), QStringList({QStringLiteral("fica")}));

        ASSERT_EQ(t.Simbolos().Count(), 3);
        auto* a = dynamic_cast<TSimboloComposto*>(t.Simbolos()[0]);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->Simbolos.Count(), 2);
        EXPECT_EQ(Fonte(a->Simbolos[0]).Caractere, 65);
        EXPECT_EQ(Fonte(a->Simbolos[1]).Fonte.family(), QStringLiteral("Wingdings"));
        EXPECT_DOUBLE_EQ(Fonte(a->Simbolos[1]).Proporcao, 0.5);

        const TSimboloFonte& b = Fonte(t.Simbolos()[1]);
        // A code above 255 keeps only its low byte, 300 & 0xFF = 44, and the symbol gets CharSet
        // 1.
        EXPECT_EQ(b.Caractere, 300 & 0xFF);
        EXPECT_EQ(b.CharSet, 1);
        EXPECT_DOUBLE_EQ(b.Proporcao, 0.75);
        EXPECT_EQ(b.Fonte.family(), QStringLiteral("Serif"));

        auto* c = dynamic_cast<TSimboloComposto*>(t.Simbolos()[2]);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->Simbolos.Count(), 3);
        EXPECT_EQ(Fonte(c->Simbolos[2]).Caractere, 69);
    }
}

TEST_F(TabelaDeSimbolosBDTest, QueryWithoutAFieldOrNotOpenIsAnError)
{
    QSqlQuery q(Banco());
    // PROPORCAO is left out of the select, so the import fails with EDatabaseError and the symbol
    // added beforehand is still there.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, IDTIPOBJ, CARACTER, FONTE FROM SIMBOLO")));
    TTabelaDeSimbolosBD t;
    t.Simbolos().Add(new TSimboloFonte);
    EXPECT_THROW(t.ImportarBD(q), EDatabaseError);
    EXPECT_EQ(t.Simbolos().Count(), 1);

    // A query that was never executed fails the same way.
    QSqlQuery fechada(Banco());
    EXPECT_THROW(t.ImportarBD(fechada), EDatabaseError);
}

TEST_F(TabelaDeSimbolosBDTest, EmptyResultClearsTheSymbols)
{
    QSqlQuery q(Banco());
    // A successful query with no rows still clears the table's symbols.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM SIMBOLO WHERE ID < 0")));
    TTabelaDeSimbolosBD t;
    t.Simbolos().Add(new TSimboloFonte);
    t.ImportarBD(q);
    EXPECT_EQ(t.Simbolos().Count(), 0);
}
