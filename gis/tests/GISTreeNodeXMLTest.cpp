// Map tree nodes: what each tag makes of its element, ownership of the
// objects against the map and its layers, and the popup commands.
#include "EntradasHostis.h"
#include "merrowin/GISUtils.h"
#include "merrowin/Numeros.h"
#include "sondrik/PrepararAtualizacao.h"
#include "sondrik/TreeViewXML.h"
#include "telvarn/GIS.h"
#include "telvarn/GISElementos.h"
#include "telvarn/GISElementosMilitares.h"
#include "telvarn/GISTreeNodeXML.h"
#include "telvarn/GISTreeNodeXMLEntidade.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <gtest/gtest.h>
#include <memory>
#include <typeinfo>

namespace {

bool EsperarAtualizacoes()
{
    // Processes events until every threaded update has ended, giving up after 60 seconds; the
    // result is false on a timeout.
    return QTest::qWaitFor([] { return TPreparaAtualizacao::Instancias() == 0; }, 60000);
}

// Merges the XML into the view through the threaded update and waits for it.
void Carregar(TTreeViewXML& v, const QString& xml)
{
    // Each call wraps the elements in an R root and merges them into what the view already holds;
    // a failed wait ends only this helper, so the caller goes on with whatever the view has.
    v.Atualizar(QStringLiteral("<R>") + xml + QStringLiteral("</R>"));
    ASSERT_TRUE(EsperarAtualizacoes());
}

TGISTreeNodeAcompanhamentoXML* Acomp(const TTreeViewXML& v, const QString& caminho)
{
    // Null when the path names no node or a node of another class.
    return dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(v.ObterNo(caminho));
}

// A "Ponto" node element with information, at a world position.
QString Ponto(const QString& nome, const QString& lat, const QString& lng, const QString& extra = QString())
{
    // The empty Informações child is what makes a point a node of its own; without it a Ponto
    // element yields no node, as a test below shows.
    return QStringLiteral("<Ponto Nome='%1' Latitude='%2' Longitude='%3' %4><Informações/></Ponto>")
        .arg(nome, lat, lng, extra);
}

// Gives every node of the view the map and the layer.
void Ligar(TTreeViewXML& v, TGis* gis, TGISCamada* camada)
{
    // A node that casts to both classes takes the first branch and receives map and layer
    // together; other map nodes get the map only.
    for (QTreeWidgetItemIterator it(&v); *it; ++it)
        if (auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(*it))
            a->AtribuirGISCamada(gis, camada);
        else if (auto* g = dynamic_cast<TGisTreeNodeXML*>(*it))
            g->AtribuirGis(gis);
}

// The captions, a separator as "-" (it has no caption of its own, which
// the menu would draw beside the line).
QStringList Textos(const QMenu& menu)
{
    QStringList r;
    for (QAction* a : menu.actions()) {
        // Each separator must have empty text and every other entry a caption.
        EXPECT_EQ(a->isSeparator(), a->text().isEmpty());
        r << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return r;
}

// A map with one (hidden) layer.
struct TMapa {
    TGis gis;
    // The layer is handed to the map's layer list; it starts hidden so the show commands can be
    // seen turning it on, and the emptied error callback keeps any dialog from opening.
    TGISCamada* camada = new TGISCamada(QStringLiteral("Nos"));
    TMapa()
    {
        gis.MostrarErro = [](QWidget*, const QString&) {};
        gis.resize(300, 200);
        gis.show();
        camada->Visivel = false;
        gis.Camadas().Add(camada);
    }
};

// Every test leaves the process separator as it found it (an update sets a
// point).
class NosDoMapa : public ::testing::Test {
protected:
    // A comma here makes every update prove that it reads its numbers with a decimal point
    // regardless of the process setting.
    TSeparadorDecimalTemporario m_separador{QLatin1Char(',')};
};

TEST_F(NosDoMapa, TheNineTagsAreRegisteredWithTheirClasses)
{
    struct TCaso {
        const char* tag;
        const std::type_info* no;      // nullptr: a transparent container
        const std::type_info* objeto;  // what the node creates; nullptr: none
    };
    const TCaso casos[] = {
        {"Entidade", &typeid(TGISTreeNodeXMLEntidade), &typeid(TGISMeioAcompanhado)},
        {"LinhaPoligonal", &typeid(TGISTreeNodeXMLLinhaPoligonal), &typeid(TGISLinha)},
        {"Polígono", &typeid(TGISTreeNodeXMLPoligono), &typeid(TGISArea)},
        {"ÁreaPoligonal", &typeid(TGISTreeNodeXMLPoligono), &typeid(TGISArea)},
        {"Setor", &typeid(TGISTreeNodeXMLSetor), &typeid(TGISAreaCircular)},
        {"Pontos", nullptr, nullptr},
        {"pasta", &typeid(TGisTreeNodeXML), nullptr},
        {"Ponto", &typeid(TGISTreeNodeXMLPonto), &typeid(TGISPonto)},
        {"ELIPSE", &typeid(TGISTreeNodeXMLElipse), &typeid(TGISElipse)},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.tag);
        TClasseNoXML classe;
        // Lookup ignores case ('pasta', 'ELIPSE'); 'Pontos' is found but with an empty class, so
        // it makes no node of its own.
        ASSERT_TRUE(TTreeViewXML::ObterRefClassPeloTag(QString::fromUtf8(c.tag), classe));
        ASSERT_EQ(bool(classe), c.no != nullptr);
        if (!classe)
            continue;
        // The class builds a node; the test owns it here because it is never added to a view.
        std::unique_ptr<TTreeNodeXML> no(classe());
        EXPECT_TRUE(typeid(*no) == *c.no) << typeid(*no).name();
        auto* base = dynamic_cast<TGISTreeNodeXMLBase*>(no.get());
        ASSERT_EQ(base != nullptr, c.objeto != nullptr);
        if (!base)
            continue;
        // Referencia gives the factory of the node's object; calling it builds one object of the
        // expected class.
        std::unique_ptr<TGISObjeto> objeto(base->Referencia()());
        EXPECT_TRUE(typeid(*objeto) == *c.objeto) << typeid(*objeto).name();
    }
}

// ---------------------------------------------------------------------------
// Element -> object, per tag

struct TCasoTag {
    const char* nome;
    QString xml;
    const std::type_info* classe;  // of the object; nullptr: a folder without one
    // Checks the object's fields after the update; unused when classe is null.
    std::function<void(const TGISObjeto&)> verificar;
};

// Degrees, minutes and seconds with the hemisphere last: 22x3600 + 30x60 + 15 = 81015 seconds
// south and 43x3600 + 12x60 = 155520 west, both negative, give P0 below.
const QString POS = QStringLiteral("<Posição Latitude='223015S' Longitude='0431200W'/>");
const TGISPosicao P0 = GISPosicao(-81015, -155520);
// A point carrying both an attribute position and a child Posição, plus shape, letter,
// orientation, type and information, so each mutation of it reaches many readers at once.
const QString ARVORE_MUTAVEL = QStringLiteral(
    "<Ponto Nome='P' Latitude='000010N' Longitude='0000010E' Tipo='Relativo' Forma='4' Letra='A' Orientação='2.5'>"
    "<Informações><Informação Rótulo='Velocidade' Valor='3.5'/></Informações>"
    "<Posição Latitude='000020S' Longitude='0000020W' Tipo='Absoluto'/></Ponto>");

std::vector<TCasoTag> CasosDeTag()
{
    return {
        {"EntidadeOperante",
         QStringLiteral("<Entidade Nome='N' Cor='3' Símbolo='7' Orientação='45'>") + POS +
             QStringLiteral("<Informações><Informação Rótulo='Velocidade' Valor='12.5'/>"
                            "<Informação Rótulo='Prontificação' Valor='oPERANTE'/></Informações></Entidade>"),
         &typeid(TGISMeioAcompanhado),
         [](const TGISObjeto& o) {
             // Símbolo makes the shape a symbol, Cor fills IndiceCor and the Velocidade
             // information becomes the speed; the readiness value matches 'Operante' ignoring case
             // and sets SemPlaca.
             auto& m = dynamic_cast<const TGISMeioAcompanhado&>(o);
             EXPECT_EQ(m.Posicao(), P0);
             EXPECT_DOUBLE_EQ(m.Orientacao(), 45.0);
             EXPECT_EQ(m.Forma, gisSimbolo);
             EXPECT_EQ(m.Simbolo, 7);
             EXPECT_EQ(m.IndiceCor, 3);
             EXPECT_DOUBLE_EQ(m.Velocidade, 12.5);
             EXPECT_TRUE(m.SemPlaca);
         }},
        {"EntidadeOutraProntificacao",
         QStringLiteral("<Entidade Nome='N'>") + POS +
             QStringLiteral("<Informações><Informação Rótulo='Prontificação' Valor='Inoperante'/></Informações>"
                            "</Entidade>"),
         &typeid(TGISMeioAcompanhado),
         [](const TGISObjeto& o) {
             // Another readiness value leaves SemPlaca false, and no Velocidade leaves the speed
             // at 0.
             auto& m = dynamic_cast<const TGISMeioAcompanhado&>(o);
             EXPECT_FALSE(m.SemPlaca);
             EXPECT_DOUBLE_EQ(m.Velocidade, 0.0);
         }},
        {"LinhaKeepsItsPenWidth",
         QStringLiteral("<LinhaPoligonal Nome='L' Estilo='2' Espessura='5'>") + POS +
             QStringLiteral("<Pontos><Ponto Latitude='223000S' Longitude='0431140W'/>"
                            "<pONTO Latitude='221320S' Longitude='0430320W'/><Outro/></Pontos></LinhaPoligonal>"),
         &typeid(TGISLinha),
         [](const TGISObjeto& o) {
             auto& l = dynamic_cast<const TGISLinha&>(o);
             // Espessura='5' does not change a line's width, which stays 1, while Estilo is taken;
             // the vertex tag matches ignoring case and the unknown Outro child is skipped.
             // 223000S is 81000 seconds south and 0431140W is 155500 west, not offsets from POS.
             EXPECT_EQ(l.Pen.Estilo, 2);
             EXPECT_EQ(l.Pen.Largura, 1);
             ASSERT_EQ(l.Partes.Count(), 1);
             // Stored as they stand: vertices of the line's own frame.
             EXPECT_EQ(l.Partes[0]->Posicoes(),
                       (QVector<TGISPosicao>{GISPosicao(-81000, -155500), GISPosicao(-80000, -155000)}));
         }},
        {"Poligono",
         QStringLiteral("<Polígono Nome='A' Estilo='1' Espessura='3' EstiloPreenchimento='4' CorPreenchimento='6'>") +
             POS + QStringLiteral("<Pontos><Ponto Latitude='000010N' Longitude='0000010E'/></Pontos></Polígono>"),
         &typeid(TGISArea),
         [](const TGISObjeto& o) {
             auto& a = dynamic_cast<const TGISArea&>(o);
             // For an area Espessura does set the width, and the fill style and colour go to Brush
             // and IndiceCorPreenchimento; 000010N, 0000010E is (10, 10).
             EXPECT_EQ(a.Pen.Estilo, 1);
             EXPECT_EQ(a.Pen.Largura, 3);
             EXPECT_EQ(a.Brush.Estilo, 4);
             EXPECT_EQ(a.IndiceCorPreenchimento, 6);
             EXPECT_EQ(a.Partes[0]->Posicoes(), QVector<TGISPosicao>{GISPosicao(10, 10)});
         }},
        {"AreaPoligonal", QStringLiteral("<ÁreaPoligonal Nome='A'>") + POS + QStringLiteral("</ÁreaPoligonal>"),
         &typeid(TGISArea), [](const TGISObjeto& o) { EXPECT_EQ(o.Posicao(), P0); }},
        {"Setor",
         QStringLiteral("<Setor Nome='S' Estilo='1' Espessura='2' CorPreenchimento='4' EstiloPreenchimento='5' "
                        "RaioInterno='1.5' RaioExterno='3' AnguloInicial='30' AnguloFinal='120.5'>") +
             POS + QStringLiteral("</Setor>"),
         &typeid(TGISAreaCircular),
         [](const TGISObjeto& o) {
             auto& s = dynamic_cast<const TGISAreaCircular&>(o);
             EXPECT_EQ(s.Posicao(), P0);
             EXPECT_EQ(s.Pen.Estilo, 1);
             EXPECT_EQ(s.Pen.Largura, 2);
             EXPECT_EQ(s.IndiceCorPreenchimento, 4);
             EXPECT_EQ(s.Brush.Estilo, 5);
             // Radii are copied as given, and the start and end angles become the azimuths.
             EXPECT_DOUBLE_EQ(s.RaioInterno, 1.5);
             EXPECT_DOUBLE_EQ(s.RaioExterno, 3.0);
             EXPECT_DOUBLE_EQ(s.AzimuteInicial, 30.0);
             EXPECT_DOUBLE_EQ(s.AzimuteFinal, 120.5);
         }},
        {"Elipse",
         QStringLiteral("<Elipse Nome='E' RaioExterno='4' RaioExternoY='2.25' RaioInternoY='1'>") + POS +
             QStringLiteral("</Elipse>"),
         &typeid(TGISElipse),
         [](const TGISObjeto& o) {
             auto& e = dynamic_cast<const TGISElipse&>(o);
             // RaioExterno is the outer radius, and the two Y radii become the latitude semi-axes.
             EXPECT_DOUBLE_EQ(e.RaioExterno, 4.0);
             EXPECT_DOUBLE_EQ(e.SemiEixoLatitudeExterno, 2.25);
             EXPECT_DOUBLE_EQ(e.SemiEixoLatitudeInterno, 1.0);
         }},
        {"PontoDeFonte", Ponto(QStringLiteral("P"), QStringLiteral("223015S"), QStringLiteral("0431200W"),
                               QStringLiteral("Forma='4' Fonte='Arial' Letra='Xy' Orientação='10'")),
         &typeid(TGISPonto),
         [](const TGISObjeto& o) {
             auto& p = dynamic_cast<const TGISPonto&>(o);
             EXPECT_EQ(p.Posicao(), P0);
             EXPECT_DOUBLE_EQ(p.Orientacao(), 10.0);
             // Forma='4' draws with a font; only the first letter of 'Xy' is kept, and since the
             // element sets no sizes these are the sizes a point carries on its own.
             EXPECT_EQ(p.Forma, gisFonte);
             EXPECT_EQ(p.Letra, QLatin1Char('X'));
             EXPECT_EQ(p.Fonte.Fonte.family(), QStringLiteral("Arial"));
             EXPECT_EQ(p.TamanhoMaximo, (TPoint{8, 8}));
             EXPECT_EQ(p.TamanhoMinimo, (TPoint{4, 4}));
             EXPECT_EQ(p.TamanhoNoMundo, GISPosicao(1000, 1000));
         }},
        {"PontoDeSimbolo", Ponto(QStringLiteral("P"), QStringLiteral("000001N"), QStringLiteral("0000002E"),
                                 QStringLiteral("Forma='5' Símbolo='9'")),
         &typeid(TGISPonto),
         [](const TGISObjeto& o) {
             auto& p = dynamic_cast<const TGISPonto&>(o);
             // Forma='5' draws symbol 9; 000001N, 0000002E is one second north and two east.
             EXPECT_EQ(p.Posicao(), GISPosicao(1, 2));
             EXPECT_EQ(p.Forma, gisSimbolo);
             EXPECT_EQ(p.Simbolo, 9);
         }},
        {"Pasta", QStringLiteral("<Pasta Nome='F'>") + POS + QStringLiteral("</Pasta>"), nullptr, nullptr},
    };
}

// The parameter is the process decimal separator during the test.
class NosPorTag : public ::testing::TestWithParam<char> {};

TEST_P(NosPorTag, EachTagMakesItsObjectFromTheElement)
{
    // The update reads numbers with a point whatever the process uses.
    TSeparadorDecimalTemporario separador{QLatin1Char(GetParam())};
    for (const TCasoTag& c : CasosDeTag()) {
        SCOPED_TRACE(c.nome);
        TTreeViewXML v;
        // A fresh view per case, so each element becomes the only top-level node.
        Carregar(v, c.xml);
        ASSERT_EQ(v.topLevelItemCount(), 1);
        QTreeWidgetItem* item = v.topLevelItem(0);
        ASSERT_NE(dynamic_cast<TGisTreeNodeXML*>(item), nullptr);
        auto* no = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(item);
        if (!c.classe) {
            EXPECT_EQ(no, nullptr);
            continue;
        }
        ASSERT_NE(no, nullptr);
        TGISObjeto* o = no->GISObjeto();
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(typeid(*o) == *c.classe) << typeid(*o).name();
        // A new object starts hidden, and its node is found back through ObterNoVinculado.
        EXPECT_FALSE(o->Visivel);
        EXPECT_EQ(ObterNoVinculado(o), no);
        // One list: the node's information is the object's attributes.
        EXPECT_EQ(&no->Informacoes(), &o->Informacoes.Lista());
        // The object's Nome field is the node caption.
        EXPECT_EQ(o->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), no->text(0));
        c.verificar(*o);
    }
}

