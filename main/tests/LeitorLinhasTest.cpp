// The row reader of the database layer: on SQLite it reads rows straight
// from the driver's connection, and that must give exactly what the
// QSqlQuery way gives (values, conversions, errors), on the series loaders
// too. Failures part way through a read are errors, never shorter series.
#include "LeituraLinhas.h"

#include "torvelin/BancoDeDados.h"
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

namespace {

using leitura_linhas::Descrever;
using leitura_linhas::Hex;
using leitura_linhas::LerLinha;
using leitura_linhas::LerTudo;
using leitura_linhas::Resultado;

// The values the hostile tables hold, as SQL literals so that every storage
// class appears as it is (no column affinity changes them).
const char* const kLiterais[] = {
    "NULL", "0", "1", "-1", "30", "30.0", "'30'", "' 30'", "'30 '", "2000", "9223372036854775807",
    "-9223372036854775808", "1e308", "-1e308", "1e308 * 10", "-0.0", "0.5", "12.5", "4.9e-324", "''", "' '",
    "'\t'", "'abc'", "'12,5'", "'12.5'", "' 12.5 '", "'1e400'", "'NaN'", "'inf'", "'0x10'",
    "'9223372036854775807'", "'99999999999999999999'", "'2001-03-05'", "' 2001-03-05'", "'2001-03-05 '",
    "'2001-03-05\t'", "'2001-03-05 10:20:00'", "'2001-03-05T10:20'", "'2001-03-05X'", "'2001-03-05 x '",
    "'2001-3-5'", "'2001-02-29'", "'2000-02-29'", "'0000-01-01'", "'0001-01-01'", "'9999-12-31'",
    "'2001-13-01'", "'05/03/2001'", "'2001-03-05' || char(160)", "char(160) || '2001-03-05'",
    "'2001-03-05 ' || char(12288)", "'2001-03-05 é'", "'2001-03-05' || char(0)", "'１２'", "'çã'",
    "X''", "X'00ff01'", "CAST('2001-03-05' AS BLOB)", "CAST('12.5' AS BLOB)", "X'c0'",
    "CAST(X'32303031' AS TEXT) || X'2d30332d3035'", "CAST(X'c0ff' AS TEXT)", "zeroblob(3)"};

class LeitorLinhasTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
};

TEST_F(LeitorLinhasTest, EveryValueIsReadAsTheQueryWayReadsIt)
{
    TBancoDeDados db;
    db.Abrir(dir.filePath("valores.db"));
    db.ExecutarComando("CREATE TABLE t (n INTEGER PRIMARY KEY, v)");
    int n = 0;
    for (const char* literal : kLiterais)
        db.ExecutarComando(QStringLiteral("INSERT INTO t (n, v) VALUES (%1, %2)").arg(++n).arg(QString::fromUtf8(literal)));
    // The same values through bound parameters of every kind the layer binds.
    const QVariantList vinculados = {QVariant(),           QVariant(QMetaType::fromType<QString>()),
                                     QVariant(QString()),   QVariant(QStringLiteral("2001-03-05")),
                                     QVariant(true),        QVariant(7),
                                     QVariant(7u),          QVariant(qlonglong(-7)),
                                     QVariant(qulonglong(7)), QVariant(2.5),
                                     QVariant(2.5f),        QVariant(QByteArray("2001-03-05")),
                                     QVariant(QByteArray()), QVariant(QDate(2001, 3, 5)),
                                     QVariant(QDateTime(QDate(2001, 3, 5), QTime(10, 0)))};
    for (const QVariant& v : vinculados)
        db.ExecutarComando("INSERT INTO t (n, v) VALUES (?, ?)", {++n, v});

    const QString sql = QStringLiteral("SELECT v, n, typeof(v) FROM t WHERE n > ? ORDER BY n");
    bool direto = false;
    const std::string rapida = LerTudo(db, false, sql, {0}, 4, &direto);
    EXPECT_TRUE(direto);
    const std::string generica = LerTudo(db, true, sql, {0}, 4, &direto);
    EXPECT_FALSE(direto);
    EXPECT_EQ(rapida, generica);
    EXPECT_NE(rapida.find("2001-03-05"), std::string::npos) << rapida;

    // Each bound value of the list filters as the query way binds it.
    for (const QVariant& v : vinculados) {
        const QString filtro = QStringLiteral("SELECT n, v FROM t WHERE v = ? OR v IS ? ORDER BY n");
        EXPECT_EQ(LerTudo(db, false, filtro, {v, v}, 2), LerTudo(db, true, filtro, {v, v}, 2))
            << Descrever(v);
    }
}

