/*
 * Converts between the packed TColor value and Qt colours, and between pen and brush style
 * ordinals and Qt styles. A TColor keeps red in its low byte, then green, then blue; a top byte of
 * 0xFF marks a system colour instead. System colours are read from the application palette.
 * ParaQPen and ParaQBrush combine both conversions to build the Qt drawing objects.
 */
#include "halvium/Cores.h"
#include "merrowin/Excecoes.h"

#include <QApplication>
#include <QPalette>

namespace {

// The low byte of a system colour is the old system-colour index.
QColor CorDoSistema(int indice)
{
    // The palette is read on every call, so a system colour follows the current application
    // palette; indices 10 to 12, 19 and above 24 fall to Window through the default.
    const QPalette p = QGuiApplication::palette();
    switch (indice) {
    case 0: return p.color(QPalette::Window);          // scroll bar
    case 1: return p.color(QPalette::Dark);            // background
    case 2: return p.color(QPalette::Highlight);       // active caption
    case 3: return p.color(QPalette::Mid);             // inactive caption
    case 4: return p.color(QPalette::Window);          // menu
    case 5: return p.color(QPalette::Base);            // window
    case 6: return p.color(QPalette::Shadow);          // window frame
    case 7: return p.color(QPalette::WindowText);      // menu text
    case 8: return p.color(QPalette::Text);            // window text
    case 9: return p.color(QPalette::HighlightedText); // caption text
    case 13: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 15: return p.color(QPalette::Button);         // button face
    case 16: return p.color(QPalette::Mid);            // button shadow
    case 17: return p.color(QPalette::PlaceholderText);// grey text
    case 18: return p.color(QPalette::ButtonText);
    case 20: return p.color(QPalette::Light);          // button highlight
    case 21: return p.color(QPalette::Shadow);         // 3D dark shadow
    case 22: return p.color(QPalette::Midlight);       // 3D light
    case 23: return p.color(QPalette::ToolTipText);
    case 24: return p.color(QPalette::ToolTipBase);
    default: return p.color(QPalette::Window);
    }
}

// The position in each table is the stored ordinal in both directions, so reordering an entry
// changes the meaning of stored ordinals.
const Qt::PenStyle kCanetas[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                 Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
const Qt::BrushStyle kPinceis[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern,
                                   Qt::VerPattern, Qt::FDiagPattern, Qt::BDiagPattern,
                                   Qt::CrossPattern, Qt::DiagCrossPattern};

}  // namespace

QColor CorParaQColor(TColor cor)
{
    const uint32_t v = static_cast<uint32_t>(cor);
    // Checked first, so Nenhuma maps to a transparent colour whatever bits it carries.
    if (cor == Cor::Nenhuma)
        return QColor(Qt::transparent);
    // For example, 0xFF00000F gives index 15, the palette's Button colour.
    if ((v & 0xFF000000u) == 0xFF000000u)
        return CorDoSistema(int(v & 0xFF));
    // For example, 0x000080FF gives QColor(255, 128, 0).
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

TColor QColorParaCor(const QColor& cor)
{
    // Any fully transparent colour becomes Nenhuma; otherwise alpha is dropped, and a system
    // colour comes back as its plain RGB value, not its system index.
    if (cor.alpha() == 0)
        return Cor::Nenhuma;
    return static_cast<TColor>(uint32_t(cor.red()) | (uint32_t(cor.green()) << 8)
                               | (uint32_t(cor.blue()) << 16));
}

QString CorParaHex(TColor cor)
{
    const uint32_t v = static_cast<uint32_t>(cor);
    // The value is padded to at least six upper-case hex digits, so 0xFF gives "0000FF", while a
    // system colour keeps all eight digits, as in "FF00000F".
    return QStringLiteral("%1").arg(v, 6, 16, QLatin1Char('0')).toUpper();
}

TColor HexParaCor(const QString& texto)
{
    // A single leading '$' is accepted, so " $ff " parses as 255; any other text that does not
    // parse as hex throws, quoting the text as given.
    QString t = texto.trimmed();
    if (t.startsWith(QLatin1Char('$')))
        t.remove(0, 1);
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok || t.isEmpty())
        throw EConvertError(QStringLiteral("'%1' não é uma cor válida").arg(texto));
    return static_cast<TColor>(v);
}

Qt::PenStyle EstiloCaneta(int ordinal)
{
    // An ordinal out of range falls back to a solid line.
    return (ordinal >= 0 && ordinal < 6) ? kCanetas[ordinal] : Qt::SolidLine;
}

int OrdinalCaneta(Qt::PenStyle estilo)
{
    for (int i = 0; i < 6; ++i)
        if (kCanetas[i] == estilo)
            return i;
    // A style that is not in the table maps to ordinal 0.
    return 0;
}

Qt::BrushStyle EstiloPincel(int ordinal)
{
    return (ordinal >= 0 && ordinal < 8) ? kPinceis[ordinal] : Qt::SolidPattern;
}

int OrdinalPincel(Qt::BrushStyle estilo)
{
    for (int i = 0; i < 8; ++i)
        if (kPinceis[i] == estilo)
            return i;
    return 0;
}

QPen ParaQPen(const TCaneta& caneta)
{
    QPen pen(CorParaQColor(caneta.Cor));
    const Qt::PenStyle estilo = EstiloCaneta(caneta.Estilo);
    // Widths up to 1, including 0 and negative ones, become one-pixel cosmetic pens that keep the
    // dash style; wider pens use round caps and are always solid unless the style is NoPen.
    if (caneta.Largura <= 1) {
        pen.setWidth(1);
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setStyle(estilo);
    } else {
        pen.setWidth(caneta.Largura);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setStyle(estilo == Qt::NoPen ? Qt::NoPen : Qt::SolidLine);
    }
    return pen;
}

QBrush ParaQBrush(const TPincel& pincel)
{
    const Qt::BrushStyle estilo = EstiloPincel(pincel.Estilo);
    // A NoBrush style gives a brush with no colour.
    if (estilo == Qt::NoBrush)
        return QBrush(Qt::NoBrush);
    return QBrush(CorParaQColor(pincel.Cor), estilo);
}
