#include "vimbrel/BancoRegistro.h"
#include "vimbrel/EsquemaRegistro.h"
#include "merrowin/Excecoes.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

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
    const bool novo = driver == QLatin1String("QSQLITE")
                      && (!QFileInfo::exists(caminho) || QFileInfo(caminho).size() == 0);
    if (novo && !QFileInfo(QFileInfo(caminho).absolutePath()).isDir())
        throw EDatabaseError(QStringLiteral("A pasta do banco de dados \"%1\" não existe.").arg(caminho));
    QSqlDatabase bd = QSqlDatabase::addDatabase(driver, conexao);
    bd.setDatabaseName(caminho);
    if (!bd.open()) {
        const QString erro = bd.lastError().text();
        bd = QSqlDatabase();
        QSqlDatabase::removeDatabase(conexao);
        throw EDatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                 .arg(caminho, erro));
    }
    if (novo)
        CriarEsquemaRegistro(bd);
    return bd;
}