TEST_F(LeitorLinhasTest, AFileInAnotherTextEncodingIsReadAsTheQueryWayReadsIt)
{
    const QString caminho = dir.filePath("utf16.db");
    {
        QSqlDatabase bruto = QSqlDatabase::addDatabase("QSQLITE", "leitor_utf16");
        bruto.setDatabaseName(caminho);
        ASSERT_TRUE(bruto.open());
        QSqlQuery q(bruto);
        ASSERT_TRUE(q.exec("PRAGMA encoding = 'UTF-16le'"));
        ASSERT_TRUE(q.exec("CREATE TABLE t (n INTEGER PRIMARY KEY, v)"));
        int n = 0;
        for (const char* literal : kLiterais)
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO t (n, v) VALUES (%1, %2)").arg(++n).arg(QString::fromUtf8(literal))));
        // Texts that are not valid UTF-16 (lone surrogates) are kept as they
        // are in such a file.
        ASSERT_TRUE(q.prepare("INSERT INTO t (n, v) VALUES (?, ?)"));
        for (const QString& t : {QString(QChar(0xd800)) + "2001-03-05", QString("2001-03-05") + QChar(0xdc00),
                                 QString("2001-03-05 ") + QChar(0xd800), QString(QChar(0xdfff))}) {
            q.bindValue(0, ++n);
            q.bindValue(1, t);
            ASSERT_TRUE(q.exec());
        }
        q = QSqlQuery();
        bruto.close();
    }
    QSqlDatabase::removeDatabase("leitor_utf16");
    TBancoDeDados db;
    db.Abrir(caminho);
    const QString sql = QStringLiteral("SELECT v, n FROM t ORDER BY n");
    EXPECT_EQ(LerTudo(db, false, sql, {}, 3), LerTudo(db, true, sql, {}, 3));
}

TEST_F(LeitorLinhasTest, StatementErrorsAreTheSameOnBothWays)
{
    TBancoDeDados db;
    db.Abrir(dir.filePath("erros.db"));
    db.ExecutarComando("CREATE TABLE t (a, b)");
    db.ExecutarComando("INSERT INTO t VALUES (1, 2)");
    struct Caso {
        QString sql;
        QVariantList valores;
    };
    const Caso casos[] = {
        {"SELECT a, c FROM t", {}},             // a column the table lacks
        {"SELECT a FROM sem_tabela", {}},       // a table the file lacks
        {"SELECT a FROM t WHERE", {}},          // broken text
        {"SELECT a FROM t; SELECT b FROM t", {}},  // two statements
        {"SELECT a FROM t WHERE a = ?", {}},    // fewer values than placeholders
        {"SELECT a FROM t WHERE a = ?", {1, 2}},  // more
        {"SELECT abs(-9223372036854775807 - 1) FROM t", {}},  // fails at the first row
    };
    for (const Caso& c : casos) {
        const std::string rapida = LerTudo(db, false, c.sql, c.valores, 2);
        EXPECT_EQ(rapida, LerTudo(db, true, c.sql, c.valores, 2)) << c.sql.toStdString();
    }
    // What the engine refuses is our database error, with the engine's words.
    const std::string erro = LerTudo(db, false, "SELECT a, c FROM t", {}, 2);
    EXPECT_EQ(erro.rfind("EDatabaseError: ", 0), 0u) << erro;
    EXPECT_NE(erro.find("no such column: c"), std::string::npos) << erro;
    // A view whose text in the file holds a byte that is not UTF-8 (a file
    // damaged or made elsewhere): the engine's words naming it are the same
    // both ways.
    db.ExecutarComando("CREATE VIEW v AS SELECT a FROM t");
    db.ExecutarComando("PRAGMA writable_schema = ON");
    db.ExecutarComando("UPDATE sqlite_master SET sql = 'CREATE VIEW v AS SELECT Co' || CAST(X'92' AS TEXT)"
                       " || 'igo FROM t' WHERE name = 'v'");
    db.ExecutarComando("PRAGMA writable_schema = OFF");
    db.Abrir(db.Caminho());
    const std::string vista = LerTudo(db, false, "SELECT * FROM v", {}, 1);
    EXPECT_NE(vista.find("no such column: Co"), std::string::npos) << vista;
    EXPECT_EQ(vista, LerTudo(db, true, "SELECT * FROM v", {}, 1));
    // A closed connection too.
    db.Fechar();
    EXPECT_THROW(TLeitorLinhas(db, "SELECT 1"), EDatabaseError);
}

