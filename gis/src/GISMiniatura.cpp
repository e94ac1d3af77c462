/*
 * A widget that shows the map in small and lets the user pan or resize the main map's view by
 * dragging a frame over it. It keeps its own projection, copied from the map's, and paints every
 * layer into an offscreen image that is rebuilt when the map is assigned, on resize and on
 * GISPaint. paintEvent copies that image and works out the frame from the map's visible screen
 * area, inverting it and outlining it in red. A press picks a drag mode from where the pointer
 * lies against the frame, and each move turns the pointer's change into world units and pans or
 * refits the map's projection.
 */
#include "telvarn/GISMiniatura.h"

#include "halvium/Cores.h"
#include "merrowin/Excecoes.h"
#include "telvarn/GISProjecao.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cstdlib>
#include <typeinfo>

TGISMiniatura::TGISMiniatura(QWidget* parent) : QWidget(parent)
{
    // Mouse tracking makes moves arrive with no button held, so the cursor can show what a press
    // would do.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TGISMiniatura::~TGISMiniatura()
{
    // Detaching unregisters the widget from the map's mouse events before it goes away.
    AtribuirGIS(nullptr);
}

void TGISMiniatura::AtribuirGIS(TGis* gis)
{
    // Assigning the same map again does nothing, so it is never registered twice.
    if (gis == m_gis.data())
        return;
    if (TGis* antigo = m_gis.data())
        antigo->RemoverRegistroMouseEvent(this);
    m_gis = gis;
    // Any drag in progress belonged to the old map and is cancelled.
    m_modoArraste = -1;
    if (gis) {
        gis->RegistrarMouseEvent(this);
        AtualizarProjecao(*gis->Projecao());
        AtualizarBuffer();
    }
}

void TGISMiniatura::AtualizarProjecao(const TGISProjecao& projecao)
{
    // A projection of another dynamic type is dropped and a fresh one is made with Criar.
    if (m_projecao && typeid(*m_projecao) != typeid(projecao))
        m_projecao.reset();
    if (!m_projecao) {
        m_projecao.reset(projecao.Criar());
        m_projecao->CentroMundo = TGISPosicao{};
    }
    // The copy runs on every call, so later changes to the map's projection reach the miniature.
    m_projecao->Copiar(projecao);
}

void TGISMiniatura::AtualizarBuffer()
{
    const int largura = width();
    const int altura = height();
    // A widget with no area holds no image; DesenharGIS and paintEvent then skip the buffer.
    if (largura <= 0 || altura <= 0) {
        m_buffer = QImage();
        return;
    }
    // The image is reallocated only when the size changes; otherwise the same one is repainted.
    if (m_buffer.width() != largura || m_buffer.height() != altura)
        m_buffer = QImage(largura, altura, QImage::Format_RGB32);
    DesenharGIS();
}

void TGISMiniatura::DesenharGIS()
{
    if (m_buffer.isNull())
        return;
    // The background goes in first, so the image is filled even with no map or projection.
    m_buffer.fill(palette().color(QPalette::Window));
    TGis* gis = m_gis.data();
    if (!gis || !m_projecao)
        return;
    QPainter canvas(&m_buffer);
    for (TGISCamada* camada : gis->Camadas())
        gis->DesenharCamada(camada, canvas, *m_projecao);
}

bool TGISMiniatura::PodeMostrar() const
{
    const TGis* gis = m_gis.data();
    // Both widgets need an area: the frame maps the map's screen rectangle into the miniature's.
    return gis && m_projecao && width() > 0 && height() > 0 && gis->width() > 0 && gis->height() > 0;
}

bool TGISMiniatura::CalcularQuadro()
{
    if (!PodeMostrar()) {
        m_quadro = TRect{0, 0, 0, 0};
        return false;
    }
    TGis* gis = m_gis.data();
    try {
        // The miniature is set to its own widget area at zoom 1, so what it shows does not follow
        // the map's zoom.
        m_projecao->DoAtribuirAreaTela(TRect{0, 0, width(), height()});
        m_projecao->DoAtribuirZoom(1.0);
        const TGISRet vista = gis->Projecao()->TelaParaMundoRet(TRect{0, 0, gis->width(), gis->height()});
        m_quadro = ConcertaRect(m_projecao->MundoParaTelaRet(vista));
        return true;
    } catch (const Exception&) {
        // A projection without a scale (an empty world area) shows nothing.
        m_quadro = TRect{0, 0, 0, 0};
        return false;
    }
}

void TGISMiniatura::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    const QColor fundo = palette().color(QPalette::Window);
    // Without a frame (no map, no projection or no area) only the background is painted.
    if (!CalcularQuadro()) {
        pintor.fillRect(rect(), fundo);
        return;
    }
    // Between a resize and the next AtualizarBuffer the image can be smaller than the widget; the
    // background covers the rest.
    if (m_buffer.isNull() || m_buffer.width() < width() || m_buffer.height() < height())
        pintor.fillRect(rect(), fundo);
    if (!m_buffer.isNull())
        pintor.drawImage(0, 0, m_buffer);
    // The view is shown inverted, then framed in red.
    const QRect quadro = ParaQRect(m_quadro);
    // NotDestination inverts each pixel under the frame; the fill colour is ignored.
    pintor.setCompositionMode(QPainter::RasterOp_NotDestination);
    pintor.fillRect(quadro, Qt::black);
    pintor.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPen caneta(CorParaQColor(Cor::Vermelho), 2);
    caneta.setCapStyle(Qt::RoundCap);
    caneta.setJoinStyle(Qt::RoundJoin);
    pintor.setPen(caneta);
    pintor.setBrush(Qt::NoBrush);
    // Width and height are one less than the frame's because drawRect outlines one pixel past the
    // rectangle's size.
    pintor.drawRect(QRect(m_quadro.Left, m_quadro.Top, m_quadro.Right - m_quadro.Left - 1,
                          m_quadro.Bottom - m_quadro.Top - 1));
}

