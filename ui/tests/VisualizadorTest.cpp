/*
 * Tests for the information viewer and its XML variant, built on GoogleTest and Qt widgets. The
 * fixture shows a viewer of fixed size whose data folder is a temporary directory. It swaps the
 * link opener and the error display for lambdas that record into lists, so tests can check which
 * URLs would open and which messages would be shown. Tests feed "label=value" strings, then
 * inspect the document's blocks, character formats and recorded links, or send synthetic mouse
 * events to the viewport.
 */
#include "halvium/Cores.h"
#include "halvium/Informacoes.h"
#include "halvium/VisualizadorInformacoes.h"
#include "halvium/VisualizadorInformacoesXML.h"
#include "merrowin/Excecoes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

// A shown viewer of a known size whose opener records instead of launching.
class VisualizadorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT inside SetUp stops this test if the temporary directory could not be created.
        // PastaDados then points at it, so relative file targets in the tests resolve inside this
        // folder.
        ASSERT_TRUE(pasta.isValid());
        v.PastaDados = pasta.path();
        // The opener never launches anything. It appends the URL and returns abrirConsegue, which
        // lets a test simulate the system refusing to open an accepted address.
        v.AbridorDeLinks = [this](const QUrl& url) {
            abertos << url;
            return abrirConsegue;
        };
        // Messages go into a list instead of a dialog, so a refusal during a mouse click can be
        // checked after the event returns.
        v.MostrarErro = [this](QWidget*, const QString& texto) { erros << texto; };
        // The fixed size makes the viewport width predictable for the smart layout. Showing the
        // widget and processing events gives it real geometry, which cursorRect and the mouse
        // tests need.
        v.resize(400, 300);
        v.show();
        QApplication::processEvents();
    }

    void CriarArquivo(const QString& caminho)
    {
        // A failed open aborts only this helper. The calling test goes on, and its later
        // expectations on the file fail instead.
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
    }

    // The viewport point over the character at `posicao` of the text.
    QPoint PontoDoCaractere(int posicao)
    {
        // Takes the x of the cursor rects before and after the character and uses their midpoint
        // plus one pixel. For a glyph spanning x 10 to 18 this gives 15, on the line's vertical
        // centre. Both positions must be on the same visual line.
        QTextCursor c(v.document());
        c.setPosition(posicao);
        const QRect antes = v.cursorRect(c);
        c.setPosition(posicao + 1);
        const QRect depois = v.cursorRect(c);
        return QPoint((antes.x() + depois.x()) / 2 + 1, antes.center().y());
    }

    void Mouse(QEvent::Type tipo, const QPoint& ponto, Qt::MouseButton botao = Qt::NoButton)
    {
        // Only a press carries the button in the buttons state. Move and release carry none, as
        // after a real release.
        const Qt::MouseButtons botoes =
            tipo == QEvent::MouseButtonPress ? Qt::MouseButtons(botao) : Qt::MouseButtons();
        QMouseEvent e(tipo, ponto, v.viewport()->mapToGlobal(ponto), botao, botoes, Qt::NoModifier);
        QApplication::sendEvent(v.viewport(), &e);
    }

    void Clicar(const QPoint& ponto)
    {
        // The move comes first so hover state, such as the cursor shape and the word under the
        // cursor, is updated before the press.
        Mouse(QEvent::MouseMove, ponto);
        Mouse(QEvent::MouseButtonPress, ponto, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, ponto, Qt::LeftButton);
    }

    QTemporaryDir pasta;
    TVisualizadorInformacoes v;
    QList<QUrl> abertos;
    bool abrirConsegue = true;
    QStringList erros;
};

QString ErroDeExecucao(const QString& alvo)
{
    // The exact message every refused target must produce, compared with the thrown exception's
    // Mensagem and with the recorded errors.
    return QStringLiteral("Não foi possível executar o programa ") + alvo + QLatin1Char('.');
}

