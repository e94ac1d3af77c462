// Reading a symbol-table file of 16,000 records and one of 64,000 (font
// symbols with quoted labels, about 57 bytes a record: 3.6 MB for the large
// file). Prints the best of three reads of each and the ratio of the large
// to the small; a reader whose work grows with the record count gives a
// ratio near 4, one that copies the file's text per record near 16.
//
// The allocator is told to keep the memory it gets from the system: on a
// virtual machine, handing the large table's memory back after each read and
// faulting it in again on the next costs more than the reading itself and
// would blur the ratio.
#include "merrowin/Texto.h"
#include "sondrik/TabelaDeSimbolos.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using Relogio = std::chrono::steady_clock;

QString Tabela(int registros)
{
    QString texto = QStringLiteral("%1\r\n").arg(registros, 5);
    for (int i = 0; i < registros; ++i)
        texto += QStringLiteral("Fonte      \"Simbolo %1\"%2%3     1 1.00 Arial \r\n")
                     .arg(i, 6, 10, QLatin1Char('0'))
                     .arg(QString(), 5)
                     .arg(33 + i % 200, 5);
    return texto;
}

double MelhorLeitura(const QString& caminho, int registros)
{
    double melhor = 1e300;
    for (int vez = 0; vez < 3; ++vez) {
        TTabelaDeSimbolos t;
        const auto inicio = Relogio::now();
        t.Importar(caminho);
        const double s = std::chrono::duration<double>(Relogio::now() - inicio).count();
        if (t.Simbolos().Count() != registros) {
            std::fprintf(stderr, "read %d symbols instead of %d\n", t.Simbolos().Count(), registros);
            std::exit(1);
        }
        melhor = std::min(melhor, s);
    }
    return melhor;
}

}  // namespace

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the allocator takes
    mallopt(M_TOP_PAD, 256 << 20);
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Other record counts may be given: bench_tabelasimbolos [small large].
    const int pequeno = argc > 2 ? std::max(1, atoi(argv[1])) : 16000;
    const int grande = argc > 2 ? std::max(1, atoi(argv[2])) : 64000;
    const QString arqPequeno = dir.filePath(QStringLiteral("pequena.sim"));
    const QString arqGrande = dir.filePath(QStringLiteral("grande.sim"));
    GravarArquivoLatin1(arqPequeno, Tabela(pequeno));
    GravarArquivoLatin1(arqGrande, Tabela(grande));

    const double tPequeno = MelhorLeitura(arqPequeno, pequeno);
    const double tGrande = MelhorLeitura(arqGrande, grande);
    std::printf("symbol table, %6d records: %8.3f s\n", pequeno, tPequeno);
    std::printf("symbol table, %6d records: %8.3f s\n", grande, tGrande);
    std::printf("ratio %d / %d records: %.2f (linear reading: %.2f)\n", grande, pequeno, tGrande / tPequeno,
                double(grande) / pequeno);
    return 0;
}