// Both separators must give the same objects.
INSTANTIATE_TEST_SUITE_P(Separadores, NosPorTag, ::testing::Values(',', '.'));

TEST_F(NosDoMapa, VerticesAndPointsWithoutInformationBecomeNoNodes)
{
    TTreeViewXML v;
    Carregar(v, QStringLiteral("<LinhaPoligonal Nome='L'>") + POS +
                    QStringLiteral("<Pontos><Ponto Latitude='223000S' Longitude='0431140W'/>"
                                   "<Ponto Latitude='221320S' Longitude='0430320W'/></Pontos></LinhaPoligonal>"
                                   "<Ponto Nome='Solto' Latitude='223000S' Longitude='0431140W'/>"));
    // Line vertices become no child nodes, and a point without an Informações child becomes no
    // node at all, so only the line is added.
    ASSERT_EQ(v.topLevelItemCount(), 1);
    EXPECT_EQ(v.topLevelItem(0)->childCount(), 0);
    auto* l = dynamic_cast<TGISLinha*>(Acomp(v, QStringLiteral("L"))->GISObjeto());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Partes[0]->Count(), 2);
    EXPECT_FALSE(Acomp(v, QStringLiteral("L"))->ObterApagado());
    // A line without vertices covers no valid area: its node reads as erased.
    Carregar(v, QStringLiteral("<LinhaPoligonal Nome='Vazia'>") + POS + QStringLiteral("</LinhaPoligonal>"));
    // This merge adds a second top-level node; its object exists but, with no vertices, the node
    // reports itself erased.
    ASSERT_NE(Acomp(v, QStringLiteral("Vazia"))->GISObjeto(), nullptr);
    EXPECT_TRUE(Acomp(v, QStringLiteral("Vazia"))->ObterApagado());
}