QStringList Blocos(const QTextDocument* doc)
{
    QStringList r;
    // One entry per paragraph, so a layout can be compared as a list of lines, empty spacer lines
    // included.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        r << b.text();
    return r;
}

}  // namespace

TEST(VisualizadorModo, SmartLayoutThreshold)
{
    // 200 pixels with an 8-pixel font fit 25 characters.
    EXPECT_EQ(TVisualizadorInformacoes::ModoInteligente(200, 8, 25), mviDoLado);
    // Arguments are width, font size and text length: 200 / 8 = 25 characters fit. A negative size
    // acts like its absolute value, 26 characters move the value below, and a zero length stays
    // beside.
    EXPECT_EQ(TVisualizadorInformacoes::ModoInteligente(200, -8, 25), mviDoLado);
    EXPECT_EQ(TVisualizadorInformacoes::ModoInteligente(200, 8, 26), mviABaixo);
    EXPECT_EQ(TVisualizadorInformacoes::ModoInteligente(200, 8, 0), mviDoLado);
}

TEST_F(VisualizadorFixture, SmartModeUsesTheViewportWidthAndFontHeight)
{
    QFont f = v.font();
    f.setPixelSize(8);
    v.AtribuirFonteValores(f);
    // Characters per line is the viewport width divided by the pixel size. The check against 10
    // keeps the test meaningful if the window turns out narrow.
    const int cabem = v.viewport()->width() / 8;
    ASSERT_EQ(v.CaracteresPorLinha(), cabem);
    ASSERT_GT(cabem, 10);

    // Exactly the capacity keeps "Nome: " and the value in one block. One more character splits
    // the label and value into two blocks, and the label keeps its trailing blank.
    v.AtribuirInformacoes({QStringLiteral("Nome=") + QString(cabem, QLatin1Char('x'))});
    EXPECT_EQ(Blocos(v.document()), QStringList{QStringLiteral("Nome: ") + QString(cabem, QLatin1Char('x'))});

    v.AtribuirInformacoes({QStringLiteral("Nome=") + QString(cabem + 1, QLatin1Char('x'))});
    EXPECT_EQ(Blocos(v.document()),
              (QStringList{QStringLiteral("Nome: "), QString(cabem + 1, QLatin1Char('x'))}));
}

TEST_F(VisualizadorFixture, BelowLayoutIndentsValuesAndAddsEmptyLines)
{
    v.AtribuirModoDeVisualizarInformacao(mviABaixo);
    v.AtribuirDeslocamento(20);
    v.AtribuirEspacoEntreLinhas(1);
    // In the below mode the value gets its own block with a left margin of 20. A spacing of 1 adds
    // one empty block after each entry. The link entry shows only its label "Mapa", also indented
    // at block 3.
    v.AtribuirInformacoes({QStringLiteral("Rio=Jaguaribe"), QStringLiteral("Mapa=mapa.htm")});
    EXPECT_EQ(Blocos(v.document()),
              (QStringList{QStringLiteral("Rio: "), QStringLiteral("Jaguaribe"), QString(),
                           QStringLiteral("Mapa"), QString()}));
    EXPECT_EQ(v.document()->findBlockByNumber(0).blockFormat().leftMargin(), 0);
    EXPECT_EQ(v.document()->findBlockByNumber(1).blockFormat().leftMargin(), 20);
    EXPECT_EQ(v.document()->findBlockByNumber(3).blockFormat().leftMargin(), 20);
}

