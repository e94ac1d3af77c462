/*
 * Displays information lines as a read-only rich-text view. TInformacoes splits each line into a
 * label and a value, which are shown side by side or with the value on an indented paragraph
 * below, and entries that look like links become clickable anchors. Every setter stores its value
 * and calls Desenhar. Desenhar clears the document and FLinks together and rebuilds both through
 * Adicionar, NovaLinha and InserirLink, so each anchor's index into FLinks stays valid. Mouse
 * events store the pointer position; hovering a link shows a hand cursor, and a left click runs
 * ClickLink, which opens only what UrlSegura accepts.
 */
#include "halvium/VisualizadorInformacoes.h"

#include "halvium/Cores.h"
#include "halvium/Informacoes.h"
#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Texto.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <climits>
#include <cstdlib>

namespace {

const char* const MARCADORES_VALOR[] = {"www", "http", ".htm", ".asp", ".php", ".cfm", ".pl", ".py"};
// Substrings that make an entry a link by its lower-cased label alone, whatever its value; a label
// "E-Mail" matches "mail".
const char* const MARCADORES_ROTULO[] = {"link", "endereco", "mail"};

// The anchors of the text name their link by its index in the link list.
const QString PREFIXO_ANCORA = QStringLiteral("link:");

// FontPropertiesAll copies every property of the font, not only those explicitly set on the QFont,
// so each run of inserted text carries the complete font.
QTextCharFormat FormatoDaFonte(const QFont& fonte)
{
    QTextCharFormat formato;
    formato.setFont(fonte, QTextCharFormat::FontPropertiesAll);
    return formato;
}

bool EnderecoDeEmail(const QString& texto)
{
    static const QRegularExpression padrao(
        QStringLiteral(R"(^[A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(\.[A-Za-z0-9\-]+)+$)"));
    return padrao.match(texto).hasMatch();
}

bool PaginaHTML(const QString& caminho)
{
    return caminho.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive) ||
           caminho.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive);
}

}  // namespace

TVisualizadorInformacoes::TVisualizadorInformacoes(QWidget* parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Links are followed by this class's own click handling only.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The background follows the parent's colour.
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setMouseTracking(true);
    // Mouse tracking lets mouseMoveEvent run with no button pressed; the starting cursor is kept
    // so it can be restored when the pointer leaves a link.
    FCursorPadrao = viewport()->cursor();

    FFonteRotulos = font();
    FFonteRotulos.setBold(true);
    FFonteLinks = font();
    FFonteLinks.setUnderline(true);
    FCorLinks = CorParaQColor(Cor::Azul);

    // UrlSegura opens a local HTML page only when its canonical path lies inside this folder,
    // "Dados" beside the executable.
    PastaDados = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Dados"));
    // Both are replaceable callbacks: ExecutarLink treats a false result from AbridorDeLinks as
    // failure, and mouseReleaseEvent hands caught error messages to MostrarErro.
    AbridorDeLinks = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    MostrarErro = [](QWidget*, const QString& texto) { MessageDlg(texto, mtError, mbOK, 0); };
}

// Like the setters below, except AtribuirInformacoes, this returns early on an equal value, so
// repeating an assignment never rebuilds the document.
void TVisualizadorInformacoes::AtribuirFonteRotulos(const QFont& fonte)
{
    if (fonte == FFonteRotulos)
        return;
    FFonteRotulos = fonte;
    Desenhar();
}

// Values are drawn in font(), so this changes the widget font itself, which NovaLinha also uses
// for each new paragraph.
void TVisualizadorInformacoes::AtribuirFonteValores(const QFont& fonte)
{
    if (fonte == font())
        return;
    setFont(fonte);
    Desenhar();
}

void TVisualizadorInformacoes::AtribuirFonteLinks(const QFont& fonte)
{
    if (fonte == FFonteLinks)
        return;
    FFonteLinks = fonte;
    Desenhar();
}

void TVisualizadorInformacoes::AtribuirCorLinks(const QColor& cor)
{
    if (cor == FCorLinks)
        return;
    FCorLinks = cor;
    Desenhar();
}

void TVisualizadorInformacoes::AtribuirDeslocamento(int valor)
{
    if (valor == FDeslocamento)
        return;
    FDeslocamento = valor;
    Desenhar();
}

void TVisualizadorInformacoes::AtribuirModoDeVisualizarInformacao(TModoDeVisualizarInformacao modo)
{
    if (modo == FModo)
        return;
    FModo = modo;
    Desenhar();
}

