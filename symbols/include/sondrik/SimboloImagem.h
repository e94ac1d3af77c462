#pragma once
// A small control that shows a monochrome mask in a colour: black pixels of
// the mask appear in Cor, white ones leave the background visible.
#include "halvium/Cores.h"

#include <QImage>
#include <QWidget>

class TSimboloImagem : public QWidget {
    Q_OBJECT
public:
    explicit TSimboloImagem(QWidget* pai = nullptr);

    const QImage& ObterMascara() const { return m_mascara; }
    // Copies the picture as a monochrome image: white (and what is transparent)
    // stays white, any other colour becomes black. A null image empties the
    // mask.
    void AtribuirMascara(const QImage& imagem);
    TColor Cor() const { return m_cor; }
    void AtribuirCor(TColor cor);
    // The mask at its own size in the middle of the control.
    bool Centralizar() const { return m_centralizar; }
    void AtribuirCentralizar(bool valor);
    // The mask stretched over the whole control.
    bool Esticar() const { return m_esticar; }
    void AtribuirEsticar(bool valor);

    // What a paint shows, over a transparent background: the mask's black
    // pixels in Cor placed as the properties say.
    QImage Composicao() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_mascara;
    TColor m_cor = Cor::Azul;
    bool m_centralizar = false;
    bool m_esticar = false;
};
