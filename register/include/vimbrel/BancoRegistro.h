#pragma once
// The register's database: a SQLite file by default (any Qt SQL driver works
// through the same calls). A file that does not exist yet is created with
// the register's tables.
#include <QSqlDatabase>
#include <QString>

// Opens the database at `caminho` under the connection name `conexao`.
// Throws EDatabaseError when it cannot be opened.
QSqlDatabase AbrirBancoRegistro(const QString& caminho, const QString& conexao,
                                const QString& driver = QStringLiteral("QSQLITE"));
// Creates the register's tables (and the ones the main program reads from
// the same file) when they are missing.
void CriarEsquemaRegistro(QSqlDatabase& bd);