void TVisualizadorInformacoes::AtribuirEspacoEntreLinhas(int valor)
{
    if (valor == FEspacoEntreLinhas)
        return;
    FEspacoEntreLinhas = valor;
    Desenhar();
}

void TVisualizadorInformacoes::AtribuirInformacoes(const QStringList& linhas)
{
    FInformacoes = linhas;
    Desenhar();
}

void TVisualizadorInformacoes::AtribuirInformacoes(const TInformacoes& informacoes)
{
    AtribuirInformacoes(informacoes.Lista());
}

void TVisualizadorInformacoes::Limpar()
{
    FInformacoes.clear();
    Desenhar();
}

void TVisualizadorInformacoes::Atualizar()
{
    Desenhar();
}

// Rebuilds the whole view, keeping only non-empty lines that OnFiltrar, when set, accepts.
void TVisualizadorInformacoes::Desenhar()
{
    clear();
    FLinks.clear();
    // The first paragraph reuses the empty block that clear() leaves, so the view does not start
    // with a blank line.
    FPrimeiraLinha = true;
    for (const QString& linha : FInformacoes) {
        if (linha.isEmpty())
            continue;
        QString rotulo = TInformacoes::NomeDaLinha(linha);
        // The value comes from the line that IndiceDoNome finds for this label in the whole list,
        // not necessarily from the current line; a negative index gives an empty value.
        const int indice = TInformacoes::IndiceDoNome(FInformacoes, rotulo);
        QString valor = indice >= 0 ? TInformacoes::ValorDaLinha(FInformacoes.at(indice)) : QString();
        if (OnFiltrar && !OnFiltrar(this, rotulo, valor))
            continue;
        Adicionar(rotulo, valor);
    }
    moveCursor(QTextCursor::Start);
}

// Treats each character as a square of the font's pixel height: a 300-pixel viewport with a
// 12-pixel font gives 25. A zero size gives INT_MAX.
int TVisualizadorInformacoes::CaracteresPorLinha() const
{
    const int altura = std::abs(QFontInfo(font()).pixelSize());
    return altura > 0 ? viewport()->width() / altura : INT_MAX;
}

// At 300 pixels wide and a 12-pixel font, 25 characters fit, so a 25-character value goes beside
// its label and a 26-character one below. A zero font height puts everything beside.
TModoDeVisualizarInformacao TVisualizadorInformacoes::ModoInteligente(int larguraCliente,
                                                                       int alturaFonte,
                                                                       int comprimentoValor)
{
    const int altura = std::abs(alturaFonte);
    const int cabem = altura > 0 ? larguraCliente / altura : INT_MAX;
    return cabem >= comprimentoValor ? mviDoLado : mviABaixo;
}

TModoDeVisualizarInformacao TVisualizadorInformacoes::ModoParaValor(int comprimentoValor) const
{
    if (FModo != mviInteligente)
        return FModo;
    return ModoInteligente(viewport()->width(), QFontInfo(font()).pixelSize(), comprimentoValor);
}

// Each entry line is its own paragraph with left margin recuo and no first-line indent. The first
// call formats the current block instead of inserting one; later calls insert a block whose
// character format is the value font.
void TVisualizadorInformacoes::NovaLinha(QTextCursor& cursor, int recuo)
{
    QTextBlockFormat paragrafo;
    paragrafo.setLeftMargin(recuo);
    paragrafo.setTextIndent(0);
    if (FPrimeiraLinha) {
        cursor.setBlockFormat(paragrafo);
        FPrimeiraLinha = false;
    } else {
        cursor.insertBlock(paragrafo, FormatoDaFonte(font()));
    }
}

// The third link recorded gets index 2 and the href "link:2", which ObterLinkEm parses back into
// FLinks[2]. Only the label is shown; the value travels in FLinks.
void TVisualizadorInformacoes::InserirLink(QTextCursor& cursor, const QString& rotulo,
                                           const QString& valor)
{
    // The whole label is one anchor, so a label of several words is
    // clickable anywhere along it.
    const int indice = int(FLinks.size());
    FLinks.push_back(TLink{rotulo, valor, cursor.position()});
    QTextCharFormat formato = FormatoDaFonte(FFonteLinks);
    formato.setForeground(FCorLinks);
    formato.setAnchor(true);
    formato.setAnchorHref(PREFIXO_ANCORA + QString::number(indice));
    cursor.insertText(rotulo, formato);
}