// Random edits of the elements of every tag, bound to nodes of every class
// that sit on a map: only our exceptions come out, and the layer holds the
// objects of live nodes only.
TEST_F(NosDoMapa, MutatedElementsLetOnlyOurErrorsOut)
{
    // Every valid element of the tag cases plus the mutable point tree is a seed for the edits.
    QStringList validos;
    for (const TCasoTag& c : CasosDeTag())
        validos << c.xml;
    validos << ARVORE_MUTAVEL;
    // Node classes are picked independently of the tag in the text, so nodes also read elements
    // meant for other classes.
    const std::vector<std::function<TGISTreeNodeAcompanhamentoXML*()>> classes = {
        [] { return new TGISTreeNodeXMLEntidade; },      [] { return new TGISTreeNodeXMLLinhaPoligonal; },
        [] { return new TGISTreeNodeXMLPoligono; },      [] { return new TGISTreeNodeXMLSetor; },
        [] { return new TGISTreeNodeXMLElipse; },        [] { return new TGISTreeNodeXMLPonto; },
    };
    // Edits draw from XML punctuation, digits, hemisphere letters and letters of the tag names.
    const QString alfabeto = QStringLiteral("<>/='\"&;#xX0123456789.,-NSEW aPonts\u00e7\u00e3");
    // A fixed seed: every run makes the same edits.
    std::mt19937 rng(17);
    TMapa m;
    TTreeViewXML v;
    // A parent with an object gives relative points an ancestor to tie to.
    auto* pai = new TGISTreeNodeXMLEntidade;
    v.addTopLevelItem(pai);
    pai->AtribuirGISCamada(&m.gis, m.camada);
    pai->AtribuirXML(QStringLiteral("<Entidade Nome='Pai'>") + POS + QStringLiteral("</Entidade>"));
    // The round count comes from RodadasDeVarredura given 3000.
    const int rodadas = RodadasDeVarredura(3000);
    for (int r = 0; r < rodadas; ++r) {
        QString texto = validos[int(rng() % unsigned(validos.size()))];
        for (int k = 1 + int(rng() % 3); k > 0; --k)
            texto = Mutar(rng, texto, alfabeto);
        TGISTreeNodeAcompanhamentoXML* no = classes[rng() % classes.size()]();
        pai->addChild(no);
        no->AtribuirGISCamada(&m.gis, m.camada);
        // Read twice so the second reading runs on a node that may already own an object from the
        // first.
        SoExcecoesNossas(texto, [&] { no->AtribuirXML(texto); });
        SoExcecoesNossas(texto, [&] { no->AtribuirXML(texto); });
        // Every other round selects the object, so deleting its node later must clear the map's
        // selection.
        if (no->GISObjeto() && r % 2 == 0)
            m.gis.SelecionarObjeto(no->GISObjeto());
        // At most four children stay: a fifth makes one of the first four go, and its object must
        // leave the layer with it.
        if (pai->childCount() > 4)
            delete pai->child(int(rng() % 4));
    }
    // Drawing after the churn reaches every object still in the layer; the count check then proves
    // the layer holds no object of a deleted node.
    m.gis.Desenhar();
    int comObjeto = 0;
    for (QTreeWidgetItemIterator it(&v); *it; ++it)
        if (auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(*it); a && a->GISObjeto()) {
            ++comObjeto;
            EXPECT_GE(m.camada->Objetos.IndexOf(a->GISObjeto()), 0);
        }
    EXPECT_EQ(m.camada->Objetos.Count(), comObjeto);
}

