/*
 * Binds tree-view nodes built from XML to GIS map objects, and lets the user show, hide, fit and
 * label those objects from the nodes' context menus. Each bound node owns at most one object,
 * places it in a layer of a map, and shares its information lines with it. A process-wide set of
 * live bound nodes lets a layer about to be freed, or a destroyed map, make the nodes let go of
 * objects the map frees itself. The derived nodes create a line, polygon, sector, ellipse or point
 * and fill it from element attributes. A static registrar maps XML tag names to these classes
 * while the library is loaded.
 */
#include "telvarn/GISTreeNodeXML.h"

#include "halvium/CursorEspera.h"
#include "halvium/Informacoes.h"
#include "merrowin/GISUtils.h"
#include "merrowin/Numeros.h"
#include "sondrik/TagsXML.h"
#include "telvarn/GISElementos.h"

#include <QAction>
#include <QMenu>
#include <QMutex>
#include <QSet>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <memory>

// Declared ahead so the destroyed-signal handler in VigiarMapa can name it before its definition
// below.
void EsquecerMapaDestruido(const TGis* gis);

namespace {

// Nodes bound to objects, alive. Nodes live on the GUI thread; the set is
// guarded all the same so that a stray use elsewhere is no data race.
struct TNosAcompanhamento {
    // Taken by the node constructor, the node destructor and CopiaDosNos.
    QMutex mutex;
    // A node is inserted by its constructor and removed by its destructor, so the set holds only
    // live nodes.
    QSet<TGISTreeNodeAcompanhamentoXML*> nos;
};
// Built on first use and never deleted, so a node destroyed during static destruction still finds
// the set and its mutex.
TNosAcompanhamento& NosAcompanhamento()
{
    static auto* t = new TNosAcompanhamento;  // outlives every node, also at exit
    return *t;
}
// Returns a snapshot taken under the lock; callers walk the copy without holding the mutex.
QList<TGISTreeNodeAcompanhamentoXML*> CopiaDosNos()
{
    QMutexLocker l(&NosAcompanhamento().mutex);
    return NosAcompanhamento().nos.values();
}

// Once per map: its layer list tells the nodes of every layer it is about
// to free, and its destruction (which frees the layers without telling
// anyone) makes the nodes let go of what the layers freed.
const char* const PROPRIEDADE_VIGIA = "telvarnNosVigiando";
// Hooks a map once, marking it with a dynamic property so that a second call returns at once. Any
// earlier AntesDeLiberar handler is kept and still runs before DesvincularCamada.
void VigiarMapa(TGis* gis)
{
    if (!gis || gis->property(PROPRIEDADE_VIGIA).toBool())
        return;
    gis->setProperty(PROPRIEDADE_VIGIA, true);
    auto anterior = gis->Camadas().AntesDeLiberar;
    gis->Camadas().AntesDeLiberar = [anterior](TGISCamada* camada) {
        if (anterior)
            anterior(camada);
        DesvincularCamada(camada);
    };
    // Only the address is kept: when destroyed fires, the map is already being torn down, and the
    // handler merely compares this pointer with the nodes' m_gisBruto without dereferencing it.
    const TGis* bruto = gis;
    QObject::connect(gis, &QObject::destroyed, [bruto] { EsquecerMapaDestruido(bruto); });
}

// Keeps the tree view disabled while a command works, also when it fails.
class TArvoreOcupada {
public:
    // Disables on construction and re-enables in the destructor, so an exception leaving the
    // command still re-enables the tree.
    explicit TArvoreOcupada(QTreeWidget* arvore) : m_arvore(arvore)
    {
        if (m_arvore)
            m_arvore->setEnabled(false);
    }
    ~TArvoreOcupada()
    {
        if (m_arvore)
            m_arvore->setEnabled(true);
    }
    // Not copyable, so the tree is re-enabled exactly once per guard.
    TArvoreOcupada(const TArvoreOcupada&) = delete;
    TArvoreOcupada& operator=(const TArvoreOcupada&) = delete;

private:
    // A QPointer becomes null if the tree widget is deleted during the command, so the destructor
    // then does nothing.
    QPointer<QTreeWidget> m_arvore;
};

// True when a bound node with an object lies exactly at depth maximo below no, or at any depth
// including no itself when maximo is -1. Example with maximo 1: the node at level 0 fails the
// level test, its children at level 1 are checked, and grandchildren at level 2 return false, so
// only direct children count.
bool ProcurarObjeto(QTreeWidgetItem* no, int nivel, int maximo)
{
    if (!no || (nivel > maximo && maximo != -1))
        return false;
    auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(no);
    if (a && a->GISObjeto() && (nivel == maximo || maximo == -1))
        return true;
    for (int i = 0; i < no->childCount(); ++i)
        if (ProcurarObjeto(no->child(i), nivel + 1, maximo))
            return true;
    return false;
}

// Every descendant of the node that is bound to objects, at any depth.
void ParaCadaDescendente(QTreeWidgetItem* no, const std::function<void(TGISTreeNodeAcompanhamentoXML*)>& f)
{
    for (int i = 0; i < no->childCount(); ++i) {
        QTreeWidgetItem* filho = no->child(i);
        if (auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(filho))
            f(a);
        ParaCadaDescendente(filho, f);
    }
}

bool TemAtributo(const TNoXML& e, const QString& nome) { return e.TemAtributo(nome); }
int Inteiro(const TNoXML& e, const QString& nome) { return StrToInt(e.Atributo(nome)); }

}  // namespace

