// The replay of a fuzz target without libFuzzer: every file named on the
// command line, and every file below every folder named (in name order), is
// given to the target once. A missing folder is skipped.
#include "Fuzz.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho);

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList arquivos;
    for (int i = 1; i < argc; ++i) {
        const QString caminho = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(caminho);
        if (info.isFile()) {
            arquivos << caminho;
        } else if (info.isDir()) {
            QStringList daPasta;
            QDirIterator it(caminho, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                daPasta << it.next();
            std::sort(daPasta.begin(), daPasta.end());
            arquivos << daPasta;
        }
    }
    for (const QString& a : arquivos) {
        std::fprintf(stderr, "replay: %s\n", a.toLocal8Bit().constData());
        const QByteArray bytes = fuzz::Ler(a);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("%lld inputs replayed\n", static_cast<long long>(arquivos.size()));
    return 0;
}