TEST_F(NosDoMapa, RebindingKeepsObjectPositionAndName)
{
    TTreeViewXML v;
    // Without "Posição" a line gets no object, so its width goes nowhere.
    Carregar(v, QStringLiteral("<LinhaPoligonal Nome='Sem' Espessura='4'/>") +
                    QStringLiteral("<Setor Nome='S' Cor='2'>") + POS + QStringLiteral("</Setor>"));
    // Without Posição the line makes no object and reads as empty.
    EXPECT_EQ(Acomp(v, QStringLiteral("Sem"))->GISObjeto(), nullptr);
    EXPECT_TRUE(Acomp(v, QStringLiteral("Sem"))->Vazio());
    TGISTreeNodeAcompanhamentoXML* s = Acomp(v, QStringLiteral("S"));
    TGISObjeto* o = s->GISObjeto();
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(s->Vazio());
    // The element comes again without a position and with new information.
    Carregar(v, QStringLiteral("<Setor Nome='S' Cor='5' RaioExterno='2'><Informações>"
                               "<Informação Rótulo='Extra' Valor='1'/></Informações></Setor>"));
    // The merge reuses the node and its object: the missing position keeps P0, Cor and RaioExterno
    // replace the old values and the new information is added.
    ASSERT_EQ(Acomp(v, QStringLiteral("S")), s);
    EXPECT_EQ(s->GISObjeto(), o);
    EXPECT_EQ(o->Posicao(), P0);
    EXPECT_EQ(o->IndiceCor, 5);
    EXPECT_EQ(o->Informacoes.ObterValorCampoPorNome(QStringLiteral("Extra")), QStringLiteral("1"));
    // A new caption leaves the "Nome" the object already had.
    s->setText(0, QStringLiteral("Outro"));
    // The node was renamed, but the object keeps Nome 'S'.
    s->AtribuirXML(QStringLiteral("<Setor Cor='5'/>"));
    EXPECT_EQ(o->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("S"));
}

TEST_F(NosDoMapa, TipoTiesAnObjectToItsNearestAncestorObject)
{
    TTreeViewXML v;
    Carregar(v, QStringLiteral("<Entidade Nome='Pai'>") + POS + QStringLiteral("<Pasta Nome='F'>") +
                    Ponto(QStringLiteral("Filho"), QStringLiteral("000010N"), QStringLiteral("0000010E"),
                          QStringLiteral("Tipo='Relativo'")) +
                    QStringLiteral("</Pasta></Entidade>"));
    // The folder has no object, so the point ties to the entity two levels up.
    TGISObjeto* pai = Acomp(v, QStringLiteral("Pai"))->GISObjeto();
    TGISObjeto* filho = Acomp(v, QStringLiteral("Pai/F/Filho"))->GISObjeto();
    ASSERT_TRUE(pai && filho);
    ASSERT_EQ(pai->Dependentes().size(), 1u);
    EXPECT_EQ(pai->Dependentes()[0], filho);
    // While tied, the point's Posicao reads the entity's position, P0.
    EXPECT_EQ(filho->Posicao(), P0);
    Carregar(v, QStringLiteral("<Entidade Nome='Pai'><Pasta Nome='F'>") +
                    Ponto(QStringLiteral("Filho"), QStringLiteral("000010N"), QStringLiteral("0000010E"),
                          QStringLiteral("Tipo='aBSOLUTO'")) +
                    QStringLiteral("</Pasta></Entidade>"));
    // Tipo matches 'Absoluto' ignoring case: the tie is dropped and the point stands at its own
    // (10, 10); this update carries no Posição for Pai, which keeps its position.
    EXPECT_TRUE(pai->Dependentes().empty());
    EXPECT_EQ(filho->Posicao(), GISPosicao(10, 10));
}