TEST_F(VisualizadorFixture, FontsOfLabelsValuesAndLinks)
{
    v.AtribuirModoDeVisualizarInformacao(mviDoLado);
    v.AtribuirInformacoes({QStringLiteral("Rio=Jaguaribe"), QStringLiteral("Mapa=mapa.htm")});
    ASSERT_EQ(Blocos(v.document()), (QStringList{QStringLiteral("Rio: Jaguaribe"), QStringLiteral("Mapa")}));

    auto formato = [this](int posicao) {
        QTextCursor c(v.document());
        // In "Rio: Jaguaribe", positions 0 to 2 are the label, 3 the colon, 4 the blank and 5 the
        // first letter of the value.
        c.setPosition(posicao + 1);  // the format of the character before the cursor
        return c.charFormat();
    };
    EXPECT_TRUE(formato(0).font().bold());            // "R" of the label
    EXPECT_TRUE(formato(3).font().bold());            // the colon
    EXPECT_FALSE(formato(4).font().bold());           // the blank after it
    EXPECT_FALSE(formato(5).font().bold());           // the value
    // The link block holds only the label. Its start position is what Links records as Posicao,
    // along with the label and the target.
    const int link = v.document()->findBlockByNumber(1).position();
    EXPECT_TRUE(formato(link).font().underline());
    EXPECT_EQ(formato(link).foreground().color(), CorParaQColor(Cor::Azul));
    ASSERT_EQ(v.Links().size(), 1u);
    EXPECT_EQ(v.Links()[0].Rotulo, QStringLiteral("Mapa"));
    EXPECT_EQ(v.Links()[0].Alvo, QStringLiteral("mapa.htm"));
    EXPECT_EQ(v.Links()[0].Posicao, link);
}

TEST_F(VisualizadorFixture, FilterHidesRenamesAndLeavesNoGap)
{
    v.AtribuirModoDeVisualizarInformacao(mviDoLado);
    // Returning false drops entry B. Changing the references renames A and extends its value, and
    // only the displayed text is affected.
    v.OnFiltrar = [](QObject*, QString& campo, QString& valor) {
        if (campo == QStringLiteral("B"))
            return false;
        if (campo == QStringLiteral("A")) {
            campo = QStringLiteral("Alfa");
            valor += QStringLiteral(" km");
        }
        return true;
    };
    // The empty string produces no block, so C follows Alfa directly.
    v.AtribuirInformacoes({QStringLiteral("A=1"), QStringLiteral("B=2"), QString(), QStringLiteral("C=3")});
    EXPECT_EQ(Blocos(v.document()), (QStringList{QStringLiteral("Alfa: 1 km"), QStringLiteral("C: 3")}));
    // The stored attributes stay as given.
    EXPECT_EQ(v.Informacoes().size(), 4);

    TInformacoes inf;
    inf.Adicionar(QStringLiteral("C"), QStringLiteral("9"));
    // The TInformacoes overload replaces the earlier content. Limpar empties both the document and
    // the stored list.
    v.AtribuirInformacoes(inf);
    EXPECT_EQ(Blocos(v.document()), QStringList{QStringLiteral("C: 9")});
    v.Limpar();
    EXPECT_TRUE(v.toPlainText().isEmpty());
    EXPECT_TRUE(v.Informacoes().isEmpty());
}