void TVisualizadorInformacoes::Adicionar(const QString& rotulo, const QString& valor)
{
    const TModoDeVisualizarInformacao modo = ModoParaValor(int(valor.size()));
    const bool link = AvaliaSeEhLink(rotulo, valor);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);

    if (modo == mviDoLado) {
        NovaLinha(cursor, 0);
        if (link) {
            InserirLink(cursor, rotulo, valor);
        } else {
            cursor.insertText(rotulo + QLatin1Char(':'), FormatoDaFonte(FFonteRotulos));
            cursor.insertText(QLatin1Char(' ') + valor, FormatoDaFonte(font()));
        }
        return;
    }

    // Below layout: a label paragraph (skipped for links), then the value or link paragraph
    // indented by FDeslocamento, then FEspacoEntreLinhas empty paragraphs; with 2, two blank lines
    // follow the entry. Side-by-side entries above get no spacing.
    if (!link) {
        NovaLinha(cursor, 0);
        cursor.insertText(rotulo + QStringLiteral(": "), FormatoDaFonte(FFonteRotulos));
    }
    NovaLinha(cursor, FDeslocamento);
    if (link)
        InserirLink(cursor, rotulo, valor);
    else
        cursor.insertText(valor, FormatoDaFonte(font()));
    for (int i = 0; i < FEspacoEntreLinhas; ++i)
        NovaLinha(cursor, 0);
}

// Any value marker or label marker sets the result, and OnAvaliaSeEhLink, given lower-cased
// copies, may then change it through its reference argument. ClickLink and mouseMoveEvent pass an
// empty label, so there only value markers and the callback decide.
bool TVisualizadorInformacoes::AvaliaSeEhLink(const QString& rotulo, const QString& valor)
{
    const QString r = rotulo.toLower();
    const QString v = valor.toLower();
    bool ehLink = false;
    for (const char* marcador : MARCADORES_VALOR)
        if (v.contains(QLatin1String(marcador)))
            ehLink = true;
    for (const char* marcador : MARCADORES_ROTULO)
        if (r.contains(QLatin1String(marcador)))
            ehLink = true;
    if (OnAvaliaSeEhLink)
        OnAvaliaSeEhLink(this, r, v, ehLink);
    return ehLink;
}

// An empty target, or one failing the value-only link test, does nothing. OnClickLink is told
// first, the target is opened only when ExecutaLink is set, and exceptions from ExecutarLink reach
// the caller.
void TVisualizadorInformacoes::ClickLink(QString alvo, const QString& rotulo)
{
    if (alvo.isEmpty() || !AvaliaSeEhLink(QString(), alvo))
        return;
    if (OnClickLink)
        OnClickLink(this, alvo);
    if (ExecutaLink)
        ExecutarLink(alvo, rotulo);
}

void TVisualizadorInformacoes::ExecutarLink(const QString& alvo, const QString& rotulo)
{
    const QUrl url = UrlSegura(alvo, rotulo);
    if (!url.isValid() || url.isEmpty() || !AbridorDeLinks || !AbridorDeLinks(url))
        throw Exception(QStringLiteral("Não foi possível executar o programa ") + alvo
                        + QLatin1Char('.'));
}

QUrl TVisualizadorInformacoes::UrlSegura(const QString& alvo, const QString& rotulo) const
{
    const QString texto = alvo.trimmed();
    if (texto.isEmpty())
        return {};
    const QString minusculo = texto.toLower();

    // Web addresses.
    QString web;
    if (minusculo.startsWith(QStringLiteral("http://")) || minusculo.startsWith(QStringLiteral("https://")))
        web = texto;
    else if (minusculo.startsWith(QStringLiteral("www.")))
        web = QStringLiteral("http://") + texto;
    if (!web.isEmpty()) {
        const QUrl url(web, QUrl::StrictMode);
        const QString esquema = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty() &&
            (esquema == QStringLiteral("http") || esquema == QStringLiteral("https")))
            return url;
        return {};
    }

    // Mail addresses.
    if (minusculo.startsWith(QStringLiteral("mailto:"))) {
        const QString endereco = texto.mid(7);
        return EnderecoDeEmail(endereco) ? QUrl(QStringLiteral("mailto:") + endereco) : QUrl();
    }
    if (rotulo.contains(QStringLiteral("mail"), Qt::CaseInsensitive) && EnderecoDeEmail(texto))
        return QUrl(QStringLiteral("mailto:") + texto);

    // Existing HTML pages inside the data folder.
    if (!PaginaHTML(texto) || PastaDados.isEmpty())
        return {};
    // Canonical paths resolve "..", "." and symbolic links and are empty for anything that does
    // not exist, so a missing data folder refuses every page.
    const QString pastaCanonica = QFileInfo(PastaDados).canonicalFilePath();
    if (pastaCanonica.isEmpty())
        return {};
    const QString caminho = NormalizarCaminho(texto);
    const QFileInfo info(QDir::isAbsolutePath(caminho) ? caminho : LocalizarArquivo(PastaDados, caminho));
    const QString canonico = info.canonicalFilePath();
    if (canonico.isEmpty() || !info.isFile() || !PaginaHTML(canonico))
        return {};
    // The trailing "/" keeps a sibling such as ".../Dados2/a.htm" from passing as inside
    // ".../Dados"; "Dados/../a.htm" has already resolved outside.
    if (!canonico.startsWith(pastaCanonica + QLatin1Char('/')))
        return {};
    return QUrl::fromLocalFile(canonico);
}

