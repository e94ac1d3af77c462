/*
 * Opens the register's database on a named Qt SQL connection and, when an SQLite file is missing
 * or empty, creates its tables from the statements of EsquemaRegistro in their listed order. On
 * any failure to open, the connection is closed and removed before EDatabaseError is thrown, so
 * the caller never receives a half-open connection under that name.
 */
#include "vimbrel/BancoRegistro.h"
#include "vimbrel/EsquemaRegistro.h"
#include "merrowin/AberturaSQLite.h"
#include "merrowin/Excecoes.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <optional>

void CriarEsquemaRegistro(QSqlDatabase& bd)
{
    for (const QString& ddl : EsquemaRegistro()) {
        QSqlQuery q(bd);
        if (!q.exec(ddl))
            throw EDatabaseError(QStringLiteral("Não foi possível criar as tabelas do cadastro: %1")
                                     .arg(q.lastError().text()));
    }
}

QSqlDatabase AbrirBancoRegistro(const QString& caminho, const QString& conexao, const QString& driver)
{
    // A zero-length file also counts as new; other drivers never get tables created here.
    const bool novo = driver == QLatin1String("QSQLITE")
                      && (!QFileInfo::exists(caminho) || QFileInfo(caminho).size() == 0);
    if (novo && !QFileInfo(QFileInfo(caminho).absolutePath()).isDir())
        throw EDatabaseError(QStringLiteral("A pasta do banco de dados \"%1\" não existe.").arg(caminho));
    QSqlDatabase bd = QSqlDatabase::addDatabase(driver, conexao);
    bd.setDatabaseName(caminho);
    // SQLite's open watched: a pipe or a device in the file's place is
    // refused by what it is, never waited on.
    QString erro;
    {
        std::optional<TAberturaSQLite> aberta;
        if (driver == QLatin1String("QSQLITE"))
            aberta.emplace();
        const bool abriu = bd.open();
        if (aberta)
            erro = aberta->Conferir(bd, caminho);
        if (!abriu && erro.isEmpty())
            erro = bd.lastError().text();
    }
    if (!erro.isEmpty()) {
        if (bd.isOpen())
            bd.close();
        // The handle is emptied before removeDatabase so that no copy of the connection is still
        // held when it is removed.
        bd = QSqlDatabase();
        QSqlDatabase::removeDatabase(conexao);
        throw EDatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                 .arg(caminho, erro));
    }
    if (novo)
        CriarEsquemaRegistro(bd);
    return bd;
}
