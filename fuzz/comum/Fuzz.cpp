/*
 * Holds the helpers that every fuzz target shares. Partes splits one input into separated parts
 * and Juntar joins them back. Pasta creates a temporary folder once per process, and Gravar, Ler
 * and Apagar work on files by name inside it. Falha reports a finding and aborts. ProcessarAte
 * serves GUI events until a condition holds or a budget of processor time is spent.
 * LLVMFuzzerInitialize creates the QApplication, which must exist before any target uses widgets
 * or event loops.
 */
#include "Fuzz.h"
#include "RelogioCPU.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

// Example with quantas 3 and the input "a", separator, "b": this gives "a", "b" and one empty
// part. With quantas 2 and three separated pieces, the second part keeps its separator inside it.
QList<QByteArray> Partes(const uint8_t* dados, size_t tamanho, int quantas)
{
    // Wraps the bytes without copying them; each part built below is its own copy, so the parts
    // outlive the input.
    const QByteArray tudo = QByteArray::fromRawData(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    const QByteArray separador(SEPARADOR);
    QList<QByteArray> r;
    qsizetype inicio = 0;
    while (r.size() < quantas - 1) {
        const qsizetype fim = tudo.indexOf(separador, inicio);
        if (fim < 0)
            break;
        r.append(QByteArray(tudo.constData() + inicio, fim - inicio));
        inicio = fim + separador.size();
    }
    r.append(QByteArray(tudo.constData() + inicio, tudo.size() - inicio));
    while (r.size() < quantas)
        r.append(QByteArray());
    return r;
}

// The separator goes only between parts, so Partes with the same count gives back the same parts,
// as long as no part but the last holds the separator.
QByteArray Juntar(const QList<QByteArray>& partes)
{
    QByteArray r;
    for (qsizetype i = 0; i < partes.size(); ++i) {
        if (i > 0)
            r += SEPARADOR;
        r += partes[i];
    }
    return r;
}

QString Pasta()
{
    // The static is built on the first call only; the folder is removed when it is destroyed at
    // process exit.
    static std::unique_ptr<QTemporaryDir> dir = [] {
        auto d = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/basin-fuzz-XXXXXX"));
        if (!d->isValid())
            Falha(QStringLiteral("no temporary folder"));
        return d;
    }();
    return dir->path();
}

QString Gravar(const QString& nome, const QByteArray& bytes)
{
    const QString caminho = QDir(Pasta()).filePath(nome);
    QFile f(caminho);
    // A short write aborts as a finding, so a caller never gets a path whose file holds fewer
    // bytes than it asked for.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        Falha(QStringLiteral("cannot write ") + caminho);
    return caminho;
}

QByteArray Ler(const QString& caminho)
{
    QFile f(caminho);
    // A file that does not open reads as empty, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Apagar(const QString& nome) { QFile::remove(QDir(Pasta()).filePath(nome)); }

void Falha(const QString& motivo)
{
    std::fprintf(stderr, "fuzz finding: %s\n", motivo.toLocal8Bit().constData());
    // Flushed so the reason is printed before abort ends the process.
    std::fflush(stderr);
    std::abort();
}

bool ProcessarAte(const std::function<bool()>& pronto, int ms)
{
    // The processor time of the whole process (the work runs on threads of
    // its own): other programs on a busy machine do not add to it.
    const TRelogioCPU relogio(CLOCK_PROCESS_CPUTIME_ID);
    // The condition is checked first, so the function returns true without waiting when it already
    // holds.
    while (!pronto()) {
        if (relogio.elapsed() >= ms)
            return false;
        // Each round serves events for up to 5 ms in a nested loop, then checks the condition and
        // the clock again.
        QEventLoop laco;
        QTimer::singleShot(5, &laco, &QEventLoop::quit);
        laco.exec();
    }
    return true;
}

}  // namespace fuzz

// The application every target runs in (offscreen unless told otherwise).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // A platform that is already set, for example to show the windows, is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QApplication keeps references to argc and argv; only the program
    // name is passed, so fuzzer options never reach Qt.
    static int n = 1;
    static char* args[] = {(*argv)[0], nullptr};
    static QApplication* app = new QApplication(n, args);
    (void)app;
    return 0;
}
