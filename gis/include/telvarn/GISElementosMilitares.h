#pragma once
// Map elements that follow moving things: a tracked unit (a point symbol that
// can show its course as an arrow and a plate around it) and a track line
// whose later part is drawn dotted.
#include "telvarn/GISElementos.h"

class QPainter;

// World size (arc-seconds: latitude extent, longitude extent) that a new
// tracked unit takes; (0, 0) unless a caller sets it.
extern TGISPosicao TamanhoNoMundoDefault;
// On-screen size (pixels, both sides) at which a new tracked unit is fixed.
extern int TamanhoNaTelaDefault;

// A tracked unit. Its Orientacao is the course in nautical degrees
// (clockwise from north).
class TGISMeioAcompanhado : public TGISPonto {
public:
    // TamanhoNoMundo = TamanhoNoMundoDefault, and the box fixed at
    // TamanhoNaTelaDefault pixels on both sides.
    TGISMeioAcompanhado();
    TGISObjeto* Criar() const override { return new TGISMeioAcompanhado; }

    // The point symbol; then the course arrow when Velocidade is not 0 and
    // the plate when SemPlaca is false.
    void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) override;
    // A 1-pixel line through the symbol along the course, with its head on
    // the side the unit heads to; drawn in the unit's colour lightened by
    // OR $4F4F4F.
    void DesenharRumo(QPainter& canvas, const TGISProjecao& projecao) const;
    // A red circle of width 2 around the symbol crossed by a diagonal from
    // its upper left to its lower right. The painter's pen keeps its colour
    // and width (its style becomes solid); the brush is left clear.
    void DesenharPlaca(QPainter& canvas, const TGISProjecao& projecao) const;

    bool SemPlaca = true;     // false: the plate is drawn
    double Velocidade = 0.0;  // the arrow is drawn only when not 0
};

// A track: a line whose segments after the vertex IndicePontilhado are
// dotted (-1: all solid).
class TGISDerrota : public TGISLinha {
public:
    TGISDerrota() = default;
    TGISObjeto* Criar() const override { return new TGISDerrota; }

    void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) override;
    // Every part with vertices, segment by segment from its world vertices
    // (the same the hit test uses); each part starts solid.
    void DesenharDerrota(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) const;

    int IndicePontilhado = -1;
};
