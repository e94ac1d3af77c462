/*
 * Tests TDocumentoXML, which turns XML text into a tree of TNoXML nodes. The tests check that
 * nodes keep their written order, whitespace text and attribute order, and that names are found
 * exactly with Filho and by local name with Localizar. Malformed text must raise EXMLInvalido with
 * a line and column, and it must leave the document empty. Any DOCTYPE must be refused. Deep
 * nesting, a node count above MAXIMO_DE_NOS and mutated text must end in either a tree or that
 * error.
 */
#include "sondrik/DocumentoXML.h"
#include "EntradasHostis.h"

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Writes each child as one string: an element by its name, and any other node by a type prefix and
// its value. A single list comparison then checks both the order and the kind of the children.
QStringList NomesDosFilhos(const TNoXML* no)
{
    QStringList r;
    for (const TNoXML* f : no->Filhos()) {
        switch (f->Tipo()) {
        case TTipoNoXML::Elemento: r << f->Nome(); break;
        case TTipoNoXML::Texto: r << "#text:" + f->Valor(); break;
        case TTipoNoXML::CDATA: r << "#cdata:" + f->Valor(); break;
        case TTipoNoXML::Comentario: r << "#comment:" + f->Valor(); break;
        case TTipoNoXML::Instrucao: r << "#pi:" + f->Nome() + " " + f->Valor(); break;
        }
    }
    return r;
}

TEST(DocumentoXML, NodesInWrittenOrderWithWhitespaceKept)
{
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
        "<!--antes--><Quelvo B=\"2\" A=\"1\" xmlns=\"urn:x\" xmlns:p=\"urn:p\">\r\n"
        "<Camada Nome=\"Hidrografia &amp; Rios\" />\r\n"
        "  <!--c--><?proc dados?><![CDATA[<cru>]]>texto<p:Visao Zoom=\"1.000\"/>\r\n"
        "</Quelvo>");
    TDocumentoXML doc(xml);
    const TNoXML* raiz = doc.Raiz();
    ASSERT_NE(raiz, nullptr);
    EXPECT_EQ(raiz->Nome(), "Quelvo");
    // The top level holds only the leading comment and the root; the XML declaration is not listed
    // among the nodes.
    ASSERT_EQ(doc.Nos().size(), 2);
    EXPECT_EQ(doc.Nos()[0]->Tipo(), TTipoNoXML::Comentario);
    EXPECT_EQ(doc.Nos()[1], raiz);

    // Attributes in written order, namespace declarations among them.
    QStringList atributos;
    for (const auto& a : raiz->Atributos())
        atributos << a.first + "=" + a.second;
    // Namespace declarations stay in Atributos like any other attribute, and the order is as
    // written, not sorted, so B comes before A.
    EXPECT_EQ(atributos, QStringList({"B=2", "A=1", "xmlns=urn:x", "xmlns:p=urn:p"}));

    // The input ends its lines with CR LF, yet the whitespace text nodes hold only LF.
    EXPECT_EQ(NomesDosFilhos(raiz),
              QStringList({"#text:\n", "Camada", "#text:\n  ", "#comment:c", "#pi:proc dados", "#cdata:<cru>",
                           "#text:texto", "p:Visao", "#text:\n"}));
    EXPECT_EQ(raiz->Elementos().size(), 2);
    EXPECT_EQ(raiz->Filho("Camada")->Atributo("Nome"), "Hidrografia & Rios");
    EXPECT_FALSE(raiz->Filho("Camada")->TemAtributo("Cor"));
    EXPECT_EQ(raiz->Filho("Camada")->Atributo("Cor", "x"), "x");
    // Filho compares the full qualified name, so the prefixed p:Visao is not found under the name
    // Visao.
    EXPECT_EQ(raiz->Filho("Visao"), nullptr); // exact name
    const TNoXML* visao = raiz->Localizar("Visao"); // by local name
    ASSERT_NE(visao, nullptr);
    EXPECT_EQ(visao->Nome(), "p:Visao");
    EXPECT_EQ(visao->NomeLocal(), "Visao");
    EXPECT_EQ(visao->Pai(), raiz);
    // Texto joins the text and CDATA of the subtree in order: LF, then LF and two spaces, then the
    // CDATA content, then texto, then the last LF. The comment and the processing instruction add
    // nothing.
    EXPECT_EQ(raiz->Texto(), "\n\n  <cru>texto\n");
    EXPECT_EQ(raiz->Filho("Camada")->Linha(), 3);
}

