#pragma once
// The XML tree view: a tree whose nodes come from XML elements. Every element
// whose tag has a registered node class becomes a node of that class, with a
// caption, a colour, a symbol, an identification (Rótulo=Valor lines naming
// what the node stands for) and information lines shown beside the tree. New
// XML is merged into the tree by an update (sondrik/PrepararAtualizacao.h):
// nodes are matched by caption and identification, then added, changed or
// removed.
//
// The view, its nodes and the registry's users belong to the GUI thread; the
// registry itself may be read from any thread.
#include "halvium/Cores.h"
#include "merrowin/Excecoes.h"
#include "sondrik/DocumentoXML.h"
#include "sondrik/TagsXML.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>
#include <functional>

class QMenu;
class TTabelaDeSimbolos;
class TVisualizadorInformacoesXML;
class TTreeViewXML;
class TTreeNodeXML;
class TPreparaAtualizacao;
class TAtualizacao;

// A misuse of the tag registry.
class ERegistroXML : public Exception { using Exception::Exception; };

// Makes a new, detached node of one class. An empty function registered for
// a tag makes its elements transparent containers during updates.
using TClasseNoXML = std::function<TTreeNodeXML*()>;

enum TSearchFlag : unsigned { sfPartial = 1, sfCaseInsensitive = 2 };
using TSearchFlags = unsigned;

class TTreeNodeXML : public QTreeWidgetItem {
public:
    static constexpr int Tipo = QTreeWidgetItem::UserType + 108;
    TTreeNodeXML();
    ~TTreeNodeXML() override;

    TColor Cor = 0;
    QStringList Identificacao;
    bool Apagado = false;
    bool Link = false;
    int ImageIndex = -1;
    int SelectedIndex = -1;

    // The information lines: the node's own list, or a list it shares with
    // the object it stands for (which must outlive the node or be unshared).
    QStringList& Informacoes() { return *m_informacoes; }
    const QStringList& Informacoes() const { return *m_informacoes; }
    void CompartilharInformacoes(QStringList* lista) { m_informacoes = lista ? lista : &m_informacoesProprias; }

    virtual QString ObterXMLInformacao() const;
    virtual void AtribuirXMLInformacao(const QString& xml);
    virtual QString ObterXMLIdentificacao() const;
    virtual void AtribuirXMLIdentificacao(const QString& xml);
    // Parses the text and binds the node to its root element. Throws
    // EXMLInvalido for bad XML.
    virtual void AtribuirXML(const QString& xml);
    virtual bool ObterApagado() const { return Apagado; }
    // Binds the node to the element: colour, caption, symbol, identification,
    // information merged, link. Answers whether the node accepts the element.
    // Throws EConvertError for a non-numeric "Cor" or "Símbolo".
    virtual bool AtribuirNoXML(const TNoXML& elemento);
    virtual bool Vazio() const { return Informacoes().isEmpty(); }
    // Lets the node add its own items to the view's popup menu.
    virtual void ConfigurarPopup(QMenu* menu) {}

    QString Texto() const { return text(0); }
    // True when the list is not empty, has as many lines as Identificacao and
    // every name of it has, in Identificacao, exactly its value.
    bool Identifica(const QStringList& lista) const;
    void TransformarEmLink();
    TTreeNodeXML* ObterNoLink() const;
    void TratarIdentificadores(const TNoXML& elemento);
    void TratarInformacoes(const TNoXML& elemento);
    TTreeViewXML* TreeView() const;

    // A number never reused by another node of the process; PeloSerial gives
    // the node while it lives and none after it is freed (GUI thread).
    quint64 Serial() const { return m_serial; }
    static TTreeNodeXML* PeloSerial(quint64 serial);

private:
    quint64 m_serial;
    QStringList m_informacoesProprias;
    QStringList* m_informacoes = &m_informacoesProprias;
};

// Shared XML routines -------------------------------------------------------

// For every child named `filho` of the child `elementoLista` of `no`: the
// line named by attribute `atribNome` gets the value of attribute
// `atribValor` (replaced when the name exists, else appended).
void AtribuirListaXML(const TNoXML& no, const QString& elementoLista, const QString& filho, const QString& atribNome,
                      const QString& atribValor, QStringList& lista, bool limpar);
// <E> CR LF, one <F N="name" V="value"/> CR LF per line, </E>.
QString ObterXMLStrings(const QString& elementoLista, const QString& filho, const QString& atribNome,
                        const QString& atribValor, const QStringList& lista);
