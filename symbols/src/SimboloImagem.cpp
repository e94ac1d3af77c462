#include "sondrik/SimboloImagem.h"

#include <QPainter>

TSimboloImagem::TSimboloImagem(QWidget* pai) : QWidget(pai)
{
    // Not opaque: what lies behind shows through the mask's white pixels.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TSimboloImagem::AtribuirMascara(const QImage& imagem)
{
    if (imagem.isNull() || imagem.width() <= 0 || imagem.height() <= 0)
        m_mascara = QImage();
    else
        m_mascara = imagem.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    update();
}

void TSimboloImagem::AtribuirCor(TColor cor)
{
    if (cor == m_cor)
        return;
    m_cor = cor;
    update();
}

void TSimboloImagem::AtribuirCentralizar(bool valor)
{
    if (valor == m_centralizar)
        return;
    m_centralizar = valor;
    if (valor)
        m_esticar = false;
    update();
}

void TSimboloImagem::AtribuirEsticar(bool valor)
{
    if (valor == m_esticar)
        return;
    m_esticar = valor;
    if (valor)
        m_centralizar = false;
    update();
}

QImage TSimboloImagem::Composicao() const
{
    QImage r(qMax(width(), 1), qMax(height(), 1), QImage::Format_ARGB32_Premultiplied);
    r.fill(Qt::transparent);
    if (m_mascara.isNull() || m_mascara.width() <= 0 || m_mascara.height() <= 0)
        return r;

    // The mask's black pixels in the colour, the white ones transparent.
    const QColor cor = CorParaQColor(m_cor);
    QImage colorida(m_mascara.size(), QImage::Format_ARGB32_Premultiplied);
    colorida.fill(Qt::transparent);
    for (int y = 0; y < m_mascara.height(); ++y)
        for (int x = 0; x < m_mascara.width(); ++x)
            if (qGray(m_mascara.pixel(x, y)) < 128)
                colorida.setPixelColor(x, y, cor);

    QRect alvo(QPoint(0, 0), m_mascara.size());
    if (m_centralizar)
        alvo.moveTopLeft(QPoint((width() - m_mascara.width()) / 2, (height() - m_mascara.height()) / 2));
    else if (m_esticar)
        alvo = QRect(0, 0, width(), height());
    QPainter p(&r);
    p.drawImage(alvo, colorida);
    return r;
}

void TSimboloImagem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, Composicao());
}