// A compact and an indented text differ in their child count: the
// whitespace between elements is text of its own.
TEST(DocumentoXML, IndentationCountsAsChildNodes)
{
    TDocumentoXML compacto("<No Nome=\"a\"><Identificadores/><Informações/></No>");
    TDocumentoXML indentado("<No Nome=\"a\">\n  <Identificadores/>\n  <Informações/>\n</No>");
    // The indented text adds three whitespace runs between and around the two elements, so the
    // root has 2 + 3 = 5 children.
    EXPECT_EQ(compacto.Raiz()->Filhos().size(), 2);
    EXPECT_EQ(indentado.Raiz()->Filhos().size(), 5);
    EXPECT_NE(indentado.Raiz()->Filho("Informações"), nullptr);
}

TEST(DocumentoXML, DeclaredEncodingIsIgnored)
{
    // The input is already a QString, so the declared ISO-8859-1 must not cause ç or ó to be
    // decoded a second time.
    TDocumentoXML doc(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"ção\">ó</a>"));
    EXPECT_EQ(doc.Raiz()->Atributo("v"), QStringLiteral("ção"));
    EXPECT_EQ(doc.Raiz()->Texto(), QStringLiteral("ó"));
}

TEST(DocumentoXML, WebAnswerFoundByLocalName)
{
    TDocumentoXML doc(
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        "<DataSet xmlns=\"urn:x\"><diffgr:diffgram xmlns:diffgr=\"urn:d\"><NewDataSet><Table><Media>1.5</Media>"
        "</Table></NewDataSet></diffgr:diffgram></DataSet></soap:Body></soap:Envelope>");
    // Localizar searches descendants at any depth by local name, passing through the soap and
    // diffgr prefixes and the default namespace on the way.
    const TNoXML* ds = doc.Raiz()->Localizar("NewDataSet");
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->Localizar("Media")->Texto(), "1.5");
    EXPECT_EQ(doc.Raiz()->Localizar("Nada"), nullptr);
}

// One malformed text and the line its error must report.
struct CasoErro {
    const char* xml;
    qint64 linha;
};

TEST(DocumentoXML, ErrorsCarryLineAndColumn)
{
    const CasoErro casos[] = {
        {"", 1},
        {"   ", 1},
        {"<a>", 1},
        {"<a>\n<b></a>", 2},
        {"<a/><b/>", 1},
        {"<a x=\"1\" x=\"2\"/>", 1},
        {"<a>&nada;</a>", 1},
        {"<a>\n\n&</a>", 3},
        {"<a><</a>", 1},
        {"texto", 1},
    };
    for (const CasoErro& c : casos) {
        SCOPED_TRACE(c.xml);
        // The document starts out loaded, so the checks after the catch prove that a failed
        // Carregar also clears the earlier tree.
        TDocumentoXML doc("<ok/>");
        try {
            doc.Carregar(QString::fromUtf8(c.xml));
            ADD_FAILURE() << "accepted";
        } catch (const EXMLInvalido& e) {
            EXPECT_EQ(e.Linha(), c.linha);
            EXPECT_GE(e.Coluna(), 0);
            EXPECT_FALSE(e.Motivo().isEmpty());
            EXPECT_TRUE(e.Mensagem().contains(QString::number(c.linha)));
        }
        EXPECT_EQ(doc.Raiz(), nullptr); // a failed load leaves nothing behind
        EXPECT_TRUE(doc.Nos().isEmpty());
    }
}