// The element's "Identificadores" as Rótulo=Valor lines (list cleared first).
void ObterIdentificacao(const TNoXML& no, QStringList& lista);
QString ObterCaminho(const QTreeWidgetItem* no, const QString& separador);
QTreeWidgetItem* ObterNoPeloPath(const QTreeWidget* arvore, const QString& caminho, const QString& separador);

// The children of the view's nodes by caption and identification, for
// matching many elements under the same parents (an update): each parent's
// children are indexed on first use, and again whenever its child count has
// changed since. What it finds is checked against the node as it is now.
// GUI thread.
class TIndiceDeIrmaos {
public:
    // The first child of `pai` (the top level of `arvore` when none) captioned
    // `texto` and identified by `identificacao` (any identification when empty).
    TTreeNodeXML* Procurar(const TTreeViewXML* arvore, QTreeWidgetItem* pai, const QString& texto,
                           const QStringList& identificacao);
    void Limpar() { m_indices.clear(); }

private:
    struct TIndice {
        int quantidade = -1;
        QHash<QString, QList<quint64>> porTexto;
        QHash<QString, QList<quint64>> porIdentificacao;
    };
    QHash<quint64, TIndice> m_indices;  // by the parent's serial; 0: the top level
};

class TTreeViewXML : public QTreeWidget {
    Q_OBJECT
public:
    using TAoExcluirNo = std::function<void(TTreeViewXML*, QTreeWidgetItem*, bool& podeExcluir)>;
    using TEventoProgresso = std::function<void(TTreeViewXML*, TPreparaAtualizacao*)>;
    using TEventoConfigurarOperacao = std::function<void(TPreparaAtualizacao*, TAtualizacao&)>;

    explicit TTreeViewXML(QWidget* parent = nullptr);
    ~TTreeViewXML() override;

    bool ConfigurarPopup = true;
    QPointer<TVisualizadorInformacoesXML> FrameDeInformacoes;
    QPointer<TTabelaDeSimbolos> TabelaDeSimbolos;
    TAoExcluirNo AoExcluirNo;
    TEventoProgresso OnProgresso;
    QString ElementoRaiz;
    QString AtributoNome = _NOME_;
    TEventoConfigurarOperacao ConfigurarOperacao;
    // The popup menu of the nodes (not owned); nodes add their own items.
    QPointer<QMenu> PopupMenu;

    QDateTime DataHora;
    QFont FonteRotulo;

    // The process-wide registry (tags compared without regard to case).
    // Throws ERegistroXML "A Tag <tag> ja foi registrada!!".
    static void RegistrarClasse(const QString& tag, const TClasseNoXML& classe);
    // Throws ERegistroXML "A Tag <tag> não foi registrada!!".
    static void RemoverRegistroClasse(const QString& tag);
    static bool ObterRefClassPeloTag(const QString& tag, TClasseNoXML& classe);

    // Reads a Latin-1 file and starts its update (the tree cleared unless
    // `adicionar`). Throws "Arquivo em formato inválido!" for bad XML, and
    // Atualizar's EAninhamentoProfundo for a file nested too deep.
    void Ler(const QString& arquivo, bool adicionar);
    // Starts an update of the tree from the text; the merge completes later.
    // Throws "XML em formato inválido!" when the text does not load, and
    // EAninhamentoProfundo when it nests too deep (TPreparaAtualizacao).
    void Atualizar(const QString& xml, QObject* solicitante = nullptr);
    void AtribuirXML(const QStringList& xml, QObject* solicitante = nullptr);

    TTreeNodeXML* ObterNo(const QStringList& identificacao) const;
    QTreeWidgetItem* ObterNo(const QString& caminho) const;
    void ObterNos(QList<TTreeNodeXML*>& nos, const QStringList& identificacao) const;
    void ObterNos(QList<QTreeWidgetItem*>& nos, const QString& texto, TSearchFlags flags) const;
    QTreeWidgetItem* ObterPrimeiroNo(const QString& texto, QTreeWidgetItem* depois, TSearchFlags flags) const;
    // The existing child of `pai` (top level when none) that the element
    // stands for, or none; through `indice` when given.
    TTreeNodeXML* ObterNoPeloXML(QTreeWidgetItem* pai, const TNoXML& elemento, const TClasseNoXML& classe,
                                 TIndiceDeIrmaos* indice = nullptr) const;
    // Frees the node when AoExcluirNo allows it.
    void Excluir(QTreeWidgetItem* no);
    void ExcluirTodosOsNos(const QStringList& identificacao);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void AoMudarSelecao(QTreeWidgetItem* atual);
    int m_itensDoMenu = -1;
    bool m_cursorDeLink = false;
};
