#include "vimbrel/BancoRegistro.h"
#include "merrowin/Excecoes.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

const char* const kTabelas[] = {
    "CREATE TABLE IF NOT EXISTS Responsavel (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Endereco TEXT, Nome TEXT, Matricula TEXT, Telefone TEXT, Email TEXT)",
    "CREATE TABLE IF NOT EXISTS Poco (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Endereco TEXT, "
    "Identificacao TEXT, Descricao TEXT, Latitude REAL, Longitude REAL, Responsavel INTEGER, "
    "Profundidade REAL, VazaoBombeamento REAL, trecho TEXT)",
    "CREATE TABLE IF NOT EXISTS BarragemExistente (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Endereco TEXT, Identificacao TEXT, Descricao TEXT, Latitude REAL, Longitude REAL, "
    "Responsavel INTEGER, Altura REAL, Largura REAL, VolumeMaximo REAL, VolumeMinimo REAL, "
    "CotaCrista REAL)",
    "CREATE TABLE IF NOT EXISTS BarragemProposta (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Endereco TEXT, Identificacao TEXT, Descricao TEXT, Latitude REAL, Longitude REAL, "
    "Responsavel INTEGER, Altura REAL, Largura REAL, VolumeMaximo REAL, VolumeMinimo REAL, "
    "CotaCrista REAL)",
    "CREATE TABLE IF NOT EXISTS Captacao (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Endereco TEXT, "
    "Identificacao TEXT, Descricao TEXT, Latitude REAL, Longitude REAL, Responsavel INTEGER, "
    "Vazao REAL, trecho TEXT)",
    "CREATE TABLE IF NOT EXISTS Outros (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Endereco TEXT, "
    "Identificacao TEXT, Descricao TEXT, Latitude REAL, Longitude REAL, Responsavel INTEGER, "
    "trecho TEXT)",
    "CREATE TABLE IF NOT EXISTS foto (uso INTEGER NOT NULL, tipo INTEGER NOT NULL, nome TEXT)",
    "CREATE INDEX IF NOT EXISTS foto_uso_tipo ON foto (uso, tipo)",
    // Monitoring wells: read by the main program, kept by other tools.
    "CREATE TABLE IF NOT EXISTS poco_monitoramento (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Identificacao TEXT, Latitude REAL, Longitude REAL, trecho TEXT)",
};

}  // namespace

void CriarEsquemaRegistro(QSqlDatabase& bd)
{
    for (const char* ddl : kTabelas) {
        QSqlQuery q(bd);
        if (!q.exec(QString::fromLatin1(ddl)))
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
