#pragma once
// The map control: an ordered list of layers drawn through a projection into
// a back buffer, labels, hit test, one selected object with a veto event,
// navigation (fit to all, to a layer, to an object, centre on a position) and
// a registry of listeners (tool bars, overview map, pop-up list, tree nodes)
// that follow the mouse, the painting and the selection.
//
// The whole map is drawn only by Desenhar; painting the widget copies the
// back buffer, then raises OnPaint and every listener's GISPaint, during
// which ObterCanvas() is the widget's painter (listeners draw their overlays
// there, never into the back buffer).
#include "halvium/Cores.h"
#include "halvium/TabelaDeCores.h"
#include "halvium/VisualizadorInformacoes.h"
#include "merrowin/GISUtils.h"
#include "sondrik/TabelaDeSimbolos.h"
#include "telvarn/GISBase.h"
#include "telvarn/GISProjecao.h"

#include <QImage>
#include <QMenu>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>


class QPainter;
class TSeta;

// ---------------------------------------------------------------------------
// Listeners

// What a listener of the map receives. Points are client coordinates of the
// map. A listener that is also a QObject is dropped from a map's registry
// when it is destroyed; any other listener leaves by RemoverRegistroMouseEvent
// before it goes.
class IGISMouseEvent {
public:
    virtual ~IGISMouseEvent() = default;
    virtual void GISMouseClick(const TPoint& ponto) = 0;
    virtual void GISMouseDblClick(const TPoint& ponto) = 0;
    virtual void GISMouseMove(const TPoint& ponto) = 0;
    virtual void GISMouseUp(const TPoint& ponto, Qt::MouseButton botao, Qt::KeyboardModifiers shift) = 0;
    virtual void GISMouseDown(const TPoint& ponto, Qt::MouseButton botao, Qt::KeyboardModifiers shift) = 0;
    // The map has just been painted; TGis::ObterCanvas() is its painter.
    virtual void GISPaint() = 0;
    // The object of a selection request (nullptr: none), also when the
    // change was refused.
    virtual void GISSelecionou(TGISObjeto* objeto) = 0;
    virtual void GisMouseLeave() = 0;
};

#define IGISMouseEvent_iid "{5E04FA80-8B5D-413B-913C-72B4791DD212}"
Q_DECLARE_INTERFACE(IGISMouseEvent, IGISMouseEvent_iid)

// ---------------------------------------------------------------------------
// Layers of a map

// An owning list of layers; list order is drawing order (the last on top).
// Remove, Delete, Clear and replacing an item free the layer, Extract does
// not. Indexed access outside the list throws EListError.
class TGISCamadaList {
public:
    TGISCamadaList() = default;
    ~TGISCamadaList();
    TGISCamadaList(const TGISCamadaList&) = delete;
    TGISCamadaList& operator=(const TGISCamadaList&) = delete;

    int Count() const { return int(m_camadas.size()); }
    bool isEmpty() const { return m_camadas.empty(); }
    TGISCamada* ObterGISCamada(int indice) const;
    // Frees the layer held at the index (unless it is the same one).
    void AtribuirGISCamada(int indice, TGISCamada* camada);
    TGISCamada* operator[](int indice) const { return ObterGISCamada(indice); }

    // Appends the layer unless the list holds it already; its index.
    int Add(TGISCamada* camada);
    void Insert(int indice, TGISCamada* camada);
    void Delete(int indice);
    // Takes the layer out without freeing it; nullptr when absent.
    TGISCamada* Extract(TGISCamada* camada);
    // Frees the layer; its former index, -1 when absent.
    int Remove(TGISCamada* camada);
    void Exchange(int i, int j);
    void Clear();
    TGISCamada* First() const;
    TGISCamada* Last() const;
    int IndexOf(const TGISCamada* camada) const;
    // The first layer whose name equals `nome` without regard to case.
    int IndexOf(const QString& nome) const;
    // The first layer whose objects hold the object; nullptr when none.
    TGISCamada* ObterCamadaPeloObjeto(const TGISObjeto* objeto) const;

    std::vector<TGISCamada*>::const_iterator begin() const { return m_camadas.cbegin(); }
    std::vector<TGISCamada*>::const_iterator end() const { return m_camadas.cend(); }

    // Called with every layer the list is about to free (the map forgets its
    // selected object when it lives in that layer).
    std::function<void(TGISCamada*)> AntesDeLiberar;

private:
    void VerificarIndice(int indice) const;
    void Liberar(TGISCamada* camada);
    std::vector<TGISCamada*> m_camadas;
};

// One entry of a hit-test list: the object's label and the object.
struct TItemObjeto {
    QString Texto;
    TGISObjeto* Objeto = nullptr;
};
using TListaDeObjetos = std::vector<TItemObjeto>;