TEST_F(VisualizadorFixture, LinkDecisionByValueOrLabelMarkers)
{
    struct Caso {
        const char* rotulo;
        const char* valor;
        bool link;
    };
    // Values that look like file names or web addresses count as links, as do the labels Email and
    // Endereco with any value. A plain name or number does not. An empty label with an http value
    // is a link.
    const Caso casos[] = {
        {"Arquivo", "dados.py", true},     {"Mapa", "mapa.htm", true},
        {"Site", "WWW.ANA.GOV.BR", true},  {"Email", "fulano", true},
        {"Endereco", "Rua A", true},       {"Nome", "Jaguaribe", false},
        {"Vazao", "12,5", false},          {"", "http://x.org", true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(v.AvaliaSeEhLink(QString::fromUtf8(c.rotulo), QString::fromUtf8(c.valor)), c.link)
            << c.rotulo << " " << c.valor;

    QString visto;
    // The handler receives the label and value lowercased, with ehLink already set by the built-in
    // rules. It may overrule the decision.
    v.OnAvaliaSeEhLink = [&visto](QObject*, const QString& campo, const QString& valor, bool& ehLink) {
        visto = campo + QLatin1Char('|') + valor;
        EXPECT_TRUE(ehLink);
        ehLink = false;
    };
    EXPECT_FALSE(v.AvaliaSeEhLink(QStringLiteral("Mapa"), QStringLiteral("Mapa.HTM")));
    EXPECT_EQ(visto, QStringLiteral("mapa|mapa.htm"));
}

TEST_F(VisualizadorFixture, OnlySafeTargetsAreOpened)
{
    CriarArquivo(pasta.filePath(QStringLiteral("mapa.htm")));
    ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("sub")));
    CriarArquivo(pasta.filePath(QStringLiteral("sub/Pagina.html")));
    CriarArquivo(pasta.filePath(QStringLiteral("dados.py")));
    QTemporaryDir fora;
    CriarArquivo(fora.filePath(QStringLiteral("fora.htm")));
    // A relative path that climbs out of the data folder into another temporary directory.
    const QString relativoFora =
        QDir(pasta.path()).relativeFilePath(fora.filePath(QStringLiteral("fora.htm")));

    struct Caso {
        QString alvo;
        QString rotulo;
        QUrl esperado;  // empty: must not open
    };
    const QString local = QFileInfo(pasta.filePath(QStringLiteral("mapa.htm"))).canonicalFilePath();
    const QString sub = QFileInfo(pasta.filePath(QStringLiteral("sub/Pagina.html"))).canonicalFilePath();
    const Caso casos[] = {
        {QStringLiteral("http://www.ana.gov.br/x.asp?a=1"), {}, QUrl(QStringLiteral("http://www.ana.gov.br/x.asp?a=1"))},
        {QStringLiteral("HTTPS://example.org"), {}, QUrl(QStringLiteral("HTTPS://example.org"))},
        {QStringLiteral("www.ana.gov.br"), {}, QUrl(QStringLiteral("http://www.ana.gov.br"))},
        {QStringLiteral("mapa.htm"), {}, QUrl::fromLocalFile(local)},
        {QStringLiteral("sub\\PAGINA.HTML"), {}, QUrl::fromLocalFile(sub)},
        {QStringLiteral("mailto:fulano@ana.gov.br"), {}, QUrl(QStringLiteral("mailto:fulano@ana.gov.br"))},
        {QStringLiteral("fulano@ana.gov.br"), QStringLiteral("E-mail"), QUrl(QStringLiteral("mailto:fulano@ana.gov.br"))},
        {QStringLiteral("fulano@ana.gov.br"), QStringLiteral("Nome"), {}},
        {QStringLiteral("dados.py"), {}, {}},
        {QStringLiteral("/bin/sh"), {}, {}},
        {QStringLiteral("calc.exe"), {}, {}},
        {QStringLiteral("javascript:alert(1)"), {}, {}},
        {QStringLiteral("file:///etc/passwd"), {}, {}},
        {QStringLiteral("ftp://example.org/a.htm"), {}, {}},
        {QStringLiteral("http://"), {}, {}},
        {QStringLiteral("naoexiste.htm"), {}, {}},
        {relativoFora, {}, {}},
        {fora.filePath(QStringLiteral("fora.htm")), {}, {}},
        {QStringLiteral("mailto:a@b.c?subject=x"), {}, {}},
        {QString(), {}, {}},
    };
    for (const Caso& c : casos) {
        abertos.clear();
        // An empty expected URL means refusal. ExecutarLink must throw the standard message and
        // the opener must record nothing.
        if (c.esperado.isEmpty()) {
            // Refused: reported as a target that cannot be run.
            try {
                v.ExecutarLink(c.alvo, c.rotulo);
                ADD_FAILURE() << "no error for " << c.alvo.toStdString();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Mensagem(), ErroDeExecucao(c.alvo));
            }
            EXPECT_TRUE(abertos.isEmpty()) << c.alvo.toStdString();
        } else {
            EXPECT_NO_THROW(v.ExecutarLink(c.alvo, c.rotulo)) << c.alvo.toStdString();
            EXPECT_EQ(abertos, QList<QUrl>{c.esperado}) << c.alvo.toStdString();
        }
    }

    // The system failing to open an accepted address is an error as well.
    abrirConsegue = false;
    // With the opener reporting failure, even an accepted https address makes ExecutarLink throw.
    EXPECT_THROW(v.ExecutarLink(QStringLiteral("https://example.org")), Exception);
}