// ---------------------------------------------------------------------------
// Guards of maps and layers

TGISTreeNodeAcompanhamentoXML* ObterNoVinculado(const TGISObjeto* objeto)
{
    // A Vinculo of 0 means unbound; otherwise it holds a node serial, and the cast yields null if
    // that serial resolves to a node of another kind.
    if (!objeto || objeto->Vinculo == 0)
        return nullptr;
    return dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(TTreeNodeXML::PeloSerial(quint64(objeto->Vinculo)));
}

// Runs from the layer's AntesDeLiberar hook. Objects still owned by nodes are extracted so the
// layer does not free them, and every node that pointed at the layer forgets it, so TirarDaCamada
// and SoltarCamada never touch the freed layer.
void DesvincularCamada(TGISCamada* camada)
{
    if (!camada)
        return;
    // The objects of nodes leave the layer: the nodes keep owning them.
    const std::vector<TGISObjeto*> objetos(camada->Objetos.begin(), camada->Objetos.end());
    for (TGISObjeto* o : objetos) {
        TGISTreeNodeAcompanhamentoXML* no = ObterNoVinculado(o);
        // An object whose Vinculo names a node that now holds another object stays in the layer
        // and is freed with it.
        if (no && no->GISObjeto() == o)
            camada->Objetos.Extract(o);
    }
    for (TGISTreeNodeAcompanhamentoXML* no : CopiaDosNos())
        if (no->m_camada == camada)
            no->m_camada = nullptr;
}

