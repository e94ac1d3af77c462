#pragma once
// A small layer over Qt SQL shared by every database operation of the program.
//
//  * `TBancoDeDados` is one connection, opened by driver and path under a
//    connection name of its own. SQLite (QSQLITE) is the default: a file that
//    does not exist is created with the schema given (Esquemas.h) and the
//    program's mark; an existing file is never changed unless it bears that
//    mark (then the tables it lacks are added), and one that is not a SQLite
//    database or lacks the schema's tables is refused. Any other
//    Qt SQL driver works through the same calls; the path is then the
//    driver's database name and no schema is created.
//  * Every value goes into a statement as a bound parameter (`?` placeholders,
//    bound in order). Table and column names come from fixed lists in the
//    code, never from outside input.
//  * Every failure throws EDatabaseError with the driver's message, its
//    names of tables and columns cut short as values are.
//  * Rows of a SELECT are read with `TLeitorLinhas`, which converts columns
//    as the Ler* functions do; on SQLite it reads them straight from the
//    driver's connection, on any other driver through a QSqlQuery.
//  * Dates are bound with `ParametroData` (ISO text yyyy-MM-dd on SQLite) and
//    read with `LerData`/`LerDataSerial`, so no statement depends on one
//    engine's date functions; `ExpressaoAno`/`ExpressaoMes` give the year and
//    month of a date column in the driver's own SQL.
#include "torvelin/Esquemas.h"

#include "merrowin/Texto.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

class TBancoDeDados {
public:
    TBancoDeDados();
    ~TBancoDeDados();
    TBancoDeDados(const TBancoDeDados&) = delete;
    TBancoDeDados& operator=(const TBancoDeDados&) = delete;

    static QString DriverPadrao() { return QStringLiteral("QSQLITE"); }

    // Closes any open connection, then opens `caminho` with `driver`. On
    // SQLite a missing file in an existing folder is created with `esquema`
    // and the program's mark (Criado() then tells it, and the log says so).
    // An existing file must be a SQLite database holding the tables of
    // `esquema`; only a file this program created gets the tables it lacks
    // added, so one file may serve several connections.
    // Throws EDatabaseError naming the file (or the missing folder) when the
    // driver is missing or the database cannot be opened or is refused; the
    // connection then stays closed and a refused file is left byte for byte
    // as it was.
    void Abrir(const QString& caminho, TEsquemaBanco esquema = TEsquemaBanco::Nenhum,
               const QString& driver = DriverPadrao());
    void Fechar();
    bool Aberto() const;
    QString Caminho() const { return m_caminho; }
    // The last Abrir created the file.
    bool Criado() const { return m_criado; }
    QString Driver() const { return m_driver; }
    QString NomeConexao() const { return m_nome; }
    bool EhSQLite() const;
    // The underlying connection (invalid while closed).
    QSqlDatabase Banco() const;

    // A forward-only query prepared on this connection. Throws when closed or
    // when the driver rejects the statement.
    QSqlQuery Preparar(const QString& sql) const;
    // Prepares, binds `valores` in order and executes. A SELECT is left
    // positioned before its first row.
    QSqlQuery Executar(const QString& sql, const QVariantList& valores = {}) const;
    // Executes a statement that returns no rows; gives the number of rows it
    // changed (-1 when the driver cannot tell).
    int ExecutarComando(const QString& sql, const QVariantList& valores = {}) const;
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant ValorUnico(const QString& sql, const QVariantList& valores = {}) const;
    // True when the statement returns at least one row.
    bool Existe(const QString& sql, const QVariantList& valores = {}) const;

    // "Insert, else update" on a table with a unique key: updates `campos` of
    // the row whose key columns hold `valoresChave`; when no row has that key,
    // inserts one with the key and the fields. Names are quoted identifiers
    // taken from the program's own lists. Gives true when a row was inserted,
    // false when one was updated.
    bool InserirOuAtualizar(const QString& tabela, const QStringList& chaves,
                            const QVariantList& valoresChave, const QStringList& campos,
                            const QVariantList& valores) const;

    // A name quoted for this driver (table or column from the code's lists).
    QString Identificador(const QString& nome) const;
    // A date as a bound value: ISO text on SQLite, QDate on other drivers; a
    // null QDate gives SQL NULL.
    QVariant ParametroData(const QDate& data) const;
    QVariant ParametroData(TDateTime serial) const;
    // Year and month (integers) of a date column, in this driver's SQL.
    QString ExpressaoAno(const QString& coluna) const;
    QString ExpressaoMes(const QString& coluna) const;

    // Transaction depth, used by TTransacao (nested guards join the outer one).
    int ProfundidadeTransacao() const { return m_profundidade; }

