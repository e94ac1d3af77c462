// Opening a project and a symbol table whose stored paths resolve without
// regard to case, in a folder of thousands of entries and in one of three:
//   - 1,000 layers naming missing files in a folder of 5,000 entries;
//   - 791 layers naming their files in another case, three folders a layer,
//     the last of 3,164 entries;
//   - a symbol table of 2,000 picture symbols naming missing pictures in a
//     folder of 5,000 entries.
// Each open is the first of its folders in the process (fresh folders each
// time, settled for the 2 s LocalizarArquivo asks before it keeps a
// listing); the best CPU time of three opens is printed, with the folders
// listed and the ratio of the large folder to the small one. A lookup that
// lists the folder again for each path gives 20 to 80 here, even reading
// the names unsorted (the sorted listing was ten times dearer still).
#include "torvelin/ArquivoProjeto.h"
#include "sondrik/TabelaDeSimbolos.h"
#include "merrowin/Texto.h"
#include "PastasAssentadas.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <time.h>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

qint64 CpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Criar(const QString& caminho, const QByteArray& dados = QByteArray())
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(caminho));
        std::exit(1);
    }
}

void Encher(const QString& pasta, const QString& modelo, int entradas)
{
    if (!QDir().mkpath(pasta)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(pasta));
        std::exit(1);
    }
    for (int i = 0; i < entradas; ++i)
        Criar(pasta + QLatin1Char('/') + modelo.arg(i, 4, 10, QLatin1Char('0')));
}

QByteArray Projeto(int camadas, const std::function<QByteArray(int)>& caminho)
{
    QByteArray b = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Quelvo>\r\n";
    for (int i = 0; i < camadas; ++i)
        b += "<Camada Nome=\"c" + QByteArray::number(i) + "\" Arquivo=\"" + caminho(i) +
             "\" Cor=\"$0\" Visivel=\"True\" />\r\n";
    return b + "</Quelvo>\r\n";
}

// One open of one case: made ready (folders and file) before the wait,
// run after it.
struct TAbertura {
    std::unique_ptr<QTemporaryDir> dir;
    std::function<void()> abrir;
};

struct TMedida {
    double ms = 1e300;
    qint64 listagens = 0;
};

TMedida Medir(std::vector<TAbertura>& aberturas)
{
    TMedida m;
    for (auto& a : aberturas) {
        const qint64 antes = PastasListadasAoLocalizar();
        const qint64 inicio = CpuNs();
        a.abrir();
        m.ms = std::min(m.ms, (CpuNs() - inicio) / 1e6);
        m.listagens = PastasListadasAoLocalizar() - antes;
    }
    return m;
}

// 1,000 layers naming missing files in a folder of `entradas` entries.
TAbertura Faltando(int entradas)
{
    TAbertura a{std::make_unique<QTemporaryDir>(), {}};
    const QString pasta = a.dir->path();
    Encher(pasta + QStringLiteral("/Mapas"), QStringLiteral("trecho%1.shp"), entradas);
    const QByteArray bytes = Projeto(1000, [](int i) { return ".\\Mapas\\falta" + QByteArray::number(i) + ".shp"; });
    a.abrir = [bytes, pasta] {
        const TConteudoProjeto p = LerTextoProjeto(bytes, pasta);
        if (p.Avisos.size() != 1000)
            std::exit(2);
    };
    return a;
}

// 791 layers naming their files in another case, in Dados/Mapas of
// `entradas` entries (with three, the layers name them over and over).
TAbertura OutraCaixa(int entradas)
{
    TAbertura a{std::make_unique<QTemporaryDir>(), {}};
    const QString pasta = a.dir->path();
    Encher(pasta + QStringLiteral("/Dados/Mapas"), QStringLiteral("trecho%1.shp"), entradas);
    const QByteArray bytes = Projeto(791, [entradas](int i) {
        return ".\\DADOS\\MAPAS\\TRECHO" + QByteArray::number(i % entradas).rightJustified(4, '0') + ".SHP";
    });
    a.abrir = [bytes, pasta] {
        const TConteudoProjeto p = LerTextoProjeto(bytes, pasta);
        if (p.Cartas.size() != 791)
            std::exit(3);
    };
    return a;
}

