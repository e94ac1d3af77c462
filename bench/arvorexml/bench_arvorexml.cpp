// Two measures of the XML tree and its document.
//
// Refresh: a view holding n siblings is updated with the same n elements (each
// matches its node and changes its colour), for n = 1,000 and 16,000. Prints
// the time of each and the ratio of the time per element of the large to the
// small: near 1 when matching goes through an index, near 16 when every
// element is compared with every sibling.
//
// Memory: the peak growth of the process (maximum resident size) while a
// document of empty elements (<a/>, 4 bytes each) is loaded, against the
// size of its text (the QString, 2 bytes a character). The document refuses
// texts of more than TDocumentoXML::MAXIMO_DE_NOS nodes, which bounds the
// peak; the text used is just below the bound. Run first, so that the peak
// is the document's.
#include "sondrik/DocumentoXML.h"
#include "sondrik/PrepararAtualizacao.h"
#include "sondrik/TreeViewXML.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

long PicoKB()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

void Esperar()
{
    while (TPreparaAtualizacao::Instancias() != 0) {
        QEventLoop laco;
        QTimer::singleShot(20, &laco, &QEventLoop::quit);
        laco.exec();
    }
}

QString Irmaos(int n, int cor)
{
    QString xml = QStringLiteral("<R>");
    for (int i = 0; i < n; ++i)
        xml += QStringLiteral("<No Nome='N%1' Cor='%2'/>").arg(i).arg(cor);
    return xml + QStringLiteral("</R>");
}

double Renovar(int n)
{
    TTreeViewXML v;
    v.Atualizar(Irmaos(n, 1));
    Esperar();
    const QString texto = Irmaos(n, 2);
    const auto inicio = std::chrono::steady_clock::now();
    v.Atualizar(texto);
    Esperar();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    if (v.topLevelItemCount() != n) {
        std::fprintf(stderr, "the view has %d nodes instead of %d\n", v.topLevelItemCount(), n);
        std::exit(1);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    {
        const qsizetype elementos = TDocumentoXML::MAXIMO_DE_NOS - 1;
        const QString texto = QStringLiteral("<r>") + QStringLiteral("<a/>").repeated(elementos) + QStringLiteral("</r>");
        const long antes = PicoKB();
        {
            TDocumentoXML doc(texto);
        }
        const double pico = double(PicoKB() - antes) * 1024;
        const double bytesTexto = double(texto.size()) * 2;
        std::printf("document of %lld empty elements: text %.1f MB, peak growth %.1f MB, %.0f bytes a node\n",
                    (long long)elementos, bytesTexto / 1e6, pico / 1e6, pico / double(elementos + 1));
        std::printf("ratio peak / text: %.1f (bounded by the refusal past %lld nodes)\n", pico / bytesTexto,
                    (long long)TDocumentoXML::MAXIMO_DE_NOS);
    }

    TTreeViewXML::RegistrarClasse(QStringLiteral("No"), [] { return new TTreeNodeXML; });
    const int pequeno = 1000, grande = 16000;
    const double tPequeno = Renovar(pequeno);
    const double tGrande = Renovar(grande);
    std::printf("refresh of %6d siblings: %8.3f s\n", pequeno, tPequeno);
    std::printf("refresh of %6d siblings: %8.3f s\n", grande, tGrande);
    std::printf("ratio of the time per element, %d / %d siblings: %.2f (linear: 1, every pair compared: %.0f)\n",
                grande, pequeno, (tGrande / grande) / (tPequeno / pequeno), double(grande) / pequeno);
    return 0;
}