TEST_F(NosDoMapa, BadNumbersShapesAndEmptyLetters)
{
    TTreeViewXML v;
    auto* p = new TGISTreeNodeXMLPonto;
    v.addTopLevelItem(p);
    p->AtribuirXML(Ponto(QStringLiteral("P"), QStringLiteral("000001N"), QStringLiteral("0000001E"),
                         QStringLiteral("Forma='4' Letra='Q'")));
    ASSERT_NE(p->GISObjeto(), nullptr);
    auto* ponto = dynamic_cast<TGISPonto*>(p->GISObjeto());
    // An empty or missing letter keeps the one the point has.
    p->AtribuirXML(Ponto(QStringLiteral("P"), QStringLiteral("000001N"), QStringLiteral("0000001E"),
                         QStringLiteral("Forma='4' Letra=''")));
    // An empty letter keeps 'Q', and so does a missing one below.
    EXPECT_EQ(ponto->Letra, QLatin1Char('Q'));
    p->AtribuirXML(Ponto(QStringLiteral("P"), QStringLiteral("000001N"), QStringLiteral("0000001E"),
                         QStringLiteral("Forma='4'")));
    EXPECT_EQ(ponto->Letra, QLatin1Char('Q'));
    // Forma 6, -1 and x, and a non-numeric symbol, each throw EConvertError.
    const char* ruins[] = {"Forma='6'", "Forma='-1'", "Forma='x'", "Forma='5' Símbolo='?'"};
    for (const char* extra : ruins) {
        SCOPED_TRACE(extra);
        EXPECT_THROW(p->AtribuirXML(Ponto(QStringLiteral("P"), QStringLiteral("000001N"), QStringLiteral("0000001E"),
                                          QString::fromUtf8(extra))),
                     EConvertError);
    }
    // A latitude with letters among its digits fails to convert.
    EXPECT_THROW(p->AtribuirXML(Ponto(QStringLiteral("P"), QStringLiteral("12ab56N"), QStringLiteral("0000001E"))),
                 EConvertError);
    // A sector whose last value is bad keeps every value it had.
    auto* s = new TGISTreeNodeXMLSetor;
    v.addTopLevelItem(s);
    s->AtribuirXML(QStringLiteral("<Setor Nome='S' RaioExterno='2'>") + POS + QStringLiteral("</Setor>"));
    // RaioExterno='7' comes before the bad AnguloFinal, yet the radius stays 2: nothing is applied
    // when any value fails.
    EXPECT_THROW(s->AtribuirXML(QStringLiteral("<Setor Nome='S' RaioExterno='7' AnguloFinal='1.2.3'/>")),
                 EConvertError);
    EXPECT_DOUBLE_EQ(dynamic_cast<TGISAreaCircular*>(s->GISObjeto())->RaioExterno, 2.0);
}

// ---------------------------------------------------------------------------
// Ownership against the map and its layers

TEST_F(NosDoMapa, ANodeSharesItsInformationWithTheObjectItOwns)
{
    TMapa m;
    auto no = std::make_unique<TGISTreeNodeXMLPonto>();
    no->setText(0, QStringLiteral("P1"));
    no->Informacoes() << QStringLiteral("A=1");
    auto* o = new TGISPonto;
    o->Informacoes.Adicionar(QStringLiteral("B"), QStringLiteral("2"));
    no->AtribuirGISObjeto(o);
    EXPECT_EQ(&no->Informacoes(), &o->Informacoes.Lista());
    // After binding the node's list is the object's: the object's line comes first, then the
    // node's, then Nome from the caption.
    EXPECT_EQ(o->Informacoes.Lista(), (QStringList{"B=2", "A=1", "Nome=P1"}));
    EXPECT_EQ(ObterNoVinculado(o), no.get());
    // Without a map the layer does not take the object.
    no->AtribuirGISCamada(nullptr, m.camada);
    // A null map keeps the object out of every layer.
    EXPECT_EQ(m.camada->Objetos.Count(), 0);
    no->AtribuirGISCamada(&m.gis, m.camada);
    EXPECT_EQ(m.camada->Objetos.IndexOf(o), 0);
    // Another layer: the object moves there.
    auto* outra = new TGISCamada(QStringLiteral("Outra"));
    m.gis.Camadas().Add(outra);
    // Moving to another layer removes the object from the first.
    no->AtribuirGISCamada(&m.gis, outra);
    EXPECT_EQ(m.camada->Objetos.Count(), 0);
    EXPECT_EQ(outra->Objetos.IndexOf(o), 0);
    // Unbound, the node keeps a copy of the lines and the layer loses the object.
    no->AtribuirGISObjeto(nullptr);
    // Unbinding takes the object out of its layer and leaves the node its own copy of the lines.
    EXPECT_EQ(outra->Objetos.Count(), 0);
    EXPECT_EQ(no->Informacoes(), (QStringList{"B=2", "A=1", "Nome=P1"}));
    EXPECT_EQ(no->GISObjeto(), nullptr);
}

// A rebound or destroyed node frees its object even when the map holds it
// selected and the map's veto refuses every change.
TEST_F(NosDoMapa, FreeingAnObjectClearsTheMapsSelectionDespiteTheVeto)
{
    // Each case selects the object, then sets a veto that refuses every selection change; freeing
    // by any of the three ways must still clear the selection.
    enum Como { Rebind, Unbind, Destroy };
    for (Como como : {Rebind, Unbind, Destroy}) {
        SCOPED_TRACE(int(como));
        TMapa m;
        auto* no = new TGISTreeNodeXMLPonto;
        no->AtribuirGISCamada(&m.gis, m.camada);
        auto* o = new TGISPonto;
        no->AtribuirGISObjeto(o);
        m.gis.SelecionarObjeto(o);
        ASSERT_EQ(m.gis.ObjetoSelecionado(), o);
        m.gis.OnMudaObjetoSelecionado = [](QObject*, TGISObjeto*, bool& pode) { pode = false; };
        auto* novo = new TGISPonto;
        if (como == Rebind)
            no->AtribuirGISObjeto(novo);
        else if (como == Unbind)
            no->AtribuirGISObjeto(nullptr);
        else
            delete no;
        EXPECT_EQ(m.gis.ObjetoSelecionado(), nullptr);
        EXPECT_EQ(m.camada->Objetos.IndexOf(o), -1);
        // After a rebind the new object takes the old one's place in the layer.
        EXPECT_EQ(m.camada->Objetos.Count(), como == Rebind ? 1 : 0);
        // Drawing must not reach the freed object.
        m.gis.Desenhar();
        // The node owns novo only after a rebind; otherwise the test frees it, and deleting the
        // node takes its object from the layer.
        if (como != Destroy)
            delete no;
        if (como != Rebind)
            delete novo;
        EXPECT_EQ(m.camada->Objetos.Count(), 0);
    }
}