void EsquecerMapaDestruido(const TGis* gis)
{
    // The map has freed its layers and, with them, the objects the nodes had
    // put there: the nodes drop those objects without touching them.
    for (TGISTreeNodeAcompanhamentoXML* no : CopiaDosNos()) {
        // Only nodes placed on this very map are affected; others keep their pointers.
        if (no->m_gisBruto != gis)
            continue;
        no->m_gisBruto = nullptr;
        // A node without a layer never put its object into the map, so it keeps owning it.
        if (no->m_camada) {
            if (no->m_objeto) {
                // The lines as the node last bound them stay with it.
                const QStringList linhas = no->m_ultimasInformacoes;
                // EsquecerObjeto also clears m_ultimasInformacoes, which is why the lines were
                // copied first.
                no->EsquecerObjeto();
                no->Informacoes() = linhas;
            }
            no->m_camada = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------
// Folder

TGisTreeNodeXML::TGisTreeNodeXML() = default;
TGisTreeNodeXML::~TGisTreeNodeXML() = default;

// Stores the map both in the guarded pointer and in the raw m_gisBruto; the raw one is what
// EsquecerMapaDestruido matches. It returns early only when both already equal gis. VigiarMapa
// hooks each map once, whatever the number of nodes.
void TGisTreeNodeXML::AtribuirGis(TGis* gis)
{
    if (gis == m_gis.data() && gis == m_gisBruto)
        return;
    m_gis = gis;
    m_gisBruto = gis;
    VigiarMapa(gis);
}

// Folder commands act on the tree's current item, which need not be this node.
QTreeWidgetItem* TGisTreeNodeXML::Selecionado() const
{
    const QTreeWidget* arvore = treeWidget();
    return arvore ? arvore->currentItem() : nullptr;
}

// Any exception while searching counts as not found, so building the menu goes on.
bool TGisTreeNodeXML::VerificaGISObjeto(int profundidade) const
{
    try {
        return ProcurarObjeto(Selecionado(), 0, profundidade);
    } catch (...) {
        return false;
    }
}

// With maximo 0 only no is visited, with 1 no and its children, with -1 the whole subtree. Showing
// passes false to MostrarNoMapa, so the depth limit here is what bounds the walk.
void TGisTreeNodeXML::Percorrer(QTreeWidgetItem* no, int nivel, int maximo, bool mostrar)
{
    if (!no || (nivel > maximo && maximo != -1))
        return;
    if (auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(no)) {
        if (mostrar)
            a->MostrarNoMapa(false);
        else
            a->EsconderNoMapa();
    }
    for (int i = 0; i < no->childCount(); ++i)
        Percorrer(no->child(i), nivel + 1, maximo, mostrar);
}

void TGisTreeNodeXML::Redesenhar() const
{
    if (TGis* gis = Gis())
        gis->Desenhar();
}

// The action is parented to the menu and freed with it. A null command gives an inert entry, used
// for the separator.
QAction* TGisTreeNodeXML::AdicionarItem(QMenu* menu, const QString& texto, void (*comando)(TGisTreeNodeXML*))
{
    auto* acao = new QAction(texto, menu);
    menu->addAction(acao);
    if (comando) {
        // The menu may outlive the node: the click finds it by its serial.
        const quint64 serial = Serial();
        // Capturing the serial instead of this means a click after the node is gone resolves to
        // nothing and runs no command.
        QObject::connect(acao, &QAction::triggered, acao, [serial, comando] {
            if (auto* no = dynamic_cast<TGisTreeNodeXML*>(TTreeNodeXML::PeloSerial(serial)))
                comando(no);
        });
    }
    return acao;
}

// The base entries come first. GIS entries appear only when the current item or something below it
// has an object, and the two "subordinados" entries only when a direct child has one.
void TGisTreeNodeXML::ConfigurarPopup(QMenu* menu)
{
    TTreeNodeXML::ConfigurarPopup(menu);
    if (!menu)
        return;
    const bool subordinados = VerificaGISObjeto(1);
    if (!subordinados && !VerificaGISObjeto(-1))
        return;
    AdicionarItem(menu, QStringLiteral("Ajustar este Acompanhamento à Janela"),
                  [](TGisTreeNodeXML* n) { n->Fit(); });
    if (subordinados)
        AdicionarItem(menu, QStringLiteral("Exibir Acompanhamentos subordinados"),
                      [](TGisTreeNodeXML* n) { n->ExibirAcompanhamentosSubordinados(); });
    AdicionarItem(menu, QStringLiteral("Exibir este Acompanhamento inteiro"),
                  [](TGisTreeNodeXML* n) { n->ExibirAcompanhamentoInteiro(); });
    if (subordinados)
        AdicionarItem(menu, QStringLiteral("Esconder Acompanhamentos subordinados"),
                      [](TGisTreeNodeXML* n) { n->EsconderAcompanhamentosSubordinados(); });
    AdicionarItem(menu, QStringLiteral("Esconder este Acompanhamento inteiro"),
                  [](TGisTreeNodeXML* n) { n->EsconderAcompanhamentoInteiro(); });
}

// Fits the map to the union of the areas of the current item and its direct children. Example: if
// the item has no object and children A and B do, r is first A's area and then Uniao(A, B). The
// flag achou keeps the empty TGISRet out of the union.
void TGisTreeNodeXML::Fit()
{
    TArvoreOcupada ocupada(treeWidget());
    QTreeWidgetItem* s = Selecionado();
    if (!s)
        return;
    bool achou = false;
    TGISRet r{};
    auto somar = [&](QTreeWidgetItem* no) {
        auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(no);
        if (!a || !a->GISObjeto())
            return;
        const TGISRet area = a->GISObjeto()->Area();
        r = achou ? Uniao(r, area) : area;
        achou = true;
    };
    somar(s);
    for (int i = 0; i < s->childCount(); ++i)
        somar(s->child(i));
    // Objects only further down: there is nothing to fit the map to.
    if (!achou)
        return;
    if (TGis* gis = Gis()) {
        gis->Projecao()->FitToRect(r);
        gis->Desenhar();
    }
}

void TGisTreeNodeXML::ExibirAcompanhamentoInteiro()
{
    TArvoreOcupada ocupada(treeWidget());
    TCursorEspera espera;
    Percorrer(Selecionado(), 0, -1, true);
    Redesenhar();
}

void TGisTreeNodeXML::ExibirAcompanhamentosSubordinados()
{
    TArvoreOcupada ocupada(treeWidget());
    Percorrer(Selecionado(), 0, 1, true);
    Redesenhar();
}

void TGisTreeNodeXML::EsconderAcompanhamentoInteiro()
{
    TArvoreOcupada ocupada(treeWidget());
    TCursorEspera espera;
    Percorrer(Selecionado(), 0, -1, false);
    Redesenhar();
}

void TGisTreeNodeXML::EsconderAcompanhamentosSubordinados()
{
    TArvoreOcupada ocupada(treeWidget());
    Percorrer(Selecionado(), 0, 1, false);
    Redesenhar();
}

// ---------------------------------------------------------------------------
// Node bound to an object

TGISTreeNodeAcompanhamentoXML::TGISTreeNodeAcompanhamentoXML()
{
    // Each derived constructor calls DoInicializar again; a call made from this constructor cannot
    // reach a derived override, because the derived part is not built yet.
    DoInicializar();
    // Registered so that DesvincularCamada and EsquecerMapaDestruido can reach this node.
    QMutexLocker l(&NosAcompanhamento().mutex);
    NosAcompanhamento().nos.insert(this);
}

// Leaves the set first, then frees the object the node still owns. The shared list is released
// before the pointer is dropped, the map forgets any selection of the object, and the object
// leaves the layer before deletion, so neither map nor layer keeps a pointer to freed memory.
// After EsquecerMapaDestruido, m_objeto is null and nothing is deleted here.
TGISTreeNodeAcompanhamentoXML::~TGISTreeNodeAcompanhamentoXML()
{
    {
        QMutexLocker l(&NosAcompanhamento().mutex);
        NosAcompanhamento().nos.remove(this);
    }
    if (TGISObjeto* o = m_objeto) {
        // The list belongs to the object.
        CompartilharInformacoes(nullptr);
        m_objeto = nullptr;
        if (TGis* gis = Gis())
            gis->EsquecerObjetoSelecionado(o);
        TirarDaCamada(o);
        delete o;
    }
}

// Does nothing once the layer has been forgotten by DesvincularCamada or EsquecerMapaDestruido.
void TGISTreeNodeAcompanhamentoXML::TirarDaCamada(TGISObjeto* objeto)
{
    if (m_camada && objeto)
        m_camada->Objetos.Extract(objeto);
}

// Drops the object without deleting it, for when another node or the map has taken over its
// lifetime.
void TGISTreeNodeAcompanhamentoXML::EsquecerObjeto()
{
    m_objeto = nullptr;
    CompartilharInformacoes(nullptr);
    m_ultimasInformacoes.clear();
}

void TGISTreeNodeAcompanhamentoXML::AtribuirGISObjeto(TGISObjeto* objeto)
{
    // Takes ownership of objeto and frees the previous object, if any. Passing the current object
    // again skips the transfer and the deletion and only rebinds it. Passing null frees the
    // current object and keeps its lines in the node.
    TGISObjeto* atual = m_objeto;
    if (objeto && objeto != atual) {
        // An object held by another node changes hands.
        TGISTreeNodeAcompanhamentoXML* outro = ObterNoVinculado(objeto);
        // The previous owner leaves the layer and keeps a copy of the lines, so it no longer
        // refers to an object it does not own.
        if (outro && outro != this && outro->m_objeto == objeto) {
            const QStringList linhas = objeto->Informacoes.Lista();
            outro->TirarDaCamada(objeto);
            outro->EsquecerObjeto();
            outro->Informacoes() = linhas;
        }
    }
    // Lines the node gathered while it had no object are merged into the new object, and the
    // node's own list is emptied.
    if (!atual && objeto) {
        objeto->Informacoes.Atualizar(Informacoes());
        Informacoes().clear();
    }
    if (atual && objeto != atual) {
        const QStringList linhas = atual->Informacoes.Lista();
        m_objeto = nullptr;
        CompartilharInformacoes(nullptr);
        // The node keeps the old lines only when it is left without an object; with a new object,
        // its lines come from that object.
        Informacoes() = objeto ? QStringList() : linhas;
        // The map may hold it selected, and its veto cannot keep it.
        if (TGis* gis = Gis())
            gis->EsquecerObjetoSelecionado(atual);
        TirarDaCamada(atual);
        delete atual;
    }
    // The node's list now aliases the object's list, so edits through Informacoes() go to the
    // object.
    if (objeto) {
        m_objeto = objeto;
        CompartilharInformacoes(&objeto->Informacoes.Lista());
        // A name line taken from column 0 is added only when the object lacks the field, so
        // rebinding never duplicates it.
        if (objeto->Informacoes.ObterIndiceCampo(_NOME_) < 0)
            objeto->Informacoes.Lista().append(_NOME_ + QLatin1Char('=') + text(0));
        // The object is placed only once the node has both a map and a layer; IndexOf keeps it
        // from being added twice.
        if (Gis() && m_camada && m_camada->Objetos.IndexOf(objeto) < 0)
            m_camada->Objetos.Add(objeto);
        // The serial stored in the object is what ObterNoVinculado uses to find this node.
        objeto->Vinculo = TVinculo(Serial());
        // Snapshot of the lines, used by EsquecerMapaDestruido once the object is gone.
        m_ultimasInformacoes = objeto->Informacoes.Lista();
    } else {
        m_ultimasInformacoes.clear();
    }
}

// Extracts the object only if the layer still holds it, and always forgets the layer.
void TGISTreeNodeAcompanhamentoXML::SoltarCamada()
{
    if (m_objeto && m_camada && m_camada->Objetos.IndexOf(m_objeto) >= 0)
        m_camada->Objetos.Extract(m_objeto);
    m_camada = nullptr;
}

// A change of layer first pulls the object out of the old one. The map is reassigned when either
// stored pointer differs, which hooks a new map. The object then joins the new layer unless it is
// already there.
void TGISTreeNodeAcompanhamentoXML::AtribuirGISCamada(TGis* gis, TGISCamada* camada)
{
    if (camada != m_camada) {
        SoltarCamada();
        m_camada = camada;
    }
    if (gis != Gis() || gis != m_gisBruto)
        AtribuirGis(gis);
    if (m_objeto && gis && camada && camada->Objetos.IndexOf(m_objeto) < 0)
        camada->Objetos.Add(m_objeto);
}

// Makes the layer visible as well as the object, and recomputes the layer's limits. With
// recursivo, each bound descendant is shown non-recursively, so every node is visited once.
void TGISTreeNodeAcompanhamentoXML::MostrarNoMapa(bool recursivo)
{
    if (m_camada && m_objeto) {
        m_objeto->Visivel = true;
        m_camada->Visivel = true;
        m_camada->Objetos.CalcularLimites();
    }
    if (recursivo)
        ParaCadaDescendente(this, [](TGISTreeNodeAcompanhamentoXML* a) { a->MostrarNoMapa(false); });
}

// Hides this object and every bound descendant's object, whatever depth the caller's walk stops
// at; an object no longer in its layer is left as it is.
void TGISTreeNodeAcompanhamentoXML::EsconderNoMapa()
{
    auto esconder = [](TGISTreeNodeAcompanhamentoXML* a) {
        if (a->m_camada && a->m_objeto && a->m_camada->Objetos.IndexOf(a->m_objeto) >= 0)
            a->m_objeto->Visivel = false;
    };
    esconder(this);
    ParaCadaDescendente(this, esconder);
}

void TGISTreeNodeAcompanhamentoXML::Mostrar()
{
    TArvoreOcupada ocupada(treeWidget());
    // Depth 0: only the current item.
    Percorrer(Selecionado(), 0, 0, true);
    Redesenhar();
}

void TGISTreeNodeAcompanhamentoXML::Esconder()
{
    TArvoreOcupada ocupada(treeWidget());
    Percorrer(Selecionado(), 0, 0, false);
    Redesenhar();
}

namespace {
// Walks the whole tree and changes the label of every selected bound node that has an object, not
// only this node.
void RotulosDosSelecionados(QTreeWidget* arvore, bool visivel)
{
    if (!arvore)
        return;
    for (QTreeWidgetItemIterator it(arvore); *it; ++it) {
        auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(*it);
        if (a && (*it)->isSelected() && a->GISObjeto())
            a->GISObjeto()->RotuloVisivel = visivel;
    }
}
}  // namespace

void TGISTreeNodeAcompanhamentoXML::MostrarRotulo()
{
    TArvoreOcupada ocupada(treeWidget());
    RotulosDosSelecionados(treeWidget(), true);
    Redesenhar();
}

void TGISTreeNodeAcompanhamentoXML::EsconderRotulo()
{
    TArvoreOcupada ocupada(treeWidget());
    RotulosDosSelecionados(treeWidget(), false);
    Redesenhar();
}

bool TGISTreeNodeAcompanhamentoXML::ObterApagado() const
{
    // An object that reports itself invalid also makes the node count as deleted.
    return TGisTreeNodeXML::ObterApagado() || (m_objeto && !m_objeto->ObterValido());
}

// A node that owns an object is never empty.
bool TGISTreeNodeAcompanhamentoXML::Vazio() const { return TGisTreeNodeXML::Vazio() && !m_objeto; }

bool TGISTreeNodeAcompanhamentoXML::AtribuirNoXML(const TNoXML& elemento)
{
    // After the base reads the element, rebinding the current object refreshes the shared list,
    // the name line, the layer placement and Vinculo; this is skipped when Link is set.
    const bool aceito = TGisTreeNodeXML::AtribuirNoXML(elemento);
    if (aceito && !Link)
        AtribuirGISObjeto(m_objeto);
    return aceito;
}

void TGISTreeNodeAcompanhamentoXML::ConfigurarPopup(QMenu* menu)
{
    TGisTreeNodeXML::ConfigurarPopup(menu);
    // Object entries are offered only on a node that owns an object; the show and hide commands
    // still act on the current item.
    if (!menu || !m_objeto)
        return;
    AdicionarItem(menu, QStringLiteral("Exibir este Acompanhamento no Mapa"), [](TGisTreeNodeXML* n) {
        if (auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(n))
            a->Mostrar();
    });
    AdicionarItem(menu, QStringLiteral("Esconder este Acompanhamento do Mapa"), [](TGisTreeNodeXML* n) {
        if (auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(n))
            a->Esconder();
    });
    // A caption of its own would be drawn beside the line.
    QAction* separador = AdicionarItem(menu, QString(), nullptr);
    // A disabled separator entry that runs nothing.
    separador->setSeparator(true);
    separador->setEnabled(false);
    AdicionarItem(menu, QStringLiteral("Mostrar Rótulo"), [](TGisTreeNodeXML* n) {
        if (auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(n))
            a->MostrarRotulo();
    });
    AdicionarItem(menu, QStringLiteral("Esconder Rótulo"), [](TGisTreeNodeXML* n) {
        if (auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(n))
            a->EsconderRotulo();
    });
}

// ---------------------------------------------------------------------------
// Nodes that create their object

TGISTreeNodeXMLBase::TGISTreeNodeXMLBase() { DoInicializar(); }

// Builds an object through the factory set by DoInicializar. It does nothing if an object already
// exists or no factory is set. The new object starts hidden.
void TGISTreeNodeXMLBase::CriarObjeto()
{
    if (GISObjeto() || !m_referencia)
        return;
    TGISObjeto* o = m_referencia();
    AtribuirGISObjeto(o);
    o->Visivel = false;
}

// The position comes from the element's longitude and latitude. With a type attribute, the nearest
// ancestor with an object drops this object as a dependent when the type is absolute
// (case-insensitive), and adds it for any other value. Without the attribute, dependencies are
// left as they are.
void TGISTreeNodeXMLBase::AtribuirPosicao(const TNoXML& p)
{
    TGISObjeto* o = GISObjeto();
    if (!o)
        return;
    const int longitude = GrauToInt(p.Atributo(_LONGITUDE_));
    const int latitude = GrauToInt(p.Atributo(_LATITUDE_));
    o->AtribuirPosicao(GISPosicao(latitude, longitude));
    if (!p.TemAtributo(_TIPO_))
        return;
    // Only the first ancestor with an object is changed; the loop returns there.
    for (QTreeWidgetItem* pai = parent(); pai; pai = pai->parent()) {
        auto* a = dynamic_cast<TGISTreeNodeAcompanhamentoXML*>(pai);
        if (!a || !a->GISObjeto())
            continue;
        if (p.Atributo(_TIPO_).compare(_ABSOLUTO_, Qt::CaseInsensitive) == 0)
            a->GISObjeto()->RemoverDependente(o);
        else
            a->GISObjeto()->IncluirDependente(o);
        return;
    }
}

// An object is created only when the element has a position child. When one exists, the colour
// index is copied from Cor on every load.
bool TGISTreeNodeXMLBase::AtribuirNoXML(const TNoXML& e)
{
    const bool aceito = TGISTreeNodeAcompanhamentoXML::AtribuirNoXML(e);
    const TNoXML* posicao = e.Filho(_POSICAO_);
    if (posicao && !GISObjeto())
        CriarObjeto();
    if (TGISObjeto* o = GISObjeto()) {
        o->IndiceCor = Cor;
        if (posicao)
            AtribuirPosicao(*posicao);
        if (e.TemAtributo(_ORIENTACAO_))
            o->AtribuirOrientacao(StrToAngulo(e.Atributo(_ORIENTACAO_)));
    }
    return aceito;
}

// "LinhaPoligonal"

TGISTreeNodeXMLLinhaPoligonal::TGISTreeNodeXMLLinhaPoligonal() { DoInicializar(); }

// Each derived DoInicializar chooses which object type CriarObjeto builds.
void TGISTreeNodeXMLLinhaPoligonal::DoInicializar() { AtribuirReferencia(&CriarGISObjeto<TGISLinha>); }

// The pen style applies to any object; the width applies only to area kinds, per the check below.
bool TGISTreeNodeXMLLinhaPoligonal::AtribuirNoXML(const TNoXML& e)
{
    const bool aceito = TGISTreeNodeXMLBase::AtribuirNoXML(e);
    TGISObjeto* o = GISObjeto();
    if (!o)
        return aceito;
    // Every number is read before any is stored.
    const bool temEstilo = TemAtributo(e, _ESTILO_);
    const int estilo = temEstilo ? Inteiro(e, _ESTILO_) : 0;
    const bool temEspessura = TemAtributo(e, _ESPESSURA_);
    const int espessura = temEspessura ? Inteiro(e, _ESPESSURA_) : 0;
    if (temEstilo)
        o->Pen.Estilo = estilo;
    // A plain line keeps its pen width.
    if (temEspessura && (dynamic_cast<TGISArea*>(o) || dynamic_cast<TGISAreaCircular*>(o) ||
                         dynamic_cast<TGISCorredor*>(o)))
        o->Pen.Largura = espessura;
    if (const TNoXML* pontos = e.Filho(_PONTOS_))
        AtribuirPontos(*pontos);
    return aceito;
}

void TGISTreeNodeXMLLinhaPoligonal::AtribuirPontos(const TNoXML& p)
{
    auto* linha = dynamic_cast<TGISLinha*>(GISObjeto());
    if (!linha)
        return;
    // The vertices are all read before the line changes.
    auto parte = std::make_unique<TGISPosicaoList>();
    for (const TNoXML* filho : p.Elementos()) {
        // Children other than points are skipped, case-insensitively.
        if (filho->Nome().compare(_PONTO_, Qt::CaseInsensitive) != 0)
            continue;
        const int latitude = GrauToInt(filho->Atributo(_LATITUDE_));
        const int longitude = GrauToInt(filho->Atributo(_LONGITUDE_));
        parte->Add(GISPosicao(latitude, longitude));
    }
    // Any earlier parts are replaced by this single one, and the limits are recomputed for it.
    linha->Partes.Clear();
    linha->Partes.Add(parte.release());
    linha->CalcularLimites();
}

// "Polígono", "ÁreaPoligonal"

TGISTreeNodeXMLPoligono::TGISTreeNodeXMLPoligono() { DoInicializar(); }

void TGISTreeNodeXMLPoligono::DoInicializar() { AtribuirReferencia(&CriarGISObjeto<TGISArea>); }

// Reads the line attributes first, then the fill style and colour index, each applied only if
// present.
bool TGISTreeNodeXMLPoligono::AtribuirNoXML(const TNoXML& e)
{
    const bool aceito = TGISTreeNodeXMLLinhaPoligonal::AtribuirNoXML(e);
    auto* area = dynamic_cast<TGISArea*>(GISObjeto());
    if (!area)
        return aceito;
    const bool temEstilo = TemAtributo(e, _ESTILO_PREENCHIMENTO_);
    const int estilo = temEstilo ? Inteiro(e, _ESTILO_PREENCHIMENTO_) : 0;
    const bool temCor = TemAtributo(e, _COR_PREENCHIMENTO_);
    const int cor = temCor ? Inteiro(e, _COR_PREENCHIMENTO_) : 0;
    if (temEstilo)
        area->Brush.Estilo = estilo;
    if (temCor)
        area->IndiceCorPreenchimento = cor;
    return aceito;
}

// "Setor"

TGISTreeNodeXMLSetor::TGISTreeNodeXMLSetor() { DoInicializar(); }

void TGISTreeNodeXMLSetor::DoInicializar() { AtribuirReferencia(&CriarGISObjeto<TGISAreaCircular>); }

bool TGISTreeNodeXMLSetor::AtribuirNoXML(const TNoXML& e)
{
    // Every value is held as a double. The integer attributes are cast back with int when stored,
    // so an integer read as 3 is stored as 3.
    const bool aceito = TGISTreeNodeXMLBase::AtribuirNoXML(e);
    auto* setor = dynamic_cast<TGISAreaCircular*>(GISObjeto());
    if (!setor)
        return aceito;
    // Read everything first: a value that does not convert changes nothing.
    struct TValor {
        bool tem = false;
        double valor = 0.0;
    };
    auto inteiro = [&](const QString& nome) {
        TValor v;
        if ((v.tem = e.TemAtributo(nome)))
            v.valor = Inteiro(e, nome);
        return v;
    };
    auto distancia = [&](const QString& nome) {
        TValor v;
        if ((v.tem = e.TemAtributo(nome)))
            v.valor = StrToDistancia(e.Atributo(nome));
        return v;
    };
    auto angulo = [&](const QString& nome) {
        TValor v;
        if ((v.tem = e.TemAtributo(nome)))
            v.valor = StrToAngulo(e.Atributo(nome));
        return v;
    };
    const TValor estilo = inteiro(_ESTILO_), espessura = inteiro(_ESPESSURA_),
                 corPreenchimento = inteiro(_COR_PREENCHIMENTO_), estiloPreenchimento = inteiro(_ESTILO_PREENCHIMENTO_),
                 raioInterno = distancia(_RAIO_INTERNO_), raioExterno = distancia(_RAIO_EXTERNO_),
                 anguloInicial = angulo(_ANGULO_INICIAL_), anguloFinal = angulo(_ANGULO_FINAL_);
    if (estilo.tem)
        setor->Pen.Estilo = int(estilo.valor);
    if (espessura.tem)
        setor->Pen.Largura = int(espessura.valor);
    if (corPreenchimento.tem)
        setor->IndiceCorPreenchimento = int(corPreenchimento.valor);
    if (estiloPreenchimento.tem)
        setor->Brush.Estilo = int(estiloPreenchimento.valor);
    if (raioInterno.tem)
        setor->RaioInterno = raioInterno.valor;
    if (raioExterno.tem)
        setor->RaioExterno = raioExterno.valor;
    if (anguloInicial.tem)
        setor->AtribuirAzimuteInicial(anguloInicial.valor);
    if (anguloFinal.tem)
        setor->AtribuirAzimuteFinal(anguloFinal.valor);
    return aceito;
}

// "Elipse"

TGISTreeNodeXMLElipse::TGISTreeNodeXMLElipse() { DoInicializar(); }

void TGISTreeNodeXMLElipse::DoInicializar() { AtribuirReferencia(&CriarGISObjeto<TGISElipse>); }

// Adds the latitude semi-axes to what the sector part read. Both are read before either is stored.
bool TGISTreeNodeXMLElipse::AtribuirNoXML(const TNoXML& e)
{
    const bool aceito = TGISTreeNodeXMLSetor::AtribuirNoXML(e);
    auto* elipse = dynamic_cast<TGISElipse*>(GISObjeto());
    if (!elipse)
        return aceito;
    const bool temExterno = e.TemAtributo(_RAIO_EXTERNO_Y_);
    const double externo = temExterno ? StrToDistancia(e.Atributo(_RAIO_EXTERNO_Y_)) : 0.0;
    const bool temInterno = e.TemAtributo(_RAIO_INTERNO_Y_);
    const double interno = temInterno ? StrToDistancia(e.Atributo(_RAIO_INTERNO_Y_)) : 0.0;
    if (temExterno)
        elipse->SemiEixoLatitudeExterno = externo;
    if (temInterno)
        elipse->SemiEixoLatitudeInterno = interno;
    return aceito;
}

// "Ponto"

TGISTreeNodeXMLPonto::TGISTreeNodeXMLPonto() { DoInicializar(); }

void TGISTreeNodeXMLPonto::DoInicializar() { AtribuirReferencia(&CriarGISObjeto<TGISPonto>); }

bool TGISTreeNodeXMLPonto::AtribuirNoXML(const TNoXML& e)
{
    // A vertex of a line carries no information: it is no node.
    if (!e.Filho(_INFORMACOES_))
        return false;
    const bool aceito = TGISTreeNodeXMLBase::AtribuirNoXML(e);
    // Unlike the base, the point is created even without a position child.
    CriarObjeto();
    TGISObjeto* o = GISObjeto();
    if (!o)
        return aceito;
    if (e.TemAtributo(_ORIENTACAO_))
        o->AtribuirOrientacao(StrToAngulo(e.Atributo(_ORIENTACAO_)));
    // The point's coordinates and type are read from the element itself, not from a position
    // child.
    AtribuirPosicao(e);
    auto* ponto = dynamic_cast<TGISPonto*>(o);
    if (!ponto)
        return aceito;
    if (e.TemAtributo(_FORMA_)) {
        const int forma = Inteiro(e, _FORMA_);
        // Shapes outside the range from gisCruz to gisSimbolo raise EConvertError, quoting the
        // attribute as written.
        if (forma < gisCruz || forma > gisSimbolo)
            throw EConvertError(QStringLiteral("'%1' não é uma forma de ponto válida (0 a 5)").arg(e.Atributo(_FORMA_)));
        ponto->Forma = TForma(forma);
    }
    // The sizes are overwritten on every load, whatever the object had before.
    ponto->TamanhoMaximo = TPoint{8, 8};
    ponto->TamanhoMinimo = TPoint{4, 4};
    ponto->TamanhoNoMundo = GISPosicao(1000, 1000);
    if (ponto->Forma == gisSimbolo) {
        // The symbol is read only for the symbol shape, and the font family and letter only for
        // the font shape.
        ponto->Simbolo = Inteiro(e, _SIMBOLO_);
    } else if (ponto->Forma == gisFonte) {
        ponto->Fonte.Fonte.setFamily(e.Atributo(_NOME_FONTE_));
        // An empty letter keeps the one the point has.
        const QString letra = e.Atributo(_LETRA_);
        if (!letra.isEmpty())
            ponto->Letra = letra.at(0);
    }
    return aceito;
}

// ---------------------------------------------------------------------------
// The tags, registered while the library is loaded.

namespace {

// Remembers only the tags this library managed to register, so unloading removes those alone.
struct TRegistroDasTags {
    QStringList registradas;

    void Registrar(const QString& tag, const TClasseNoXML& classe)
    {
        try {
            TTreeViewXML::RegistrarClasse(tag, classe);
            registradas << tag;
        } catch (const Exception&) {
            // Someone else registered it first: theirs stays.
        }
    }

    TRegistroDasTags()
    {
        Registrar(QStringLiteral("LinhaPoligonal"), [] { return new TGISTreeNodeXMLLinhaPoligonal; });
        Registrar(QStringLiteral("Polígono"), [] { return new TGISTreeNodeXMLPoligono; });
        Registrar(QStringLiteral("ÁreaPoligonal"), [] { return new TGISTreeNodeXMLPoligono; });
        Registrar(QStringLiteral("Setor"), [] { return new TGISTreeNodeXMLSetor; });
        Registrar(QStringLiteral("Pontos"), TClasseNoXML());
        Registrar(QStringLiteral("Pasta"), [] { return new TGisTreeNodeXML; });
        Registrar(QStringLiteral("Ponto"), [] { return new TGISTreeNodeXMLPonto; });
        Registrar(QStringLiteral("Elipse"), [] { return new TGISTreeNodeXMLElipse; });
    }
    ~TRegistroDasTags()
    {
        // Errors while removing a tag are ignored, so the remaining tags are still removed.
        for (const QString& tag : registradas) {
            try {
                TTreeViewXML::RemoverRegistroClasse(tag);
            } catch (const Exception&) {
            }
        }
    }
};

// Constructed when the library loads and destroyed when it unloads, which registers and removes
// the tags.
const TRegistroDasTags g_registroDasTags;

}  // namespace
