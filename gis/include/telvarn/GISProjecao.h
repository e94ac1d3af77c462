#pragma once
// The projections of the map: a linear (equirectangular) transform with one
// scale for both axes, anchored at the centre of the drawing area, and a
// test projection with a spherical forward mapping and the same inverse.
//
// Arithmetic follows extended precision: products and quotients are formed
// in long double and rounded halves to even; coordinate differences are
// taken in 64 bits; integer halvings truncate towards zero.
#include "telvarn/GISBase.h"

// Linear projection: pixels = CentroTela + (position - CentroMundo) x Escala,
// with y growing downwards.
class TGISProjecaoMercator : public TGISProjecao {
public:
    TGISProjecaoMercator();
    TGISProjecao* Criar() const override { return new TGISProjecaoMercator; }

    void DoAtribuirZoom(double zoom) override;
    void DoAtribuirAreaTela(const TRect& area) override;
    void DoAtribuirAreaMundo(const TGISRet& area) override;
    void Copiar(const TGISProjecao& outra) override;
    // Centres R and multiplies the zoom so that R fills the smaller screen
    // dimension; a single position becomes a 60 arc-second square; nothing
    // changes when R spans no pixel.
    void FitToRect(const TGISRet& r) override;
    TPoint MundoParaTela(const TGISPosicao& p) const override;
    TGISPosicao TelaParaMundo(const TPoint& t) const override;

    // Recomputes Escala and CentroTela from the zoom and both areas.
    void CalcularCoef();

    double Escala() const { return m_escala; }  // pixels per arc-second
    TPoint CentroTela() const { return m_centroTela; }

protected:
    void DoMundoParaTelaPontos(std::span<const TGISPosicao> posicoes, TPoint* pontos,
                               const TGISPosicao& deslocamento) const override;
    int DoMundoParaTelaDesbastado(std::span<const TGISPosicao> posicoes, QPointF* saida,
                                  const TGISPosicao& deslocamento) const override;

    double m_escala = 0.0;
    TPoint m_centroTela;
};

// A view of the globe seen from outside (forward only); the inverse is the
// linear one. Nothing in the system creates it.
class TGISProjecaoTeste : public TGISProjecao {
public:
    TGISProjecaoTeste();
    TGISProjecao* Criar() const override { return new TGISProjecaoTeste; }

    void DoAtribuirZoom(double zoom) override;
    void DoAtribuirAreaTela(const TRect& area) override;
    void DoAtribuirAreaMundo(const TGISRet& area) override;
    void Copiar(const TGISProjecao& outra) override;
    void FitToRect(const TGISRet& r) override;
    TPoint MundoParaTela(const TGISPosicao& p) const override;
    TGISPosicao TelaParaMundo(const TPoint& t) const override;
    bool Visivel(const TGISRet& r) const override;

    void CalcularCoef();

    TPoint CentroTela() const { return m_centroTela; }
    double Escala() const { return m_escala; }

protected:
    TPoint m_centroTela;
    double m_escala = 0.0;
};
