#include "halvium/Cores.h"
#include "merrowin/Excecoes.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

TEST(Cores, LowByteIsRed)
{
    EXPECT_EQ(CorParaQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(CorParaQColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(QColorParaCor(QColor(0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(CorParaHex(0x0000FF), QStringLiteral("0000FF"));
    EXPECT_EQ(CorParaHex(0x1234567), QStringLiteral("1234567"));
    EXPECT_EQ(CorParaHex(static_cast<TColor>(0xFF00000F)), QStringLiteral("FF00000F"));
    EXPECT_EQ(HexParaCor(QStringLiteral("$FF00000F")), static_cast<TColor>(0xFF00000F));
    EXPECT_EQ(CorParaQColor(Cor::BotaoSistema), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_THROW(HexParaCor(QStringLiteral("xyz")), EConvertError);
}

TEST(Cores, StylesGoThroughTheOrdinalTables)
{
    EXPECT_EQ(EstiloCaneta(5), Qt::NoPen);
    EXPECT_EQ(EstiloPincel(1), Qt::NoBrush);
    EXPECT_EQ(EstiloPincel(7), Qt::DiagCrossPattern);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(OrdinalPincel(EstiloPincel(i)), i);
}
