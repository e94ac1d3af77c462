// The XML tree update text and the tags of the map tree nodes: the input
// (Latin-1, as the servers' replies) updates a tree view whose tags include
// the map's, and then binds a node of each map tag class to it. Every
// question the update asks is answered "Sim"; an update must end within
// its bound.
#include "Fuzz.h"

#include "sondrik/PrepararAtualizacao.h"
#include "sondrik/TreeViewXML.h"
#include "telvarn/GIS.h"
#include "telvarn/GISTreeNodeXML.h"
#include "telvarn/GISTreeNodeXMLEntidade.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

struct TAmbiente {
    TGis gis;
    TGISCamada* camada = new TGISCamada(QStringLiteral("Nos"));
    QTimer respondedor;
    TAmbiente()
    {
        gis.MostrarErro = [](QWidget*, const QString&) {};
        gis.resize(200, 150);
        camada->Visivel = false;
        gis.Camadas().Add(camada);
        TPreparaAtualizacao::PastaDeErros = fuzz::Pasta();
        respondedor.setInterval(5);
        QObject::connect(&respondedor, &QTimer::timeout, [] {
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                for (QAbstractButton* b : caixa->buttons())
                    if (b->text() == QStringLiteral("&Sim")) {
                        b->click();
                        return;
                    }
        });
        respondedor.start();
    }
};

TAmbiente& Ambiente()
{
    static auto* a = new TAmbiente;
    return *a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    TAmbiente& a = Ambiente();
    const QString texto = QString::fromLatin1(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    {
        TTreeViewXML v;
        if (fuzz::SoNossas([&] { v.Atualizar(texto); }) &&
            !fuzz::ProcessarAte([] { return TPreparaAtualizacao::Instancias() == 0; }, 30000))
            fuzz::Falha(QStringLiteral("an update did not end within 30 s of processor time"));
        fuzz::SoNossas([&] { v.Atualizar(texto); });
        if (!fuzz::ProcessarAte([] { return TPreparaAtualizacao::Instancias() == 0; }, 30000))
            fuzz::Falha(QStringLiteral("a second update did not end within 30 s of processor time"));
    }
    const std::vector<std::function<TGISTreeNodeAcompanhamentoXML*()>> classes = {
        [] { return new TGISTreeNodeXMLEntidade; }, [] { return new TGISTreeNodeXMLLinhaPoligonal; },
        [] { return new TGISTreeNodeXMLPoligono; }, [] { return new TGISTreeNodeXMLSetor; },
        [] { return new TGISTreeNodeXMLElipse; },   [] { return new TGISTreeNodeXMLPonto; },
    };
    // Bound as AtribuirXML binds, from one parse of the text.
    TDocumentoXML documento;
    if (!fuzz::SoNossas([&] { documento.Carregar(texto); }) || !documento.Raiz())
        return 0;
    TTreeViewXML v;
    for (const auto& classe : classes) {
        TGISTreeNodeAcompanhamentoXML* no = classe();
        v.addTopLevelItem(no);
        no->AtribuirGISCamada(&a.gis, a.camada);
        fuzz::SoNossas([&] { no->AtribuirNoXML(*documento.Raiz()); });
        fuzz::SoNossas([&] { no->AtribuirNoXML(*documento.Raiz()); });
    }
    fuzz::SoNossas([&] { a.gis.Desenhar(); });
    v.clear();
    fuzz::Verificar(a.camada->Objetos.Count() == 0, QStringLiteral("freed nodes left their objects in the layer"));
    return 0;
}
