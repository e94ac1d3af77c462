/*
 * Checks the colour helpers: TColor keeps red in the low byte and blue in the third, and hex text
 * round-trips with an optional leading $. Text that is not hex throws EConvertError, and system
 * colours become palette colours only when converted to QColor. Pen and brush styles are stored as
 * ordinals and mapped to Qt enums through tables. The pen, brush and font records keep what was
 * set and turn into Qt types only at paint time.
 */
#include "halvium/Cores.h"
#include "merrowin/Excecoes.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

TEST(Cores, LowByteIsRed)
{
    // 0x0000FF has its bits in the low byte, so it comes out pure red; 0xFF0000 is blue.
    EXPECT_EQ(CorParaQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(CorParaQColor(0xFF0000), QColor(0, 0, 255));
    // Going back, red 0x12, green 0x34, blue 0x56 pack as 0x563412.
    EXPECT_EQ(QColorParaCor(QColor(0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(CorParaHex(0x0000FF), QStringLiteral("0000FF"));
    // Hex output is neither padded past six digits nor cut: a seventh digit stays, and a full
    // 32-bit value keeps all eight.
    EXPECT_EQ(CorParaHex(0x1234567), QStringLiteral("1234567"));
    EXPECT_EQ(CorParaHex(static_cast<TColor>(0xFF00000F)), QStringLiteral("FF00000F"));
    // A leading $ marks hex input, and the high byte survives the parse.
    EXPECT_EQ(HexParaCor(QStringLiteral("$FF00000F")), static_cast<TColor>(0xFF00000F));
    // BotaoSistema is not an RGB value; converting it reads the current palette's Button colour.
    EXPECT_EQ(CorParaQColor(Cor::BotaoSistema), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_THROW(HexParaCor(QStringLiteral("xyz")), EConvertError);
}

TEST(Cores, StylesGoThroughTheOrdinalTables)
{
    EXPECT_EQ(EstiloCaneta(5), Qt::NoPen);
    EXPECT_EQ(EstiloPincel(1), Qt::NoBrush);
    EXPECT_EQ(EstiloPincel(7), Qt::DiagCrossPattern);
    // Ordinals 0 to 7 each map to a distinct brush style, so OrdinalPincel undoes EstiloPincel
    // over the whole range.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(OrdinalPincel(EstiloPincel(i)), i);
}

TEST(Cores, PenBrushAndFontKeepWhatWasSetAndConvertOnlyToPaint)
{
    // Defaults of a fresh pen, brush and font.
    EXPECT_EQ(TCaneta{}, (TCaneta{Cor::Preto, 1, 0}));
    EXPECT_EQ(TPincel{}, (TPincel{Cor::Branco, 0}));
    EXPECT_EQ(TFonte{}.Cor, Cor::TextoJanelaSistema);

    // A system colour stays the stored value; only painting resolves it.
    TCaneta c{Cor::BotaoSistema, 1, 1};
    EXPECT_EQ(c.Cor, Cor::BotaoSistema);
    // Width 0 becomes 1. Widths up to 1 are cosmetic with flat caps and mitre joins, while wider
    // pens use round caps and joins. Style ordinal 5 is no pen at any width.
    struct {
        TCaneta caneta;
        int largura;
        bool cosmetica;
        Qt::PenStyle estilo;
        Qt::PenCapStyle ponta;
        Qt::PenJoinStyle juncao;
    } casos[] = {
        {{Cor::Vermelho, 1, 0}, 1, true, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin},
        {{Cor::Vermelho, 0, 2}, 1, true, Qt::DotLine, Qt::FlatCap, Qt::MiterJoin},
        {{Cor::Vermelho, 3, 1}, 3, false, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin},  // dashes drawn solid
        {{Cor::Vermelho, 2, 5}, 2, false, Qt::NoPen, Qt::RoundCap, Qt::RoundJoin},
        {{Cor::Vermelho, 1, 5}, 1, true, Qt::NoPen, Qt::FlatCap, Qt::MiterJoin},
    };
    for (const auto& k : casos) {
        const QPen p = ParaQPen(k.caneta);
        EXPECT_EQ(p.width(), k.largura);
        EXPECT_EQ(p.isCosmetic(), k.cosmetica);
        EXPECT_EQ(p.style(), k.estilo);
        EXPECT_EQ(p.capStyle(), k.ponta);
        EXPECT_EQ(p.joinStyle(), k.juncao);
        EXPECT_EQ(p.color(), QColor(255, 0, 0));
    }
    // The system colour stored in c is resolved only here, by the conversion to QPen.
    EXPECT_EQ(ParaQPen(c).color(), QGuiApplication::palette().color(QPalette::Button));

    // Brush ordinal 0 is solid, 1 is none and 5 is the backward diagonal hatch.
    EXPECT_EQ(ParaQBrush(TPincel{Cor::Azul, 0}), QBrush(QColor(0, 0, 255), Qt::SolidPattern));
    EXPECT_EQ(ParaQBrush(TPincel{Cor::Azul, 1}).style(), Qt::NoBrush);
    EXPECT_EQ(ParaQBrush(TPincel{Cor::Azul, 5}), QBrush(QColor(0, 0, 255), Qt::BDiagPattern));
    // A font's colour goes through the same resolution; JanelaSistema reads the palette's Base
    // role.
    EXPECT_EQ(CorDaFonte(TFonte{QFont(), Cor::JanelaSistema}), QGuiApplication::palette().color(QPalette::Base));
}