// A layer freed before the nodes leaves them their objects.
TEST_F(NosDoMapa, ALayerFreedFirstLeavesTheNodesTheirObjects)
{
    // Each way a layer can go away: removed, cleared, the whole map cleared, replaced in its slot,
    // or freed by the host, which takes it from the list and unbinds it from the nodes before
    // deleting it.
    const std::vector<std::pair<const char*, std::function<void(TMapa&)>>> modos = {
        {"Remove", [](TMapa& m) { m.gis.Camadas().Remove(m.camada); }},
        {"Clear", [](TMapa& m) { m.gis.Camadas().Clear(); }},
        {"Limpar", [](TMapa& m) { m.gis.Limpar(); }},
        {"Replaced", [](TMapa& m) { m.gis.Camadas().AtribuirGISCamada(0, new TGISCamada(QStringLiteral("X"))); }},
        {"ByTheHost",
         [](TMapa& m) {
             m.gis.Camadas().Extract(m.camada);
             DesvincularCamada(m.camada);
             delete m.camada;
         }},
    };
    for (const auto& [nome, liberar] : modos) {
        SCOPED_TRACE(nome);
        TMapa m;
        auto no = std::make_unique<TGISTreeNodeXMLPonto>();
        no->AtribuirGISCamada(&m.gis, m.camada);
        auto* o = new TGISPonto;
        no->AtribuirGISObjeto(o);
        no->Informacoes() << QStringLiteral("K=v");
        // An object of the layer that no node holds goes with the layer.
        m.camada->Objetos.Add(new TGISPonto);
        // The extra object the layer held with no node behind it goes with the layer.
        liberar(m);
        // The node drops the layer but keeps its object and lines; showing it and drawing the map
        // must not reach the freed layer.
        EXPECT_EQ(no->GISCamada(), nullptr);
        ASSERT_EQ(no->GISObjeto(), o);
        EXPECT_EQ(o->Informacoes.ObterValorCampoPorNome(QStringLiteral("K")), QStringLiteral("v"));
        no->MostrarNoMapa(true);
        m.gis.Desenhar();
    }
}

TEST_F(NosDoMapa, AMapDestroyedFirstIsLetGo)
{
    auto m = std::make_unique<TMapa>();
    TTreeViewXML v;
    Carregar(v, QStringLiteral("<Entidade Nome='E'>") + POS +
                    QStringLiteral("<Informações><Informação Rótulo='K' Valor='v'/></Informações></Entidade>"
                                   "<Pasta Nome='F'/>"));
    Ligar(v, &m->gis, m->camada);
    TGISTreeNodeAcompanhamentoXML* e = Acomp(v, QStringLiteral("E"));
    ASSERT_NE(e->GISObjeto(), nullptr);
    ASSERT_EQ(m->camada->Objetos.Count(), 1);
    // Destroying the map clears map and layer from every bound node, folders included, and frees
    // the entity's object with its layer.
    m.reset();
    EXPECT_EQ(e->Gis(), nullptr);
    EXPECT_EQ(e->GISCamada(), nullptr);
    // The map freed the object with its layer: the node no longer has it,
    // but keeps the lines it last bound.
    EXPECT_EQ(e->GISObjeto(), nullptr);
    EXPECT_EQ(e->Informacoes(), (QStringList{"K=v", "Nome=E"}));
    EXPECT_EQ(dynamic_cast<TGisTreeNodeXML*>(v.ObterNo(QStringLiteral("F")))->Gis(), nullptr);
    // The commands change nothing on a map that is gone.
    v.setCurrentItem(e);
    // Showing and fitting run with no map and change nothing.
    e->ExibirAcompanhamentoInteiro();
    e->Fit();
    // Bound again, the node makes a new object.
    Carregar(v, QStringLiteral("<Entidade Nome='E'>") + POS + QStringLiteral("</Entidade>"));
    // The update binds the node again and it makes a new object.
    EXPECT_NE(e->GISObjeto(), nullptr);
}

// ---------------------------------------------------------------------------
// Popup entries and commands

// Raiz(Meio(Neto), Filho) Topo(Meio2(Neto2)) Vazia
const QString ARVORE =
    QStringLiteral("<Pasta Nome='Raiz'><Pasta Nome='Meio'>") +
    Ponto(QStringLiteral("Neto"), QStringLiteral("000010N"), QStringLiteral("0000010E")) + QStringLiteral("</Pasta>") +
    Ponto(QStringLiteral("Filho"), QStringLiteral("000020N"), QStringLiteral("0000020E")) +
    QStringLiteral("</Pasta><Pasta Nome='Topo'><Pasta Nome='Meio2'>") +
    Ponto(QStringLiteral("Neto2"), QStringLiteral("000030N"), QStringLiteral("0000030E")) +
    QStringLiteral("</Pasta></Pasta><Pasta Nome='Vazia' Cor='1'/>");