TEST_F(LeitorLinhasTest, ValuesNotFiniteOrTooLongAreRefusedNamingTheTableInAShortMessage)
{
    // A hostile file: infinities stored as REAL (SQLite keeps no NaN: a NaN
    // is stored as NULL), and texts and blobs of megabytes in a column read
    // as a number or a date (the file's attacks held tens or hundreds).
    TBancoDeDados db;
    db.Abrir(dir.filePath("hostil.db"));
    db.ExecutarComando("CREATE TABLE Medidas (n INTEGER PRIMARY KEY, v)");
    struct Caso {
        const char* nome;
        const char* literal;
    };
    const Caso casos[] = {
        {"inf", "9e999"},
        {"-inf", "-9e999"},
        {"inf from an overflow", "1e308 * 10"},
        {"4 MB of digits", "replace(hex(zeroblob(2000000)), '0', '1')"},
        {"4 MB text of a date and more", "'2001-03-05 ' || hex(zeroblob(2000000))"},
        {"4 MB blob", "zeroblob(4000000)"},
        {"4 MB blob of digits", "CAST(replace(hex(zeroblob(2000000)), '0', '1') AS BLOB)"},
    };
    int n = 0;
    for (const Caso& c : casos)
        db.ExecutarComando(QStringLiteral("INSERT INTO Medidas (n, v) VALUES (%1, %2)").arg(++n).arg(QLatin1String(c.literal)));
    const std::function<void(const TLeitorLinhas&)> leitores[] = {
        [](const TLeitorLinhas& l) { l.Real(0); },
        [](const TLeitorLinhas& l) { l.Inteiro(0); },
        [](const TLeitorLinhas& l) { l.Data(0); },
        [](const TLeitorLinhas& l) { l.DataSerial(0); },
    };
    for (bool generica : {false, true}) {
        db.AtribuirLeituraGenerica(generica);
        TLeitorLinhas l(db, "SELECT v FROM Medidas ORDER BY n");
        for (const Caso& c : casos) {
            ASSERT_TRUE(l.Proxima());
            for (size_t k = 0; k < std::size(leitores); ++k) {
                SCOPED_TRACE(::testing::Message() << c.nome << ", reader " << k << ", generic " << generica);
                try {
                    leitores[k](l);
                    ADD_FAILURE() << "read";
                } catch (const EDatabaseError& e) {
                    EXPECT_TRUE(e.Mensagem().contains(QLatin1String("\"Medidas\""))) << e.what();
                    EXPECT_LT(e.Mensagem().size(), 200) << e.Mensagem().left(300).toStdString();
                } catch (const Exception& e) {
                    ADD_FAILURE() << e.Mensagem().left(300).toStdString();
                }
            }
        }
        EXPECT_FALSE(l.Proxima());
    }
    // A text column holding an infinity is no text to show either.
    for (bool generica : {false, true}) {
        db.AtribuirLeituraGenerica(generica);
        TLeitorLinhas l(db, "SELECT v FROM Medidas WHERE n = 1");
        ASSERT_TRUE(l.Proxima());
        EXPECT_THROW(l.Texto(0), EDatabaseError) << generica;
    }
    // The converting functions themselves refuse them, with the value cut short.
    const double infinito = std::numeric_limits<double>::infinity();
    EXPECT_THROW(LerReal(infinito), EConvertError);
    EXPECT_THROW(LerReal(-infinito), EConvertError);
    EXPECT_THROW(LerReal(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(LerTexto(infinito), EConvertError);
    for (const QVariant& longo : {QVariant(QString(3000000, QLatin1Char('1'))), QVariant(QByteArray(3000000, '1')),
                                  QVariant(QStringLiteral("2001-03-05 ") + QString(3000000, QLatin1Char('x')))}) {
        for (const std::function<void()>& f : std::initializer_list<std::function<void()>>{
                 [&] { LerReal(longo); }, [&] { LerInteiro(longo); }, [&] { LerData(longo); }}) {
            try {
                f();
                ADD_FAILURE() << "read";
            } catch (const EConvertError& e) {
                EXPECT_LT(e.Mensagem().size(), 200);
            }
        }
    }
}

TEST_F(LeitorLinhasTest, ANumberTextOfFourHundredBytesIsReadAndOneOfFourHundredAndOneRefused)
{
    // No number a column holds is longer than 400 bytes of UTF-8: at the
    // limit a number padded with blanks (one or two bytes each) still reads,
    // one byte more is refused, on both ways of the row reader and by the
    // converting functions.
    struct Caso {
        const char* nome;
        QString texto;
        std::optional<double> valor;  // none: refused
    };
    const QChar nbsp(0x00a0);  // a blank of two bytes
    const Caso casos[] = {
        {"400 bytes, blanks before", QString(399, QLatin1Char(' ')) + QLatin1Char('7'), 7},
        {"400 bytes, blanks after", QStringLiteral("42") + QString(398, QLatin1Char(' ')), 42},
        {"400 bytes of two-byte blanks and digits", QString(199, nbsp) + QStringLiteral("11"), 11},
        {"401 bytes, blanks before", QString(400, QLatin1Char(' ')) + QLatin1Char('7'), std::nullopt},
        {"401 bytes, blanks after", QStringLiteral("42") + QString(399, QLatin1Char(' ')), std::nullopt},
        {"401 bytes in 201 characters", QString(200, nbsp) + QLatin1Char('1'), std::nullopt},
    };
    TBancoDeDados db;
    db.Abrir(dir.filePath("limite.db"));
    db.ExecutarComando("CREATE TABLE Medidas (n INTEGER PRIMARY KEY, texto TEXT, blob BLOB)");
    int n = 0;
    for (const Caso& c : casos)
        db.ExecutarComando("INSERT INTO Medidas VALUES (?, ?, ?)", {++n, c.texto, c.texto.toUtf8()});
    for (const Caso& c : casos)
        ASSERT_EQ(c.texto.toUtf8().size(), c.valor ? 400 : 401) << c.nome;

    // What a reading gave: its value, or "refused" with the error's kind.
    const auto ler = [](const std::function<double()>& f) -> std::string {
        try {
            return std::to_string(f());
        } catch (const EDatabaseError& e) {
            return e.Mensagem().contains(QLatin1String("\"Medidas\"")) ? "refused" : "unnamed error";
        } catch (const EConvertError&) {
            return "refused";
        }
    };
    for (bool generica : {false, true}) {
        db.AtribuirLeituraGenerica(generica);
        TLeitorLinhas l(db, "SELECT texto, blob FROM Medidas ORDER BY n");
        EXPECT_EQ(l.Direto(), !generica);
        for (const Caso& c : casos) {
            ASSERT_TRUE(l.Proxima());
            const std::string esperado = c.valor ? std::to_string(*c.valor) : "refused";
            for (int coluna : {0, 1}) {
                SCOPED_TRACE(::testing::Message() << c.nome << ", column " << coluna << ", generic " << generica);
                EXPECT_EQ(ler([&] { return l.Real(coluna); }), esperado);
                EXPECT_EQ(ler([&] { return double(l.Inteiro(coluna)); }), esperado);
            }
        }
        EXPECT_FALSE(l.Proxima());
    }
    for (const Caso& c : casos) {
        const std::string esperado = c.valor ? std::to_string(*c.valor) : "refused";
        for (const QVariant& v : {QVariant(c.texto), QVariant(c.texto.toUtf8())}) {
            SCOPED_TRACE(::testing::Message() << c.nome << ", " << v.typeName());
            EXPECT_EQ(ler([&] { return LerReal(v); }), esperado);
            EXPECT_EQ(ler([&] { return double(LerInteiro(v)); }), esperado);
        }
    }
}

TEST_F(LeitorLinhasTest, NamesOfAMegabyteInAFileAreCutInTheErrorsAsValuesAre)
{
    // A view over a table whose name, or whose column's name, is a megabyte
    // long (SQLite takes it), holding a value no number: the refusal names
    // the table and the column by their first characters, as a value is shown.
    const QString enorme = QString(1 << 20, QLatin1Char('n'));
    const QString cortado = QStringLiteral("\"") + enorme.left(40) + QChar(0x2026) + QLatin1Char('"');
    struct Caso {
        const char* nome;
        QString tabela, coluna;
    };
    const Caso casos[] = {
        {"table name", enorme, QStringLiteral("Media")},
        {"column name", QStringLiteral("Medidas"), enorme},
        {"both", enorme, enorme + QLatin1Char('c')},
        {"forty characters are shown whole", QString(40, QLatin1Char('t')), QStringLiteral("Media")},
    };
    int n = 0;
    for (const Caso& c : casos) {
        TBancoDeDados db;
        db.Abrir(dir.filePath(QStringLiteral("nomes%1.db").arg(++n)));
        db.ExecutarComando(QStringLiteral("CREATE TABLE \"%1\" (\"%2\")").arg(c.tabela, c.coluna));
        db.ExecutarComando(QStringLiteral("INSERT INTO \"%1\" VALUES ('abc')").arg(c.tabela));
        db.ExecutarComando(QStringLiteral("CREATE VIEW v AS SELECT * FROM \"%1\"").arg(c.tabela));
        for (bool generica : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.nome << ", generic " << generica);
            db.AtribuirLeituraGenerica(generica);
            TLeitorLinhas l(db, "SELECT * FROM v");
            ASSERT_TRUE(l.Proxima());
            for (const std::function<void()>& ler : std::initializer_list<std::function<void()>>{
                     [&] { l.Real(0); }, [&] { l.Inteiro(0); }, [&] { l.Data(0); }}) {
                try {
                    ler();
                    ADD_FAILURE() << "read";
                } catch (const EDatabaseError& e) {
                    const QString m = e.Mensagem();
                    EXPECT_LT(m.size(), 300) << m.left(300).toStdString();
                    for (const QString& nome : {c.tabela, c.coluna}) {
                        const QString mostrado = nome.size() > 40 ? cortado
                                                                  : QLatin1Char('"') + nome + QLatin1Char('"');
                        EXPECT_TRUE(m.contains(mostrado)) << m.left(300).toStdString();
                    }
                    EXPECT_TRUE(m.contains(QLatin1String("\"abc\""))) << m.left(300).toStdString();
                }
            }
        }
    }

    // The engine's own words name the missing table a view stands on: cut
    // the same way.
    TBancoDeDados db;
    db.Abrir(dir.filePath("sem_tabela.db"));
    db.ExecutarComando(QStringLiteral("CREATE TABLE \"%1\" (a)").arg(enorme));
    db.ExecutarComando(QStringLiteral("CREATE VIEW v AS SELECT a FROM \"%1\"").arg(enorme));
    db.ExecutarComando(QStringLiteral("DROP TABLE \"%1\"").arg(enorme));
    const QString sql = QStringLiteral("SELECT a FROM v");
    for (bool generica : {false, true}) {
        const std::string erro = LerTudo(db, generica, sql, {}, 1);
        EXPECT_EQ(erro.rfind("EDatabaseError: ", 0), 0u) << erro.substr(0, 300);
        EXPECT_LT(erro.size(), 400u) << erro.substr(0, 400);
        EXPECT_NE(erro.find("no such table"), std::string::npos) << erro.substr(0, 400);
        EXPECT_NE(erro.find(QStringLiteral("nnnnnnnnnn%1 ").arg(QChar(0x2026)).toStdString()), std::string::npos)
            << erro;
    }
}

TEST_F(LeitorLinhasTest, NamesAndValuesAreCutOnWholeCharacters)
{
    // A name is shown by its first forty characters: a character outside
    // the basic plane (two UTF-16 units) is never split into a lone half,
    // and a letter is never shown without the accent that follows it. The
    // same text serves as the table's name, the column's and the value.
    const QString onda = QString::fromUcs4(U"\U0001F30A");
    const QString til = QString(QChar(0x0303));
    const auto n = [](qsizetype k) { return QString(k, QLatin1Char('n')); };
    const QString reticencias = QString(QChar(0x2026));
    struct Caso {
        const char* nome;
        QString texto, mostrado;
    };
    const Caso casos[] = {
        {"a character outside the basic plane straddling the cut", n(39) + onda + "xyz", n(39) + onda + reticencias},
        {"the same character just past the cut", n(40) + onda, n(40) + reticencias},
        {"forty characters with one outside the basic plane are whole", n(38) + onda + "n", n(38) + onda + "n"},
        {"forty characters outside the basic plane are whole", onda.repeated(40), onda.repeated(40)},
        {"forty-one of them", onda.repeated(41), onda.repeated(40) + reticencias},
        {"an accent past the cut goes with its letter", n(39) + "a" + til + "z", n(39) + reticencias},
        {"a letter and its accent within the cut", n(38) + "a" + til + "zz", n(38) + "a" + til + reticencias},
        {"straddling the cut of a value too long to convert", n(39) + onda + QString(500, QLatin1Char('x')),
         n(39) + onda + reticencias},
    };
    int arquivo = 0;
    for (const Caso& c : casos) {
        TBancoDeDados db;
        db.Abrir(dir.filePath(QStringLiteral("inteiros%1.db").arg(++arquivo)));
        db.ExecutarComando(QStringLiteral("CREATE TABLE \"%1\" (\"%1\")").arg(c.texto));
        db.ExecutarComando(QStringLiteral("INSERT INTO \"%1\" VALUES (?)").arg(c.texto), {c.texto});
        db.ExecutarComando(QStringLiteral("CREATE VIEW v AS SELECT * FROM \"%1\"").arg(c.texto));
        const QString esperado = QLatin1Char('"') + c.mostrado + QLatin1Char('"');
        for (bool generica : {false, true}) {
            db.AtribuirLeituraGenerica(generica);
            TLeitorLinhas l(db, "SELECT * FROM v");
            ASSERT_TRUE(l.Proxima());
            for (const std::function<void()>& ler : std::initializer_list<std::function<void()>>{
                     [&] { l.Real(0); }, [&] { l.Inteiro(0); }, [&] { l.Data(0); }}) {
                SCOPED_TRACE(::testing::Message() << c.nome << ", generic " << generica);
                try {
                    ler();
                    ADD_FAILURE() << "read";
                } catch (const EDatabaseError& e) {
                    const QString m = e.Mensagem();
                    EXPECT_TRUE(m.isValidUtf16()) << m.toStdString();
                    EXPECT_EQ(m.count(esperado), 3) << m.toStdString() << "\nexpected " << esperado.toStdString();
                }
            }
        }
    }

    // The engine's own words naming a missing table: whatever character
    // the cut falls on, no half of one is left in the message.
    TBancoDeDados db;
    db.Abrir(dir.filePath("motor.db"));
    for (int k = 30; k <= 46; ++k) {
        const QString tabela = n(k) + onda + QString(50, QLatin1Char('x'));
        db.ExecutarComando(QStringLiteral("CREATE TABLE \"%1\" (a)").arg(tabela));
        db.ExecutarComando(QStringLiteral("CREATE VIEW v%1 AS SELECT a FROM \"%2\"").arg(k).arg(tabela));
        db.ExecutarComando(QStringLiteral("DROP TABLE \"%1\"").arg(tabela));
        for (bool generica : {false, true}) {
            SCOPED_TRACE(::testing::Message() << k << " characters before, generic " << generica);
            db.AtribuirLeituraGenerica(generica);
            try {
                TLeitorLinhas l(db, QStringLiteral("SELECT a FROM v%1").arg(k));
                while (l.Proxima())
                    ;
                ADD_FAILURE() << "read";
            } catch (const EDatabaseError& e) {
                const QString m = e.Mensagem();
                EXPECT_TRUE(m.contains(QLatin1String("no such table"))) << m.toStdString();
                EXPECT_TRUE(m.contains(reticencias)) << m.toStdString();
                EXPECT_TRUE(m.isValidUtf16()) << m.toStdString();
            }
        }
    }
}

TEST_F(LeitorLinhasTest, AFlowTableThatIsAViewOverATableOfAMegabyteNameGivesAShortError)
{
    // A main database of this program whose flow table was replaced by a
    // view over a table with a name of a megabyte: opened as it is (the view
    // stands for the table), and a flow that is no number is refused naming
    // the table cut short.
    const QString enorme = QString(1 << 20, QLatin1Char('V'));
    const QString caminho = dir.filePath("vista.mdb");
    {
        TBancoDeDados db;
        db.Abrir(caminho);
        db.ExecutarComando(QStringLiteral("CREATE TABLE \"%1\" (RegistroID, EstacaoCodigo, Data, Media,"
                                          " OrigemInformacao, Removido)")
                               .arg(enorme));
        db.ExecutarComando(QStringLiteral("INSERT INTO \"%1\" VALUES (1, 30, '2000-01-01', 'x', 0, 0)").arg(enorme));
        db.ExecutarComando(QStringLiteral("CREATE VIEW Vazoes AS SELECT * FROM \"%1\"").arg(enorme));
    }
    TdtmDAO dao;
    dao.AtribuirCaminhoBanco(caminho);
    for (bool generica : {false, true}) {
        dao.Conexao().AtribuirLeituraGenerica(generica);
        TSeqList lista;
        try {
            dao.CarregarVazoesPeriodo(lista, 2000, 2000);
            ADD_FAILURE() << "loaded, generic " << generica;
        } catch (const EDatabaseError& e) {
            EXPECT_LT(e.Mensagem().size(), 300) << e.Mensagem().left(300).toStdString();
            EXPECT_TRUE(e.Mensagem().contains(QLatin1Char('"') + enorme.left(40) + QChar(0x2026) + QLatin1Char('"')))
                << e.Mensagem().left(300).toStdString();
            EXPECT_TRUE(e.Mensagem().contains(QLatin1String("\"Media\""))) << e.Mensagem().left(300).toStdString();
        }
    }
}

// ---------------------------------------------------------------------------
// The series loaders on a hostile flow table: no column types (every value
// keeps its storage class), duplicate months, gaps, text in number columns.

// Every series of a list, cell by cell.
std::string Descrever(const TSeqList& lista)
{
    std::string s = "count " + std::to_string(lista.Count()) + "\n";
    for (int i = 0; i < lista.Count(); ++i) {
        const TSequencia* q = lista.ObterItem(i);
        s += "'" + q->Nome.toStdString() + "' sel " + std::to_string(q->Selecionada) + " " + Hex(q->DataInicial)
             + " " + Hex(q->DataFinal) + ":";
        for (int k = 0; k < q->Quantidade(); ++k) {
            const TCelula* c = q->ObterCelula(k);
            s += " " + std::to_string(int(c->Origem)) + "/" + Hex(c->Valor) + "/" + Hex(c->Data);
        }
        s += "\n";
    }
    return s;
}

class CargaHostilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        caminho = dir.filePath("hostil.mdb");
        {
            // A file of this program (its mark) whose flow and climate tables
            // were made by hand; opening it adds the tables it lacks.
            TBancoDeDados db;
            db.Abrir(caminho);
            db.ExecutarComando("CREATE TABLE Vazoes (RegistroID, EstacaoCodigo, Data, Media, OrigemInformacao,"
                               " Removido)");
            db.ExecutarComando("CREATE TABLE tb_climaestacao (id_estacao, num_tipo, dat_data, val_valor)");
        }
        dao.AtribuirCaminhoBanco(caminho);
        // The rows every case starts from: gaps, duplicate months, removed
        // rows, one station keyed as text and as a real number too.
        const char* const linhas[] = {
            "30, '2000-01-01', 1.5, 0, 0",      "30, '2000-02-01', 7, 3, 0",
            "30, '2000-02-01', 8.25, 1, 0",     "30, '2000-04-01', NULL, 0, 0",
            "30, '2000-05-01', '', 0, 0",       "30, '2000-06-01', ' 2.5 ', 0, 0",
            "30, '2001-03-01 10:00', 14.25, 3, 0", "30, '2001-05-01', 99, 0, 1",
            "30, '2002-12-01', 0.25, ' 1 ', 0", "30, '2003-01-01', 5, 0, 0",
            "30.0, '2002-11-01', 3, 0, 0",      "'30', '2002-10-01', 4, 0, 0",
            "31, '1999-12-01', 6, 0, 0",        "31, '2000-06-01', 2, 2, 0",
            "31, '2000-06-01', -3, 4, 0",       "31, '2002-01-01', 1e308, NULL, 0",
            "32, '2001-01-01', -1e308, 'x', 0", "32, '2001-02-01', 0, 0, 0",
        };
        int n = 0;
        for (const char* l : linhas)
            Inserir(QStringLiteral("%1, %2").arg(++n).arg(QString::fromUtf8(l)));
        for (const char* l : {"101, 5, '2000-04-01', 21.5", "101, 5, '2000-04-01', 22", "102, 5, '2000-01-01', NULL",
                              "102, 5, '2000-02-01', '1.5'", "'101', 5, '2000-07-01', 3"})
            db().ExecutarComando(QStringLiteral("INSERT INTO tb_climaestacao VALUES (%1)").arg(QString::fromUtf8(l)));
        db().ExecutarComando("INSERT INTO tb_estacao (RegistroID, Removido, id_Estacao, Nom_Nome) VALUES"
                             " (1, 0, 101, 'Bravo'), (2, 0, 102, 'Alfa')");
    }

    TBancoDeDados& db() { return dao.Conexao(); }
    void Inserir(const QString& valores)
    {
        db().ExecutarComando(QStringLiteral("INSERT INTO Vazoes VALUES (%1)").arg(valores));
    }

    // Every loader of the data module, its series or its error.
    std::string Carregar(bool generica)
    {
        db().AtribuirLeituraGenerica(generica);
        std::string s;
        auto carga = [&](const char* nome, const std::function<void(TSeqList&)>& f) {
            TSeqList lista;
            s += std::string(nome) + ": " + Resultado([&] {
                     f(lista);
                     return Descrever(lista);
                 }) + "\n";
        };
        carga("CarregarVazoesPeriodo", [&](TSeqList& l) { dao.CarregarVazoesPeriodo(l, 2000, 2002); });
        carga("CarregarVazoesEstacoes", [&](TSeqList& l) {
            dao.CarregarVazoesEstacoes({"30", "31", "32", "33"}, 1999, 2002, l);
        });
        carga("CarregarVazoes", [&](TSeqList& l) {
            for (const char* nome : {"30", "31", "32"})
                l.Adicionar(new TSequencia(nome, DateToSerial(QDate(1999, 1, 1)), DateToSerial(QDate(2003, 12, 1))));
            dao.CarregarVazoes(l, 0, 0);
        });
        carga("CarregarClimaEstacoes", [&](TSeqList& l) { dao.CarregarClimaEstacoes(l, 2000, 5); });
        carga("CarregarClimaEstacao", [&](TSeqList& l) { dao.CarregarClimaEstacao(l, 2000, 5, 101); });
        return s;
    }

    QTemporaryDir dir;
    QString caminho;
    TdtmDAO dao;
};