TEST_F(VisualizadorFixture, ClickingLinksOpensWebAddressesButNeverScripts)
{
    CriarArquivo(pasta.filePath(QStringLiteral("dados.py")));
    v.AtribuirModoDeVisualizarInformacao(mviDoLado);
    // Three links are recorded: a script file, a web address under a label of several words, and a
    // link made only by the label Email.
    v.AtribuirInformacoes({QStringLiteral("Arquivo=dados.py"),
                           QStringLiteral("Página da Agência=http://www.ana.gov.br"),
                           QStringLiteral("Email=fulano")});
    ASSERT_EQ(v.Links().size(), 3u);
    QStringList clicados;
    v.OnClickLink = [&clicados](QObject*, QString& link) { clicados << link; };

    // The script: shown as a link, the click reaches OnClickLink, nothing
    // opens and the user is told so.
    const QPoint script = PontoDoCaractere(v.Links()[0].Posicao + 2);
    Mouse(QEvent::MouseMove, script);
    EXPECT_EQ(v.viewport()->cursor().shape(), Qt::PointingHandCursor);
    Clicar(script);
    EXPECT_EQ(clicados, QStringList{QStringLiteral("dados.py")});
    EXPECT_TRUE(abertos.isEmpty());
    // During a click the refusal does not escape the event. It reaches MostrarErro with the same
    // message that ExecutarLink throws.
    EXPECT_EQ(erros, QStringList{ErroDeExecucao(QStringLiteral("dados.py"))});
    erros.clear();

    // A label of several words is one link: its last word opens the address.
    const TLink& pagina = v.Links()[1];
    const QPoint primeiraPalavra = PontoDoCaractere(pagina.Posicao + 1);
    // "Página da Agência" has 17 characters, so Posicao + 15 falls on the "i" inside "Agência",
    // the last word.
    const QPoint ultimaPalavra = PontoDoCaractere(pagina.Posicao + pagina.Rotulo.size() - 2);
    EXPECT_EQ(v.ObterLinkEm(primeiraPalavra).Alvo, pagina.Alvo);
    EXPECT_EQ(v.ObterLinkEm(ultimaPalavra).Alvo, pagina.Alvo);
    Clicar(ultimaPalavra);
    EXPECT_EQ(v.ObterPalavraSobreOCursor(), QStringLiteral("Agência"));
    EXPECT_TRUE(v.TemLinkSobreOCursor());
    EXPECT_EQ(abertos, QList<QUrl>{QUrl(QStringLiteral("http://www.ana.gov.br"))});
    EXPECT_TRUE(erros.isEmpty());

    // A link by its label only: no hand cursor, the click does nothing.
    abertos.clear();
    clicados.clear();
    const QPoint email = PontoDoCaractere(v.Links()[2].Posicao + 1);
    Mouse(QEvent::MouseMove, email);
    // A link known only through its label gets no hand cursor, and a click neither calls
    // OnClickLink nor opens anything.
    EXPECT_NE(v.viewport()->cursor().shape(), Qt::PointingHandCursor);
    Clicar(email);
    EXPECT_TRUE(clicados.isEmpty());
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_TRUE(erros.isEmpty());
}