// No DTD is ever read: an external entity naming a local file, a parameter
// entity and the nested-entity expansion attack are all refused, and the
// file's text never shows up.
TEST(DocumentoXML, DoctypeIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString segredo = dir.filePath("segredo.txt");
    GravarBytes(segredo, "SEGREDO-123");
    const QString url = QUrl::fromLocalFile(segredo).toString();
    // Entity a holds the text, and each of the nine entities b to j holds ten references to the
    // entity before it, so &j; would expand to 10^9 copies of a.
    QString risos = "<!DOCTYPE r [<!ENTITY a \"hahahahaha\">";
    for (int i = 1; i < 10; ++i)
        risos += QString("<!ENTITY %1 \"%2\">").arg(QChar('a' + i)).arg(QString("&%1;").arg(QChar('a' + i - 1)).repeated(10));
    risos += "]><r>&j;</r>";
    const QString casos[] = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + "\">]><r>&x;</r>",
        "<!DOCTYPE r SYSTEM \"" + url + "\"><r/>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><r/>",
        "<!DOCTYPE r><r/>",
        risos,
    };
    for (const QString& xml : casos) {
        SCOPED_TRACE(xml.left(80).toStdString());
        try {
            TDocumentoXML doc(xml);
            ADD_FAILURE() << "accepted";
        } catch (const EXMLInvalido& e) {
            // Neither the local file's content nor any expanded entity text may appear in the
            // error message.
            EXPECT_FALSE(e.Mensagem().contains("SEGREDO"));
            EXPECT_FALSE(e.Mensagem().contains("haha"));
        }
    }
}

TEST(DocumentoXML, DeepNestingNeedsNoRecursion)
{
    // 200000 levels of nesting; Limpar is called explicitly so that freeing so deep a tree is part
    // of what is tested.
    const int n = 200000;
    QString xml = QString("<a>").repeated(n) + "x" + QString("</a>").repeated(n);
    TDocumentoXML doc(xml);
    EXPECT_EQ(doc.Raiz()->Texto(), "x");
    EXPECT_EQ(doc.Raiz()->Localizar("b"), nullptr);
    doc.Limpar();
}

TEST(DocumentoXML, DepthOfTheDeepestElement)
{
    const struct {
        const char* xml;
        int profundidade;
    } casos[] = {
        {"<a/>", 1},
        {"<a>x<!--c--></a>", 1},
        {"<a><b/><b><c/></b><d/></a>", 3},
        {"<a><b><c><d/></c></b><e/></a>", 4},
    };
    // Depth counts only elements, so text and comments add no level; for example, a > b > c > d
    // gives 4, and an empty document gives 0.
    for (const auto& c : casos)
        EXPECT_EQ(TDocumentoXML(c.xml).Profundidade(), c.profundidade) << c.xml;
    EXPECT_EQ(TDocumentoXML().Profundidade(), 0);
}

TEST(DocumentoXML, TextsOfTooManyNodesAreRefusedWhileRead)
{
    // Every node costs far more than its text: past the bound the text is
    // refused instead of taking gigabytes.
    const QString xml = "<r>" + QString("<a/>").repeated(TDocumentoXML::MAXIMO_DE_NOS) + "</r>";
    // Exactly MAXIMO_DE_NOS child elements plus the root put the node count one above the bound.
    TDocumentoXML doc;
    try {
        doc.Carregar(xml);
        ADD_FAILURE() << "accepted";
    } catch (const EXMLInvalido& e) {
        EXPECT_TRUE(e.Motivo().contains(QString::number(TDocumentoXML::MAXIMO_DE_NOS))) << e.Mensagem().toStdString();
    }
    EXPECT_EQ(doc.Raiz(), nullptr);
}

TEST(DocumentoXML, HostileTextsOnlyRaiseOurError)
{
    // A fixed seed makes every run use the same texts, so any failing input can be reproduced.
    std::mt19937 rng(17);
    const QString base = QStringLiteral(
        "<?xml version=\"1.0\"?><Quelvo><Camada Nome=\"a&amp;b\" Cor=\"$FF\"/><!--c--><![CDATA[x]]>"
        "<Visao Zoom=\"1.5\">t</Visao></Quelvo>");
    const QString alfabeto = QStringLiteral("<>/=\"'&;![]-?:abcDOCTYPE \n\t\x01ção");
    for (int i = 0; i < 3000; ++i) {
        // Two texts in three are mutations of the valid base, and the rest are random strings of
        // up to 60 characters from the same alphabet.
        const QString t = i % 3 ? Mutar(rng, base, alfabeto) : TextoAleatorio(rng, 60, alfabeto);
        SoExcecoesNossas(t, [&] {
            TDocumentoXML doc(t);
            // When a text is accepted, the tree walks are run as well, since they must also cope
            // with whatever the parser let through.
            if (doc.Raiz()) {
                doc.Raiz()->Texto();
                doc.Raiz()->Localizar("Visao");
            }
        });
    }
}

} // namespace
