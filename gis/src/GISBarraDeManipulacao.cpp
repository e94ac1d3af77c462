/*
 * Makes the map-navigation toolbar: fit, pan, zoom to a box, zoom in and zoom out. The bar hooks
 * into the current TGis mouse events and keeps a tool state in m_estado. Buttons choose an idle
 * "pre" state, mouse-down turns it into an active box or pan, and mouse-up returns to the state
 * saved in m_estadoAnterior. Mouse-move draws a rubber band or moves the map centre, mouse-up
 * zooms to the box, and a click zooms in or out around the point clicked. The tool state and the
 * pressed button are kept in step by LevantarBotoes followed by PressionarBotaoDoEstado.
 */
#include "telvarn/GISBarraDeManipulacao.h"

#include "telvarn/GISProjecao.h"

#include <QGuiApplication>
#include <QRubberBand>
#include <cstdlib>

namespace {

struct TBotaoDaBarra {
    const char* Hint;
    const char* Glifo;
};

// Buttons are added in this order, so each entry's place in the array is its index in Botoes().
const TBotaoDaBarra BOTOES[] = {
    {"Ajustar a Janela", "BMP_AJUSTARZOOM"},
    {"Mover", "BMP_MOVER"},
    {"Ampliar uma Área", "BMP_ZOOMRET"},
    {"Ampliar", "BMP_AMPLIAR"},
    {"Reduzir", "BMP_REDUZIR"},
};

}  // namespace

TGISBarraDeManipulacao::TGISBarraDeManipulacao(QWidget* parent) : TCustomBarraDeFerramentas(parent)
{
    for (const TBotaoDaBarra& b : BOTOES)
        Botoes().Add(QString::fromUtf8(b.Hint), QString::fromLatin1(b.Glifo));
    for (int i = 0; i < Botoes().Count(); ++i)
        Botoes().AtribuirGrupo(i, 1);
}

TGISBarraDeManipulacao::~TGISBarraDeManipulacao()
{
    // Clearing the map goes through the same path as any change of map: it unhooks from the map's
    // mouse events and frees the rubber band.
    AtribuirGis(nullptr);
}

void TGISBarraDeManipulacao::AtribuirGis(TGis* gis)
{
    // Setting the same map again is a no-op, so the map does not drop the registration.
    if (gis == m_gis.data())
        return;
    if (TGis* antigo = m_gis.data())
        antigo->RemoverRegistroMouseEvent(this);
    // The rubber band was made as a child of the old map, so it goes with that map; the next box
    // drag makes a new one on the new map.
    delete m_caixa.data();
    m_gis = gis;
    if (gis)
        gis->RegistrarMouseEvent(this);
}

void TGISBarraDeManipulacao::PressionarBotaoDoEstado()
{
    // A pre state and its active state map to the same button, so the button stays down while a
    // box or a pan is under way.
    int botao = -1;
    switch (m_estado) {
    case mePreZoomRet:
    case meZoomRet:
        botao = btnAmpliarArea;
        break;
    case meAmpliar:
        botao = btnAmpliar;
        break;
    case meReduzir:
        botao = btnReduzir;
        break;
    case mePreMover:
    case meMover:
        botao = btnMover;
        break;
    case meSemAcao:
        break;
    }
    if (botao >= 0)
        Botoes().ObterBotao(botao)->setChecked(true);
}

void TGISBarraDeManipulacao::AtribuirEstado(TBarraManipulacaoEstado estado)
{
    if (estado == m_estado)
        return;
    m_estado = estado;
    LevantarBotoes();
    PressionarBotaoDoEstado();
}

void TGISBarraDeManipulacao::DoClicar(int indice)
{
    TCustomBarraDeFerramentas::DoClicar(indice);
    switch (indice) {
    case btnAjustar:
        if (TGis* gis = m_gis.data())
            gis->FitToWindow();
        // Fitting never stays down and leaves the tool in force.
        LevantarBotoes();
        PressionarBotaoDoEstado();
        return;
    case btnMover:
        AtribuirEstado(mePreMover);
        break;
    case btnAmpliarArea:
        AtribuirEstado(mePreZoomRet);
        break;
    case btnAmpliar:
        AtribuirEstado(meAmpliar);
        break;
    case btnReduzir:
        AtribuirEstado(meReduzir);
        break;
    default:
        return;
    }
    // A click that released the pressed button ends the tool.
    if (!Botoes().ObterBotao(indice)->isChecked())
        m_estado = meSemAcao;
}

Qt::MouseButtons TGISBarraDeManipulacao::BotoesDoMouse() const
{
    // Reads the application-wide button state rather than the event's single button, which lets a
    // press with left and right held together be seen.
    return QGuiApplication::mouseButtons();
}

