#pragma once
// Read-only rich text view of a list of attributes (name=value lines):
// labels in one font, values in another, and links in a third. A link shows
// its label as one clickable anchor; clicking it opens the target only when
// it is a web address, a mail address of a mail label, or an existing HTML
// page inside the data folder. Anything else (a script, a program) is shown
// but never opened.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <vector>

class TInformacoes;
class QTextCursor;

enum TModoDeVisualizarInformacao : uint8_t { mviDoLado, mviABaixo, mviInteligente };

// A link of the current text: its label, its target and the character
// offset where the label begins.
struct TLink {
    QString Rotulo;
    QString Alvo;
    int Posicao = 0;
};
using TLinkList = std::vector<TLink>;

class TVisualizadorInformacoes : public QTextBrowser {
    Q_OBJECT
public:
    // (Sender, var Link): called before a link opens; may change it.
    using TOnClickLink = std::function<void(QObject* sender, QString& link)>;
    // (Sender, Campo, Valor, var EhLink): last word on whether an attribute
    // is a link; EhLink arrives with the viewer's own decision.
    using TOnAvaliaSeEhLink =
        std::function<void(QObject* sender, const QString& campo, const QString& valor, bool& ehLink)>;
    // (Sender, var Campo, var Valor): false hides the attribute; may rename
    // it or change its value.
    using TOnFiltrar = std::function<bool(QObject* sender, QString& campo, QString& valor)>;
    // Opens a checked address; returns false when the system could not.
    using TAbridorDeLinks = std::function<bool(const QUrl& url)>;

    explicit TVisualizadorInformacoes(QWidget* parent = nullptr);

    // Fonts. FonteValores is the control's own font.
    QFont FonteRotulos() const { return FFonteRotulos; }
    void AtribuirFonteRotulos(const QFont& fonte);
    QFont FonteValores() const { return font(); }
    void AtribuirFonteValores(const QFont& fonte);
    QFont FonteLinks() const { return FFonteLinks; }
    void AtribuirFonteLinks(const QFont& fonte);
    QColor CorLinks() const { return FCorLinks; }  // blue
    void AtribuirCorLinks(const QColor& cor);

    // Indent of values in the layout below the label (pixels).
    int Deslocamento() const { return FDeslocamento; }
    void AtribuirDeslocamento(int valor);
    TModoDeVisualizarInformacao ModoDeVisualizarInformacao() const { return FModo; }
    void AtribuirModoDeVisualizarInformacao(TModoDeVisualizarInformacao modo);
    // Empty lines after each attribute in the layout below the label.
    int EspacoEntreLinhas() const { return FEspacoEntreLinhas; }
    void AtribuirEspacoEntreLinhas(int valor);

    // The attributes as name=value lines.
    const QStringList& Informacoes() const { return FInformacoes; }
    void AtribuirInformacoes(const QStringList& linhas);
    void AtribuirInformacoes(const TInformacoes& informacoes);

    // Open clicked links (after the checks above).
    bool ExecutaLink = true;
    // Folder whose existing .htm/.html pages links may open; by default the
    // folder "Dados" beside the program.
    QString PastaDados;

    TOnClickLink OnClickLink;
    TOnAvaliaSeEhLink OnAvaliaSeEhLink;
    TOnFiltrar OnFiltrar;
    // QDesktopServices::openUrl by default; tests put a recorder here.
    TAbridorDeLinks AbridorDeLinks;
    // Shows the error of a clicked link that could not be opened (an error
    // message box by default); replaceable so that tests never block on it.
    std::function<void(QWidget* pai, const QString& texto)> MostrarErro;

    // Empties the attributes and the text.
    void Limpar();
    // Redraws the text from the attributes.
    void Atualizar();

    // Whether an attribute is a link: its lower-cased value holds "www",
    // "http", ".htm", ".asp", ".php", ".cfm", ".pl" or ".py", or its
    // lower-cased label holds "link", "endereco" or "mail"; then
    // OnAvaliaSeEhLink may change the answer.
    virtual bool AvaliaSeEhLink(const QString& rotulo, const QString& valor);
    // A clicked link: nothing for an empty target or one that is not a link
    // by its value; otherwise OnClickLink, then ExecutarLink when ExecutaLink
    // (whose error it passes on; a mouse click shows it with MostrarErro).
    // `rotulo` is the label of the clicked link (lets a mail label open its
    // address).
    virtual void ClickLink(QString alvo, const QString& rotulo = QString());
    // Opens the target when UrlSegura accepts it. A target that is refused
    // or that the system cannot open raises Exception("Não foi possível
    // executar o programa <alvo>.").
    void ExecutarLink(const QString& alvo, const QString& rotulo = QString());
    // The address a target may open, or an empty URL when it must not be
    // opened: http/https addresses (also "www." without the scheme),
    // mailto addresses (and a bare address under a label holding "mail"), and
    // existing .htm/.html files inside PastaDados (relative targets are taken
    // from that folder).
    QUrl UrlSegura(const QString& alvo, const QString& rotulo = QString()) const;

    const TLinkList& Links() const { return FLinks; }

    // The mouse position used below is the last one seen by the viewport.
    bool TemLinkSobreOCursor() const;
    TLink ObterLinkSobreOCursor() const;
    QString ObterPalavraSobreOCursor() const;
    // The same at a viewport position.
    TLink ObterLinkEm(const QPoint& posicao) const;
    QString ObterPalavraEm(const QPoint& posicao) const;

    // How many characters fit on one line: client width / font pixel height.
    int CaracteresPorLinha() const;
    // The layout an attribute with a value of that length gets in the current mode.
    TModoDeVisualizarInformacao ModoParaValor(int comprimentoValor) const;
    static TModoDeVisualizarInformacao ModoInteligente(int larguraCliente, int alturaFonte,
                                                       int comprimentoValor);

protected:
    // Rebuilds the text and the link list.
    virtual void Desenhar();
    void Adicionar(const QString& rotulo, const QString& valor);

    void mouseMoveEvent(QMouseEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

    QStringList FInformacoes;

private:
    void NovaLinha(QTextCursor& cursor, int recuo);
    void InserirLink(QTextCursor& cursor, const QString& rotulo, const QString& valor);

    QFont FFonteRotulos;
    QFont FFonteLinks;
    QColor FCorLinks;
    int FDeslocamento = 10;
    TModoDeVisualizarInformacao FModo = mviInteligente;
    int FEspacoEntreLinhas = 0;
    TLinkList FLinks;
    bool FPrimeiraLinha = true;
    QPoint FPosicaoMouse{-1, -1};
    bool FPressionado = false;
    QCursor FCursorPadrao;
};