// A table of 2,000 picture symbols naming missing pictures in a folder of
// `entradas` entries.
TAbertura Simbolos(int entradas)
{
    TAbertura a{std::make_unique<QTemporaryDir>(), {}};
    const QString pasta = a.dir->path();
    Encher(pasta + QStringLiteral("/fotos"), QStringLiteral("foto%1.bmp"), entradas);
    QByteArray texto = " 2000\r\n";
    for (int i = 0; i < 2000; ++i)
        texto += "Grafico    \"g" + QByteArray::number(i) + "\"  fotos\\falta" + QByteArray::number(i) + ".bmp \r\n";
    const QString arquivo = pasta + QStringLiteral("/simbolos.txt");
    Criar(arquivo, texto);
    a.abrir = [arquivo] {
        TTabelaDeSimbolos t;
        t.Importar(arquivo);
        if (t.Simbolos().Count() != 2000)
            std::exit(4);
    };
    return a;
}

QStringList Pastas(const std::vector<TAbertura>& aberturas)
{
    QStringList r;
    for (const auto& a : aberturas) {
        const QString raiz = a.dir->path();
        r << raiz << raiz + QStringLiteral("/Mapas") << raiz + QStringLiteral("/Dados")
          << raiz + QStringLiteral("/Dados/Mapas") << raiz + QStringLiteral("/fotos");
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const struct {
        const char* nome;
        std::function<TAbertura(int)> fazer;
        int entradas;
    } casos[] = {
        {"1,000 layers naming missing files", Faltando, 5000},
        {"791 layers in another case, 3 folders a layer", OutraCaixa, 3164},
        {"2,000 picture symbols naming missing pictures", Simbolos, 5000},
    };
    struct TPar {
        std::vector<TAbertura> grande, pequena;
    };
    std::vector<TPar> pares;
    for (const auto& c : casos) {
        TPar p;
        for (int vez = 0; vez < 3; ++vez) {
            p.grande.push_back(c.fazer(c.entradas));
            p.pequena.push_back(c.fazer(3));
        }
        pares.push_back(std::move(p));
    }
    QStringList todas;
    for (const auto& p : pares)
        todas << Pastas(p.grande) << Pastas(p.pequena);
    EsperarPastasAssentarem(todas);

    double pior = 0;
    for (size_t i = 0; i < pares.size(); ++i) {
        const TMedida g = Medir(pares[i].grande);
        const TMedida p = Medir(pares[i].pequena);
        const double razao = g.ms / p.ms;
        pior = std::max(pior, razao);
        std::printf("%-48s %5d entries: %8.2f ms CPU, %lld listed | 3 entries: %8.2f ms CPU, %lld listed | "
                    "ratio %5.2fx\n",
                    casos[i].nome, casos[i].entradas, g.ms, static_cast<long long>(g.listagens), p.ms,
                    static_cast<long long>(p.listagens), razao);
    }

#if defined(__GLIBC__)
    // The memory a kept listing takes: one more folder of 5,000 entries,
    // listed and kept by one lookup.
    QTemporaryDir dir;
    Encher(dir.path(), QStringLiteral("trecho%1.shp"), 5000);
    EsperarPastasAssentarem({dir.path()});
    const size_t antes = mallinfo2().uordblks;
    LocalizarArquivo(dir.path(), QStringLiteral("TRECHO0001.SHP"));
    const size_t depois = mallinfo2().uordblks;
    std::printf("a kept listing: %.0f bytes a name\n", (double(depois) - double(antes)) / 5000.0);
#endif
    std::printf("largest ratio: %.2fx\n", pior);
    return 0;
}
