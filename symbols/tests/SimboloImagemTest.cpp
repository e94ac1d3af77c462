/*
 * Tests TSimboloImagem, which turns an assigned mask into a one-bit image and, through Composicao,
 * paints the mask's non-white, non-transparent pixels in the symbol colour on an otherwise
 * transparent image. The mask can be placed at the corner, centred, or stretched to the size set
 * by resize.
 */
#include "sondrik/SimboloImagem.h"

#include <gtest/gtest.h>

namespace {

// A 4 x 4 white mask with one black pixel at (1, 1).
QImage Mascara()
{
    QImage m(4, 4, QImage::Format_RGB32);
    m.fill(Qt::white);
    m.setPixelColor(1, 1, Qt::black);
    return m;
}

// Grows r by each pixel with non-zero alpha, giving the bounding box of the opaque pixels. When
// none are opaque, r stays a null QRect, so isEmpty() is true.
QRect Opacos(const QImage& img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                r |= QRect(x, y, 1, 1);
    return r;
}

}  // namespace

TEST(SimboloImagem, BlackMaskPixelsShowInTheColourWherePlaced)
{
    TSimboloImagem s;
    s.resize(8, 8);
    s.AtribuirMascara(Mascara());
    EXPECT_EQ(s.ObterMascara().format(), QImage::Format_Mono);
    EXPECT_EQ(s.Cor(), Cor::Azul);
    s.AtribuirCor(Cor::Vermelho);

    QImage img = s.Composicao();
    EXPECT_EQ(Opacos(img), QRect(1, 1, 1, 1));
    EXPECT_EQ(img.pixelColor(1, 1), QColor(255, 0, 0));

    // With an 8 x 8 symbol and a 4 x 4 mask, centring shifts by (8 - 4) / 2 = 2, so mask pixel (1,
    // 1) lands at (3, 3).
    s.AtribuirCentralizar(true);
    EXPECT_EQ(Opacos(s.Composicao()), QRect(3, 3, 1, 1));

    // Stretching and centring exclude each other: setting one clears the other. Stretching 4 to 8
    // doubles each pixel, so (1, 1) covers (2, 2) to (3, 3).
    s.AtribuirEsticar(true);
    EXPECT_FALSE(s.Centralizar());
    EXPECT_EQ(Opacos(s.Composicao()), QRect(2, 2, 2, 2));
    s.AtribuirCentralizar(true);
    EXPECT_FALSE(s.Esticar());

    s.AtribuirMascara(QImage());
    EXPECT_EQ(s.ObterMascara().size(), QSize(0, 0));
    EXPECT_TRUE(Opacos(s.Composicao()).isEmpty());
}

TEST(SimboloImagem, OnlyWhiteAndTransparentPixelsLeaveTheBackground)
{
    QImage m(4, 1, QImage::Format_ARGB32);
    m.setPixelColor(0, 0, QColor(255, 255, 255));       // white
    m.setPixelColor(1, 0, QColor(200, 200, 200));       // light grey
    m.setPixelColor(2, 0, QColor(255, 255, 0));         // yellow
    m.setPixelColor(3, 0, QColor(0, 0, 0, 0));          // transparent
    TSimboloImagem s;
    s.resize(4, 1);
    s.AtribuirMascara(m);
    EXPECT_EQ(Opacos(s.Composicao()), QRect(1, 0, 2, 1));
}
