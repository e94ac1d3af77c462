/*
 * Shows a tree of TTreeNodeXML items filled from XML text through TPreparaAtualizacao. A node
 * takes its caption, colour, symbol index, identification lines and information lines from an
 * element. A node whose element sets the link attribute copies its appearance from the non-link
 * node with the same identification. Two process-wide tables back the nodes: one maps lower-cased
 * tags to node classes, the other maps node serials to live nodes so that a stored serial can be
 * checked before use. TIndiceDeIrmaos caches the children of each parent by caption and by
 * identification key to find the sibling an element matches. The view draws its own rows and
 * handles the context menu, double-click navigation to a link's target and the link cursor.
 */
#include "sondrik/TreeViewXML.h"

#include "halvium/CursorEspera.h"
#include "halvium/Informacoes.h"
#include "halvium/VisualizadorInformacoesXML.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "merrowin/util.h"
#include "sondrik/PrepararAtualizacao.h"
#include "sondrik/TabelaDeSimbolos.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QMap>
#include <QMenu>
#include <QMutex>
#include <QPainter>
#include <QTreeWidgetItemIterator>
#include <atomic>
#include <memory>

namespace {

// Live nodes by serial. Nodes are made and freed on the GUI thread, but the
// table is guarded so that a stray use elsewhere is no data race.
struct TNosVivos {
    QMutex mutex;
    // Entries are added in the node constructor and removed in its destructor, so a lookup of a
    // freed node's serial yields null.
    QHash<quint64, TTreeNodeXML*> nos;
};
TNosVivos& NosVivos()
{
    static auto* t = new TNosVivos;  // outlives every node, also at exit
    return *t;
}
// The counter starts at 1, so serial 0 never names a node; PeloSerial returns null for it, and
// TIndiceDeIrmaos uses it as the key of the top level.
std::atomic<quint64> g_proximoSerial{1};

struct TRegistro {
    QMutex mutex;
    // Registration, removal and lookup all lower the tag, so "Item" and "ITEM" are the same key.
    QHash<QString, TClasseNoXML> classes;  // by lower-cased tag
};
TRegistro& Registro()
{
    static auto* r = new TRegistro;
    return *r;
}

// With sfPartial a caption matches when it begins with texto. "Bomba 12" matches "bomba" only when
// sfCaseInsensitive is also set.
bool Compara(const QString& caption, const QString& texto, TSearchFlags flags)
{
    QString a = caption, b = texto;
    if (flags & sfCaseInsensitive) {
        a = a.toLower();
        b = b.toLower();
    }
    return (flags & sfPartial) ? a.startsWith(b) : a == b;
}

// The key of a caption and an identification that TTreeNodeXML::Identifica
// would match: the line count and, by name without regard to case, the first
// value of each name. When the lines name no name twice, a node is
// identified by them exactly when its key is theirs. `distintos` tells
// whether they do.
QString ChaveDeIdentificacao(const QString& texto, const QStringList& linhas, bool* distintos = nullptr)
{
    // QMap keeps the names sorted, so the key does not depend on the order of the lines.
    QMap<QString, QString> valores;
    bool semRepeticao = true;
    for (const QString& linha : linhas) {
        const qsizetype p = linha.indexOf(u'=');
        // A line without '=' has no name to compare, so the lines are reported as not distinct and
        // the caller falls back to the caption index.
        if (p < 0) {
            semRepeticao = false;
            continue;
        }
        const QString nome = linha.left(p).toCaseFolded();
        if (valores.contains(nome))
            semRepeticao = false;
        else
            valores.insert(nome, linha.mid(p + 1));
    }
    if (distintos)
        *distintos = semRepeticao;
    // Worked example: caption "P1" with lines "ID=7" and "Tipo=A" gives P1, \1, 2, \1, id, \2, 7,
    // \1, tipo, \2, A, with control characters separating the parts.
    QString chave = texto + QChar(1) + QString::number(linhas.size());
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        chave += QChar(1) + it.key() + QChar(2) + it.value();
    return chave;
}

// The first XML node among the children of `pai` (the top level when null)
// with caption `texto` that carries `ident` (any when empty), looked at one
// by one. Only nodes of the XML classes can be bound to an element.
TTreeNodeXML* ProcurarIrmao(const TTreeViewXML* arvore, QTreeWidgetItem* pai, const QString& texto,
                            const QStringList& ident)
{
    // A null parent means the top-level items of the view.
    const int total = pai ? pai->childCount() : arvore->topLevelItemCount();
    for (int i = 0; i < total; ++i) {
        QTreeWidgetItem* irmao = pai ? pai->child(i) : arvore->topLevelItem(i);
        if (irmao->text(0) != texto)
            continue;
        // Items of other classes with the same caption are skipped.
        auto* no = dynamic_cast<TTreeNodeXML*>(irmao);
        if (no && (ident.isEmpty() || no->Identifica(ident)))
            return no;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared routines

void AtribuirListaXML(const TNoXML& no, const QString& elementoLista, const QString& filho, const QString& atribNome,
                      const QString& atribValor, QStringList& lista, bool limpar)
{
    // With limpar false, existing lines are kept and those whose names the element repeats get new
    // values.
    if (limpar)
        lista.clear();
    const TNoXML* e = no.Filho(elementoLista);
    if (!e)
        return;
    for (const TNoXML* f : e->Elementos()) {
        if (f->Nome() != filho)
            continue;
        const QString nome = f->Atributo(atribNome);
        const QString valor = f->Atributo(atribValor);
        // When IndiceDoNome finds the name, the value is replaced and the name keeps its spelling
        // from the list; for example "Cor=1" plus an entry Cor/2 gives "Cor=2". Otherwise a new
        // line is appended.
        const int i = TInformacoes::IndiceDoNome(lista, nome);
        if (i >= 0)
            lista[i] = TInformacoes::NomeDaLinha(lista[i]) + QLatin1Char('=') + valor;
        else
            lista.append(nome + QLatin1Char('=') + valor);
    }
}

QString ObterXMLStrings(const QString& elementoLista, const QString& filho, const QString& atribNome,
                        const QString& atribValor, const QStringList& lista)
{
    // Builds an opening list tag, then one self-closing child element per line with the name and
    // value as attributes, then the closing tag with no trailing line break.
    QString r = QLatin1Char('<') + elementoLista + QLatin1Char('>') + PULALINHA;
    for (const QString& linha : lista)
        r += QLatin1Char('<') + filho + QLatin1Char(' ') + atribNome + QStringLiteral("=\"") +
             TextoParaURL(TInformacoes::NomeDaLinha(linha)) + QStringLiteral("\" ") + TextoParaURL(atribValor) +
             QStringLiteral("=\"") + TextoParaURL(TInformacoes::ValorDaLinha(linha)) + QStringLiteral("\"/>") +
             PULALINHA;
    return r + QStringLiteral("</") + elementoLista + QLatin1Char('>');
}

void ObterIdentificacao(const TNoXML& no, QStringList& lista)
{
    // The identification list is replaced on every call, unlike the information list, which is
    // merged.
    AtribuirListaXML(no, _IDENTIFICADORES_, _IDENTIFICADOR_, _ROTULO_, _VALOR_, lista, true);
}

QString ObterCaminho(const QTreeWidgetItem* no, const QString& separador)
{
    QStringList partes;
    // Walks up to the root, prepending each caption, so a grandchild gives "Raiz/Filho/Neto" with
    // separator "/".
    for (const QTreeWidgetItem* n = no; n; n = n->parent())
        partes.prepend(n->text(0));
    return partes.join(separador);
}

QTreeWidgetItem* ObterNoPeloPath(const QTreeWidget* arvore, const QString& caminho, const QString& separador)
{
    // Scans every item in pre-order and rebuilds its path each time; the first item whose path
    // matches wins when paths repeat.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(arvore)); *it; ++it)
        if (ObterCaminho(*it, separador) == caminho)
            return *it;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Node

TTreeNodeXML::TTreeNodeXML() : QTreeWidgetItem(Tipo), m_serial(g_proximoSerial++)
{
    // Registering here lets PeloSerial and TIndiceDeIrmaos find the node by serial for as long as
    // it lives.
    QMutexLocker l(&NosVivos().mutex);
    NosVivos().nos.insert(m_serial, this);
}

TTreeNodeXML::~TTreeNodeXML()
{
    QMutexLocker l(&NosVivos().mutex);
    NosVivos().nos.remove(m_serial);
}

TTreeNodeXML* TTreeNodeXML::PeloSerial(quint64 serial)
{
    // Serial 0 is never assigned, so it returns null without taking the lock.
    if (serial == 0)
        return nullptr;
    QMutexLocker l(&NosVivos().mutex);
    return NosVivos().nos.value(serial, nullptr);
}

// Null when the item is in no view or its view is not a TTreeViewXML.
TTreeViewXML* TTreeNodeXML::TreeView() const { return qobject_cast<TTreeViewXML*>(treeWidget()); }

QString TTreeNodeXML::ObterXMLInformacao() const
{
    return ObterXMLStrings(_INFORMACOES_, _INFORMACAO_, _ROTULO_, _VALOR_, Informacoes());
}

QString TTreeNodeXML::ObterXMLIdentificacao() const
{
    return ObterXMLStrings(_IDENTIFICADORES_, _IDENTIFICADOR_, _ROTULO_, _VALOR_, Identificacao);
}

void TTreeNodeXML::AtribuirXML(const QString& xml)
{
    TDocumentoXML doc(xml);
    if (doc.Raiz())
        AtribuirNoXML(*doc.Raiz());
}

// Both setters hand the text to AtribuirXML, which applies the whole root element, caption and
// attributes included, not one list alone.
void TTreeNodeXML::AtribuirXMLInformacao(const QString& xml) { AtribuirXML(xml); }
void TTreeNodeXML::AtribuirXMLIdentificacao(const QString& xml) { AtribuirXML(xml); }

void TTreeNodeXML::TratarIdentificadores(const TNoXML& elemento) { ObterIdentificacao(elemento, Identificacao); }

// Passing false merges into the existing information lines instead of replacing them.
void TTreeNodeXML::TratarInformacoes(const TNoXML& elemento)
{
    AtribuirListaXML(elemento, _INFORMACOES_, _INFORMACAO_, _ROTULO_, _VALOR_, Informacoes(), false);
}

bool TTreeNodeXML::AtribuirNoXML(const TNoXML& e)
{
    // Attributes the element lacks leave the matching fields unchanged.
    if (e.TemAtributo(_COR_))
        Cor = StrToInt(e.Atributo(_COR_));
    // Caption precedence is the name attribute, then the value of the first attribute, then the
    // element name; an element with only id="9" is captioned "9".
    if (e.TemAtributo(_NOME_))
        setText(0, e.Atributo(_NOME_));
    else if (!e.Atributos().isEmpty())
        setText(0, e.Atributos().first().second);
    else
        setText(0, e.Nome());
    if (e.TemAtributo(_SIMBOLO_)) {
        ImageIndex = StrToInt(e.Atributo(_SIMBOLO_));
        SelectedIndex = ImageIndex;
    }
    TratarIdentificadores(e);
    TratarInformacoes(e);
    // This runs after TratarIdentificadores because TransformarEmLink looks up the target by the
    // identification just read.
    if (e.Atributo(_LINK_).compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0)
        TransformarEmLink();
    // Every path returns true.
    return true;
}

bool TTreeNodeXML::Identifica(const QStringList& lista) const
{
    // An empty list never identifies a node, and the counts must be equal, so a node with two
    // lines never matches a list with one.
    if (lista.isEmpty() || lista.size() != Identificacao.size())
        return false;
    for (const QString& linha : lista) {
        const int i = TInformacoes::IndiceDoNome(Identificacao, TInformacoes::NomeDaLinha(linha));
        if (i < 0 || TInformacoes::ValorDaLinha(Identificacao[i]) != TInformacoes::ValorDaLinha(linha))
            return false;
    }
    return true;
}

TTreeNodeXML* TTreeNodeXML::ObterNoLink() const
{
    const TTreeViewXML* v = TreeView();
    // ObterNo skips link nodes, so a link resolves only to a non-link node.
    return v ? v->ObterNo(Identificacao) : nullptr;
}

void TTreeNodeXML::TransformarEmLink()
{
    // Link is set before the lookup so that ObterNo, which skips links, cannot return this node
    // itself, whose identification always matches.
    Link = true;
    TTreeNodeXML* alvo = ObterNoLink();
    // Without a target the node goes back to being an ordinary node and keeps its own appearance.
    if (!alvo) {
        Link = false;
        return;
    }
    Cor = alvo->Cor;
    Apagado = alvo->Apagado;
    setText(0, alvo->text(0));
    ImageIndex = alvo->ImageIndex;
    SelectedIndex = alvo->SelectedIndex;
}

// ---------------------------------------------------------------------------
// Registry

void TTreeViewXML::RegistrarClasse(const QString& tag, const TClasseNoXML& classe)
{
    // The lock covers both the check and the insert, so two registrations of one tag cannot both
    // pass.
    QMutexLocker l(&Registro().mutex);
    const QString chave = tag.toLower();
    if (Registro().classes.contains(chave))
        throw ERegistroXML(QStringLiteral("A Tag <") + tag + QStringLiteral("> ja foi registrada!!"));
    Registro().classes.insert(chave, classe);
}

void TTreeViewXML::RemoverRegistroClasse(const QString& tag)
{
    QMutexLocker l(&Registro().mutex);
    // Removing a tag that is not registered throws ERegistroXML.
    if (Registro().classes.remove(tag.toLower()) == 0)
        throw ERegistroXML(QStringLiteral("A Tag <") + tag + QStringLiteral("> não foi registrada!!"));
}

bool TTreeViewXML::ObterRefClassPeloTag(const QString& tag, TClasseNoXML& classe)
{
    QMutexLocker l(&Registro().mutex);
    auto it = Registro().classes.constFind(tag.toLower());
    if (it == Registro().classes.cend())
        return false;
    // The class is copied out while the lock is held.
    classe = it.value();
    return true;
}

// ---------------------------------------------------------------------------
// View

TTreeViewXML::TTreeViewXML(QWidget* parent) : QTreeWidget(parent), DataHora(QDateTime::currentDateTime())
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    // The label font is captured once here; drawRow uses FonteRotulo, not later changes to the
    // widget font.
    FonteRotulo = font();
    // Every change of current item refreshes the information viewer through AoMudarSelecao.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* atual) { AoMudarSelecao(atual); });
}

TTreeViewXML::~TTreeViewXML()
{
    // An update queued or running for this view ends without applying.
    TPreparaAtualizacao::Cancelar(this);
    // The cursor is restored only if mouseMoveEvent had set it.
    if (m_cursorDeLink)
        unsetCursor();
}

void TTreeViewXML::AoMudarSelecao(QTreeWidgetItem* atual)
{
    auto* no = dynamic_cast<TTreeNodeXML*>(atual);
    // Items of other classes, or a view with no information frame, leave the viewer as it is.
    if (!no || !FrameDeInformacoes)
        return;
    try {
        // The header is prepended so that the information lines form a whole XML document.
        FrameDeInformacoes->ProcessarXML(CABECALHOXML + PULALINHA + no->ObterXMLInformacao());
    } catch (const Exception&) {
        // Lines that do not make XML leave the viewer empty.
    }
}

void TTreeViewXML::Ler(const QString& arquivo, bool adicionar)
{
    if (!adicionar)
        clear();
    const QString texto = LerArquivoLatin1(arquivo);
    try {
        Atualizar(texto, nullptr);
    } catch (const EAninhamentoProfundo&) {
        throw;
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Arquivo em formato inválido!"));
    }
}

void TTreeViewXML::Atualizar(const QString& xml, QObject* solicitante)
{
    // The QPointer turns null once the view is destroyed, so a later progress callback does
    // nothing.
    QPointer<TTreeViewXML> eu(this);
    TPreparaAtualizacao::Create(
        this, xml, ElementoRaiz,
        [eu](TPreparaAtualizacao* t) {
            if (eu && eu->OnProgresso)
                eu->OnProgresso(eu, t);
        },
        ConfigurarOperacao, solicitante);
}

void TTreeViewXML::AtribuirXML(const QStringList& xml, QObject* solicitante)
{
    TCursorEspera espera;
    clear();
    // Lines are joined with line breaks and one more is appended at the end.
    Atualizar(xml.join(PULALINHA) + PULALINHA, solicitante);
}

TTreeNodeXML* TTreeViewXML::ObterNo(const QStringList& identificacao) const
{
    // The pre-order scan returns the first non-link node that matches.
    for (QTreeWidgetItemIterator it(const_cast<TTreeViewXML*>(this)); *it; ++it) {
        auto* no = dynamic_cast<TTreeNodeXML*>(*it);
        if (no && !no->Link && no->Identifica(identificacao))
            return no;
    }
    return nullptr;
}

QTreeWidgetItem* TTreeViewXML::ObterNo(const QString& caminho) const
{
    return ObterNoPeloPath(this, caminho, QStringLiteral("/"));
}

void TTreeViewXML::ObterNos(QList<TTreeNodeXML*>& nos, const QStringList& identificacao) const
{
    for (QTreeWidgetItemIterator it(const_cast<TTreeViewXML*>(this)); *it; ++it) {
        auto* no = dynamic_cast<TTreeNodeXML*>(*it);
        // Unlike ObterNo, link nodes are included here, and nos is appended to without being
        // cleared.
        if (no && no->Identifica(identificacao))
            nos.append(no);
    }
}

void TTreeViewXML::ObterNos(QList<QTreeWidgetItem*>& nos, const QString& texto, TSearchFlags flags) const
{
    // This overload clears nos first.
    nos.clear();
    for (QTreeWidgetItemIterator it(const_cast<TTreeViewXML*>(this)); *it; ++it)
        if (Compara((*it)->text(0), texto, flags))
            nos.append(*it);
}

QTreeWidgetItem* TTreeViewXML::ObterPrimeiroNo(const QString& texto, QTreeWidgetItem* depois,
                                               TSearchFlags flags) const
{
    QTreeWidgetItemIterator it(const_cast<TTreeViewXML*>(this));
    // The search resumes right after depois in pre-order and does not wrap around; null starts at
    // the first item.
    if (depois) {
        it = QTreeWidgetItemIterator(depois);
        ++it;
    }
    for (; *it; ++it)
        if (Compara((*it)->text(0), texto, flags))
            return *it;
    return nullptr;
}

TTreeNodeXML* TIndiceDeIrmaos::Procurar(const TTreeViewXML* arvore, QTreeWidgetItem* pai, const QString& texto,
                                        const QStringList& ident)
{
    // A parent that is not an XML node gets no index, and its children are scanned one by one.
    auto* noPai = pai ? dynamic_cast<TTreeNodeXML*>(pai) : nullptr;
    const bool comIndice = !pai || noPai;
    const int total = pai ? pai->childCount() : arvore->topLevelItemCount();
    auto filho = [&](int i) { return pai ? pai->child(i) : arvore->topLevelItem(i); };
    if (!comIndice)  // children of a node of another kind
        return ProcurarIrmao(arvore, pai, texto, ident);
    // One index per parent serial, with the top level under 0, which no node has.
    TIndice& indice = m_indices[noPai ? noPai->Serial() : 0];
    // The index is rebuilt only when the child count changes, so each candidate is checked again
    // against the live node by valido.
    if (indice.quantidade != total) {
        indice = TIndice();
        indice.quantidade = total;
        for (int i = 0; i < total; ++i) {
            // Only nodes of the XML classes can be bound to an element.
            auto* no = dynamic_cast<TTreeNodeXML*>(filho(i));
            if (!no)
                continue;
            const QString legenda = no->text(0);
            indice.porTexto[legenda].append(no->Serial());
            indice.porIdentificacao[ChaveDeIdentificacao(legenda, no->Identificacao)].append(no->Serial());
        }
    }
    auto valido = [&](quint64 serial) -> TTreeNodeXML* {
        // A serial of a freed node yields null and is skipped.
        TTreeNodeXML* no = TTreeNodeXML::PeloSerial(serial);
        // The node must still be a child of pai (at the top level, of this tree) and still carry
        // the searched caption.
        if (!no || no->parent() != pai || (!pai && no->treeWidget() != arvore) || no->text(0) != texto)
            return nullptr;
        return (ident.isEmpty() || no->Identifica(ident)) ? no : nullptr;
    };
    bool distintos = false;
    // With distinct names the identification key narrows the candidates; with repeated names or an
    // empty ident all nodes with the caption are tried. For example "ID=7" uses the key, while
    // "ID=7","ID=8" falls back to the caption.
    const QString chave = ident.isEmpty() ? QString() : ChaveDeIdentificacao(texto, ident, &distintos);
    const QList<quint64> candidatos =
        distintos ? indice.porIdentificacao.value(chave) : indice.porTexto.value(texto);
    // Candidates are in child order, so the first valid one is the same node a linear scan would
    // find.
    for (quint64 serial : candidatos)
        if (TTreeNodeXML* no = valido(serial))
            return no;
    return nullptr;
}

TTreeNodeXML* TTreeViewXML::ObterNoPeloXML(QTreeWidgetItem* pai, const TNoXML& e, const TClasseNoXML& classe,
                                           TIndiceDeIrmaos* indice) const
{
    // The caption searched for comes from the AtributoNome attribute, else from the element name.
    const QString nome = e.TemAtributo(AtributoNome) ? e.Atributo(AtributoNome) : e.Nome();
    QStringList ident;
    ObterIdentificacao(e, ident);
    auto procurar = [&](const QString& texto) -> TTreeNodeXML* {
        // An empty caption never matches.
        if (texto.isEmpty())
            return nullptr;
        return indice ? indice->Procurar(this, pai, texto, ident) : ProcurarIrmao(this, pai, texto, ident);
    };
    TTreeNodeXML* r = procurar(nome);
    // As a fallback, a throwaway node of the class takes the element to learn the caption that
    // class would give it, and the search is repeated when that caption differs.
    if (!r && classe) {
        std::unique_ptr<TTreeNodeXML> temporario(classe());
        if (temporario) {
            temporario->AtribuirNoXML(e);
            if (temporario->text(0) != nome)
                r = procurar(temporario->text(0));
        }
    }
    return r;
}

void TTreeViewXML::Excluir(QTreeWidgetItem* no)
{
    if (!no)
        return;
    bool pode = true;
    // The handler can set pode to false to veto; deleting a QTreeWidgetItem also deletes its
    // children.
    if (AoExcluirNo)
        AoExcluirNo(this, no, pode);
    if (pode)
        delete no;
}

void TTreeViewXML::ExcluirTodosOsNos(const QStringList& identificacao)
{
    QList<TTreeNodeXML*> nos;
    ObterNos(nos, identificacao);
    // Serials are taken first because deleting one node also deletes any of its descendants that
    // are in the list.
    QList<quint64> seriais;
    for (TTreeNodeXML* n : nos)
        seriais.append(n->Serial());
    // A node freed with an ancestor removed before it is skipped.
    for (quint64 s : seriais)
        if (TTreeNodeXML* n = TTreeNodeXML::PeloSerial(s))
            Excluir(n);
}

// ---------------------------------------------------------------------------
// Drawing and mouse

void TTreeViewXML::drawRow(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const
{
    // Items of other classes get the default drawing.
    auto* no = dynamic_cast<TTreeNodeXML*>(itemFromIndex(indice));
    if (!no) {
        QTreeWidget::drawRow(p, opcao, indice);
        return;
    }
    p->save();
    const QRect r = opcao.rect;
    const bool selecionado = no->isSelected();
    // The selection keeps its colours when the view loses the focus, in the
    // inactive shade.
    const bool destaque = selecionado;
    // Without focus the inactive colour group is used for the highlight and its text.
    const QPalette::ColorGroup grupo = hasFocus() ? QPalette::Active : QPalette::Inactive;
    p->fillRect(r, destaque ? palette().brush(grupo, QPalette::Highlight) : palette().base());
    int nivel = 0;
    for (QTreeWidgetItem* a = no->parent(); a; a = a->parent())
        ++nivel;
    const int recuo = indentation();
    const int meio = r.top() + r.height() / 2;
    // Dotted lines to the ancestors' columns.
    QPen linha(QColor(0x80, 0x80, 0x80));
    linha.setStyle(Qt::DotLine);
    p->setPen(linha);
    const int x0 = r.left() + 5;
    {
        const QTreeWidgetItem* a = no;
        // Walks from the node up to the root. At the node's own column it draws a vertical line
        // from the top, or from the middle for the first top-level item, down to the bottom, or to
        // the middle for a last sibling, plus a stub to the right. An ancestor's column gets a
        // full vertical line only when that ancestor has later siblings.
        for (int n = nivel; n >= 0; --n, a = a->parent()) {
            const int x = x0 + n * recuo + 4;
            const QTreeWidgetItem* pai = a->parent();
            const int irmaos = pai ? pai->childCount() : topLevelItemCount();
            const int pos = pai ? pai->indexOfChild(const_cast<QTreeWidgetItem*>(a))
                                : indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(a));
            const bool ultimo = pos == irmaos - 1;
            if (n == nivel) {
                const bool primeiro = !pai && pos == 0;
                p->drawLine(x, primeiro ? meio : r.top(), x, ultimo ? meio : r.bottom());
                p->drawLine(x, meio, x + recuo - 4, meio);
            } else if (!ultimo) {
                p->drawLine(x, r.top(), x, r.bottom());
            }
        }
    }
    const int xn = x0 + nivel * recuo;
    if (no->childCount() > 0) {
        // A 9x9 box with a minus sign, plus a vertical bar that makes a plus when collapsed.
        const QRect caixa(xn, meio - 4, 9, 9);
        p->setPen(QColor(0x80, 0x80, 0x80));
        p->fillRect(caixa, palette().base());
        p->drawRect(caixa.adjusted(0, 0, -1, -1));
        p->setPen(palette().text().color());
        p->drawLine(caixa.left() + 2, meio, caixa.right() - 2, meio);
        if (!no->isExpanded())
            p->drawLine(caixa.left() + 4, caixa.top() + 2, caixa.left() + 4, caixa.bottom() - 2);
    }
    int x = xn + recuo;
    const int indiceImagem = selecionado ? no->SelectedIndex : no->ImageIndex;
    // The symbol is drawn only for an index inside the table; otherwise the text starts right
    // after the box column.
    if (TabelaDeSimbolos && indiceImagem >= 0 && indiceImagem < TabelaDeSimbolos->Simbolos().Count()) {
        const QRect q(x, r.top(), r.height(), r.height());
        p->setPen(CorParaQColor(no->Cor));
        // Errors while drawing a symbol are swallowed so the row still gets its text.
        try {
            TabelaDeSimbolos->Desenhar(indiceImagem, *p, q);
        } catch (const Exception&) {
        }
        // The symbol is a square as wide as the row is high, followed by a 2-pixel gap.
        x += r.height() + 2;
    }
    QFont f = FonteRotulo;
    p->setFont(f);
    p->setPen(destaque ? palette().color(grupo, QPalette::HighlightedText) : CorParaQColor(no->Cor));
    const QRect rt(x, r.top(), r.right() - x, r.height());
    QRect usado;
    // usado receives the rectangle of the drawn text, so the link underline spans only the text.
    p->drawText(rt, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, no->text(0), &usado);
    if (no->Link) {
        QPen sub(p->pen().color());
        sub.setStyle(Qt::DotLine);
        p->setPen(sub);
        p->drawLine(usado.left(), usado.bottom(), usado.right(), usado.bottom());
    }
    p->restore();
}

void TTreeViewXML::contextMenuEvent(QContextMenuEvent* e)
{
    QTreeWidgetItem* item = itemAt(e->pos());
    if (!item)
        return;
    // A right click also makes the item current, which refreshes the information viewer.
    setCurrentItem(item);
    if (!PopupMenu)
        return;
    if (ConfigurarPopup) {
        // The first time, the menu's own action count is recorded. Before each popup, actions
        // beyond that count are removed and those the menu owns are deleted, so node actions do
        // not pile up. With 3 own actions and 2 added by a node, the next click removes indices 4
        // and 3.
        if (m_itensDoMenu < 0)
            m_itensDoMenu = int(PopupMenu->actions().size());
        const QList<QAction*> acoes = PopupMenu->actions();
        for (int i = int(acoes.size()) - 1; i >= m_itensDoMenu; --i) {
            PopupMenu->removeAction(acoes[i]);
            if (acoes[i]->parent() == PopupMenu)
                delete acoes[i];
        }
        if (auto* no = dynamic_cast<TTreeNodeXML*>(item))
            no->ConfigurarPopup(PopupMenu);
    }
    PopupMenu->popup(e->globalPos());
}

void TTreeViewXML::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeWidget::mouseDoubleClickEvent(e);
    // x is capped at 50, so the lookup uses a point near the left of the row at the clicked
    // height.
    QTreeWidgetItem* item = itemAt(QPoint(qMin(e->position().toPoint().x(), 50), e->position().toPoint().y()));
    auto* no = dynamic_cast<TTreeNodeXML*>(item);
    // Only a selected link jumps, and making its target current fires AoMudarSelecao.
    if (no && no->isSelected() && no->Link)
        if (TTreeNodeXML* alvo = no->ObterNoLink())
            setCurrentItem(alvo);
}

void TTreeViewXML::mouseMoveEvent(QMouseEvent* e)
{
    QTreeWidget::mouseMoveEvent(e);
    auto* no = dynamic_cast<TTreeNodeXML*>(itemAt(e->position().toPoint()));
    const bool sobreLink = no && no->Link;
    // The cursor is changed only when the pointer moves onto or off a link.
    if (sobreLink && !m_cursorDeLink) {
        setCursor(Qt::PointingHandCursor);
        m_cursorDeLink = true;
    } else if (!sobreLink && m_cursorDeLink) {
        unsetCursor();
        m_cursorDeLink = false;
    }
}

void TTreeViewXML::leaveEvent(QEvent* e)
{
    QTreeWidget::leaveEvent(e);
    // Leaving the view restores the cursor if a link had set it.
    if (m_cursorDeLink) {
        unsetCursor();
        m_cursorDeLink = false;
    }
}
