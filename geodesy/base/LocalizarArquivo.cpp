// Stored paths resolved without regard to case, and the folder listings
// that resolving them takes, kept for the whole process.
#include "merrowin/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

std::atomic<qint64> pastasListadas{0};

// A folder is known by its identity, whatever path names it (a link back to
// a folder above makes one folder many paths).
struct TIdentidade {
    dev_t dispositivo;
    ino_t inode;
    bool operator==(const TIdentidade&) const = default;
};
struct THashIdentidade {
    size_t operator()(const TIdentidade& p) const noexcept
    {
        return std::hash<quint64>()(quint64(p.dispositivo) * 1000003u ^ quint64(p.inode));
    }
};

// The times the system sets at every change of a folder's names.
struct TMarca {
    timespec alteracao;  // st_mtim
    timespec mudanca;    // st_ctim: set by the system, never set back by a program
    bool operator==(const TMarca& o) const
    {
        return alteracao.tv_sec == o.alteracao.tv_sec && alteracao.tv_nsec == o.alteracao.tv_nsec &&
               mudanca.tv_sec == o.mudanca.tv_sec && mudanca.tv_nsec == o.mudanca.tv_nsec;
    }
};

TMarca MarcaDe(const struct stat& st) { return TMarca{st.st_mtim, st.st_ctim}; }

// A folder's names, case-folded, each to the name on disk. Of names that
// differ only in case, the smallest in byte order, whatever order the
// system lists them in.
using TListagem = QHash<QString, QString>;

// A listing is kept only when the folder last changed at least this long
// before the listing began. A change within the same tick of the folder's
// clock as the one before leaves its times as they were; a change after a
// listing that began this long after the folder's times gives it other
// times, even on a file system that counts in two-second steps.
constexpr qint64 SEGUNDOS_ATE_GUARDAR = 2;

// The names kept over all folders (each folder counts one more): past it
// the listings used longest ago go, down to half of it. A kept name takes
// about 130 bytes (bench_localizar measures it): some 130 MB at most.
constexpr qint64 MAXIMO_NOMES_GUARDADOS = 1000000;

class TPastasGuardadas {
public:
    std::shared_ptr<const TListagem> Buscar(const TIdentidade& id, const TMarca& marca)
    {
        const std::lock_guard<std::mutex> trava(FTrava);
        const auto it = FPastas.find(id);
        if (it == FPastas.end() || !(it->second.marca == marca))
            return nullptr;
        it->second.uso = ++FRelogio;
        return it->second.listagem;
    }

    void Guardar(const TIdentidade& id, const TMarca& marca, std::shared_ptr<const TListagem> listagem)
    {
        const qint64 nomes = Peso(*listagem);
        const std::lock_guard<std::mutex> trava(FTrava);
        if (nomes > MAXIMO_NOMES_GUARDADOS)
            return;
        auto [it, nova] = FPastas.try_emplace(id);
        if (!nova)
            FNomes -= Peso(*it->second.listagem);
        it->second = TGuardada{std::move(listagem), marca, ++FRelogio};
        FNomes += nomes;
        if (FNomes > MAXIMO_NOMES_GUARDADOS)
            Esvaziar();
    }

private:
    struct TGuardada {
        std::shared_ptr<const TListagem> listagem;
        TMarca marca;
        quint64 uso = 0;
    };

    static qint64 Peso(const TListagem& l) { return qint64(l.size()) + 1; }

    // Drops the listings used longest ago until half the bound is kept.
    void Esvaziar()
    {
        std::vector<std::pair<quint64, TIdentidade>> porUso;
        porUso.reserve(FPastas.size());
        for (const auto& [id, g] : FPastas)
            porUso.emplace_back(g.uso, id);
        std::sort(porUso.begin(), porUso.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [uso, id] : porUso) {
            if (FNomes <= MAXIMO_NOMES_GUARDADOS / 2)
                break;
            const auto it = FPastas.find(id);
            FNomes -= Peso(*it->second.listagem);
            FPastas.erase(it);
        }
    }

    std::mutex FTrava;
    std::unordered_map<TIdentidade, TGuardada, THashIdentidade> FPastas;
    qint64 FNomes = 0;
    quint64 FRelogio = 0;
};

