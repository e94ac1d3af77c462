/*
 * Watches the files SQLite opens. The first TAberturaSQLite created replaces the open system call
 * of SQLite's default VFS with AbrirParaSQLite. While a watch is active on the thread, that
 * function calls AntesDeAbrir and records the name and fstat of the first descriptor opened.
 * Watches nest per thread, and each one restores the previous watch when destroyed. Conferir then
 * checks the recorded file, or the path's own stat, against an expected file and reports a file
 * that is not regular or one replaced during opening.
 */
#include "merrowin/AberturaSQLite.h"
#include "merrowin/AntesDeAbrir.h"
#include "merrowin/Texto.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>

namespace {

// The innermost watch on this thread. Each watch records only the first open it sees.
thread_local TAberturaSQLite* t_vigia = nullptr;
sqlite3_syscall_ptr g_openDoSQLite = nullptr;

int AbrirParaSQLite(const char* nome, int bandeiras, int modo)
{
    TAberturaSQLite* vigia = t_vigia && !t_vigia->vista ? t_vigia : nullptr;
    if (vigia)
        AntesDeAbrir(QFile::decodeName(nome));
    // Every open through SQLite's VFS gets O_NONBLOCK and O_NOCTTY added, whether or not a watch
    // is active.
    const int descritor =
        reinterpret_cast<int (*)(const char*, int, int)>(g_openDoSQLite)(nome, bandeiras | O_NONBLOCK | O_NOCTTY, modo);
    if (vigia && descritor >= 0) {
        // errno is saved around fstat so that SQLite sees the errno of the open itself.
        const int erro = errno;
        vigia->vista = true;
        vigia->nome = nome;
        if (::fstat(descritor, &vigia->st) != 0)
            vigia->erro = errno;
        errno = erro;
    }
    return descritor;
}

// Set once, before the first database is opened through this watch.
void VigiarAberturasDoSQLite()
{
    static const bool vigiadas = [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        // The hook needs a VFS of version 3 or later with system-call hooks. Without them nothing
        // is watched and SQLite opens files as before.
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return false;
        g_openDoSQLite = vfs->xGetSystemCall(vfs, "open");
        return g_openDoSQLite
            && vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&AbrirParaSQLite)) == SQLITE_OK;
    }();
    (void)vigiadas;
}

} // namespace

TAberturaSQLite::TAberturaSQLite() : m_anterior(t_vigia)
{
    VigiarAberturasDoSQLite();
    t_vigia = this;
}

TAberturaSQLite::~TAberturaSQLite() { t_vigia = m_anterior; }

sqlite3* ConexaoSQLite(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    // For the SQLite driver, the handle holds a sqlite3*, recognised by its type name.
    return *static_cast<sqlite3* const*>(h.constData());
}

QString TAberturaSQLite::Conferir(const QSqlDatabase& db, const QString& caminho, const struct stat* conferido,
                                  bool novo) const
{
    // What SQLite opened first, when that was the database (open: by its
    // name; a failed open: the only open seen); else the path (a
    // descriptor SQLite kept from an earlier connection to the same file).
    sqlite3* conexao = ConexaoSQLite(db);
    const char* principal = conexao ? sqlite3_db_filename(conexao, "main") : nullptr;
    struct stat visto {};
    // A failed open returns the error recorded for it. An open whose recorded name equals SQLite's
    // main file uses the recorded stat. Any other open falls back to the stat of the path.
    if (vista && (!db.isOpen() || (principal && nome == principal))) {
        if (erro != 0)
            return qt_error_string(erro);
        visto = st;
    } else if (!db.isOpen()) {
        return QString();
    } else if (::stat(QFile::encodeName(caminho).constData(), &visto) != 0) {
        return qt_error_string(errno);
    }
    if (!S_ISREG(visto.st_mode))
        return QStringLiteral("é %1, não um arquivo comum").arg(TipoDeArquivo(visto.st_mode));
    if (!db.isOpen())
        return QString();
    // With an expected stat, a different device or inode means a different file. Without one, a
    // file meant to be new that already has bytes means the same.
    if (conferido ? visto.st_dev != conferido->st_dev || visto.st_ino != conferido->st_ino
                  : novo && visto.st_size > 0)
        return QStringLiteral("o arquivo foi trocado por outro enquanto era aberto; ele não foi alterado.");
    return QString();
}
