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
    if (imagem.isNull() || imagem.width() <= 0 || imagem.height() <= 0) {
        m_mascara = QImage();
        update();
        return;
    }
    // The picture is laid on white and made monochrome the way a colour
    // bitmap is copied to a monochrome one: white stays white, every other
    // colour (light grey included) becomes black.
    QImage branco(imagem.size(), QImage::Format_RGB32);
    branco.fill(Qt::white);
    {
        QPainter p(&branco);
        p.drawImage(0, 0, imagem);
    }
    QImage mono(imagem.size(), QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < branco.height(); ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(branco.constScanLine(y));
        for (int x = 0; x < branco.width(); ++x)
            mono.setPixel(x, y, (linha[x] & 0xFFFFFF) == 0xFFFFFF ? 1 : 0);
    }
    m_mascara = mono;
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