void TGISMiniatura::resizeEvent(QResizeEvent* evento)
{
    QWidget::resizeEvent(evento);
    AtualizarBuffer();
}

int TGISMiniatura::PosicaoMouse(const TPoint& p) const
{
    const TRect& q = m_quadro;
    // A difference of 0 or 1 pixel counts as on an edge: with Left 10, x from 9 to 11 touches the
    // left side.
    const auto perto = [](int a, int b) { return std::abs(a - b) < 2; };
    // Sides are tested before the inside, left and right before top and bottom, so a corner yields
    // a corner code.
    if (perto(p.X, q.Left))
        return perto(p.Y, q.Top) ? pmSuperiorEsquerdo : (perto(p.Y, q.Bottom) ? pmInferiorEsquerdo : pmEsquerdo);
    if (perto(p.X, q.Right))
        return perto(p.Y, q.Top) ? pmSuperiorDireito : (perto(p.Y, q.Bottom) ? pmInferiorDireito : pmDireito);
    if (perto(p.Y, q.Top))
        return pmSuperior;
    if (perto(p.Y, q.Bottom))
        return pmInferior;
    // Strict comparisons: a point on an edge has already returned above.
    if (q.Top < p.Y && p.Y < q.Bottom && q.Left < p.X && p.X < q.Right)
        return pmDentro;
    return pmFora;
}

void TGISMiniatura::mousePressEvent(QMouseEvent* evento)
{
    QWidget::mousePressEvent(evento);
    // A press of another button during a drag keeps the first drag's mode and start point.
    if (m_modoArraste != -1)
        return;
    // Nothing to drag without a map or an area to show it in.
    if (!CalcularQuadro())
        return;
    const TPoint ponto = DeQPoint(evento->position().toPoint());
    // Corners and pmFora start a drag too; Arrastar then moves nothing but still redraws.
    m_modoArraste = PosicaoMouse(ponto);
    m_ultimoPonto = ponto;
}

void TGISMiniatura::mouseReleaseEvent(QMouseEvent* evento)
{
    QWidget::mouseReleaseEvent(evento);
    m_modoArraste = -1;
    if (TGis* gis = m_gis.data())
        gis->Desenhar();
}

void TGISMiniatura::mouseMoveEvent(QMouseEvent* evento)
{
    QWidget::mouseMoveEvent(evento);
    const TPoint ponto = DeQPoint(evento->position().toPoint());
    // Without a drag only the cursor changes; corners and the outside get the default one.
    if (m_modoArraste == -1) {
        switch (PosicaoMouse(ponto)) {
        case pmDentro:
            setCursor(Qt::SizeAllCursor);
            break;
        case pmSuperior:
        case pmInferior:
            setCursor(Qt::SizeVerCursor);
            break;
        case pmDireito:
        case pmEsquerdo:
            setCursor(Qt::SizeHorCursor);
            break;
        default:
            unsetCursor();
        }
        return;
    }
    try {
        Arrastar(ponto);
    } catch (const Exception&) {
        // The map lost its area during the drag: the drag ends.
        m_modoArraste = -1;
    }
}

void TGISMiniatura::Arrastar(const TPoint& ponto)
{
    TGis* gis = m_gis.data();
    // The map may have gone or lost its area since the press, which ends the drag.
    if (!gis || !CalcularQuadro()) {
        m_modoArraste = -1;
        return;
    }
    TGISProjecao& mapa = *gis->Projecao();
    // Both pointer positions go to world coordinates through the miniature's projection, so the
    // map moves by the pointer's own movement.
    const TGISPosicao w0 = m_projecao->TelaParaMundo(m_ultimoPonto);
    const TGISPosicao w1 = m_projecao->TelaParaMundo(ponto);
    // The frame in world units gives the edge that stays put while the opposite one follows the
    // pointer.
    const TGISRet v = ConcertaRect(m_projecao->TelaParaMundoRet(m_quadro));
    const TGISPosicao c = mapa.CentroMundo;
    switch (m_modoArraste) {
    case pmDentro:
        mapa.CentroMundo = GISPosicao(c.Lat + (w1.Lat - w0.Lat), c.Long + (w1.Long - w0.Long));
        break;
    case pmSuperior:
        // Both longitudes are the map centre's, so the fit is driven by latitude.
        mapa.FitToRect(GISRet(v.Canto1.Lat, c.Long, w1.Lat, c.Long));
        break;
    case pmInferior:
        mapa.FitToRect(GISRet(w1.Lat, c.Long, v.Canto2.Lat, c.Long));
        break;
    case pmDireito:
        mapa.FitToRect(GISRet(c.Lat, v.Canto1.Long, c.Lat, w1.Long));
        break;
    case pmEsquerdo:
        mapa.FitToRect(GISRet(c.Lat, w1.Long, c.Lat, v.Canto2.Long));
        break;
    default:
        // Corners change nothing.
        break;
    }
    // The miniature repaints at once with the new frame, before the main map redraws.
    repaint();
    // The last point moves on, so the next move applies only its own change.
    m_ultimoPonto = ponto;
    gis->Desenhar();
}

void TGISMiniatura::GISPaint()
{
    // On a map repaint the layers are redrawn into the buffer and a paint is scheduled.
    AtualizarBuffer();
    update();
}
