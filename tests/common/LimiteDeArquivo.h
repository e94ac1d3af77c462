#pragma once
// Makes this process's writes fail past a size, so a test can catch a writer
// failing part-way through a file, as on a full disk. SIGXFSZ is ignored while
// the cap holds, so the write returns an error instead of ending the process.
// The old limit and signal handler come back when the guard goes.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/resource.h>

class TLimiteDeArquivo {
public:
    explicit TLimiteDeArquivo(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_antigo);
        m_sinal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_antigo;
        r.rlim_cur = bytes;
        m_ativo = setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    ~TLimiteDeArquivo()
    {
        setrlimit(RLIMIT_FSIZE, &m_antigo);
        std::signal(SIGXFSZ, m_sinal);
    }
    TLimiteDeArquivo(const TLimiteDeArquivo&) = delete;
    TLimiteDeArquivo& operator=(const TLimiteDeArquivo&) = delete;
    bool Ativo() const { return m_ativo; }

private:
    rlimit m_antigo{};
    void (*m_sinal)(int) = SIG_DFL;
    bool m_ativo = false;
};

// A good file of 1 KiB that a failing write must leave as it is.
inline QByteArray GravarArquivoBom(const QString& caminho)
{
    QByteArray bom(1024, 'b');
    for (int i = 0; i < bom.size(); i += 64)
        bom[i] = '\n';
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly))
        f.write(bom);
    return bom;
}

inline QByteArray BytesDe(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry of a folder, hidden ones included: a failed write leaves no
// temporary file behind.
inline QStringList EntradasDaPasta(const QString& pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDir::Name);
}