TEST_F(CargaHostilTest, BothWaysGiveTheSameSeries)
{
    const std::string rapida = Carregar(false);
    EXPECT_EQ(rapida, Carregar(true));
    // The base table loads: the duplicate month keeps its last row, the text
    // key is a series of its own.
    EXPECT_EQ(rapida.find("Error"), std::string::npos) << rapida;
    EXPECT_NE(rapida.find("'30' sel 1"), std::string::npos) << rapida;
}

TEST_F(CargaHostilTest, AnInfiniteFlowIsADatabaseErrorNamingTheTableBothWays)
{
    Inserir("1000, 30, '2000-03-01', 9e999, 0, 0");
    for (bool generica : {false, true}) {
        db().AtribuirLeituraGenerica(generica);
        TSeqList lista;
        try {
            dao.CarregarVazoesPeriodo(lista, 2000, 2002);
            ADD_FAILURE() << "loaded, generic " << generica;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Mensagem().contains(QLatin1String("\"Vazoes\""))) << e.what();
        }
        EXPECT_EQ(lista.Count(), 0);
        TSeqList listadas;
        listadas.Adicionar(new TSequencia("30", DateToSerial(QDate(1999, 1, 1)), DateToSerial(QDate(2003, 12, 1))));
        EXPECT_THROW(dao.CarregarVazoes(listadas, 0, 0), EDatabaseError) << generica;
    }
}

