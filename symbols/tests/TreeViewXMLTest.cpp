// The XML tree view: binding nodes, matching, look-ups, the registry and the
// shared XML routines.
#include "ArvoreXMLTeste.h"

#include "halvium/Informacoes.h"
#include "merrowin/Texto.h"
#include "sondrik/TagsXML.h"
#include "sondrik/TreeViewXMLBD.h"
#include "halvium/VisualizadorInformacoesXML.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <QTemporaryDir>
#include <memory>

namespace {

// Dereferences the document's root without checking it; every document in these tests has one.
const TNoXML& Raiz(const TDocumentoXML& d) { return *d.Raiz(); }

// Builds a test node with a caption and identification lines, as a child of pai or, when pai is
// null, as a top-level item of v.
TNoTeste* Novo(QTreeWidgetItem* pai, TTreeViewXML& v, const QString& texto, const QStringList& ident = {})
{
    auto* n = new TNoTeste;
    n->setText(0, texto);
    n->Identificacao = ident;
    if (pai)
        pai->addChild(n);
    else
        v.addTopLevelItem(n);
    return n;
}

}  // namespace

TEST(TagsXML, FixedTexts)
{
    // The header declares ISO-8859-1, which is why files are written with GravarArquivoLatin1.
    EXPECT_EQ(CABECALHOXML, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    EXPECT_EQ(CABECALHO_XML, CABECALHOXML);
    EXPECT_EQ(PULALINHA, QStringLiteral("\r\n"));
    EXPECT_TRUE(RODAPE_XML.isEmpty());
    EXPECT_EQ(ParaLatin1(_INFORMACOES_), QByteArray("Informa\xe7\xf5" "es"));
}

TEST(TreeNodeXML, CaptionRule)
{
    // Caption rule: the Nome attribute if present, even when empty; otherwise the first
    // attribute's value; otherwise the tag.
    struct { const char* xml; const char* caption; } casos[] = {
        {"<Item Nome='N' Cor='3'/>", "N"},
        {"<Item Cor='3' Outro='x'/>", "3"},  // the first attribute's value
        {"<Item/>", "Item"},
        {"<Item Nome=''/>", ""},
    };
    for (auto c : casos) {
        TDocumentoXML d(QString::fromUtf8(c.xml));
        TNoTeste n;
        EXPECT_TRUE(n.AtribuirNoXML(Raiz(d)));
        EXPECT_EQ(n.text(0), QString::fromUtf8(c.caption)) << c.xml;
    }
}

TEST(TreeNodeXML, BindingReadsColourSymbolIdentificationAndMergesInformation)
{
    TNoTeste n;
    // Lines already in the node before binding; the XML below must merge into them.
    n.Informacoes() = QStringList{QStringLiteral("Velho=1"), QStringLiteral("Area=2")};
    TDocumentoXML d(QStringLiteral("<Item Nome='A' Cor='255' Símbolo='4'><Identificadores>"
                                   "<Identificador Rótulo='k' Valor='7'/></Identificadores>"
                                   "<Informações><Informação Rótulo='area' Valor='9'/>"
                                   "<Informação Rótulo='Novo' Valor='x'/></Informações></Item>"));
    ASSERT_TRUE(n.AtribuirNoXML(Raiz(d)));
    // Cor is parsed as an integer, and Símbolo sets both the image and the selected index.
    EXPECT_EQ(n.Cor, 255);
    EXPECT_EQ(n.ImageIndex, 4);
    EXPECT_EQ(n.SelectedIndex, 4);
    // Each Identificador becomes a "label=value" line.
    EXPECT_EQ(n.Identificacao, QStringList{QStringLiteral("k=7")});
    // Older lines stay, a known label (any case) gets the new value.
    EXPECT_EQ(n.Informacoes(), (QStringList{QStringLiteral("Velho=1"), QStringLiteral("Area=9"),
                                            QStringLiteral("Novo=x")}));
    // A shared list is the one changed.
    QStringList doObjeto;
    // After sharing, binding writes into doObjeto, which starts empty and so ends with the two XML
    // lines.
    n.CompartilharInformacoes(&doObjeto);
    n.AtribuirNoXML(Raiz(d));
    EXPECT_EQ(doObjeto.size(), 2);

    TDocumentoXML ruim(QStringLiteral("<Item Cor='vermelho'/>"));
    // A Cor that is not numeric raises EConvertError.
    EXPECT_THROW(n.AtribuirNoXML(Raiz(ruim)), EConvertError);
}

TEST(TreeNodeXML, Identifica)
{
    TNoTeste n;
    n.Identificacao = {QStringLiteral("Codigo=10"), QStringLiteral("Tipo=A")};
    // Identifica needs the same set of pairs in any order, with labels compared ignoring case but
    // values exactly; a missing or extra pair fails, and an empty list never identifies, even
    // against an empty identification.
    EXPECT_TRUE(n.Identifica({QStringLiteral("tipo=A"), QStringLiteral("CODIGO=10")}));
    EXPECT_FALSE(n.Identifica({QStringLiteral("Tipo=a"), QStringLiteral("Codigo=10")}));
    EXPECT_FALSE(n.Identifica({QStringLiteral("Codigo=10")}));
    EXPECT_FALSE(n.Identifica({QStringLiteral("Codigo=10"), QStringLiteral("Outro=A")}));
    EXPECT_FALSE(n.Identifica({}));
    n.Identificacao.clear();
    EXPECT_FALSE(n.Identifica({}));
}

TEST(TreeViewXML, ObterXMLStringsEscapesNamesAndValues)
{
    // Each line is split at '=' into label and value, and both are escaped, so '&' becomes &amp;
    // and '<' becomes &lt;.
    const QString xml = ObterXMLStrings(_INFORMACOES_, _INFORMACAO_, _ROTULO_, _VALOR_,
                                        {QStringLiteral("A&B=1<2"), QStringLiteral("Vazio=")});
    EXPECT_EQ(ParaLatin1(xml), QByteArray("<Informa\xe7\xf5" "es>\r\n"
                                          "<Informa\xe7\xe3o R\xf3tulo=\"A&amp;B\" Valor=\"1&lt;2\"/>\r\n"
                                          "<Informa\xe7\xe3o R\xf3tulo=\"Vazio\" Valor=\"\"/>\r\n"
                                          "</Informa\xe7\xf5" "es>"));
    // The text reads back as the same lines.
    TDocumentoXML d(QStringLiteral("<X>") + xml + QStringLiteral("</X>"));
    QStringList lida;
    AtribuirListaXML(Raiz(d), _INFORMACOES_, _INFORMACAO_, _ROTULO_, _VALOR_, lida, true);
    EXPECT_EQ(lida, (QStringList{QStringLiteral("A&B=1<2"), QStringLiteral("Vazio=")}));
}

TEST(TreeViewXML, MatchingByCaptionAndIdentification)
{
    // Two top-level "A" nodes told apart only by k, and a child "F" under a1.
    TTreeViewXML v;
    TNoTeste* a1 = Novo(nullptr, v, QStringLiteral("A"), {QStringLiteral("k=1")});
    TNoTeste* a2 = Novo(nullptr, v, QStringLiteral("A"), {QStringLiteral("k=2")});
    TNoTeste* filho = Novo(a1, v, QStringLiteral("F"));
    // Factory used only in the last lookup, to supply the caption rule of a node class.
    const TClasseNoXML classe = [] { return new TNoTeste; };
    struct { const char* xml; QTreeWidgetItem* pai; TTreeNodeXML* esperado; } casos[] = {
        {"<Item Nome='A'><Identificadores><Identificador Rótulo='k' Valor='2'/></Identificadores></Item>", nullptr, a2},
        {"<Item Nome='A'><Identificadores><Identificador Rótulo='k' Valor='3'/></Identificadores></Item>", nullptr,
         nullptr},
        {"<Item Nome='A'/>", nullptr, a1},           // no identification: the first of that caption
        {"<Item Nome=''/>", nullptr, nullptr},       // empty name matches nothing
        {"<Item Nome='F'/>", nullptr, nullptr},      // only among the parent's children
        {"<Item Nome='F'/>", a1, filho},
        {"<A/>", nullptr, a1},                        // no name attribute: the tag
        {"<Item Cor='1' Outro='A'/>", nullptr, nullptr},  // tag "Item" matches nothing...
    };
    for (auto c : casos) {
        TDocumentoXML d(QString::fromUtf8(c.xml));
        // An empty TClasseNoXML gives no caption fallback.
        EXPECT_EQ(v.ObterNoPeloXML(c.pai, Raiz(d), TClasseNoXML()), c.esperado) << c.xml;
    }
    // ...but the caption a node of the class would take (the first
    // attribute's value) is tried next.
    Novo(nullptr, v, QStringLiteral("1"));
    TDocumentoXML d(QStringLiteral("<Item Cor='1' Outro='A'/>"));
    TTreeNodeXML* achado = v.ObterNoPeloXML(nullptr, Raiz(d), classe);
    ASSERT_NE(achado, nullptr);
    EXPECT_EQ(achado->text(0), QStringLiteral("1"));
    // Another name attribute.
    v.AtributoNome = QStringLiteral("Outro");
    // With AtributoNome set to "Outro", the name is the value 'A', so a1 is found.
    EXPECT_EQ(v.ObterNoPeloXML(nullptr, Raiz(d), TClasseNoXML()), a1);
}

TEST(TreeViewXML, LookUps)
{
    TTreeViewXML v;
    TNoTeste* abc = Novo(nullptr, v, QStringLiteral("Abc"), {QStringLiteral("k=1")});
    TNoTeste* ab = Novo(abc, v, QStringLiteral("ab"), {QStringLiteral("k=1")});
    TNoTeste* outro = Novo(nullptr, v, QStringLiteral("xAb"));
    // Partial matches a prefix, so "xAb" never matches "ab". Case-sensitive matching rejects
    // "Abc", and exact case-insensitive matching rejects "Abc" for its length. Results come in
    // tree order.
    struct { TSearchFlags flags; QList<QTreeWidgetItem*> esperado; } casos[] = {
        {0, {ab}},
        {sfPartial, {ab}},
        {sfCaseInsensitive, {ab}},
        {sfPartial | sfCaseInsensitive, {abc, ab}},
    };
    for (auto& c : casos) {
        // nos starts with outro, which does not survive: ObterNos replaces the list's contents.
        QList<QTreeWidgetItem*> nos{outro};
        v.ObterNos(nos, QStringLiteral("ab"), c.flags);
        EXPECT_EQ(nos, c.esperado) << c.flags;
    }
    // The search starts after the given node in tree order, and gives nullptr past the last match.
    EXPECT_EQ(v.ObterPrimeiroNo(QStringLiteral("ab"), nullptr, sfPartial | sfCaseInsensitive), abc);
    EXPECT_EQ(v.ObterPrimeiroNo(QStringLiteral("ab"), abc, sfPartial | sfCaseInsensitive), ab);
    EXPECT_EQ(v.ObterPrimeiroNo(QStringLiteral("ab"), ab, sfPartial | sfCaseInsensitive), nullptr);

    // Path of exact captions joined by '/'; the partial "a" finds nothing.
    EXPECT_EQ(v.ObterNo(QStringLiteral("Abc/ab")), ab);
    EXPECT_EQ(v.ObterNo(QStringLiteral("Abc/a")), nullptr);
    EXPECT_EQ(ObterCaminho(ab, QStringLiteral("\\")), QStringLiteral("Abc\\ab"));

    // Identification lookup gives the first node in tree order that is not a link.
    EXPECT_EQ(v.ObterNo(QStringList{QStringLiteral("k=1")}), abc);
    abc->Link = true;  // links are never the node an identification names
    EXPECT_EQ(v.ObterNo(QStringList{QStringLiteral("k=1")}), ab);
    QList<TTreeNodeXML*> identificados;
    // The list form compares labels ignoring case ("K=1") and still includes abc, although it is
    // now a link.
    v.ObterNos(identificados, {QStringLiteral("K=1")});
    EXPECT_EQ(identificados, (QList<TTreeNodeXML*>{abc, ab}));
}

TEST(TreeViewXML, LinksCopyTheirTargetOrStayOrdinary)
{
    TTreeViewXML v;
    TNoTeste* alvo = Novo(nullptr, v, QStringLiteral("Alvo"), {QStringLiteral("k=1")});
    alvo->Cor = 42;
    alvo->ImageIndex = 3;
    TNoTeste* link = Novo(nullptr, v, QStringLiteral("x"));
    TDocumentoXML d(QStringLiteral("<Item Nome='L' Link='SIM'><Identificadores>"
                                   "<Identificador Rótulo='k' Valor='1'/></Identificadores></Item>"));
    // Link='SIM' and an identification naming alvo turn the node into a link that copies its
    // target's caption, colour and image index.
    link->AtribuirNoXML(Raiz(d));
    EXPECT_TRUE(link->Link);
    EXPECT_EQ(link->text(0), QStringLiteral("Alvo"));
    EXPECT_EQ(link->Cor, 42);
    EXPECT_EQ(link->ImageIndex, 3);
    EXPECT_EQ(link->ObterNoLink(), alvo);

    TNoTeste* orfao = Novo(nullptr, v, QStringLiteral("x"));
    TDocumentoXML d2(QStringLiteral("<Item Nome='O' Link='sim'><Identificadores>"
                                    "<Identificador Rótulo='k' Valor='9'/></Identificadores></Item>"));
    // No node carries k=9, so the node stays ordinary and keeps its own caption "O".
    orfao->AtribuirNoXML(Raiz(d2));
    EXPECT_FALSE(orfao->Link);
    EXPECT_EQ(orfao->text(0), QStringLiteral("O"));
}

TEST(TreeViewXML, RegistryComparesTagsWithoutCase)
{
    RegistrarClassesDeTeste();
    TClasseNoXML c;
    EXPECT_TRUE(TTreeViewXML::ObterRefClassPeloTag(QStringLiteral("ITEM"), c));
    EXPECT_TRUE(bool(c));
    EXPECT_TRUE(TTreeViewXML::ObterRefClassPeloTag(QStringLiteral("grupo"), c));
    EXPECT_FALSE(bool(c));  // transparent
    EXPECT_FALSE(TTreeViewXML::ObterRefClassPeloTag(QStringLiteral("Nada"), c));
    try {
        // Registering a tag already known in another case raises ERegistroXML quoting the spelling
        // that was given.
        TTreeViewXML::RegistrarClasse(QStringLiteral("iTem"), TClasseNoXML());
        FAIL();
    } catch (const ERegistroXML& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("A Tag <iTem> ja foi registrada!!"));
    }
    try {
        TTreeViewXML::RemoverRegistroClasse(QStringLiteral("Nada"));
        FAIL();
    } catch (const ERegistroXML& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("A Tag <Nada> não foi registrada!!"));
    }
    TTreeViewXML::RegistrarClasse(QStringLiteral("Temporaria"), TClasseNoXML());
    // Removal also ignores case.
    TTreeViewXML::RemoverRegistroClasse(QStringLiteral("TEMPORARIA"));
    EXPECT_FALSE(TTreeViewXML::ObterRefClassPeloTag(QStringLiteral("Temporaria"), c));
}

