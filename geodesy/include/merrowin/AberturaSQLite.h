#pragma once
// SQLite's own open of a database file, watched. The unix VFS opens every
// file through an "open" set once here that never waits (O_NONBLOCK,
// O_NOCTTY: a pipe or a terminal put in a database's place is opened
// without waiting for the other end, where SQLite's read-only retry would
// wait on a pipe). While an object of this class lives, the first file
// SQLite opens on this thread (the database itself: its journal comes
// later) is looked at on the descriptor SQLite holds, so that the opener
// can refuse what is no plain file, or not the file it checked, before
// SQLite reads or writes it.
#include <QString>

#include <sys/stat.h>

class QSqlDatabase;

class TAberturaSQLite {
public:
    TAberturaSQLite();
    ~TAberturaSQLite();
    TAberturaSQLite(const TAberturaSQLite&) = delete;
    TAberturaSQLite& operator=(const TAberturaSQLite&) = delete;

    // Why what SQLite opened for `caminho` through `db` (opened or failed
    // while this object lived) cannot be used, in words, or an empty text:
    // no plain file; not the file `conferido` (device and inode) when one
    // was checked; not a new file when `novo`.
    QString Conferir(const QSqlDatabase& db, const QString& caminho, const struct stat* conferido = nullptr,
                     bool novo = false) const;

    // Set by the VFS's open.
    bool vista = false;
    QByteArray nome;
    struct stat st {};
    int erro = 0;

private:
    TAberturaSQLite* m_anterior;
};

struct sqlite3;
// The sqlite3 connection of Qt's driver behind `db`, or nullptr when it has
// none (another driver, not open).
sqlite3* ConexaoSQLite(const QSqlDatabase& db);