TEST_F(NosDoMapa, PopupEntriesDependOnWhereTheObjectsAre)
{
    const QString ajustar = QStringLiteral("Ajustar este Acompanhamento à Janela");
    const QString exibirSub = QStringLiteral("Exibir Acompanhamentos subordinados");
    const QString exibirInteiro = QStringLiteral("Exibir este Acompanhamento inteiro");
    const QString esconderSub = QStringLiteral("Esconder Acompanhamentos subordinados");
    const QString esconderInteiro = QStringLiteral("Esconder este Acompanhamento inteiro");
    const QStringList doObjeto = {QStringLiteral("Exibir este Acompanhamento no Mapa"),
                                  QStringLiteral("Esconder este Acompanhamento do Mapa"), QStringLiteral("-"),
                                  QStringLiteral("Mostrar Rótulo"), QStringLiteral("Esconder Rótulo")};
    // Entries follow where objects lie below the node: Raiz and Meio have one right below, so the
    // subordinate entries appear; Topo's only object is two levels down, so only the whole-branch
    // entries and Ajustar appear; Vazia gets an empty menu; Filho holds its own object and adds
    // the object and label entries.
    const std::vector<std::pair<QString, QStringList>> casos = {
        {"Raiz", {ajustar, exibirSub, exibirInteiro, esconderSub, esconderInteiro}},
        {"Raiz/Meio", {ajustar, exibirSub, exibirInteiro, esconderSub, esconderInteiro}},
        {"Topo", {ajustar, exibirInteiro, esconderInteiro}},
        {"Vazia", {}},
        {"Raiz/Filho", QStringList{ajustar, exibirInteiro, esconderInteiro} + doObjeto},
    };
    TTreeViewXML v;
    Carregar(v, ARVORE);
    for (const auto& [caminho, esperado] : casos) {
        SCOPED_TRACE(caminho.toStdString());
        auto* no = dynamic_cast<TGisTreeNodeXML*>(v.ObterNo(caminho));
        ASSERT_NE(no, nullptr);
        v.setCurrentItem(no);
        QMenu menu;
        no->ConfigurarPopup(&menu);
        EXPECT_EQ(Textos(menu), esperado);
        // Actions belong to the menu, so they go with it, and only separators are disabled.
        for (QAction* a : menu.actions()) {
            EXPECT_EQ(a->parent(), &menu);
            EXPECT_EQ(a->isEnabled(), !a->isSeparator());
        }
    }
}

TEST_F(NosDoMapa, MenuItemsRunOnTheirNodeAndOutliveIt)
{
    TMapa m;
    TTreeViewXML v;
    Carregar(v, ARVORE);
    Ligar(v, &m.gis, m.camada);
    TGISTreeNodeAcompanhamentoXML* filho = Acomp(v, QStringLiteral("Raiz/Filho"));
    v.setCurrentItem(filho);
    QMenu menu;
    filho->ConfigurarPopup(&menu);
    auto acao = [&](const QString& texto) {
        for (QAction* a : menu.actions())
            if (a->text() == texto)
                return a;
        return static_cast<QAction*>(nullptr);
    };
    // Showing the object also turns on the hidden layer.
    acao(QStringLiteral("Exibir este Acompanhamento no Mapa"))->trigger();
    EXPECT_TRUE(filho->GISObjeto()->Visivel);
    EXPECT_TRUE(m.camada->Visivel);
    acao(QStringLiteral("Esconder este Acompanhamento do Mapa"))->trigger();
    EXPECT_FALSE(filho->GISObjeto()->Visivel);
    // Deleting the node takes its object from the layer, leaving the two other points; the menu's
    // actions must then run without reaching the deleted node.
    delete filho;
    EXPECT_EQ(m.camada->Objetos.Count(), 2);
    for (QAction* a : menu.actions())
        a->trigger();
    EXPECT_TRUE(v.isEnabled());
}

