/*
 * Stores and reads the plant database through Qt's SQLite driver, each TBancoUsinas on its own
 * named connection. The constructor opens the file under a TAberturaSQLite watch and creates
 * `Dados_Usinas` and `Vazoes_Naturais` when missing. Every later method fetches the connection by
 * name, prepares a statement with `?` markers, binds the values and executes it. Every failure in
 * preparing or executing becomes an EDatabaseError through Falhar, and the destructor closes and
 * removes the connection.
 */
#include "ostrel/BancoUsinas.h"

#include <merrowin/AberturaSQLite.h>
#include <merrowin/Excecoes.h>
#include <merrowin/Numeros.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace {

// Columns that the table creation adds but SalvarUsina never writes: the two levels, ten
// coefficients A0_2..A4_3 (j 0..4 for i 2 and 3) and the twelve months, 24 in all. They are built
// once, on the first call.
const QStringList& ColunasSomenteLeitura()
{
    static const QStringList c = [] {
        QStringList l{QStringLiteral("MinimoNivelDeAguaReservatorio"), QStringLiteral("MaximoNivelDeAguaReservatorio")};
        for (int i = 2; i <= 3; ++i)
            for (int j = 0; j <= 4; ++j)
                l << QStringLiteral("A%1_%2").arg(j).arg(i);
        l << QStringLiteral("Jan") << QStringLiteral("Fev") << QStringLiteral("Mar") << QStringLiteral("Abr")
          << QStringLiteral("Mai") << QStringLiteral("Jun") << QStringLiteral("Jul") << QStringLiteral("Ago")
          << QStringLiteral("Set") << QStringLiteral("Out") << QStringLiteral("Nov") << QStringLiteral("Dez");
        return l;
    }();
    return c;
}

// Column names are quoted: some month names ("Set") are SQL words.
QString Citar(const QString& coluna)
{
    return QLatin1Char('"') + coluna + QLatin1Char('"');
}

[[noreturn]] void Falhar(const QSqlError& erro)
{
    // An empty driver text is replaced by a generic one, so the exception never carries an empty
    // message.
    QString texto = erro.text().trimmed();
    if (texto.isEmpty())
        texto = QStringLiteral("erro desconhecido do banco de dados");
    throw EDatabaseError(texto);
}

void Executar(QSqlQuery& q)
{
    if (!q.exec())
        Falhar(q.lastError());
}

void Preparar(QSqlQuery& q, const QString& sql)
{
    if (!q.prepare(sql))
        Falhar(q.lastError());
}

QString Texto(const QVariant& v)
{
    if (v.isNull())
        return QString();
    // Doubles and floats go through FloatToStrPonto so LerUsina's numbers come out with a point;
    // other types use QVariant's own text, and NULL has already given an empty text.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStrPonto(v.toDouble());
    default:
        return v.toString();
    }
}

}  // namespace

const QStringList& ColunasTextoUsina()
{
    static const QStringList c{QStringLiteral("Rio"), QStringLiteral("Lat"), QStringLiteral("Longitude")};
    return c;
}

const QStringList& ColunasNumericasUsina()
{
    static const QStringList c{QStringLiteral("VMO"),
                               QStringLiteral("PotenciaInstalada"),
                               QStringLiteral("QuedadeReferencia"),
                               QStringLiteral("VolumeTotal"),
                               QStringLiteral("VolumeMorto"),
                               QStringLiteral("VolumeUtilEngolimentoMaximo"),
                               QStringLiteral("PerdaHidraulica"),
                               QStringLiteral("Rendimento"),
                               QStringLiteral("EngolimentoMaximo")};
    return c;
}

TBancoUsinas::TBancoUsinas(const QString& arquivo)
{
    // Each instance gets a distinct connection name, so two open databases never replace each
    // other's connection in Qt's registry.
    static std::atomic<int> contador{0};
    m_conexao = QStringLiteral("ostrel_banco_%1").arg(++contador);
    const QFileInfo info(arquivo);
    // The folder is made only when the file is missing; if the path cannot be created, nothing is
    // opened.
    if (!info.exists() && !QDir().mkpath(info.absolutePath()))
        throw EDatabaseError(QStringLiteral("Não foi possível criar a pasta %1.").arg(info.absolutePath()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conexao);
        db.setDatabaseName(arquivo);
        // SQLite's open watched: a pipe or a device in the file's place is
        // refused by what it is, never waited on.
        QString recusa;
        bool abriu = false;
        {
            // The watch lives only across the open and its check; Conferir returns a non-empty
            // text when the opened file is refused.
            const TAberturaSQLite aberta;
            abriu = db.open();
            recusa = aberta.Conferir(db, arquivo);
        }
        // On either failure the connection is closed, its handle dropped and the name removed
        // before throwing, so a failed constructor leaves no connection behind; a refusal takes
        // precedence over the driver's error.
        if (!abriu || !recusa.isEmpty()) {
            const QSqlError erro = db.lastError();
            if (db.isOpen())
                db.close();
            // The handle is released first because Qt's removeDatabase expects no QSqlDatabase
            // copy to be left in use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_conexao);
            if (!recusa.isEmpty())
                throw EDatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(arquivo, recusa));
            Falhar(erro);
        }
    }
    // The destructor does not run when the constructor throws, so a failed table creation removes
    // the connection here.
    try {
        QSqlDatabase db = QSqlDatabase::database(m_conexao);
        // Column order is the key `Usina`, then the texts, the numbers and the read-only columns.
        QStringList colunas{QStringLiteral("\"Usina\" TEXT PRIMARY KEY")};
        for (const QString& c : ColunasTextoUsina())
            colunas << Citar(c) + QStringLiteral(" TEXT");
        for (const QString& c : ColunasNumericasUsina())
            colunas << Citar(c) + QStringLiteral(" REAL");
        for (const QString& c : ColunasSomenteLeitura())
            colunas << Citar(c) + QStringLiteral(" REAL");
        QSqlQuery q(db);
        Preparar(q, QStringLiteral("CREATE TABLE IF NOT EXISTS Dados_Usinas (%1)").arg(colunas.join(QStringLiteral(", "))));
        Executar(q);
        Preparar(q, QStringLiteral("CREATE TABLE IF NOT EXISTS Vazoes_Naturais (Usina TEXT NOT NULL, Data TEXT NOT NULL, "
                                   "Vazao REAL, UNIQUE (Usina, Data))"));
        Executar(q);
    } catch (...) {
        QSqlDatabase::removeDatabase(m_conexao);
        throw;
    }
}