TEST(TreeViewXML, RemovingByIdentificationAsksAndSkipsNodesFreedWithAnAncestor)
{
    TTreeViewXML v;
    TNoTeste* pai = Novo(nullptr, v, QStringLiteral("P"), {QStringLiteral("k=1")});
    Novo(pai, v, QStringLiteral("C"), {QStringLiteral("k=1")});
    TNoTeste* poupado = Novo(nullptr, v, QStringLiteral("Q"), {QStringLiteral("k=1")});
    int perguntas = 0;
    // AoExcluirNo is asked once for each candidate; setting pode to false keeps the node.
    v.AoExcluirNo = [&](TTreeViewXML*, QTreeWidgetItem* no, bool& pode) {
        ++perguntas;
        pode = no != poupado;
    };
    v.ExcluirTodosOsNos({QStringLiteral("k=1")});
    EXPECT_EQ(Desenho(v), QStringLiteral("Q"));
    EXPECT_EQ(perguntas, 2);  // P and Q; C went with P
}

TEST(TreeViewXML, ReadRefusesBadFilesAndFillsFromLatin1)
{
    RegistrarClassesDeTeste();
    QTemporaryDir dir;
    const QString ruim = dir.filePath(QStringLiteral("ruim.xml"));
    // An unclosed Item makes the file invalid, reported with the fixed format message.
    GravarArquivoLatin1(ruim, QStringLiteral("<R><Item Nome='A'></R>"));
    TTreeViewXML v;
    try {
        v.Ler(ruim, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo em formato inválido!"));
    }
    // A well-formed file nested too deep is refused for its depth.
    const QString fundo = dir.filePath(QStringLiteral("fundo.xml"));
    // A thousand nested Items exceed the depth limit, which is named in a message that begins with
    // this prefix.
    GravarArquivoLatin1(fundo, QStringLiteral("<R>") + QStringLiteral("<Item Nome='A'>").repeated(1000)
                                   + QStringLiteral("</Item>").repeated(1000) + QStringLiteral("</R>"));
    try {
        v.Ler(fundo, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("XML com aninhamento mais profundo que o limite de ")))
            << e.Mensagem().toStdString();
    }
    const QString bom = dir.filePath(QStringLiteral("bom.xml"));
    GravarArquivoLatin1(bom, CABECALHOXML + PULALINHA + QStringLiteral("<R><Item Nome='Ação'/></R>"));
    v.Ler(bom, false);
    // The tree is checked only after EsperarAtualizacoes reports that the updates arrived.
    ASSERT_TRUE(EsperarAtualizacoes());
    EXPECT_EQ(Desenho(v), QStringLiteral("Ação"));
}