TPastasGuardadas& PastasGuardadas()
{
    // Never destroyed: a lookup on another thread may outlive the statics.
    static auto* const pastas = new TPastasGuardadas;
    return *pastas;
}

bool AntesDe(const timespec& t, const timespec& limite)
{
    return t.tv_sec < limite.tv_sec || (t.tv_sec == limite.tv_sec && t.tv_nsec <= limite.tv_nsec);
}

// Reads the names of the folder `pasta` (one pass over its entries, in
// the order the system gives them). Null when it cannot be read as a
// folder; `id` and `marca` are those of the folder read.
std::shared_ptr<TListagem> Listar(const QString& pasta, TIdentidade& id, TMarca& marca, bool& guardar)
{
    timespec inicio{};
    clock_gettime(CLOCK_REALTIME, &inicio);
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return nullptr;
    }
    ++pastasListadas;
    id = TIdentidade{st.st_dev, st.st_ino};
    marca = MarcaDe(st);
    timespec limite = inicio;
    limite.tv_sec -= SEGUNDOS_ATE_GUARDAR;
    guardar = AntesDe(marca.alteracao, limite) && AntesDe(marca.mudanca, limite);

    auto listagem = std::make_shared<TListagem>();
    while (const dirent* e = ::readdir(d)) {
        const char* nome = e->d_name;
        if (std::strcmp(nome, ".") == 0 || std::strcmp(nome, "..") == 0)
            continue;
        const QString n = QFile::decodeName(nome);
        const QString chave = n.toCaseFolded();
        auto it = listagem->find(chave);
        if (it == listagem->end())
            listagem->insert(chave, n);
        else if (std::strcmp(nome, QFile::encodeName(*it).constData()) < 0)
            *it = n;
    }
    ::closedir(d);
    return listagem;
}

}  // namespace

qint64 PastasListadasAoLocalizar() { return pastasListadas.load(); }

QString LocalizarArquivo(const QString& pasta, const QString& nome)
{
    const QString n = NormalizarCaminho(nome);
    const bool absoluto = QDir::isAbsolutePath(n);
    // "." and ".." are taken out first, by the text alone: a component found
    // only without regard to case is never listed just to be left again.
    const QString limpo = QDir::cleanPath(absoluto ? n : QDir(pasta).filePath(n));
    if (QFileInfo::exists(limpo))
        return limpo;

    // Walk the components, matching each one without regard to case. The
    // listings this lookup used, by folder identity: one folder is listed at
    // most once for one lookup, even when its listing is too recent to keep.
    std::unordered_map<TIdentidade, std::shared_ptr<const TListagem>, THashIdentidade> usadas;

    QString atual = QDir::isAbsolutePath(limpo) ? QStringLiteral("/") : QString();
    auto dentro = [&](const QString& parte) {
        if (atual.isEmpty())
            return parte;
        return atual.endsWith(QLatin1Char('/')) ? atual + parte : atual + QLatin1Char('/') + parte;
    };
    const QStringList partes = limpo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& parte : partes) {
        // Only a relative path keeps "..", and only at its start.
        if (parte == QLatin1String(".") || parte == QLatin1String("..") || QFileInfo::exists(dentro(parte))) {
            atual = dentro(parte);
            continue;
        }
        // Past a plain file (or anything else that is no folder) nothing
        // is found: the path asked for comes back, missing.
        const QString pastaAtual = atual.isEmpty() ? QStringLiteral(".") : atual;
        struct stat st {};
        if (::stat(QFile::encodeName(pastaAtual).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return limpo;
        TIdentidade id{st.st_dev, st.st_ino};
        std::shared_ptr<const TListagem> listagem;
        if (const auto u = usadas.find(id); u != usadas.end())
            listagem = u->second;
        else
            listagem = PastasGuardadas().Buscar(id, MarcaDe(st));
        if (!listagem) {
            TMarca marca{};
            bool guardar = false;
            std::shared_ptr<const TListagem> lida = Listar(pastaAtual, id, marca, guardar);
            if (!lida)
                return limpo;
            if (guardar)
                PastasGuardadas().Guardar(id, marca, lida);
            listagem = std::move(lida);
        }
        usadas.try_emplace(id, listagem);
        const auto achado = listagem->constFind(parte.toCaseFolded());
        if (achado == listagem->constEnd())
            return limpo;
        atual = dentro(*achado);
    }
    return QDir::cleanPath(atual);
}
