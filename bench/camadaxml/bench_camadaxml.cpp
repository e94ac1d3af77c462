// Layer XML files against the cheapest code that could look at the same
// bytes, in one run, printed as ratios (handler time / baseline time):
//  - a layer of 2,000 lines of 100 vertices and 20,000 points (fixed seed,
//    a basin of 4 x 5 degrees), each object with two attributes;
//  - reading it (file to objects, limits included) and writing it (objects
//    to file), each against one QXmlStreamReader pass over the file's bytes
//    that visits every element and attribute.
#include "telvarn/GISElementos.h"
#include "telvarn/ReconheceArquivoXML.h"

#include "merrowin/Texto.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr int LINHAS = 2000;
constexpr int VERTICES = 100;
constexpr int PONTOS = 20000;
constexpr int REPETICOES = 5;

double Cronometrar(const std::function<void()>& f)
{
    const auto inicio = std::chrono::steady_clock::now();
    f();
    const auto fim = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(fim - inicio).count();
}

// Best wall times (milliseconds), run in turns so that both see the same
// load of a shared machine.
std::pair<double, double> Comparar(const std::function<void()>& tratador, const std::function<void()>& base)
{
    double melhor = 1e300, melhorBase = 1e300;
    for (int i = 0; i < REPETICOES; ++i) {
        melhor = std::min(melhor, Cronometrar(tratador));
        melhorBase = std::min(melhorBase, Cronometrar(base));
    }
    return {melhor, melhorBase};
}

void Relatar(const char* nome, std::pair<double, double> t)
{
    std::printf("%-8s handler %9.2f ms  bare QXmlStreamReader %9.2f ms  ratio %6.2fx\n", nome, t.first, t.second,
                t.first / t.second);
}

void CriarCamada(TGISObjetoList& lista)
{
    std::mt19937 gerador(20261214u);
    auto uniforme = [&](int a, int b) { return a + int(gerador() % uint32_t(b - a + 1)); };
    const int lat0 = -15 * 3600, long0 = -45 * 3600;
    for (int i = 0; i < LINHAS; ++i) {
        auto* linha = new TGISLinha;
        auto* parte = new TGISPosicaoList;
        int lat = lat0 + uniforme(0, 4 * 3600), lng = long0 + uniforme(0, 5 * 3600);
        for (int v = 0; v < VERTICES; ++v) {
            parte->Add(TGISPosicao{lat, lng});
            lat += uniforme(-60, 60);
            lng += uniforme(-60, 60);
        }
        linha->Partes.Add(parte);
        linha->Pen.Cor = 0xFF0000;
        linha->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("Trecho %1").arg(i));
        linha->Informacoes.Adicionar(QStringLiteral("Codigo"), QString::number(1000000 + i));
        linha->CalcularLimites();
        lista.Add(linha);
    }
    for (int i = 0; i < PONTOS; ++i) {
        auto* ponto = new TGISPonto;
        ponto->AtribuirPosicao(TGISPosicao{lat0 + uniforme(0, 4 * 3600), long0 + uniforme(0, 5 * 3600)});
        ponto->Simbolo = i % 20;
        ponto->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("Posto %1").arg(i));
        ponto->Informacoes.Adicionar(QStringLiteral("Codigo"), QString::number(40000000 + i));
        lista.Add(ponto);
    }
}

// Every element and attribute of the bytes, nothing built.
qint64 PassagemNua(const QByteArray& bytes)
{
    QXmlStreamReader leitor(bytes);
    qint64 n = 0;
    while (!leitor.atEnd()) {
        if (leitor.readNext() == QXmlStreamReader::StartElement) {
            ++n;
            for (const QXmlStreamAttribute& a : leitor.attributes())
                n += a.value().size();
        }
    }
    if (leitor.hasError())
        std::fprintf(stderr, "baseline: %s\n", qPrintable(leitor.errorString()));
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString arquivo = dir.filePath(QStringLiteral("camada.xml"));

    TGISObjetoList camada;
    CriarCamada(camada);
    camada.Gravar(arquivo, QStringLiteral("XML"));
    const QByteArray bytes = LerArquivo(arquivo);
    std::printf("%d lines x %d vertices + %d points: %.1f MB\n", LINHAS, VERTICES, PONTOS, bytes.size() / 1e6);

    volatile qint64 sorvedouro = 0;
    auto base = [&] { sorvedouro = sorvedouro + PassagemNua(LerArquivo(arquivo)); };

    int lidos = 0;
    Relatar("read", Comparar(
                        [&] {
                            TGISObjetoList lista;
                            lista.Ler(arquivo, QStringLiteral("XML"));
                            lidos = lista.Count();
                        },
                        base));
    Relatar("write", Comparar([&] { camada.Gravar(arquivo, QStringLiteral("XML")); }, base));
    std::printf("  objects read back: %d of %d\n", lidos, camada.Count());
    return lidos == camada.Count() ? 0 : 1;
}