// (Sender, NovoObjeto, var PodeMudar): PodeMudar arrives true; false refuses
// the change of the selected object.
using TOnMudaObjetoSelecionado = std::function<void(QObject* sender, TGISObjeto* novoObjeto, bool& podeMudar)>;
using TNotifyEvent = std::function<void(QObject* sender)>;
// (Sender, Button, Shift, X, Y)
using TMouseEvent =
    std::function<void(QObject* sender, Qt::MouseButton botao, Qt::KeyboardModifiers shift, int x, int y)>;
// (Sender, Shift, X, Y)
using TMouseMoveEvent = std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int x, int y)>;

// ---------------------------------------------------------------------------
// The map control

class TGis : public QWidget {
    Q_OBJECT
public:
    explicit TGis(QWidget* parent = nullptr);
    ~TGis() override;

    // --- Properties -------------------------------------------------------

    // Attribute names whose values make up an object's label, in order.
    QStringList Rotulos;
    // Pen and brush every object starts from.
    TCaneta Pen;
    TPincel Brush;
    // Label font and colour.
    TFonte FonteRotulo;
    // Background of the map (the old colour value; low byte red).
    TColor Cor() const { return m_cor; }
    void AtribuirCor(TColor cor) { m_cor = cor; }

    TOnMudaObjetoSelecionado OnMudaObjetoSelecionado;
    // Raised after the back buffer has been copied to the screen.
    TNotifyEvent OnPaint;
    TNotifyEvent OnClick;
    // Inside OnClick: the point clicked, in the control's coordinates.
    TPoint PontoDoClique() const { return m_pontoClique; }
    // Called from OnClick, the click ends there: the listeners do not see
    // it (the release that follows is reported as usual).
    void InterromperClique() { m_cliqueInterrompido = true; }
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    // Shows an error that a mouse or resize handler caught (a message box
    // by default); replaceable so that tests never block on it.
    std::function<void(QWidget* pai, const QString& texto)> MostrarErro;

    // Not owned; a viewer, table or menu that is destroyed is let go.
    TVisualizadorInformacoes* VisualizadorInformacoes() const { return m_visualizador.data(); }
    void AtribuirVisualizadorInformacoes(TVisualizadorInformacoes* visualizador);
    TTabelaDeSimbolos* TabelaDeSimbolos() const { return m_tabelaDeSimbolos.data(); }
    void AtribuirTabelaDeSimbolos(TTabelaDeSimbolos* tabela);
    TTabelaDeCores* TabelaDeCores() const { return m_tabelaDeCores.data(); }
    void AtribuirTabelaDeCores(TTabelaDeCores* tabela);
    // Shown at the mouse on a right click.
    QMenu* PopupMenu() const { return m_popupMenu.data(); }
    void AtribuirPopupMenu(QMenu* menu);

    // The arrow marking the selected object (owned); its brush colour is the
    // selection colour.
    TSeta* Seta() const { return m_seta; }
    // Keeps the arrow on a world position instead of the selected object's
    // Posicao until the selection changes (a located point; an object read
    // from a shapefile may keep (0, 0) as its Posicao); std::nullopt gives
    // it back to the selected object. No redraw.
    void ApontarSeta(const std::optional<TGISPosicao>& posicao) { m_pontoSeta = posicao; }
    const std::optional<TGISPosicao>& PontoSeta() const { return m_pontoSeta; }
    // The view transform (owned).
    TGISProjecaoMercator* Projecao() const { return m_projecao.get(); }
    // The layers (owned); the caller adds layers and then calls Desenhar.
    TGISCamadaList& Camadas() { return m_camadas; }
    const TGISCamadaList& Camadas() const { return m_camadas; }
    // Not owned.
    TGISObjeto* ObjetoSelecionado() const { return m_objetoSelecionado; }

    // --- Drawing ----------------------------------------------------------

    // Redraws the whole map into the back buffer and repaints the widget.
    // Nothing happens while the control is disabled or has no client area.
    virtual void Desenhar();
    // Draws one layer on any painter through any projection (the overview
    // map draws the map's layers with its own projection). An invisible
    // layer draws nothing.
    void DesenharCamada(TGISCamada* camada, QPainter& canvas, const TGISProjecao& projecao);
    // The back buffer (RGB32, logical pixels of the client area).
    const QImage& ObterAreaDeDesenho() const { return m_buffer; }
    // The widget's painter while the map is being painted (inside OnPaint
    // and GISPaint); nullptr otherwise.
    QPainter* ObterCanvas() const { return m_canvas; }

    // --- Hit test ---------------------------------------------------------

    // The labelled objects under a client point, top-most first.
    void ObterListaDeObjetos(const TPoint& ponto, TListaDeObjetos& lista);
    // The top-most labelled object under a client point, or nullptr.
    TGISObjeto* ObterObjeto(const TPoint& ponto);

    // --- Selection --------------------------------------------------------