TEST_F(NosDoMapa, ShowAndHideCommandsReachTheirLevels)
{
    using TComando = void (TGisTreeNodeXML::*)();
    struct TCaso {
        const char* nome;
        std::function<void(TGISTreeNodeAcompanhamentoXML*)> comando;
        bool mostrar;
        std::array<bool, 3> visiveis;  // A, B, C afterwards
    };
    // Wraps a member command so it runs on the given node.
    auto de = [](TComando c) { return [c](TGISTreeNodeAcompanhamentoXML* n) { (n->*c)(); }; };
    // With A selected, ExibirInteiro shows all three levels, ExibirSubordinados shows A and B but
    // not C, and Mostrar shows A only; each hiding command ends with all three hidden.
    const std::vector<TCaso> casos = {
        {"ExibirInteiro", de(&TGisTreeNodeXML::ExibirAcompanhamentoInteiro), true, {true, true, true}},
        {"ExibirSubordinados", de(&TGisTreeNodeXML::ExibirAcompanhamentosSubordinados), true, {true, true, false}},
        {"Mostrar", [](TGISTreeNodeAcompanhamentoXML* n) { n->Mostrar(); }, true, {true, false, false}},
        {"EsconderInteiro", de(&TGisTreeNodeXML::EsconderAcompanhamentoInteiro), false, {false, false, false}},
        {"EsconderSubordinados", de(&TGisTreeNodeXML::EsconderAcompanhamentosSubordinados), false,
         {false, false, false}},
        {"Esconder", [](TGISTreeNodeAcompanhamentoXML* n) { n->Esconder(); }, false, {false, false, false}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TMapa m;
        TTreeViewXML v;
        // A(B(Pasta(C))): C lies at level 3 below A.
        Carregar(v, QStringLiteral("<Entidade Nome='A'>") + POS + QStringLiteral("<Ponto Nome='B' Latitude='000010N' Longitude='0000010E'>"
                                   "<Informações/><Pasta Nome='F'>") +
                        Ponto(QStringLiteral("C"), QStringLiteral("000020N"), QStringLiteral("0000020E")) +
                        QStringLiteral("</Pasta></Ponto></Entidade>"));
        Ligar(v, &m.gis, m.camada);
        TGISTreeNodeAcompanhamentoXML* n[3] = {Acomp(v, QStringLiteral("A")), Acomp(v, QStringLiteral("A/B")),
                                                Acomp(v, QStringLiteral("A/B/F/C"))};
        for (auto* x : n) {
            ASSERT_NE(x, nullptr);
            ASSERT_NE(x->GISObjeto(), nullptr);
            // Every object starts in the opposite of the expected state, and so does the layer.
            x->GISObjeto()->Visivel = !c.mostrar;
        }
        m.camada->Visivel = !c.mostrar;
        // The command runs on the selected node, whichever node's menu it came from.
        v.setCurrentItem(n[0]);
        // Run through C, but it acts on the selected node A.
        c.comando(n[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(n[i]->GISObjeto()->Visivel, c.visiveis[size_t(i)]) << i;
        // Showing shows the layer; hiding leaves it as it was.
        EXPECT_EQ(m.camada->Visivel, true);
        EXPECT_TRUE(v.isEnabled());
        // The view is enabled again and no override cursor is left after the command.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(NosDoMapa, FitTakesTheSelectedNodeAndItsChildren)
{
    TMapa m;
    TTreeViewXML v;
    Carregar(v, ARVORE + QStringLiteral("<Pasta Nome='Longe'>") +
                    Ponto(QStringLiteral("L"), QStringLiteral("100000S"), QStringLiteral("0500000W")) +
                    QStringLiteral("</Pasta>"));
    Ligar(v, &m.gis, m.camada);
    auto area = [&](const char* caminho) { return Acomp(v, QString::fromUtf8(caminho))->GISObjeto()->Area(); };
    // Fit covers the node's own object and those one level below: Raiz fits Filho alone, not Neto
    // two levels down, and Topo, whose only object is two levels down, leaves the projection as it
    // was.
    const std::vector<std::pair<QString, std::optional<TGISRet>>> casos = {
        {"Raiz", area("Raiz/Filho")},
        {"Raiz/Meio", area("Raiz/Meio/Neto")},
        {"Raiz/Filho", area("Raiz/Filho")},
        {"Longe", area("Longe/L")},
        // Objects only at level 2: nothing is fitted.
        {"Topo", std::nullopt},
    };
    for (const auto& [caminho, esperado] : casos) {
        SCOPED_TRACE(caminho.toStdString());
        // Each case starts from the same view, and the reference copies it before fitting the
        // expected area, so zoom and centre can be compared exactly.
        m.gis.Projecao()->FitToRect(GISRet(-300000, -600000, 300000, 600000));
        TGISProjecaoMercator referencia;
        referencia.Copiar(*m.gis.Projecao());
        referencia.CentroMundo = m.gis.Projecao()->CentroMundo;
        if (esperado)
            referencia.FitToRect(*esperado);
        auto* no = dynamic_cast<TGisTreeNodeXML*>(v.ObterNo(caminho));
        v.setCurrentItem(no);
        no->Fit();
        EXPECT_DOUBLE_EQ(m.gis.Projecao()->Zoom(), referencia.Zoom());
        EXPECT_EQ(m.gis.Projecao()->CentroMundo, referencia.CentroMundo);
        EXPECT_TRUE(v.isEnabled());
    }
}

TEST_F(NosDoMapa, LabelsFollowEverySelectedNodeWithAnObject)
{
    TMapa m;
    TTreeViewXML v;
    Carregar(v, ARVORE);
    Ligar(v, &m.gis, m.camada);
    TGISTreeNodeAcompanhamentoXML* filho = Acomp(v, QStringLiteral("Raiz/Filho"));
    TGISTreeNodeAcompanhamentoXML* neto = Acomp(v, QStringLiteral("Raiz/Meio/Neto"));
    TGISTreeNodeAcompanhamentoXML* neto2 = Acomp(v, QStringLiteral("Topo/Meio2/Neto2"));
    v.setCurrentItem(filho);
    neto2->setSelected(true);
    v.ObterNo(QStringLiteral("Vazia"))->setSelected(true);
    // Run from a node that is not selected itself.
    neto->MostrarRotulo();
    // Labels change on every selected node with an object, whichever node runs the command: Filho
    // and Neto2 are selected, Vazia has no object, and Neto, not selected, is left alone.
    EXPECT_TRUE(filho->GISObjeto()->RotuloVisivel);
    EXPECT_TRUE(neto2->GISObjeto()->RotuloVisivel);
    EXPECT_FALSE(neto->GISObjeto()->RotuloVisivel);
    filho->EsconderRotulo();
    EXPECT_FALSE(filho->GISObjeto()->RotuloVisivel);
    EXPECT_FALSE(neto2->GISObjeto()->RotuloVisivel);
    EXPECT_TRUE(v.isEnabled());
}

TEST_F(NosDoMapa, VerificaGISObjetoLooksAtExactlyTheLevelAsked)
{
    TTreeViewXML v;
    Carregar(v, ARVORE);
    auto* raiz = dynamic_cast<TGisTreeNodeXML*>(v.ObterNo(QStringLiteral("Raiz")));
    // With nothing selected even level 1 is false; with Raiz selected, level 0 is Raiz itself with
    // no object, 1 finds Filho, 2 finds Neto, nothing lies at 3, and -1 is true here.
    EXPECT_FALSE(raiz->VerificaGISObjeto(1));  // nothing selected
    v.setCurrentItem(raiz);
    EXPECT_FALSE(raiz->VerificaGISObjeto(0));
    EXPECT_TRUE(raiz->VerificaGISObjeto(1));
    EXPECT_TRUE(raiz->VerificaGISObjeto(2));
    EXPECT_FALSE(raiz->VerificaGISObjeto(3));
    EXPECT_TRUE(raiz->VerificaGISObjeto(-1));
}

}  // namespace

TEST_F(NosDoMapa, EntitiesNestedBeyondTheLimitAreRefusedWhole)
{
    // Builds n entities nested inside one another, each with a relative position and a symbol.
    auto aninhadas = [](int n) {
        return QStringLiteral("<Entidade Nome='E' Símbolo='1'><Posição Latitude='000100N' Longitude='0000100E' "
                              "Tipo='Relativo'/>")
                   .repeated(n) +
               QStringLiteral("</Entidade>").repeated(n);
    };
    TTreeViewXML v;
    Carregar(v, QStringLiteral("<Entidade Nome='A'/>"));
    // Deep enough to exhaust the worker's stack when walked by recursion.
    // The root, n entities and the innermost position: n + 2 levels.
    for (int n : {TPreparaAtualizacao::PROFUNDIDADE_MAXIMA - 1, 100000}) {
        SCOPED_TRACE(n);
        // With n = PROFUNDIDADE_MAXIMA - 1 the tree has one level beyond the limit; Atualizar
        // itself throws, no update is left running and the view still holds only A.
        EXPECT_THROW(v.Atualizar(QStringLiteral("<R>") + aninhadas(n) + QStringLiteral("</R>")), Exception);
        EXPECT_EQ(TPreparaAtualizacao::Instancias(), 0);
        ASSERT_EQ(v.topLevelItemCount(), 1);
        EXPECT_EQ(v.topLevelItem(0)->text(0), "A");
        EXPECT_EQ(v.topLevelItem(0)->childCount(), 0);
    }
    // The deepest nesting accepted: every level a node.
    Carregar(v, aninhadas(TPreparaAtualizacao::PROFUNDIDADE_MAXIMA - 2));
    // PROFUNDIDADE_MAXIMA - 2 entities give exactly PROFUNDIDADE_MAXIMA levels; the new chain is
    // the second top-level node after A and is followed down first children, one node per entity.
    int niveis = 0;
    for (QTreeWidgetItem* no = v.topLevelItem(1); no; no = no->childCount() ? no->child(0) : nullptr)
        ++niveis;
    EXPECT_EQ(niveis, TPreparaAtualizacao::PROFUNDIDADE_MAXIMA - 2);
}