TBancoUsinas::~TBancoUsinas()
{
    {
        // The `false` fetches the connection without opening it again.
        QSqlDatabase db = QSqlDatabase::database(m_conexao, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_conexao);
}

bool TBancoUsinas::LerUsina(const QString& nome, QHash<QString, QString>& colunas)
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    q.setForwardOnly(true);
    Preparar(q, QStringLiteral("SELECT * FROM Dados_Usinas WHERE Usina = ?"));
    q.addBindValue(nome);
    Executar(q);
    // With no row, `colunas` is left untouched; otherwise its contents are replaced by every
    // column of the row, keyed by field name.
    if (!q.next())
        return false;
    colunas.clear();
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        colunas.insert(r.fieldName(i), Texto(q.value(i)));
    return true;
}

void TBancoUsinas::SalvarUsina(const QString& nome, const QHash<QString, QVariant>& valores)
{
    // Builds one upsert over the 12 saved columns: 13 markers with `Usina`. On a conflict, each
    // listed column takes the incoming (`excluded`) value, and the read-only columns keep what
    // they hold.
    QStringList todas = ColunasTextoUsina() + ColunasNumericasUsina();
    QStringList marcas, atribuicoes;
    QStringList citadas;
    for (const QString& c : todas) {
        citadas << Citar(c);
        marcas << QStringLiteral("?");
        atribuicoes << QStringLiteral("%1 = excluded.%1").arg(Citar(c));
    }
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    Preparar(q, QStringLiteral("INSERT INTO Dados_Usinas (Usina, %1) VALUES (?, %2) ON CONFLICT(Usina) DO UPDATE SET %3")
                    .arg(citadas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")),
                         atribuicoes.join(QStringLiteral(", "))));
    // Binding order must follow the statement: name, then texts, then numbers, the same lists in
    // the same order.
    q.addBindValue(nome);
    for (const QString& c : ColunasTextoUsina())
        q.addBindValue(valores.value(c).toString());
    for (const QString& c : ColunasNumericasUsina()) {
        const QVariant v = valores.value(c);
        q.addBindValue(v.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(v.toDouble()));
    }
    Executar(q);
}

std::vector<std::pair<QDate, double>> TBancoUsinas::LerVazoes(const QString& nome, int anoInicio, int anoFim)
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    q.setForwardOnly(true);
    Preparar(q, QStringLiteral("SELECT Data, Vazao FROM Vazoes_Naturais WHERE Usina = ? AND Data >= ? AND Data < ? "
                               "ORDER BY Data"));
    q.addBindValue(nome);
    // Years are padded to four digits: 2001..2005 gives the bounds "2001-01-01" and "2005-13"; 99
    // gives "0099".
    q.addBindValue(QStringLiteral("%1-01-01").arg(anoInicio, 4, 10, QLatin1Char('0')));
    // Dates are ISO texts, compared as texts: "yyyy-13" follows every date of
    // the year yyyy (and works for 9999, whose next year has five digits).
    q.addBindValue(QStringLiteral("%1-13").arg(anoFim, 4, 10, QLatin1Char('0')));
    Executar(q);
    std::vector<std::pair<QDate, double>> r;
    while (q.next()) {
        // "yyyy-MM-dd", optionally followed by a time.
        const QString texto = q.value(0).toString().left(10);
        const QDate data = QDate::fromString(texto, Qt::ISODate);
        if (!data.isValid())
            throw EDatabaseError(QStringLiteral("Data inválida na tabela Vazoes_Naturais: \"%1\".")
                                     .arg(q.value(0).toString()));
        bool ok = false;
        const double v = q.value(1).toDouble(&ok);
        // A NULL or non-numeric flow stops the whole read, naming the row's date.
        if (q.value(1).isNull() || !ok)
            throw EDatabaseError(QStringLiteral("Vazão inválida na tabela Vazoes_Naturais em %1.").arg(texto));
        r.emplace_back(data, v);
    }
    return r;
}

void TBancoUsinas::GravarVazao(const QString& nome, const QDate& data, double vazao)
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    Preparar(q, QStringLiteral("INSERT INTO Vazoes_Naturais (Usina, Data, Vazao) VALUES (?, ?, ?) "
                               "ON CONFLICT(Usina, Data) DO UPDATE SET Vazao = excluded.Vazao"));
    q.addBindValue(nome);
    // Dates are stored as ISO "yyyy-MM-dd" texts, the form that LerVazoes' text comparison and its
    // `left(10)` rely on. A second flow for the same plant and date replaces the first.
    q.addBindValue(data.toString(Qt::ISODate));
    q.addBindValue(vazao);
    Executar(q);
}
