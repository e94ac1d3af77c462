#pragma once
// The navigation bar of a map: fit to window, pan by dragging, zoom to a
// dragged box, zoom in and zoom out by a click. It follows the map's mouse
// as a listener. Without pressing a tool button, a right-button drag pans
// and a middle-button or Ctrl + left drag zooms to a box from an idle or
// armed state.
#include "halvium/ListaBotoes.h"
#include "telvarn/GIS.h"

#include <QPointer>

class QRubberBand;

enum TBarraManipulacaoEstado : uint8_t {
    meSemAcao,
    mePreZoomRet,  // zoom box armed
    meZoomRet,     // box being dragged
    meAmpliar,     // zoom in by click
    meReduzir,     // zoom out by click
    mePreMover,    // pan armed
    meMover        // pan being dragged
};

// The bar's buttons in list order.
enum TGISBotoesDaBarraDeManipulacao : int { btnAjustar, btnMover, btnAmpliarArea, btnAmpliar, btnReduzir };

class TGISBarraDeManipulacao : public TCustomBarraDeFerramentas, public IGISMouseEvent {
    Q_OBJECT
    Q_INTERFACES(IGISMouseEvent)
public:
    // A box applies only when larger than this many pixels both ways.
    static constexpr int CAIXA_MINIMA = 10;

    explicit TGISBarraDeManipulacao(QWidget* parent = nullptr);
    ~TGISBarraDeManipulacao() override;

    // Leaves the old map's listeners and joins the new one's (nullptr:
    // none). A destroyed map is let go.
    void AtribuirGis(TGis* gis);
    TGis* GIS() const { return m_gis.data(); }

    TBarraManipulacaoEstado Estado() const { return m_estado; }
    TBarraManipulacaoEstado EstadoAnterior() const { return m_estadoAnterior; }
    // Stores the state and presses its button alone.
    void AtribuirEstado(TBarraManipulacaoEstado estado);
    // The box being dragged over the map (nullptr before the first box).
    QRubberBand* Caixa() const { return m_caixa.data(); }

    void GISMouseClick(const TPoint& ponto) override;
    void GISMouseDblClick(const TPoint&) override {}
    void GISMouseMove(const TPoint& ponto) override;
    void GISMouseUp(const TPoint& ponto, Qt::MouseButton botao, Qt::KeyboardModifiers shift) override;
    void GISMouseDown(const TPoint& ponto, Qt::MouseButton botao, Qt::KeyboardModifiers shift) override;
    void GISPaint() override {}
    void GISSelecionou(TGISObjeto*) override {}
    void GisMouseLeave() override {}

protected:
    void DoClicar(int indice) override;
    // The mouse buttons held now (both left and right start a box).
    virtual Qt::MouseButtons BotoesDoMouse() const;

private:
    void PressionarBotaoDoEstado();
    void EsconderCaixa();

    QPointer<TGis> m_gis;
    QPointer<QRubberBand> m_caixa;
    TBarraManipulacaoEstado m_estado = meSemAcao;
    TBarraManipulacaoEstado m_estadoAnterior = meSemAcao;
    TPoint m_ancora{0, 0};
    TPoint m_ultimo{0, 0};
};
