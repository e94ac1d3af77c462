#pragma once
// An arrow figure (body and head) that the map draws, and a control that
// shows one fitted into its client area.
#include "merrowin/GISUtils.h"

#include <QBrush>
#include <QObject>
#include <QPen>
#include <QWidget>
#include <array>

class QPainter;

// Screen geometry, y growing downward. The arrow points at Angulo degrees
// counter-clockwise from the x axis (as seen on the screen); its tip is at
// (X, Y) and its length is Raio pixels.
class TSeta : public QObject {
    Q_OBJECT
public:
    explicit TSeta(QObject* parent = nullptr);

    int Angulo() const { return m_angulo; }
    void AtribuirAngulo(int v);
    int Raio() const { return m_raio; }
    void AtribuirRaio(int v);
    int LarguraPonta() const { return m_larguraPonta; }
    void AtribuirLarguraPonta(int v);
    int AlturaPonta() const { return m_alturaPonta; }
    void AtribuirAlturaPonta(int v);
    int LarguraCorpo() const { return m_larguraCorpo; }
    void AtribuirLarguraCorpo(int v);
    // Filled polygon (true) or outline only.
    bool Pintar() const { return m_pintar; }
    void AtribuirPintar(bool v);
    const QPen& Pen() const { return m_pen; }
    void AtribuirPen(const QPen& pen);
    const QBrush& Brush() const { return m_brush; }
    void AtribuirBrush(const QBrush& brush);
    bool Visivel() const { return m_visivel; }
    void AtribuirVisivel(bool v) { m_visivel = v; }
    // The tip, one axis at a time.
    int X() const { return ObterPosicao().X; }
    void AtribuirX(int x);
    int Y() const { return ObterPosicao().Y; }
    void AtribuirY(int y);

    TPoint Centro() const { return m_centro; }
    // The outline: body corners, head corners and the tip (index 3); the
    // last point repeats the first.
    const std::array<TPoint, 8>& Pontos() const { return m_pontos; }

    virtual void Desenhar(QPainter& canvas);
    // Draws the arrow from p1 to p2, its tip on p2 (no change signal).
    void DesenharLinha(QPainter& canvas, const TPoint& p1, const TPoint& p2);
    // Moves the tip to p.
    void Mover(const TPoint& p);
    TPoint ObterPosicao() const { return m_pontos[3]; }
    // Smallest rectangle holding the outline.
    TRect ObterRetangulo() const;
    // The largest arrow that fits into r, centred on it (no change signal).
    // A rectangle too small even for the head leaves the radius at 1.
    void AjustarAoRetangulo(const TRect& r);
    bool Pertence(const TPoint& p) const;

signals:
    void OnChange(QObject* Sender);

private:
    void Calcular();
    void Mudou();
    void CentrarEm(const TRect& r);

    int m_angulo = 135;
    int m_raio = 100;
    bool m_pintar = true;
    QPen m_pen;
    QBrush m_brush;
    int m_larguraPonta = 10;
    int m_alturaPonta = 10;
    int m_larguraCorpo = 5;
    bool m_visivel = true;
    TPoint m_centro;
    std::array<TPoint, 8> m_pontos{};
};

// A control showing one arrow fitted into its client rectangle.
class TShapeSeta : public QWidget {
    Q_OBJECT
public:
    explicit TShapeSeta(QWidget* parent = nullptr);
    TSeta* Seta() { return m_seta; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void SetaMudou();
    TSeta* m_seta;
};