    void SelecionarObjeto(TGISObjeto* objeto);
    // Shows the arrow for a new object, then asks OnMudaObjetoSelecionado.
    virtual bool DoMudaObjetoSelecionado(TGISObjeto* novoObjeto);
    // Brings the object into view (percentage <> 0 also zooms to it) and
    // selects it.
    void VisualizarObjeto(TGISObjeto* objeto, bool centro, int porcentagem);
    // Refreshes the label names, then selects nothing.
    void Zerado();
    // Forgets the selection without any event and frees every layer; no
    // redraw.
    virtual void Limpar();
    // When the object is the selected one, the selection is cleared without
    // asking OnMudaObjetoSelecionado (arrow hidden, viewer cleared,
    // listeners told GISSelecionou(nullptr)). No redraw. Whoever takes an
    // object out of the map's layers without freeing it calls this; a freed
    // object does it for every map that holds it selected.
    void EsquecerObjetoSelecionado(const TGISObjeto* objeto);

    // --- Labels -----------------------------------------------------------

    // Adds "Nome" and every layer's first attribute name to Rotulos, then
    // redraws.
    void AtualizarRotulos();
    // The trimmed values of the Rotulos names the object has, joined by
    // ", ", a value already inside the label so far left out.
    QString ObterRotulo(const TGISObjeto* objeto) const;
    // Every distinct attribute name of every object, as "Nome".
    void ObterRotulos(QStringList& lista) const;

    // --- Navigation -------------------------------------------------------

    void FitToWindow();
    // Nothing happens for a name that matches no layer. No redraw.
    void FitToCamada(const QString& nome);
    // Fits the object of the named layer widened by 10 arc-seconds. No
    // redraw; an index outside the layer throws EListError.
    void ZoomArea(const QString& nome, int indice);
    // Centres on the position at the zoom (a zoom that is not a number is
    // ignored), then redraws.
    void Visao(const TGISPosicao& posicao, double zoom);
    // Zoom ranges from which each layer (and each image) fills the view. No
    // redraw.
    void CalcularZoomInteligente();
    int ObterLatitude() const;
    int ObterLongitude() const;
    TGISPosicao ObterPosicaoCursor() const;

    // --- Layers -----------------------------------------------------------

    TGISCamada* ObterCamada(const QString& nome) const;
    void ObterNomesCamadas(QStringList& lista) const;
    // None redraws; a name that matches no layer does nothing. The two moves
    // throw EListError for a layer without a neighbour on that side.
    void TrazerParaFrente(const QString& nome);
    void EnviarParaTras(const QString& nome);
    void MoverParaFrente(const QString& nome);
    void MoverParaTras(const QString& nome);

    // --- Listeners --------------------------------------------------------

    // Appends the listener unless it is registered already.
    void RegistrarMouseEvent(IGISMouseEvent* ouvinte);
    // Takes it out when present.
    void RemoverRegistroMouseEvent(IGISMouseEvent* ouvinte);
    bool MouseEventRegistrado(const IGISMouseEvent* ouvinte) const;
    int TotalMouseEvents() const { return int(m_ouvintes.size()); }

protected:
    // Copies the back buffer, raises OnPaint, then every listener's GISPaint.
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void leaveEvent(QEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;

private:
    friend class TGISObjeto;
    // Called by a selected object as it is freed.
    static void EsquecerObjetoLiberado(const TGISObjeto* objeto);
    // The only way the selected object changes: keeps the objects' count of
    // the maps that select them.
    void TrocarSelecionado(TGISObjeto* objeto);

    struct TOuvinte {
        IGISMouseEvent* Ouvinte = nullptr;
        uint64_t Id = 0;
        QMetaObject::Connection Conexao;
    };

    // Calls f for every listener registered when the dispatch starts that
    // is still registered when its turn comes.
    void Despachar(const std::function<void(IGISMouseEvent*)>& f);
    bool AindaRegistrado(uint64_t id) const;
    void RemoverOuvinteNa(size_t indice);
    void DesenharSelecionado(QPainter& canvas);
    void AvisarSelecao(TGISObjeto* objeto);
    void MostrarExcecao(const QString& texto);
    TRect AreaCliente() const { return TRect{0, 0, width(), height()}; }
    template <class F>
    void Protegido(F&& f);

    TColor m_cor = Cor::BotaoSistema;
    TSeta* m_seta = nullptr;
    std::unique_ptr<TGISProjecaoMercator> m_projecao;
    TGISCamadaList m_camadas;
    TGISObjeto* m_objetoSelecionado = nullptr;
    std::optional<TGISPosicao> m_pontoSeta;
    QImage m_buffer;
    QPainter* m_canvas = nullptr;
    QPointer<TVisualizadorInformacoes> m_visualizador;
    QPointer<TTabelaDeSimbolos> m_tabelaDeSimbolos;
    QPointer<TTabelaDeCores> m_tabelaDeCores;
    QPointer<QMenu> m_popupMenu;
    std::vector<TOuvinte> m_ouvintes;
    uint64_t m_proximoId = 1;
    bool m_pressionadoEsquerdo = false;
    TPoint m_pontoClique{};
    bool m_cliqueInterrompido = false;
};
