/*
 * Times named sections of the running program and writes the totals as a text table when the
 * program ends. Each name owns one heap-allocated TTempo record held in m_itens and found by a
 * linear search. Iniciar stamps a start time, and a later Parar with the same name adds the
 * elapsed seconds and counts one call. The free functions feed a file-local global list. A
 * file-local static object's destructor writes that list's report at unload, first next to the
 * executable and then in a per-program data folder.
 */
#include "merrowin/Performance.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <sys/stat.h>

// Compares names exactly, case included, and returns the first match or nullptr, so duplicate
// names never arise through Iniciar.
TTempo* TListaTempos::Localizar(const QString& nome) const
{
    for (const auto& t : m_itens)
        if (t->Nome == nome)
            return t.get();
    return nullptr;
}

// Restarting a known name only moves its start, and Acumulado and Chamadas carry over, so repeated
// start/stop pairs sum up.
TTempo& TListaTempos::Iniciar(const QString& nome, const QDateTime& instante)
{
    TTempo* t = Localizar(nome);
    if (t == nullptr) {
        // The records are held through unique_ptr, so each one keeps its address and the returned
        // reference stays valid when the vector reallocates.
        m_itens.push_back(std::make_unique<TTempo>());
        t = m_itens.back().get();
        t->Nome = nome;
    }
    t->Inicio = instante;
    return *t;
}

void TListaTempos::Parar(const QString& nome, const QDateTime& instante)
{
    TTempo* t = Localizar(nome);
    // Stopping a name that was never started is silently ignored.
    if (t == nullptr)
        return;
    t->Fim = instante;
    // Milliseconds become seconds: a start at 10:00:00.000 and a stop at 10:00:01.250 add 1.25.
    t->Acumulado += t->Inicio.msecsTo(t->Fim) / 1000.0;
    ++t->Chamadas;
}

QString TListaTempos::Relatorio() const
{
    // Lines end in CR LF.
    const QLatin1String fimDeLinha("\r\n");
    // The header pads "Nome" to the 40-character name column, followed by the two 10-character
    // columns, each preceded by one space.
    QString r = QStringLiteral("Nome") + QString(36, QLatin1Char(' ')) + QStringLiteral(" Chamadas  ")
                + QStringLiteral(" Tempo") + fimDeLinha;
    r += QString(40, QLatin1Char('=')) + QLatin1Char(' ') + QString(10, QLatin1Char('='))
         + QLatin1Char(' ') + QString(10, QLatin1Char('=')) + fimDeLinha;
    for (const auto& t : m_itens) {
        // rightJustified pads but never cuts, so a name longer than 40 shifts that row's columns.
        // A total of 1.25 s prints as six spaces followed by "1.25".
        r += t->Nome.rightJustified(40, QLatin1Char(' ')) + QLatin1Char(' ')
             + QString::number(t->Chamadas).rightJustified(10, QLatin1Char(' ')) + QLatin1Char(' ')
             + FormatarPonto(t->Acumulado, 2).rightJustified(10, QLatin1Char(' ')) + fimDeLinha;
    }
    return r;
}

namespace {

// Why the report may not go to `caminho`, or "": only a missing file or a
// regular file of its own is replaced. The safe writer follows a link to its
// target, so a link planted there would have the report overwrite whatever
// it points to.
QString RecusaDoCaminho(const QString& caminho)
{
    // lstat does not follow a final link, so S_ISLNK sees the link itself. Any lstat failure, such
    // as a missing file, returns "" and lets the write go ahead.
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0)
        return QString();
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("O relatório de tempos não é gravado em \"%1\": o caminho é uma ligação simbólica.")
            .arg(caminho);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("O relatório de tempos não é gravado em \"%1\": o caminho não é um arquivo comum.")
            .arg(caminho);
    return QString();
}

}  // namespace

void TListaTempos::GravarRelatorio(const QString& caminho) const
{
    // The check runs just before the write, and a refusal becomes an EInOutError, so nothing is
    // written over a link or a non-regular file.
    const QString recusa = RecusaDoCaminho(caminho);
    if (!recusa.isEmpty())
        throw EInOutError(recusa);
    GravarArquivoLatin1(caminho, Relatorio());
}

QString PastaDeDadosDoRelatorio(const QString& caminhoPrograma)
{
    // Returns "" when no writable data location exists, and the caller then skips the second
    // place.
    const QString dados = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dados.isEmpty())
        return QString();
    // completeBaseName drops only the last suffix: "/usr/bin/geo.x.bin" gives "<data>/geo.x".
    return QDir(dados).filePath(QFileInfo(caminhoPrograma).completeBaseName());
}

QString CaminhoRelatorioDeTempos(const QString& caminhoPrograma)
{
    // Only a dot after the last slash counts as an extension: "/opt/prog.exe" gives
    // "/opt/prog.per", and "/opt/a.b/prog" gives "/opt/a.b/prog.per".
    const int barra = caminhoPrograma.lastIndexOf(QLatin1Char('/'));
    const int ponto = caminhoPrograma.lastIndexOf(QLatin1Char('.'));
    const QString base = ponto > barra ? caminhoPrograma.left(ponto) : caminhoPrograma;
    return base + QStringLiteral(".per");
}

QString GravarRelatorioDeTemposAoTerminar(const TListaTempos& lista, const QString& caminhoPrograma,
                                          const QString& pastaDeDados)
{
    try {
        const QString primeiro = CaminhoRelatorioDeTempos(caminhoPrograma);
        // Tried in order: the file beside the program, then a file of the same name in the data
        // folder.
        QStringList lugares{primeiro};
        if (!pastaDeDados.isEmpty())
            lugares << QDir(pastaDeDados).filePath(QFileInfo(primeiro).fileName());
        for (const QString& caminho : lugares) {
            const QString recusa = RecusaDoCaminho(caminho);
            if (!recusa.isEmpty()) {
                // A refused place is logged and the next one is tried.
                qWarning("%s", qUtf8Printable(recusa));
                continue;
            }
            try {
                // The data folder is created only when it is about to be used.
                if (caminho != primeiro)
                    QDir().mkpath(pastaDeDados);
                lista.GravarRelatorio(caminho);
                return caminho;
            } catch (const Exception&) {
            }
        }
    } catch (...) {
    }
    // An empty result means the report went nowhere.
    return QString();
}

namespace {

// Defined before g_relatorio in this file, so it is destroyed after it and is still alive when the
// report is written.
TListaTempos g_tempos;

// Writes the report when the library is unloaded (at program end). No
// QCoreApplication exists any more then: the program's path comes from the
// kernel.
struct TRelatorioAoTerminar {
    ~TRelatorioAoTerminar()
    {
        try {
            // The Linux /proc link gives the running executable's path. If it cannot be read,
            // nothing is written.
            const QString programa = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
            if (programa.isEmpty())
                return;
            if (GravarRelatorioDeTemposAoTerminar(g_tempos, programa, PastaDeDadosDoRelatorio(programa)).isEmpty())
                std::fputs("Não foi possível gravar o relatório de tempos.\n", stderr);
        } catch (...) {
        }
    }
} g_relatorio;

}  // namespace

TListaTempos& ListaTempos() { return g_tempos; }

// Both stopwatch calls stamp wall-clock time, so a clock change between them alters the measured
// interval.
void IniciarCronometro(const QString& nome) { g_tempos.Iniciar(nome, QDateTime::currentDateTime()); }

void PararCronometro(const QString& nome) { g_tempos.Parar(nome, QDateTime::currentDateTime()); }
