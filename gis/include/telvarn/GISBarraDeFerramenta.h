#pragma once
// The map's tool bar: ten buttons (one a separator) beside a map control.
// Its own action is the label font (button 9); every click is also passed
// on through AoClicarBotao, so the window that owns the bar decides what
// the other buttons do.
#include "halvium/ListaBotoes.h"

#include <QFont>
#include <QPointer>

class TGis;

class TGISBarraDeFerramenta : public TCustomBarraDeFerramentas {
    Q_OBJECT
public:
    // Button indices in the bar's list.
    enum : int {
        btnInterrogar = 0,
        btnEditar = 1,
        btnSeparador = 2,
        btnVisualizar = 3,
        btnAjustar = 4,
        btnAmpliarArea = 5,
        btnAmpliar = 6,
        btnReduzir = 7,
        btnCorDeFundo = 8,
        btnFonte = 9
    };

    explicit TGISBarraDeFerramenta(QWidget* parent = nullptr);

    // Not owned; a destroyed map is let go.
    TGis* GIS() const { return m_gis.data(); }
    void AtribuirGIS(TGis* gis) { m_gis = gis; }

    // Does nothing (kept for the bar's users).
    virtual void Atualizar() {}

protected:
    // Makes the ten buttons with their glyphs and groups.
    void CriarComponentes();
    // Raises AoClicarBotao; button 9 with a map attached asks for the label
    // font and redraws the map.
    void DoClicar(int indice) override;
    // The font dialog; false when the user cancels.
    virtual bool EscolherFonte(QFont& fonte);

private:
    QPointer<TGis> m_gis;
};