// The anchor must carry the "link:" prefix and an index within FLinks. Anything else, including
// text with no anchor, yields a default TLink, which callers read as no link through its empty
// Alvo.
TLink TVisualizadorInformacoes::ObterLinkEm(const QPoint& posicao) const
{
    const QString ancora = anchorAt(posicao);
    if (!ancora.startsWith(PREFIXO_ANCORA))
        return {};
    bool ok = false;
    const int indice = ancora.mid(PREFIXO_ANCORA.size()).toInt(&ok);
    if (!ok || indice < 0 || indice >= int(FLinks.size()))
        return {};
    return FLinks[std::size_t(indice)];
}

QString TVisualizadorInformacoes::ObterPalavraEm(const QPoint& posicao) const
{
    const QPointF ponto(posicao.x() + horizontalScrollBar()->value(),
                        posicao.y() + verticalScrollBar()->value());
    int p = document()->documentLayout()->hitTest(ponto, Qt::ExactHit);
    if (p < 0)
        return {};
    const QString texto = document()->toPlainText();
    auto visivel = [&texto](int i) { return i >= 0 && i < texto.size() && texto.at(i).unicode() > 32; };
    // A hit just past a word, on the following space, counts as that word: in "Nome: Ana" a hit on
    // the space gives "Nome:".
    if (!visivel(p) && visivel(p - 1))
        --p;
    if (!visivel(p))
        return {};
    int inicio = p;
    int fim = p;
    while (visivel(inicio - 1))
        --inicio;
    while (visivel(fim + 1))
        ++fim;
    return texto.mid(inicio, fim - inicio + 1);
}

bool TVisualizadorInformacoes::TemLinkSobreOCursor() const
{
    return !ObterLinkSobreOCursor().Alvo.isEmpty();
}

TLink TVisualizadorInformacoes::ObterLinkSobreOCursor() const
{
    return ObterLinkEm(FPosicaoMouse);
}

QString TVisualizadorInformacoes::ObterPalavraSobreOCursor() const
{
    return ObterPalavraEm(FPosicaoMouse);
}

void TVisualizadorInformacoes::mouseMoveEvent(QMouseEvent* evento)
{
    FPosicaoMouse = evento->position().toPoint();
    QTextBrowser::mouseMoveEvent(evento);
    const TLink link = ObterLinkSobreOCursor();
    // The hand cursor appears only over an anchor whose value also passes the value-only link
    // test; mouseReleaseEvent reads this cursor back.
    if (!link.Alvo.isEmpty() && AvaliaSeEhLink(QString(), link.Alvo))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->setCursor(FCursorPadrao);
}

void TVisualizadorInformacoes::mousePressEvent(QMouseEvent* evento)
{
    FPosicaoMouse = evento->position().toPoint();
    FPressionado = evento->button() == Qt::LeftButton;
    QTextBrowser::mousePressEvent(evento);
}

void TVisualizadorInformacoes::mouseReleaseEvent(QMouseEvent* evento)
{
    FPosicaoMouse = evento->position().toPoint();
    QTextBrowser::mouseReleaseEvent(evento);
    // Releasing outside the viewport, or after a press with another button, is not a click;
    // FPressionado is reset either way.
    const bool clique = FPressionado && evento->button() == Qt::LeftButton &&
                        viewport()->rect().contains(FPosicaoMouse);
    FPressionado = false;
    // The cursor set while hovering serves as the check that the link is valid, so only what hover
    // accepted can be clicked.
    if (clique && viewport()->cursor().shape() == Qt::PointingHandCursor) {
        const TLink link = ObterLinkSobreOCursor();
        // Errors stop here, shown to the user, and never reach the event loop.
        try {
            ClickLink(link.Alvo, link.Rotulo);
        } catch (const Exception& e) {
            if (MostrarErro)
                MostrarErro(this, e.Mensagem());
        } catch (const std::exception& e) {
            if (MostrarErro)
                MostrarErro(this, QString::fromLocal8Bit(e.what()));
        }
    }
}