namespace {
// Parse rule that adds its single line to the generated XML.
class TRegraTeste : public TParseTableXML {
public:
    QString linha;
    void GerarXML(QStringList& xml) override { xml << linha; }
};
}  // namespace

TEST(TreeViewXMLBD, ExecutarEscapesEveryAmpersandAndLoads)
{
    RegistrarClassesDeTeste();
    TTreeViewXMLBD v;
    v.ElementoRaiz = QStringLiteral("Raiz");
    auto* r1 = new TRegraTeste;
    r1->linha = QStringLiteral("<Item Nome='A & B'/>");
    auto* r2 = new TRegraTeste;
    r2->linha = QStringLiteral("<Item Nome='C &amp; D'/>");
    v.Parses.Add(r1);
    v.Parses.Add(r2);
    QStringList vistos;
    // Keeps the generated XML lines the first time the progress state is "Abertura".
    v.OnProgresso = [&](TTreeViewXML*, TPreparaAtualizacao* t) {
        if (t->Estado() == QLatin1String("Abertura") && vistos.isEmpty())
            vistos = t->XML().split(PULALINHA);
    };
    v.Executar();
    ASSERT_TRUE(EsperarAtualizacoes());
    // Every '&' is escaped, even one that already starts "&amp;", so after parsing each caption
    // equals its raw line's text.
    EXPECT_EQ(vistos.mid(0, 4), (QStringList{CABECALHO_XML, QStringLiteral("<Raiz>"),
                                             QStringLiteral("<Item Nome='A &amp; B'/>"),
                                             QStringLiteral("<Item Nome='C &amp;amp; D'/>")}));
    EXPECT_EQ(Desenho(v), QStringLiteral("A & B C &amp; D"));
    // Only two parses were added; index 2 raises EListError.
    EXPECT_THROW(v.Parses.Items(2), EListError);
}

