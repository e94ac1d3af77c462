#pragma once
// Colours as the stored files and databases hold them: a signed 32-bit value
// whose low byte is red ($0000FF is red, $FF0000 is blue). A value with the
// high byte set is a system colour and maps to a palette role. Pen and brush
// styles are stored as the old ordinals and converted through tables.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>
#include <Qt>
#include <cstdint>

using TColor = int32_t;

// Common colour values.
namespace Cor {
constexpr TColor Preto = 0x000000;
constexpr TColor Branco = 0xFFFFFF;
constexpr TColor Vermelho = 0x0000FF;
constexpr TColor Verde = 0x008000;
constexpr TColor Lima = 0x00FF00;
constexpr TColor Azul = 0xFF0000;
constexpr TColor Amarelo = 0x00FFFF;
constexpr TColor Cinza = 0x808080;
constexpr TColor Nenhuma = 0x1FFFFFFF;  // "clNone"
constexpr TColor JanelaSistema = static_cast<TColor>(0xFF000005);  // clWindow
constexpr TColor BotaoSistema = static_cast<TColor>(0xFF00000F);   // clBtnFace
constexpr TColor TextoJanelaSistema = static_cast<TColor>(0xFF000008);  // clWindowText
}  // namespace Cor

QColor CorParaQColor(TColor cor);
TColor QColorParaCor(const QColor& cor);

// Upper-case hexadecimal digits of the value, at least six ("0000FF" for
// red); larger values are written with as many digits as they need.
QString CorParaHex(TColor cor);
// Reads hexadecimal text, with or without a leading "$", as an unsigned
// 32-bit value. Throws EConvertError.
TColor HexParaCor(const QString& texto);

// Pen ordinals: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear.
Qt::PenStyle EstiloCaneta(int ordinal);
int OrdinalCaneta(Qt::PenStyle estilo);
// Brush ordinals: 0 solid, 1 clear, 2 horizontal, 3 vertical, 4 fdiagonal,
// 5 bdiagonal, 6 cross, 7 diagcross.
Qt::BrushStyle EstiloPincel(int ordinal);
int OrdinalPincel(Qt::BrushStyle estilo);

// ---------------------------------------------------------------------------
// Pen, brush and font as objects keep them: the stored colour value and style
// ordinal, so what is set is what is read back (system colours included).
// They become Qt objects only when painting.

struct TCaneta {
    TColor Cor = Cor::Preto;
    int Largura = 1;  // pixels
    int Estilo = 0;   // pen ordinal (see EstiloCaneta)
    friend bool operator==(const TCaneta&, const TCaneta&) = default;
};

struct TPincel {
    TColor Cor = Cor::Branco;
    int Estilo = 0;  // brush ordinal (see EstiloPincel)
    friend bool operator==(const TPincel&, const TPincel&) = default;
};

struct TFonte {
    QFont Fonte;
    TColor Cor = Cor::TextoJanelaSistema;
    friend bool operator==(const TFonte&, const TFonte&) = default;
};

// The pen to paint with: a width of 0 or 1 is a cosmetic 1-pixel pen with
// flat caps (the last pixel of a line is left out); wider pens have round
// caps and joins and draw every dash style solid; ordinal 5 draws nothing.
QPen ParaQPen(const TCaneta& caneta);
// Solid, clear or a hatch (transparent between its lines when the painter's
// background mode is transparent, Qt's default).
QBrush ParaQBrush(const TPincel& pincel);
// Colour of the text pen of a font.
inline QColor CorDaFonte(const TFonte& fonte) { return CorParaQColor(fonte.Cor); }
