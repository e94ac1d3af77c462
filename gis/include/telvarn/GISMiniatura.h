#pragma once
// An overview map: every layer of a map drawn at a fixed whole-world view,
// with the part the map shows marked by an inverted rectangle and a red
// frame. Dragging inside the frame pans the map; dragging one of its edges
// fits the map's extent along that axis between the opposite edge and the
// mouse.
//
// Without a map, or while the overview or the map has no area, only the
// background is drawn and nothing can be dragged.
#include "merrowin/GISUtils.h"
#include "telvarn/GIS.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

class TGISProjecao;

class TGISMiniatura : public QWidget, public IGISMouseEvent {
    Q_OBJECT
    Q_INTERFACES(IGISMouseEvent)
public:
    // Where a point lies relative to the frame (PosicaoMouse).
    enum : int {
        pmFora = -1,
        pmDentro = 0,
        pmSuperiorEsquerdo = 1,
        pmSuperior = 2,
        pmSuperiorDireito = 3,
        pmDireito = 4,
        pmInferiorDireito = 5,
        pmInferior = 6,
        pmInferiorEsquerdo = 7,
        pmEsquerdo = 8
    };

    explicit TGISMiniatura(QWidget* parent = nullptr);
    ~TGISMiniatura() override;

    // Attaches a map (nullptr detaches): leaves the old map's listeners,
    // joins the new one's, copies its projection and draws the buffer.
    void AtribuirGIS(TGis* gis);
    TGis* GIS() const { return m_gis.data(); }

    // Makes the own projection of P's class when needed and copies P into it
    // (its centre stays at latitude 0, longitude 0).
    void AtualizarProjecao(const TGISProjecao& projecao);
    // Sizes the back buffer to the client area and draws it.
    void AtualizarBuffer();
    // Fills the buffer with the background and draws every layer of the map.
    void DesenharGIS();
    // The position code of a client point relative to the frame: an edge
    // (or corner) when within 1 pixel of it on that axis, else inside (0)
    // or elsewhere (-1).
    int PosicaoMouse(const TPoint& ponto) const;

    // Where the map's view lies in the overview (normalised; client pixels),
    // as of the last paint.
    const TRect& Quadro() const { return m_quadro; }
    // The position code at which the drag under way began; -1 when none.
    int ModoArraste() const { return m_modoArraste; }
    const QImage& Buffer() const { return m_buffer; }
    const TGISProjecao* ProjecaoPropria() const { return m_projecao.get(); }

    // --- IGISMouseEvent: only GISPaint acts ---------------------------------
    void GISMouseClick(const TPoint&) override {}
    void GISMouseDblClick(const TPoint&) override {}
    void GISMouseMove(const TPoint&) override {}
    void GISMouseUp(const TPoint&, Qt::MouseButton, Qt::KeyboardModifiers) override {}
    void GISMouseDown(const TPoint&, Qt::MouseButton, Qt::KeyboardModifiers) override {}
    // The map has painted: redraw the buffer and repaint.
    void GISPaint() override;
    void GISSelecionou(TGISObjeto*) override {}
    void GisMouseLeave() override {}

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;

private:
    // A map is attached and both it and the overview have an area.
    bool PodeMostrar() const;
    // Sets the own projection to the client area at zoom 1 and computes the
    // frame; false (frame emptied) when it cannot be shown.
    bool CalcularQuadro();
    // One step of a drag to the client point.
    void Arrastar(const TPoint& ponto);

    QImage m_buffer;
    QPointer<TGis> m_gis;
    TRect m_quadro{0, 0, 0, 0};
    std::unique_ptr<TGISProjecao> m_projecao;
    TPoint m_ultimoPonto{0, 0};
    int m_modoArraste = -1;
};