TEST(TreeViewXML, SelectionShowsTheNodesInformationAndPopupTakesNodeItems)
{
    class TNoComMenu : public TNoTeste {
    public:
        // Each node adds an action with its own caption to the popup.
        void ConfigurarPopup(QMenu* menu) override { menu->addAction(text(0)); }
    };
    TTreeViewXML v;
    auto viewer = std::make_unique<TVisualizadorInformacoesXML>();
    viewer->Rotulo = _ROTULO_;
    viewer->Valor = _VALOR_;
    v.FrameDeInformacoes = viewer.get();
    auto* a = new TNoComMenu;
    a->setText(0, QStringLiteral("A"));
    a->Informacoes() = QStringList{QStringLiteral("Vazão=1 < 2"), QStringLiteral("Área=3")};
    auto* b = new TNoComMenu;
    b->setText(0, QStringLiteral("B"));
    v.addTopLevelItem(a);
    v.addTopLevelItem(b);
    v.setCurrentItem(a);
    EXPECT_EQ(viewer->Informacoes(), a->Informacoes());

    // A viewer destroyed is never used again.
    viewer.reset();
    v.setCurrentItem(b);

    QMenu menu;
    menu.addAction(QStringLiteral("Fixo"));
    v.PopupMenu = &menu;
    v.resize(200, 200);
    for (QTreeWidgetItem* no : {static_cast<QTreeWidgetItem*>(a), static_cast<QTreeWidgetItem*>(b)}) {
        // A context-menu event at the centre of the item's row.
        QContextMenuEvent e(QContextMenuEvent::Mouse, v.visualItemRect(no).center());
        QCoreApplication::sendEvent(v.viewport(), &e);
        menu.hide();
        // Right-clicking selects the node.
        EXPECT_EQ(v.currentItem(), no);
        QStringList textos;
        for (QAction* acao : menu.actions())
            textos << acao->text();
        // The menu holds the fixed action plus only this node's action, so entries from the
        // previous node do not pile up.
        EXPECT_EQ(textos, (QStringList{QStringLiteral("Fixo"), no->text(0)}));
    }
}

