#include "halvium/Seta.h"

#include "merrowin/Numeros.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace {

constexpr long double kGrau = 3.14159265358979323846264338327950288L / 180.0L;

// The point at distance r behind q along the angle a (degrees); the y axis of
// the screen grows downward, so the second formula is applied to y with the
// sign of r chosen by the caller.
int PX(const TPoint& q, int r, int a)
{
    return q.X - RoundInt(cosl(a * kGrau) * r);
}

int PY(const TPoint& q, int r, int a)
{
    return q.Y - RoundInt(sinl(a * kGrau) * r);
}

}  // namespace

TSeta::TSeta(QObject* parent)
    : QObject(parent), m_pen(Qt::black, 1, Qt::SolidLine), m_brush(Qt::white, Qt::SolidPattern)
{
    Calcular();
}

void TSeta::Calcular()
{
    const int A = m_angulo, B = m_angulo + 90;
    const int R = m_raio, h = m_alturaPonta;
    const int wp = m_larguraPonta / 2, wb = m_larguraCorpo / 2;
    const TPoint c = m_centro;
    // Tail half a radius behind the centre, head base h before the tip.
    const TPoint t{PX(c, R / 2, A), PY(c, -(R / 2), A)};
    const TPoint hb{PX(t, h - R, A), PY(t, R - h, A)};
    m_pontos[0] = {PX(t, -wb, B), PY(t, wb, B)};
    m_pontos[1] = {PX(hb, -wb, B), PY(hb, wb, B)};
    m_pontos[2] = {PX(hb, -wp, B), PY(hb, wp, B)};
    m_pontos[3] = {PX(t, -R, A), PY(t, R, A)};
    m_pontos[4] = {PX(hb, wp, B), PY(hb, -wp, B)};
    m_pontos[5] = {PX(hb, wb, B), PY(hb, -wb, B)};
    m_pontos[6] = {PX(t, wb, B), PY(t, -wb, B)};
    m_pontos[7] = m_pontos[0];
}

void TSeta::Mudou()
{
    emit OnChange(this);
}

void TSeta::AtribuirAngulo(int v)
{
    if (v == m_angulo)
        return;
    m_angulo = v;
    Calcular();
    Mudou();
}

void TSeta::AtribuirRaio(int v)
{
    if (v == m_raio)
        return;
    m_raio = v;
    Calcular();
    Mudou();
}

void TSeta::AtribuirLarguraPonta(int v)
{
    if (v == m_larguraPonta)
        return;
    m_larguraPonta = v;
    Calcular();
    Mudou();
}

void TSeta::AtribuirAlturaPonta(int v)
{
    if (v == m_alturaPonta)
        return;
    m_alturaPonta = v;
    Calcular();
    Mudou();
}

void TSeta::AtribuirLarguraCorpo(int v)
{
    if (v == m_larguraCorpo)
        return;
    m_larguraCorpo = v;
    Calcular();
    Mudou();
}

void TSeta::AtribuirPintar(bool v)
{
    m_pintar = v;
    Mudou();
}

void TSeta::AtribuirPen(const QPen& pen)
{
    m_pen = pen;
    Mudou();
}

void TSeta::AtribuirBrush(const QBrush& brush)
{
    m_brush = brush;
    Mudou();
}

void TSeta::AtribuirX(int x)
{
    Mover(TPoint{x, ObterPosicao().Y});
}

void TSeta::AtribuirY(int y)
{
    Mover(TPoint{ObterPosicao().X, y});
}

void TSeta::Desenhar(QPainter& canvas)
{
    canvas.setPen(m_pen);
    canvas.setBrush(m_brush);
    QPolygon poligono;
    for (const TPoint& p : m_pontos)
        poligono << ParaQPoint(p);
    if (m_pintar)
        canvas.drawPolygon(poligono);
    else
        canvas.drawPolyline(poligono);
}

void TSeta::DesenharLinha(QPainter& canvas, const TPoint& p1, const TPoint& p2)
{
    m_raio = RoundInt(Distancia(p1, p2));
    // The arrow's angle counts counter-clockwise with y pointing up, so the
    // screen's downward y difference enters with its sign turned; this puts
    // the tip on p2 whatever the direction of the line.
    m_angulo = RoundInt(std::atan2(double(p1.Y - p2.Y), double(p2.X - p1.X)) * 180.0 / M_PI);
    m_centro = {(p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2};
    Calcular();
    Desenhar(canvas);
}

void TSeta::Mover(const TPoint& p)
{
    const TPoint ponta = ObterPosicao();
    if (p == ponta)
        return;
    m_centro.X += p.X - ponta.X;
    m_centro.Y += p.Y - ponta.Y;
    Calcular();
    Mudou();
}

TRect TSeta::ObterRetangulo() const
{
    TRect r{m_pontos[0].X, m_pontos[0].Y, m_pontos[0].X, m_pontos[0].Y};
    for (const TPoint& p : m_pontos) {
        r.Left = qMin(r.Left, p.X);
        r.Top = qMin(r.Top, p.Y);
        r.Right = qMax(r.Right, p.X);
        r.Bottom = qMax(r.Bottom, p.Y);
    }
    return r;
}

void TSeta::CentrarEm(const TRect& r)
{
    const TPoint alvo = ::Centro(r);
    const TPoint atual = ::Centro(ObterRetangulo());
    m_centro.X += alvo.X - atual.X;
    m_centro.Y += alvo.Y - atual.Y;
    Calcular();
}

void TSeta::AjustarAoRetangulo(const TRect& r)
{
    CentrarEm(r);
    while (Contem(r, ObterRetangulo())) {
        ++m_raio;
        Calcular();
        CentrarEm(r);
    }
    // The head and the body width do not shrink with the radius: a rectangle
    // smaller than them is given the shortest arrow instead of looping on.
    while (!Contem(r, ObterRetangulo()) && m_raio > 1) {
        --m_raio;
        Calcular();
        CentrarEm(r);
    }
}

bool TSeta::Pertence(const TPoint& p) const
{
    return PertenceAArea(std::span<const TPoint>(m_pontos.data(), m_pontos.size()), p);
}

// ------------------------------------------------------------------ TShapeSeta

TShapeSeta::TShapeSeta(QWidget* parent) : QWidget(parent), m_seta(new TSeta(this))
{
    connect(m_seta, &TSeta::OnChange, this, [this] { SetaMudou(); });
}

void TShapeSeta::SetaMudou()
{
    m_seta->AjustarAoRetangulo(DeQRect(rect()));
    update();
}

void TShapeSeta::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_seta->AjustarAoRetangulo(DeQRect(rect()));
}

void TShapeSeta::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_seta->Desenhar(p);
}