TEST_F(VisualizadorFixture, ClickHandlerMayChangeTheTargetAndExecutaLinkMayStopIt)
{
    v.AtribuirInformacoes({QStringLiteral("Site=http://a.org")});
    ASSERT_EQ(v.Links().size(), 1u);
    const QPoint ponto = PontoDoCaractere(v.Links()[0].Posicao + 1);

    // The handler receives the target by reference, and whatever it leaves there is what gets
    // opened.
    v.OnClickLink = [](QObject*, QString& link) { link = QStringLiteral("https://b.org"); };
    Clicar(ponto);
    EXPECT_EQ(abertos, QList<QUrl>{QUrl(QStringLiteral("https://b.org"))});

    abertos.clear();
    // A rewritten target still goes through the same checks, so a script is refused and reported.
    v.OnClickLink = [](QObject*, QString& link) { link = QStringLiteral("dados.py"); };
    Clicar(ponto);
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_EQ(erros, QStringList{ErroDeExecucao(QStringLiteral("dados.py"))});

    v.OnClickLink = nullptr;
    // With ExecutaLink false a click on a link opens nothing.
    v.ExecutaLink = false;
    Clicar(ponto);
    EXPECT_TRUE(abertos.isEmpty());

    // Outside any text: no link, no click.
    v.ExecutaLink = true;
    // A point near the bottom-right corner lies past all text, so no link is found there.
    Clicar(QPoint(v.viewport()->width() - 5, v.viewport()->height() - 5));
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_FALSE(v.TemLinkSobreOCursor());
}

TEST(VisualizadorXML, ChildrenWithTheLabelAttributeBecomeAttributes)
{
    TVisualizadorInformacoesXML v;
    v.AtribuirModoDeVisualizarInformacao(mviDoLado);
    v.Rotulo = QStringLiteral("nome");
    // With Rotulo set, each direct child carrying that attribute becomes "label=text". A child
    // without it is skipped.
    v.ProcessarXML(QStringLiteral("<raiz><item nome=\"A\">1</item><item>2</item></raiz>"));
    EXPECT_EQ(v.Informacoes(), QStringList{QStringLiteral("A=1")});
    EXPECT_EQ(v.toPlainText(), QStringLiteral("A: 1"));

    // Only direct children count; the value may come from another attribute.
    v.Valor = QStringLiteral("valor");
    // With Valor set, the value comes from that attribute even when the element has text. The
    // nested b is ignored, and a missing value attribute gives "Sem=".
    v.ProcessarXML(QStringLiteral(
        "<?xml version=\"1.0\"?><raiz><a nome=\"Rio\" valor=\"Jaguaribe\"><b nome=\"X\" valor=\"Y\"/></a>"
        "<a nome=\"Area\" valor=\"12,5\">texto</a><a nome=\"Sem\"/></raiz>"));
    EXPECT_EQ(v.Informacoes(), (QStringList{QStringLiteral("Rio=Jaguaribe"), QStringLiteral("Area=12,5"),
                                            QStringLiteral("Sem=")}));
}

TEST(VisualizadorXML, MalformedXmlRaisesAndLeavesTheViewerEmpty)
{
    TVisualizadorInformacoesXML v;
    v.Rotulo = QStringLiteral("nome");
    v.ProcessarXML(QStringLiteral("<raiz><i nome=\"A\">1</i></raiz>"));
    ASSERT_FALSE(v.Informacoes().isEmpty());
    // A mismatched tag, an empty string and plain text each throw. Each also clears the entries
    // and text left by the earlier valid call.
    for (const QString& ruim : {QStringLiteral("<raiz><i nome=\"A\">1</raiz>"), QString(),
                                QStringLiteral("texto")}) {
        EXPECT_THROW(v.ProcessarXML(ruim), Exception) << ruim.toStdString();
        EXPECT_TRUE(v.Informacoes().isEmpty());
        EXPECT_TRUE(v.toPlainText().isEmpty());
    }
}
