// Map tree nodes bound by threaded updates while the map paints, selects and
// loses nodes on the GUI thread. Also built alone as telvarn_tsan_tests for
// the ThreadSanitizer run (make test-tsan): the workers of the updates must
// never touch a node, a map object or a layer.
#include "merrowin/Numeros.h"
#include "sondrik/PrepararAtualizacao.h"
#include "sondrik/TreeViewXML.h"
#include "telvarn/GIS.h"
#include "telvarn/GISTreeNodeXML.h"
#include "telvarn/GISTreeNodeXMLEntidade.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <set>

namespace {

QList<TGISTreeNodeAcompanhamentoXML*> NosComObjeto(TTreeViewXML& v)
{
    QList<TGISTreeNodeAcompanhamentoXML*> r;
    for (QTreeWidgetItemIterator it(&v); *it; ++it)
        if (auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(*it); a && a->GISObjeto())
            r << a;
    return r;
}

// Update k: units and points that move with k, a sector, and one unit that
// comes and goes.
QString Atualizacao(int k)
{
    QString xml = QStringLiteral("<R>");
    for (int i = 0; i < 5; ++i) {
        const int lat = (k * 7 + i * 13) % 50;
        xml += QStringLiteral("<Entidade Nome='E%1' Símbolo='%2' Orientação='%3.5'>"
                              "<Posição Latitude='00%4%4N' Longitude='000%4%4E'/>"
                              "<Informações><Informação Rótulo='Velocidade' Valor='%5.25'/></Informações>"
                              "<Ponto Nome='P%1' Latitude='0000%6N' Longitude='00000%6E' Tipo='Relativo'>"
                              "<Informações/></Ponto></Entidade>")
                   .arg(i)
                   .arg(k % 4)
                   .arg(k * 10 % 360)
                   .arg(lat % 10 + 10)
                   .arg(k)
                   .arg(lat % 10 + 10);
    }
    xml += QStringLiteral("<Setor Nome='S' RaioExterno='%1.5' AnguloInicial='10' AnguloFinal='%2'>"
                          "<Posição Latitude='001000S' Longitude='0001000W'/></Setor>")
               .arg(k % 3 + 1)
               .arg(k * 20 % 360);
    xml += k % 3 == 0 ? QStringLiteral("<Entidade Nome='Vai' Visivel='N'/>")
                      : QStringLiteral("<Entidade Nome='Vai'><Posição Latitude='000500N' Longitude='0000500E'/>"
                                       "</Entidade>");
    return xml + QStringLiteral("</R>");
}

TEST(NosDoMapaEstresse, NodesBindWhileTheMapPaintsAndLosesThem)
{
    TSeparadorDecimalTemporario separador{QLatin1Char(',')};
    // Small enough that painting uses no helper threads of the toolkit.
    auto gis = std::make_unique<TGis>();
    gis->MostrarErro = [](QWidget*, const QString&) {};
    // Never shown: the map paints into an image (a shown window would flush
    // through the toolkit's helper threads).
    gis->resize(120, 120);
    auto* camada = new TGISCamada(QStringLiteral("Nos"));
    gis->Camadas().Add(camada);
    gis->Projecao()->FitToRect(GISRet(-4000, -4000, 4000, 4000));
    TTreeViewXML v;
    auto ligar = [&] {
        for (QTreeWidgetItemIterator it(&v); *it; ++it)
            if (auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(*it))
                a->AtribuirGISCamada(gis.get(), camada);
    };
    // The host gives the nodes the map once each update has ended.
    v.OnProgresso = [&](TTreeViewXML*, TPreparaAtualizacao* t) {
        if (t->Estado() == QLatin1String("Terminado"))
            ligar();
    };
    QRandomGenerator aleatorio(11);
    const int total = 24;
    int iniciadas = 0;
    QImage tela(120, 120, QImage::Format_ARGB32_Premultiplied);
    QDeadlineTimer limite(120000);
    bool trocada = false;
    while ((iniciadas < total || TPreparaAtualizacao::Instancias() > 0) && !limite.hasExpired()) {
        if (iniciadas < total && TPreparaAtualizacao::Instancias() < 3)
            v.Atualizar(Atualizacao(iniciadas++));
        const QList<TGISTreeNodeAcompanhamentoXML*> nos = NosComObjeto(v);
        if (!nos.isEmpty()) {
            TGISTreeNodeAcompanhamentoXML* no = nos[aleatorio.bounded(int(nos.size()))];
            switch (aleatorio.bounded(8)) {
            case 0:
                delete no;  // maybe the map's selected object
                break;
            case 1:
            case 2:
                // Also the object of a node the map is not given yet: freeing
                // it must still clear the selection.
                gis->SelecionarObjeto(no->GISObjeto());
                break;
            case 3:
                v.setCurrentItem(no);
                no->ExibirAcompanhamentoInteiro();
                break;
            default:
                break;
            }
        }
        QPainter p(&tela);
        gis->render(&p);  // the first one also delivers its size
        gis->Desenhar();
        gis->render(&p);
        p.end();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (iniciadas == total / 2 && !trocada) {
            trocada = true;
            // The layer goes midway; the nodes keep their objects.
            gis->Camadas().Remove(camada);
            camada = new TGISCamada(QStringLiteral("Nova"));
            gis->Camadas().Add(camada);
            ligar();
        }
    }
    ASSERT_FALSE(limite.hasExpired());
    ASSERT_EQ(TPreparaAtualizacao::Instancias(), 0);
    // One more update brings back every node lost on the way ("Vai" stays away).
    v.Atualizar(Atualizacao(total));
    while (TPreparaAtualizacao::Instancias() > 0 && !limite.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(TPreparaAtualizacao::Instancias(), 0);

    // Every object of a node is in the layer once, tied to its node, and the
    // layer holds nothing else.
    ligar();
    const QList<TGISTreeNodeAcompanhamentoXML*> nos = NosComObjeto(v);
    EXPECT_EQ(nos.size(), 11);
    std::set<const TGISObjeto*> daCamada(camada->Objetos.begin(), camada->Objetos.end());
    EXPECT_EQ(daCamada.size(), size_t(camada->Objetos.Count()));
    EXPECT_EQ(daCamada.size(), size_t(nos.size()));
    for (TGISTreeNodeAcompanhamentoXML* no : nos) {
        EXPECT_EQ(daCamada.count(no->GISObjeto()), 1u);
        EXPECT_EQ(ObterNoVinculado(no->GISObjeto()), no);
    }
    if (const TGISObjeto* s = gis->ObjetoSelecionado()) {
        EXPECT_EQ(daCamada.count(s), 1u);
    }
    // The map goes before the tree.
    gis.reset();
    for (TGISTreeNodeAcompanhamentoXML* no : NosComObjeto(v))
        ADD_FAILURE() << "node kept an object its map freed: " << no->text(0).toStdString();
}

}  // namespace