TEST_F(CargaHostilTest, OneHostileValueInAnyColumnGivesTheSameResultBothWays)
{
    const QString colunas[] = {"%1, '2000-03-01', 1, 0, 0", "30, %1, 1, 0, 0", "30, '2000-03-01', %1, 0, 0",
                               "30, '2000-03-01', 1, %1, 0", "30, '2000-03-01', 1, 0, %1"};
    int id = 1000;
    for (const QString& coluna : colunas)
        for (const char* literal : kLiterais) {
            const QString linha = coluna.arg(QString::fromUtf8(literal));
            Inserir(QStringLiteral("%1, %2").arg(++id).arg(linha));
            EXPECT_EQ(Carregar(false), Carregar(true)) << linha.toStdString();
            db().ExecutarComando("DELETE FROM Vazoes WHERE RegistroID = ?", {id});
        }
}

// A flow table over many pages whose station and date index lets the rows
// stream: a damaged table page is met after the first rows were read.
class PaginaDanificadaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        caminho = dir.filePath("danificado.mdb");
        qint64 paginas = 0, tamanho = 0;
        {
            TBancoDeDados db;
            db.Abrir(caminho);
            db.ExecutarComando("CREATE TABLE Vazoes (RegistroID INTEGER PRIMARY KEY, EstacaoCodigo INTEGER,"
                               " Data TEXT, Media REAL, OrigemInformacao INTEGER, Removido INTEGER)");
            TTransacao t(db);
            QSqlQuery q = db.Preparar("INSERT INTO Vazoes VALUES (?, ?, ?, ?, 0, 0)");
            int id = 0;
            for (int e = 0; e < 4; ++e)
                for (int a = 1921; a < 2001; ++a)
                    for (int m = 1; m <= 12; ++m) {
                        VincularValores(q, {++id, 40000000 + e, QDate(a, m, 1).toString(Qt::ISODate), 10.0 + e});
                        ExecutarConsulta(q);
                    }
            q.finish();
            t.Confirmar();
            // The table fills pages 2..paginas; the index comes after them.
            paginas = LerInteiro(db.ValorUnico("PRAGMA page_count"));
            tamanho = LerInteiro(db.ValorUnico("PRAGMA page_size"));
            db.ExecutarComando("CREATE INDEX ix_teste ON Vazoes (EstacaoCodigo, Data)");
        }
        ASSERT_GT(paginas, 20);
        // A leaf of the table past the middle: the first station's rows are
        // read before it is met.
        const qint64 pagina = paginas * 2 / 3;
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek((pagina - 1) * tamanho));
        ASSERT_EQ(f.write(QByteArray(static_cast<int>(tamanho), '\xff')), tamanho);
        f.close();
        dao.AtribuirCaminhoBanco(caminho);
    }

    QTemporaryDir dir;
    QString caminho;
    TdtmDAO dao;
};