    // Makes TLeitorLinhas read this connection's rows through a QSqlQuery
    // even on SQLite (the tests compare the two ways; the results are the
    // same, only slower).
    void AtribuirLeituraGenerica(bool generica) { m_leituraGenerica = generica; }
    bool LeituraGenerica() const { return m_leituraGenerica; }

private:
    friend class TTransacao;
    QString m_nome;
    QString m_caminho;
    QString m_driver;
    int m_profundidade = 0;
    bool m_transacaoReal = false;
    bool m_criado = false;
    bool m_leituraGenerica = false;
};

// The rows of one SELECT, read in order:
//
//     TLeitorLinhas linhas(banco, "SELECT a, b FROM t WHERE c = ?", {valor});
//     while (linhas.Proxima())
//         ... linhas.Real(0), linhas.DataSerial(1) ...
//
// The statement is prepared, bound (`?` placeholders, in order) and run by
// the constructor. Each column reader gives exactly what the Ler* function
// of the same name gives for the value a QSqlQuery would hold; what that
// function refuses (with EConvertError) the reader refuses with
// EDatabaseError naming the column and its table, with the value and the
// names cut short (a few dozen whole characters and an ellipsis).
// A text or blob too long to be a number or a date is refused without being
// converted. `Valor` is the value itself. On a SQLite
// connection the rows come straight from the driver's own sqlite3
// connection, without a QVariant per column; any other driver (or a
// connection with AtribuirLeituraGenerica) goes through a forward-only
// QSqlQuery. A failure to prepare or run the statement, or at any row (a
// locked, damaged or vanished file), throws EDatabaseError: `Proxima` gives
// false only after the last row was read. A reader must not outlive its
// connection's Fechar.
class TLeitorLinhas {
public:
    TLeitorLinhas(const TBancoDeDados& banco, const QString& sql, const QVariantList& valores = {});
    ~TLeitorLinhas();
    TLeitorLinhas(const TLeitorLinhas&) = delete;
    TLeitorLinhas& operator=(const TLeitorLinhas&) = delete;

    // Moves to the next row; false when there is none.
    bool Proxima();

    // The column as QSqlQuery::value gives it (an invalid QVariant off a row
    // or past the last column).
    QVariant Valor(int coluna) const;
    // Valor(coluna) == valor, without building the QVariant for integers.
    bool Igual(int coluna, const QVariant& valor) const;
    bool NuloOuVazio(int coluna) const;    // ::NuloOuVazio
    double Real(int coluna) const;         // LerReal
    qint64 Inteiro(int coluna) const;      // LerInteiro
    QDate Data(int coluna) const;          // LerData
    TDateTime DataSerial(int coluna) const;  // LerDataSerial
    QString Texto(int coluna) const;       // LerTexto

    // The number of columns of the statement and the name of one (its alias
    // when it has one) as the driver's record names it; an empty text past
    // the last column.
    int Colunas() const;
    QString NomeColuna(int coluna) const;

    // True when the rows come straight from SQLite.
    bool Direto() const;

private:
    struct Estado;
    std::unique_ptr<Estado> d;
};

// All the rows written inside one guard go in one transaction: the guard
// begins it, `Confirmar` commits it, and leaving the scope without
// `Confirmar` (an exception) rolls it back. A guard made while another is
// active on the same connection joins it: only the outermost one commits.
class TTransacao {
public:
    explicit TTransacao(TBancoDeDados& banco);
    ~TTransacao();
    TTransacao(const TTransacao&) = delete;
    TTransacao& operator=(const TTransacao&) = delete;
    void Confirmar();

private:
    TBancoDeDados& m_banco;
    bool m_ativa = true;
};

// Binds `valores` to the `?` placeholders of a prepared query, in order.
void VincularValores(QSqlQuery& consulta, const QVariantList& valores);
// Executes a prepared query (after binding); throws EDatabaseError.
void ExecutarConsulta(QSqlQuery& consulta);

// A station or series code as a bound value: an integer when the text is a
// whole number (the code columns are numeric), the text itself otherwise.
QVariant ParametroCodigo(const QString& codigo);

// Reading columns. A value that is not finite, and a text or blob longer
// than any number or date (a few hundred bytes), throw EConvertError, whose
// message shows at most a few dozen characters of the value.
// `LerData` accepts a QDate/QDateTime or an ISO text
// (yyyy-MM-dd, optionally followed by a time); a null or empty value gives a
// null QDate; any other text throws EConvertError.
QDate LerData(const QVariant& valor);
// The same as a date serial; null gives 0.
TDateTime LerDataSerial(const QVariant& valor);
// A column as text, as the forms show it: null gives an empty text, a real
// number the shortest text with the process's decimal separator
// (FloatToStr), anything else its plain text.
QString LerTexto(const QVariant& valor);
// Null or a text of blanks only.
bool NuloOuVazio(const QVariant& valor);
// A number column; a numeric text is read with a point; null gives 0; any
// other text throws EConvertError.
double LerReal(const QVariant& valor);
// An integer column; null gives 0; a non-integer throws EConvertError.
qint64 LerInteiro(const QVariant& valor);