TEST(TreeViewXML, DoubleClickOnASelectedLinkSelectsItsTarget)
{
    TTreeViewXML v;
    v.resize(300, 200);
    TNoTeste* alvo = Novo(nullptr, v, QStringLiteral("Alvo"), {QStringLiteral("k=1")});
    TNoTeste* link = Novo(nullptr, v, QStringLiteral("x"), {QStringLiteral("k=1")});
    // TransformarEmLink relies on the other node sharing the same identification.
    link->TransformarEmLink();
    ASSERT_TRUE(link->Link);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    const QPoint p = v.visualItemRect(link).center();
    // On a real X server the move arrives through the server: wait for it.
    QTest::mouseMove(v.viewport(), p);
    // Waits up to 30 s for the pointing-hand cursor over the link.
    QTest::qWaitFor([&] { return v.cursor().shape() == Qt::PointingHandCursor; }, 30000);
    EXPECT_EQ(v.cursor().shape(), Qt::PointingHandCursor);
    v.setCurrentItem(link);
    QTest::mouseDClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    // Double-clicking a link that is already selected moves the selection to its target.
    EXPECT_EQ(v.currentItem(), alvo);
    QTest::mouseMove(v.viewport(), v.visualItemRect(alvo).center());
    // Away from the link, the cursor changes back.
    QTest::qWaitFor([&] { return v.cursor().shape() != Qt::PointingHandCursor; }, 30000);
    EXPECT_NE(v.cursor().shape(), Qt::PointingHandCursor);
}