TEST_F(PaginaDanificadaTest, ADamagedPageIsAnErrorNotAShorterSeries)
{
    for (bool generica : {false, true}) {
        dao.Conexao().AtribuirLeituraGenerica(generica);
        TSeqList lista;
        try {
            dao.CarregarVazoesPeriodo(lista, 1921, 2000);
            ADD_FAILURE() << "loaded " << lista.Count() << " series from a damaged file, generic " << generica;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Mensagem().contains("malformed")) << e.what();
        }
        EXPECT_EQ(lista.Count(), 0) << generica;

        TSeqList listadas;
        for (int e = 0; e < 4; ++e)
            listadas.Adicionar(new TSequencia(QString::number(40000000 + e), DateToSerial(QDate(1921, 1, 1)),
                                              DateToSerial(QDate(2000, 12, 1))));
        EXPECT_THROW(dao.CarregarVazoes(listadas, 0, 0), EDatabaseError) << generica;

        TSeqList alinhadas;
        EXPECT_THROW(dao.CarregarVazoesEstacoes({"40000000", "40000001", "40000002", "40000003"}, 1921, 2000,
                                                alinhadas),
                     EDatabaseError)
            << generica;
        EXPECT_EQ(alinhadas.Count(), 0) << generica;
    }
}

TEST_F(LeitorLinhasTest, ALockedDatabaseGivesTheSameErrorBothWays)
{
    TdtmDAO dao;
    const QString caminho = dir.filePath("travado.mdb");
    dao.AtribuirCaminhoBanco(caminho);
    dao.Conexao().ExecutarComando("INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Data, Media) VALUES"
                                  " (1, 30, '2000-01-01', 1.5)");
    // Another connection holds the file; ours waits a short while, then
    // gives up.
    dao.Conexao().ExecutarComando("PRAGMA busy_timeout = 50");
    TBancoDeDados outro;
    outro.Abrir(caminho, TEsquemaBanco::Principal);
    outro.ExecutarComando("BEGIN EXCLUSIVE");
    std::string mensagens[2];
    for (int i = 0; i < 2; ++i) {
        dao.Conexao().AtribuirLeituraGenerica(i == 1);
        TSeqList lista;
        mensagens[i] = Resultado([&] {
            dao.CarregarVazoesPeriodo(lista, 2000, 2000);
            return Descrever(lista);
        });
    }
    EXPECT_EQ(mensagens[0], mensagens[1]);
    EXPECT_NE(mensagens[0].find("EDatabaseError: "), std::string::npos) << mensagens[0];
    EXPECT_NE(mensagens[0].find("locked"), std::string::npos) << mensagens[0];
    outro.ExecutarComando("ROLLBACK");
    dao.Conexao().AtribuirLeituraGenerica(false);
    TSeqList lista;
    dao.CarregarVazoesPeriodo(lista, 2000, 2000);
    EXPECT_EQ(lista.Count(), 1);
}

}  // namespace