void TGISBarraDeManipulacao::GISMouseDown(const TPoint& ponto, Qt::MouseButton botao, Qt::KeyboardModifiers shift)
{
    // A press while a box or a pan is under way is ignored, so the gesture
    // always ends in the state it started from.
    if (m_estado == meZoomRet || m_estado == meMover)
        return;
    // In meAmpliar or meReduzir only a right-button press gets further, and it can only start a
    // pan.
    const bool ocioso = m_estado == meSemAcao || m_estado == mePreZoomRet || m_estado == mePreMover;
    if (!ocioso && botao != Qt::RightButton)
        return;
    m_ancora = ponto;
    m_ultimo = ponto;
    const bool esquerdo = botao == Qt::LeftButton;
    // A box starts on a left press in mePreZoomRet, on a left press with only Ctrl held
    // (Ctrl+Shift does not match), on a middle press, or while exactly left and right are held.
    const bool caixa = (m_estado == mePreZoomRet && esquerdo) ||
                       (shift == Qt::ControlModifier && esquerdo) || botao == Qt::MiddleButton ||
                       BotoesDoMouse() == (Qt::LeftButton | Qt::RightButton);
    if (caixa) {
        // The state at the start of the gesture is saved so that GISMouseUp can go back to it.
        m_estadoAnterior = m_estado;
        m_estado = meZoomRet;
    } else if ((m_estado == mePreMover && esquerdo) || botao == Qt::RightButton) {
        m_estadoAnterior = m_estado;
        m_estado = meMover;
    }
}

void TGISBarraDeManipulacao::GISMouseMove(const TPoint& ponto)
{
    TGis* gis = m_gis.data();
    if (!gis)
        return;
    if (m_estado == meZoomRet) {
        m_ultimo = ponto;
        if (!m_caixa)
            m_caixa = new QRubberBand(QRubberBand::Rectangle, gis);
        const TRect r = ConcertaRect(TRect{m_ancora.X, m_ancora.Y, m_ultimo.X, m_ultimo.Y});
        m_caixa->setGeometry(ParaQRect(r));
        m_caixa->show();
    } else if (m_estado == meMover) {
        TGISProjecao& projecao = *gis->Projecao();
        const TGISPosicao p = projecao.TelaParaMundo(ponto);
        const TGISPosicao a = projecao.TelaParaMundo(m_ancora);
        const TGISPosicao c = projecao.CentroMundo;
        // The centre moves opposite to the pointer's world movement: if the pointer moves 10 units
        // east (p.Long = a.Long + 10) the centre's Long falls by 10, so the map follows the
        // pointer. The anchor is reset so each event applies only the step since the last one.
        projecao.CentroMundo = GISPosicao(c.Lat - (p.Lat - a.Lat), c.Long + a.Long - p.Long);
        m_ancora = ponto;
        gis->Desenhar();
    }
}

void TGISBarraDeManipulacao::EsconderCaixa()
{
    if (m_caixa)
        m_caixa->hide();
}

void TGISBarraDeManipulacao::GISMouseUp(const TPoint& ponto, Qt::MouseButton, Qt::KeyboardModifiers)
{
    if (m_estado == meZoomRet) {
        // The state is restored before the map check, so a missing map still ends the gesture.
        m_estado = m_estadoAnterior;
        EsconderCaixa();
        TGis* gis = m_gis.data();
        if (!gis)
            return;
        // Both sides must be larger than CAIXA_MINIMA; a narrow or short drag only redraws the
        // map.
        if (std::abs(m_ancora.X - ponto.X) > CAIXA_MINIMA && std::abs(m_ancora.Y - ponto.Y) > CAIXA_MINIMA) {
            TGISProjecao& projecao = *gis->Projecao();
            const TGISPosicao c1 = projecao.TelaParaMundo(m_ancora);
            const TGISPosicao c2 = projecao.TelaParaMundo(ponto);
            projecao.FitToRect(TGISRet{c1, c2});
        }
        // The map is redrawn even when the box was too small to zoom.
        gis->Desenhar();
    } else if (m_estado == meMover) {
        m_estado = m_estadoAnterior;
    }
}

void TGISBarraDeManipulacao::GISMouseClick(const TPoint& ponto)
{
    TGis* gis = m_gis.data();
    if (!gis || (m_estado != meAmpliar && m_estado != meReduzir))
        return;
    TGISProjecao& projecao = *gis->Projecao();
    // The view is first centred on the clicked point and then scaled, so a zoom of 10 becomes 12
    // (meAmpliar) or 8 (meReduzir); DoAtribuirZoom clamps the result.
    projecao.CentroMundo = projecao.TelaParaMundo(ponto);
    projecao.DoAtribuirZoom((m_estado == meAmpliar ? 1.2 : 0.8) * projecao.Zoom());
    gis->Desenhar();
}
