/*
 * Reads, writes and draws vector symbols made of points, circle sectors, polygons and texts, each
 * kept as one XML element. TSimboloVetorial owns the list of elements. LerArquivo and Atualizar
 * parse a FiguraVet document and build each child through Criar, and each element reads its own
 * attributes with the Ler helpers; ObterTextoXML writes the elements back through ObterXML and the
 * Atributo helpers. Drawing fits the union of the elements' areas into the target rectangle, maps
 * each element's area into it and lets the element scale itself into that mapped rectangle. A
 * handler ties a symbol to one line of a symbol table and is registered under the kind "Vetorial"
 * while the library is loaded.
 */
#include "sondrik/SimboloVetorial.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "merrowin/util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// A coordinate computed in 64 bits, as a 32-bit one.
int ParaInt(int64_t v)
{
    // A result outside int raises EMathError rather than being truncated, so 2147483647 + 5 is
    // refused instead of turning negative.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EMathError(QStringLiteral("Coordenada fora dos limites (%1)").arg(v));
    return static_cast<int>(v);
}

// An attribute value as the file holds it: markup characters as entities, tab
// and line ends as character references (so a text keeps them and the element
// stays on one line). Other control characters cannot be held by XML at all.
QString Valor(const QString& texto)
{
    // The check runs before escaping, so the message quotes the raw text. A refused character
    // stops the whole write.
    for (QChar c : texto)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            throw EConvertError(QStringLiteral("O texto \"%1\" contém um caractere de controle que o arquivo "
                                               "não pode guardar (código %2)")
                                    .arg(texto)
                                    .arg(c.unicode()));
    // Escaping comes first and the character references are inserted after it, so their '&' is not
    // escaped again into literal text.
    QString r = EscaparXMLLatin1(texto);
    r.replace(QLatin1Char('\t'), QLatin1String("&#9;"));
    r.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    r.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    return r;
}

// One attribute: a blank, the name, "=" and the value in double quotes.
QString Atributo(const char* nome, const QString& valor)
{
    return QLatin1Char(' ') + QLatin1String(nome) + QLatin1String("=\"") + Valor(valor) + QLatin1Char('"');
}

// Integers are written in decimal, so -12 becomes X="-12".
QString Atributo(const char* nome, long long valor)
{
    return Atributo(nome, QString::number(valor));
}

QString AtributoCor(const char* nome, TColor cor)
{
    return Atributo(nome, CorParaHex(cor));
}

// Writes BooleanStr[1] for true and BooleanStr[0] for false. LerBooleano takes only the exact
// BooleanStr[1] text as true.
QString AtributoBooleano(const char* nome, bool valor)
{
    return Atributo(nome, QString(BooleanStr[valor ? 1 : 0]));
}

// Radii with two decimals and a point, whatever the process settings.
QString AtributoRaio(const char* nome, double valor)
{
    return Atributo(nome, FloatToStrFPonto(valor, TFloatFormat::ffFixed, 15, 2));
}

// Angles are stored with two decimals like radii, so 1.5708 is written as 1.57 and a sector read
// back is shifted by that rounding.
QString AtributoAngulo(const char* nome, double valor)
{
    return Atributo(nome, FloatToStrFPonto(valor, TFloatFormat::ffFixed, 6, 2));
}

// Readers of one attribute: each sets its field only when the attribute is
// present, and names the attribute when its value cannot be read.
[[noreturn]] void ErroAtributo(const TNoXML& no, const QString& nome, const QString& valor,
                               const QString& motivo)
{
    throw EConvertError(QStringLiteral("Valor inválido \"%1\" no atributo %2 do elemento <%3> "
                                       "(linha %4): %5")
                            .arg(valor, nome, no.Nome())
                            .arg(no.Linha())
                            .arg(motivo));
}

// Presence is reported apart from the value, so an attribute that is present but empty still
// counts as present and is then parsed.
bool Presente(const TNoXML& no, const char* nome, QString& valor)
{
    const QString n = QLatin1String(nome);
    if (!no.TemAtributo(n))
        return false;
    valor = no.Atributo(n);
    return true;
}

// Returns `atual` when the attribute is absent, so a missing attribute keeps the field's current
// value. Blanks around the number are ignored, and a value outside minimo..maximo is refused, not
// clamped.
long long LerInteiro(const TNoXML& no, const char* nome, long long minimo, long long maximo,
                     long long atual)
{
    QString v;
    if (!Presente(no, nome, v))
        return atual;
    int64_t r = 0;
    try {
        r = StrToInt64(v.trimmed());
    } catch (const Exception& e) {
        // The conversion's own message becomes the reason, with the attribute, the element and the
        // line added to it.
        ErroAtributo(no, QLatin1String(nome), v, e.Mensagem());
    }
    if (r < minimo || r > maximo)
        ErroAtributo(no, QLatin1String(nome), v,
                     QStringLiteral("fora do intervalo %1..%2").arg(minimo).arg(maximo));
    return r;
}

// The bounds come from the field's own type, so a uint8_t field accepts 0..255 and 256 raises
// instead of wrapping to 0.
template <class T>
void LerCampo(const TNoXML& no, const char* nome, T& campo)
{
    campo = static_cast<T>(LerInteiro(no, nome, std::numeric_limits<T>::min(),
                                      std::numeric_limits<T>::max(), campo));
}

void LerCor(const TNoXML& no, const char* nome, TColor& campo)
{
    QString v;
    if (!Presente(no, nome, v))
        return;
    try {
        // A failed HexParaCor becomes an attribute error; on success the previous colour is
        // replaced.
        campo = HexParaCor(v);
    } catch (const Exception& e) {
        ErroAtributo(no, QLatin1String(nome), v, e.Mensagem());
    }
}

void LerBooleano(const TNoXML& no, const char* nome, bool& campo)
{
    QString v;
    // Any text other than BooleanStr[1], even the same word in another case, reads as false
    // without an error.
    if (Presente(no, nome, v))
        campo = v == BooleanStr[1];
}

// A number written with a point or a comma.
void LerReal(const TNoXML& no, const char* nome, double& campo)
{
    QString v;
    if (!Presente(no, nome, v))
        return;
    double r = 0;
    // A text that parses to infinity or NaN is refused just like one that does not parse.
    if (!TryStrToFloatLivre(v.trimmed(), r) || !std::isfinite(r))
        ErroAtributo(no, QLatin1String(nome), v, QStringLiteral("não é um número"));
    campo = r;
}

// The scale that fits an area into a rectangle: the smaller of the ratios of
// the axes that have an extent; 0 when neither has one.
long double EscalaElemento(const TRect& area, const TRect& r)
{
    // Example: an area of 20x10 fitted into an r of 40x40 gives min(40/20, 40/10) = 2. A vertical
    // line with an area of 0x10 gives 40/10 = 4 from the height alone.
    long double s = 0;
    bool achou = false;
    if (area.Width() != 0) {
        s = static_cast<long double>(r.Width()) / area.Width();
        achou = true;
    }
    if (area.Height() != 0) {
        const long double sy = static_cast<long double>(r.Height()) / area.Height();
        s = achou ? std::min(s, sy) : sy;
    }
    return s;
}

// Pen and brush of an element: a 1-pixel pen of the element's style.
void PrepararCanetaPincel(QPainter& c, TColor corLinha, int estiloLinha, TColor corFundo, int estiloFundo)
{
    // Both pen and brush are set, so a sector or polygon never inherits the previous element's pen
    // or brush.
    c.setPen(ParaQPen(TCaneta{corLinha, 1, estiloLinha}));
    c.setBrush(ParaQBrush(TPincel{corFundo, estiloFundo}));
}

}  // namespace

// ---------------------------------------------------------------------------
// TPonto

TRect TPonto::Area() const
{
    // A square of side 2*RAIO around (X, Y). The sums are done in 64 bits, so a point near the int
    // limits raises through ParaInt rather than wrapping.
    return TRect{ParaInt(int64_t(X) - RAIO), ParaInt(int64_t(Y) - RAIO), ParaInt(int64_t(X) + RAIO),
                 ParaInt(int64_t(Y) + RAIO)};
}

QString TPonto::ObterXML() const
{
    // Only the position and colour are stored; the size always comes from RAIO.
    return QLatin1String("<Ponto") + Atributo("X", X) + Atributo("Y", Y) + AtributoCor("Cor", Cor)
           + QLatin1String("/>");
}

void TPonto::Desenhar(QPainter& c, const TRect& r)
{
    // The point is drawn at its fixed size at the centre of r, so unlike sectors and polygons it
    // does not scale with the symbol.
    const TPoint q = Centro(r);
    // Keeps the painter's current pen width and style and only changes its colour; the fill is
    // solid in the same colour.
    QPen caneta = c.pen();
    caneta.setColor(CorParaQColor(Cor));
    c.setPen(caneta);
    c.setBrush(QBrush(CorParaQColor(Cor), Qt::SolidPattern));
    // Outlined ellipse (L, T, R, B) covers L..R-1, T..B-1.
    c.drawEllipse(QRect(q.X - RAIO, q.Y - RAIO, 2 * RAIO - 1, 2 * RAIO - 1));
}

void TPonto::AtribuirXML(const TNoXML& no)
{
    LerCampo(no, "X", X);
    LerCampo(no, "Y", Y);
    LerCor(no, "Cor", Cor);
}

// ---------------------------------------------------------------------------
// TTexto

TRect TTexto::Area() const
{
    int64_t w, h;
    // Font metrics need a GUI application. Without one, the size is estimated at 12 pixels per
    // character and 12 high, so "abc" gives 36x12.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QFontMetrics fm(Fonte.Fonte);
        w = fm.horizontalAdvance(Texto);
        h = fm.height();
    } else {
        w = 12 * int64_t(Texto.size());
        h = 12;
    }
    int64_t topo, base, esquerda, direita;
    // 0 puts Y at the top, 1 at the bottom and any other value at the middle. h/2 rounds down, so
    // with h = 13 the box runs from Y-6 to Y+7 and the extra pixel lies below.
    switch (AlinhamentoVertical) {
    case 0: topo = Y; base = int64_t(Y) + h; break;
    case 1: topo = int64_t(Y) - h; base = Y; break;
    default: topo = int64_t(Y) - h / 2; base = topo + h; break;
    }
    // Likewise 0 puts X at the left edge, 1 at the right and any other value at the centre. "abc"
    // (w = 36) centred at X = 100 spans 82..118.
    switch (AlinhamentoHorizontal) {
    case 0: esquerda = X; direita = int64_t(X) + w; break;
    case 1: esquerda = int64_t(X) - w; direita = X; break;
    default: esquerda = int64_t(X) - w / 2; direita = esquerda + w; break;
    }
    // Orientacao plays no part here, so the area of a rotated text is still its horizontal box.
    return TRect{ParaInt(esquerda), ParaInt(topo), ParaInt(direita), ParaInt(base)};
}

QString TTexto::ObterXML() const
{
    // A font sized in pixels has no positive point size, so its pixel size is stored negated: 14
    // px becomes Tamanho="-14".
    int tamanho = Fonte.Fonte.pointSize();
    if (tamanho <= 0 && Fonte.Fonte.pixelSize() > 0)
        tamanho = -Fonte.Fonte.pixelSize();
    return QLatin1String("<Texto") + Atributo("X", X) + Atributo("Y", Y) + AtributoCor("Cor", Fonte.Cor)
           + Atributo("Fonte", Fonte.Fonte.family()) + Atributo("Tamanho", tamanho) + Atributo("Texto", Texto)
           + Atributo("Orientacao", Orientacao) + Atributo("AlinhamentoVertical", AlinhamentoVertical)
           + Atributo("AlinhamentoHorizontal", AlinhamentoHorizontal) + QLatin1String("/>");
}

void TTexto::Desenhar(QPainter& c, const TRect& r)
{
    // The font is turned by Orientacao for painting, and the metrics below measure that turned
    // font.
    const TFonteRotacionada fonte = RotacionarFonte(Fonte.Fonte, Orientacao);
    c.setFont(fonte.Fonte);
    c.setBrush(Qt::NoBrush);
    c.setPen(QPen(CorDaFonte(Fonte)));
    // The text is measured on the painter's device, so w and h match what is painted there and may
    // differ from the estimate Area made.
    const QFontMetrics fm(fonte.Fonte, c.device());
    const int w = fm.horizontalAdvance(Texto), h = fm.height();
    // (X, Y) is the left, right or middle and the top, bottom or middle of
    // the text's area; the text is anchored at that same place of `r`.
    const TPoint meio = Centro(r);
    // ax and ay pick the anchor in r, and dx and dy move the text's top-left corner from it.
    // Right-aligned (1) text 36 wide gives ax = r.Right and dx = -36.
    int ax, ay, dx, dy;
    switch (AlinhamentoHorizontal) {
    case 0: ax = r.Left; dx = 0; break;
    case 1: ax = r.Right; dx = -w; break;
    default: ax = meio.X; dx = -(w / 2); break;
    }
    switch (AlinhamentoVertical) {
    case 0: ay = r.Top; dy = 0; break;
    case 1: ay = r.Bottom; dy = -h; break;
    default: ay = meio.Y; dy = -(h / 2); break;
    }
    // Written at its top-left: the base line lies an ascent below it.
    fonte.DesenharTexto(c, QPointF(ax, ay), Texto, QPointF(dx, dy + fm.ascent()));
}

void TTexto::AtribuirXML(const TNoXML& no)
{
    LerCampo(no, "X", X);
    LerCampo(no, "Y", Y);
    LerCor(no, "Cor", Fonte.Cor);
    QString v;
    if (Presente(no, "Fonte", v))
        Fonte.Fonte.setFamily(v);
    // A positive size is in points, a negative one the height in pixels.
    const long long tamanho = LerInteiro(no, "Tamanho", -4096, 4096, 0);
    if (tamanho > 0)
        Fonte.Fonte.setPointSize(int(tamanho));
    else if (tamanho < 0)
        Fonte.Fonte.setPixelSize(int(-tamanho));
    if (Presente(no, "Texto", v))
        Texto = v;
    LerCampo(no, "Orientacao", Orientacao);
    // Alignments are limited to 0..2 when read, while Area and Desenhar treat any value above 1 as
    // centred.
    AlinhamentoVertical = uint8_t(LerInteiro(no, "AlinhamentoVertical", 0, 2, AlinhamentoVertical));
    AlinhamentoHorizontal = uint8_t(LerInteiro(no, "AlinhamentoHorizontal", 0, 2, AlinhamentoHorizontal));
}

// ---------------------------------------------------------------------------
// TSetor

TRect TSetor::Area() const
{
    // The bounding square comes from the outer radius only, so it covers the full circle even for
    // a narrow sector, and scaling fits that whole circle.
    const long double raio = RaioMaior;
    return TRect{RoundInt(X - raio), RoundInt(Y - raio), RoundInt(X + raio), RoundInt(Y + raio)};
}

QString TSetor::ObterXML() const
{
    return QLatin1String("<Setor") + Atributo("X", X) + Atributo("Y", Y) + AtributoBooleano("Fechado", Fechado)
           + AtributoRaio("RaioMaior", RaioMaior) + AtributoRaio("RaioMenor", RaioMenor)
           + AtributoAngulo("AngI", AngI) + AtributoAngulo("AngF", AngF) + AtributoCor("CorLinha", CorLinha)
           + AtributoCor("CorFundo", CorFundo) + Atributo("EstiloLinha", EstiloLinha)
           + Atributo("EstiloFundo", EstiloFundo) + QLatin1String("/>");
}

TPoint TSetor::ObterPonto(const TPoint& centro, double angulo, double raio)
{
    // Adding pi/2 turns (sin, cos) into (cos a, -sin a), with the angle in radians. Angle 0 points
    // right and pi/2 points up on screen. Centre (50, 50), raio 10 and angle pi/2 give (50, 40).
    const long double a = static_cast<long double>(angulo) + std::numbers::pi_v<long double> / 2;
    const long double r = raio;
    return TPoint{ParaInt(int64_t(centro.X) + Round(r * std::sin(a))),
                  ParaInt(int64_t(centro.Y) + Round(r * std::cos(a)))};
}

QVector<TPoint> TSetor::ObterPontos(const TPoint& centro, double escala) const
{
    constexpr int n = PONTOS_SETOR;
    constexpr long double doisPi = 2 * std::numbers::pi_v<long double>;
    // The file's radii are multiplied by the scale that EscalaElemento found for the drawing
    // rectangle.
    const long double externo = static_cast<long double>(escala) * RaioMaior;
    const long double interno = static_cast<long double>(escala) * RaioMenor;
    QVector<TPoint> pontos;
    pontos.reserve(n);
    // Appends `quantos` points from angle `inicio`, `passo` radians apart. Dividing the span by
    // quantos-1 puts the last point exactly on the arc's other end.
    auto arco = [&](int quantos, long double inicio, long double passo, long double raio) {
        for (int i = 0; i < quantos; ++i)
            pontos.append(ObterPonto(centro, double(inicio + i * passo), double(raio)));
    };
    // Equal start and end angles mean a full circle. With an inner radius it becomes a ring: the
    // inner circle runs one way and the outer the other, and odd-even filling leaves the hole
    // empty.
    if (AngI == AngF) {
        if (RaioMenor > 0) {
            // n is split between the two circles, and the outer one takes the extra point when n
            // is odd.
            const int metade = n / 2, resto = n - metade;
            arco(metade, AngI, doisPi / (metade - 1), interno);
            arco(resto, AngF, -doisPi / (resto - 1), externo);
        } else {
            arco(n, AngF, -doisPi / (n - 1), externo);
        }
    } else {
        // Otherwise the outline goes along the inner arc from AngI to AngF, then back along the
        // outer arc from AngF to AngI, so the outline does not cross itself.
        const long double abertura = static_cast<long double>(AngF) - AngI;
        // A closed sector without an inner radius is a pie slice, with the centre alone in place
        // of the inner arc. An open one with RaioMenor 0 gets an inner arc of radius 0, whose
        // points all sit on the centre.
        if (RaioMenor == 0 && Fechado)
            pontos.append(centro);
        else
            arco(n / 2, AngI, abertura / (n / 2 - 1), interno);
        // The outer arc takes whatever remains, so the total is always n: n-1 points after the
        // centre, or n - n/2 after an inner arc.
        const int resto = n - pontos.size();
        arco(resto, AngF, -abertura / (resto - 1), externo);
    }
    return pontos;
}

void TSetor::Desenhar(QPainter& c, const TRect& r)
{
    PrepararCanetaPincel(c, CorLinha, EstiloLinha, CorFundo, EstiloFundo);
    // The sector is centred in r. X and Y matter only through Area, which decides the scale.
    const QVector<TPoint> pontos = ObterPontos(Centro(r), double(EscalaElemento(Area(), r)));
    QPolygon poligono;
    poligono.reserve(pontos.size());
    for (const TPoint& p : pontos)
        poligono << ParaQPoint(p);
    c.drawPolygon(poligono, Qt::OddEvenFill);
}

void TSetor::AtribuirXML(const TNoXML& no)
{
    LerCampo(no, "X", X);
    LerCampo(no, "Y", Y);
    LerBooleano(no, "Fechado", Fechado);
    LerReal(no, "RaioMaior", RaioMaior);
    LerReal(no, "RaioMenor", RaioMenor);
    LerReal(no, "AngI", AngI);
    LerReal(no, "AngF", AngF);
    LerCor(no, "CorLinha", CorLinha);
    LerCor(no, "CorFundo", CorFundo);
    LerCampo(no, "EstiloLinha", EstiloLinha);
    LerCampo(no, "EstiloFundo", EstiloFundo);
}

// ---------------------------------------------------------------------------
// TListaPosicoes

void TListaPosicoes::VerificarIndice(int indice) const
{
    // Valid indices are 0..Count()-1; any other index goes to ErroIndiceLista.
    if (indice < 0 || indice >= Count())
        ErroIndiceLista(indice);
}

int TListaPosicoes::Add(const TPoint& p)
{
    m_pontos.push_back(p);
    return Count() - 1;
}

void TListaPosicoes::Add(TListaPosicoes& outra)
{
    // Adding a list to itself does nothing; otherwise it would insert its own range while growing
    // and then clear itself.
    if (&outra == this)
        return;
    m_pontos.insert(m_pontos.end(), outra.m_pontos.begin(), outra.m_pontos.end());
    outra.m_pontos.clear();
}

void TListaPosicoes::Insert(int indice, const TPoint& p)
{
    // Insert also accepts Count(), where it appends.
    if (indice < 0 || indice > Count())
        ErroIndiceLista(indice);
    m_pontos.insert(m_pontos.begin() + indice, p);
}

void TListaPosicoes::AtribuirPosicao(int indice, const TPoint& p)
{
    VerificarIndice(indice);
    m_pontos[indice] = p;
}

TPoint TListaPosicoes::ObterPosicao(int indice) const
{
    VerificarIndice(indice);
    return m_pontos[indice];
}

// Removes only the first equal point and returns the value passed in; gives nullopt when no point
// is equal.
std::optional<TPoint> TListaPosicoes::Extract(const TPoint& p)
{
    const int i = IndexOf(p);
    if (i < 0)
        return std::nullopt;
    m_pontos.erase(m_pontos.begin() + i);
    return p;
}

// Returns the removed point's former index, or -1 when no point is equal; only the first match is
// removed.
int TListaPosicoes::Remove(const TPoint& p)
{
    const int i = IndexOf(p);
    if (i >= 0)
        m_pontos.erase(m_pontos.begin() + i);
    return i;
}

void TListaPosicoes::Delete(int indice)
{
    VerificarIndice(indice);
    m_pontos.erase(m_pontos.begin() + indice);
}

// On an empty list, index 0 is refused by VerificarIndice, so First and Last raise instead of
// returning a default.
TPoint TListaPosicoes::First() const
{
    return ObterPosicao(0);
}

TPoint TListaPosicoes::Last() const
{
    return ObterPosicao(Count() - 1);
}

int TListaPosicoes::IndexOf(const TPoint& p) const
{
    const auto it = std::find(m_pontos.begin(), m_pontos.end(), p);
    return it == m_pontos.end() ? -1 : int(it - m_pontos.begin());
}

// ---------------------------------------------------------------------------
// TPoligono

TRect TPoligono::Area() const
{
    // An empty polygon gives the default TRect; ObterArea and TSimboloVetorial::Desenhar skip such
    // polygons.
    if (Pontos.Count() == 0)
        return TRect{};
    const TPoint p0 = Pontos.First();
    // Starting from the first point keeps the box to corners the points reach: (3,7) and (10,2)
    // give Left 3, Top 2, Right 10, Bottom 7.
    TRect a{p0.X, p0.Y, p0.X, p0.Y};
    for (const TPoint& p : Pontos.Pontos()) {
        a.Left = std::min(a.Left, p.X);
        a.Top = std::min(a.Top, p.Y);
        a.Right = std::max(a.Right, p.X);
        a.Bottom = std::max(a.Bottom, p.Y);
    }
    return a;
}

QString TPoligono::ObterXML() const
{
    // Each point is written as a child Ponto element without a colour; the colours belong to the
    // parent.
    QString r = QLatin1String("<Poligono") + AtributoBooleano("Fechado", Fechado)
                + AtributoCor("CorLinha", CorLinha) + AtributoCor("CorFundo", CorFundo)
                + Atributo("EstiloLinha", EstiloLinha) + Atributo("EstiloFundo", EstiloFundo)
                + QLatin1Char('>');
    for (const TPoint& p : Pontos.Pontos())
        r += QLatin1String("<Ponto") + Atributo("X", p.X) + Atributo("Y", p.Y) + QLatin1String("/>");
    return r + QLatin1String("</Poligono>");
}

void TPoligono::Desenhar(QPainter& c, const TRect& r)
{
    if (Pontos.Count() == 0)
        return;
    const TRect area = Area();
    // Points are scaled about the centre of their own bounding box and moved to the centre of r,
    // so the shape keeps its proportions.
    const long double s = EscalaElemento(area, r);
    const TPoint a = Centro(area), q = Centro(r);
    QPolygon poligono;
    poligono.reserve(Pontos.Count());
    for (const TPoint& p : Pontos.Pontos())
        poligono << QPoint(RoundInt((static_cast<long double>(p.X) - a.X) * s + q.X),
                           RoundInt((static_cast<long double>(p.Y) - a.Y) * s + q.Y));
    PrepararCanetaPincel(c, CorLinha, EstiloLinha, CorFundo, EstiloFundo);
    // An open polygon is drawn as a polyline, so its fill colour does not show.
    if (Fechado)
        c.drawPolygon(poligono, Qt::OddEvenFill);
    else
        c.drawPolyline(poligono);
}

void TPoligono::AtribuirXML(const TNoXML& no)
{
    LerBooleano(no, "Fechado", Fechado);
    LerCor(no, "CorLinha", CorLinha);
    LerCor(no, "CorFundo", CorFundo);
    LerCampo(no, "EstiloLinha", EstiloLinha);
    LerCampo(no, "EstiloFundo", EstiloFundo);
    // Non-element nodes and children lacking X or Y are skipped silently. Points are appended
    // after any already in the list.
    for (const TNoXML* filho : no.Filhos()) {
        if (!filho->EhElemento() || !filho->TemAtributo(QStringLiteral("X"))
            || !filho->TemAtributo(QStringLiteral("Y")))
            continue;
        TPoint p;
        LerCampo(*filho, "X", p.X);
        LerCampo(*filho, "Y", p.Y);
        Pontos.Add(p);
    }
}

// ---------------------------------------------------------------------------
// TListaElementosGraficos

void TListaElementosGraficos::Add(TListaElementosGraficos& outra)
{
    // Every element moves to this list and outra ends empty. Adding a list to itself does nothing.
    if (&outra == this)
        return;
    for (auto& e : outra.m_itens)
        m_itens.push_back(std::move(e));
    outra.m_itens.clear();
}

void TListaElementosGraficos::AddCopia(const TListaElementosGraficos& outra)
{
    // Copies first, so that copying a list into itself doubles it once.
    std::vector<std::unique_ptr<IElementoGrafico>> copias;
    copias.reserve(outra.m_itens.size());
    for (const auto& e : outra.m_itens)
        copias.emplace_back(e->Clonar());
    for (auto& e : copias)
        m_itens.push_back(std::move(e));
}

TRect TListaElementosGraficos::ObterArea() const
{
    // The first counted area starts the union. An empty list, or one holding only empty polygons,
    // gives the default TRect.
    bool primeiro = true;
    TRect r{};
    for (const auto& e : m_itens) {
        // A polygon without points has no area of its own and stays out of the union.
        if (const auto* p = dynamic_cast<const TPoligono*>(e.get()); p && p->Pontos.Count() == 0)
            continue;
        const TRect a = e->Area();
        r = primeiro ? a : Uniao(r, a);
        primeiro = false;
    }
    return r;
}

// ---------------------------------------------------------------------------
// TSimboloVetorial

void TSimboloVetorial::Desenhar(QPainter& c, const QRect& retangulo)
{
    const TRect r = DeQRect(retangulo);
    // save and restore bracket every pen, brush, font and hint change the elements make; restore
    // runs even after a caught error.
    c.save();
    try {
        const TRect a = Elementos.ObterArea();
        if (a.Width() > 0 && a.Height() > 0) {
            // Three pixels are kept free on each axis. An r of 40x40 and an area of 20x10 give s =
            // min(37/20, 37/10) = 1.85.
            const long double s = std::min(static_cast<long double>(r.Width() - 3) / a.Width(),
                                           static_cast<long double>(r.Height() - 3) / a.Height());
            const TPoint o = Centro(a), d = Centro(r);
            // Origem keeps the centre of the area from the last drawing whose area had positive
            // width and height.
            Origem = o;
            // A rectangle of three pixels or less has no room for the symbol
            // (a negative scale would mirror it).
            if (s > 0) {
                c.setRenderHint(QPainter::Antialiasing, false);
                auto mapear = [&](int v, int origem, int destino) {
                    // Maps a coordinate around the area's centre onto the rectangle's centre. v =
                    // 30, origem 20, destino 50 and s 1.85 give 50 + 18.5, which RoundInt then
                    // rounds.
                    return RoundInt((static_cast<long double>(v) - origem) * s + destino);
                };
                for (int i = 0; i < Elementos.Count(); ++i) {
                    IElementoGrafico* e = Elementos.ObterElementoGrafico(i);
                    if (const auto* p = dynamic_cast<const TPoligono*>(e); p && p->Pontos.Count() == 0)
                        continue;
                    const TRect ea = e->Area();
                    const TRect q{mapear(ea.Left, o.X, d.X), mapear(ea.Top, o.Y, d.Y),
                                  mapear(ea.Right, o.X, d.X), mapear(ea.Bottom, o.Y, d.Y)};
                    // Each element gets only its mapped area. A point ignores that area's size,
                    // and a text draws at its font's size.
                    e->Desenhar(c, q);
                }
            }
        }
    } catch (const Exception&) {
        // Coordinates beyond what a canvas holds: the rest is not drawn
        // (painting never raises).
    }
    c.restore();
}

void TSimboloVetorial::Assign(const ISimbolo& outro)
{
    // Only another vector symbol can be assigned; any other kind raises.
    const auto* o = dynamic_cast<const TSimboloVetorial*>(&outro);
    if (!o)
        throw Exception(QStringLiteral("Não é possível atribuir um símbolo de outro tipo a um símbolo vetorial"));
    if (o == this)
        return;
    Origem = o->Origem;
    NomeArquivo = o->NomeArquivo;
    Pasta = o->Pasta;
    // The elements are cloned, so the two symbols share none afterwards.
    Elementos.Clear();
    Elementos.AddCopia(o->Elementos);
}

QString TSimboloVetorial::CaminhoCompleto() const
{
    // No file name gives an empty path. Otherwise the name is looked up under Pasta, or under the
    // current folder when Pasta is empty.
    if (NomeArquivo.isEmpty())
        return NomeArquivo;
    return LocalizarArquivo(Pasta.isEmpty() ? QDir::currentPath() : Pasta, NomeArquivo);
}

void TSimboloVetorial::LerArquivo(const QString& nome, const QString& pasta)
{
    // The name and folder are set and the list cleared before the file is checked, so a failed
    // read leaves the symbol empty but naming the file.
    NomeArquivo = Aparar(nome);
    Pasta = pasta.isEmpty() ? QDir::currentPath() : pasta;
    Elementos.Clear();
    const QString caminho = CaminhoCompleto();
    if (NomeArquivo.isEmpty() || !QFileInfo(caminho).isFile())
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": o arquivo não existe")
                              .arg(NomeArquivo.isEmpty() ? NomeArquivo : caminho));
    const QString texto = LerArquivoLatin1(caminho);
    // Parse and conversion errors are raised again with the path in front, keeping the XML error's
    // line and column; other exceptions pass through unchanged.
    try {
        Atualizar(texto);
    } catch (const EXMLInvalido& e) {
        throw EXMLInvalido(QStringLiteral("%1: %2").arg(caminho, e.Motivo()), e.Linha(), e.Coluna());
    } catch (const EConvertError& e) {
        throw EConvertError(QStringLiteral("%1: %2").arg(caminho, e.Mensagem()));
    }
}

QString TSimboloVetorial::ObterTextoXML() const
{
    // Lines end in CR LF. Each element fits on one line because Valor writes line ends inside a
    // text as character references.
    const QLatin1String fim("\r\n");
    QString r = QLatin1String("<FiguraVet>") + fim;
    for (int i = 0; i < Elementos.Count(); ++i)
        r += Elementos.ObterElementoGrafico(i)->ObterXML() + fim;
    return r + QLatin1String("</FiguraVet>") + fim;
}

void TSimboloVetorial::GravarArquivo(const QString& nome)
{
    // The text is built first, so a character that cannot be stored raises before the file is
    // written. The name and folder change only after GravarArquivoLatin1 returns.
    const QString texto = ObterTextoXML();
    GravarArquivoLatin1(nome, texto);
    NomeArquivo = Aparar(nome);
    // The folder becomes the current one, so a relative nome is later found where it was written.
    Pasta = QDir::currentPath();
}

void TSimboloVetorial::Atualizar(const QString& xml)
{
    const TDocumentoXML documento(xml);
    const TNoXML* raiz = documento.Raiz();
    // A root other than FiguraVet, in any letter case, adds nothing and raises nothing.
    if (!raiz || raiz->Nome().compare(QLatin1String("FiguraVet"), Qt::CaseInsensitive) != 0)
        return;
    // The elements enter the list only when the whole text was read.
    TSimboloVetorial lidos;
    for (const TNoXML* no : raiz->Filhos())
        lidos.Criar(*no);
    // The elements are appended to those already present. LerArquivo clears the list beforehand; a
    // direct call does not.
    Elementos.Add(lidos.Elementos);
}

IElementoGrafico* TSimboloVetorial::Criar(const TNoXML& no)
{
    // Non-element nodes and unknown names give nullptr and are ignored. Names here are compared
    // case-sensitively, unlike the root's.
    if (!no.EhElemento())
        return nullptr;
    std::unique_ptr<IElementoGrafico> e;
    const QString& nome = no.Nome();
    if (nome == QLatin1String("Ponto"))
        e = std::make_unique<TPonto>();
    else if (nome == QLatin1String("Setor"))
        e = std::make_unique<TSetor>();
    else if (nome == QLatin1String("Poligono"))
        e = std::make_unique<TPoligono>();
    else if (nome == QLatin1String("Texto"))
        e = std::make_unique<TTexto>();
    else
        return nullptr;
    // The attributes are read while the unique_ptr still owns the element, so a bad attribute
    // frees it before it reaches the list.
    e->AtribuirXML(no);
    IElementoGrafico* r = e.get();
    // The list takes ownership. The returned pointer is valid only while the element stays in the
    // list.
    Elementos.Add(e.release());
    return r;
}

// The colour is the first element's: a point's colour, a sector's or polygon's fill, or a text's
// colour. An empty list gives 0.
TColor TSimboloVetorial::ObterCor() const
{
    if (Elementos.Count() == 0)
        return 0;
    const IElementoGrafico* e = Elementos.First();
    if (const auto* p = dynamic_cast<const TPonto*>(e))
        return p->Cor;
    if (const auto* s = dynamic_cast<const TSetor*>(e))
        return s->CorFundo;
    if (const auto* p = dynamic_cast<const TPoligono*>(e))
        return p->CorFundo;
    if (const auto* t = dynamic_cast<const TTexto*>(e))
        return t->Fonte.Cor;
    return 0;
}

void TSimboloVetorial::AtribuirCor(TColor cor)
{
    // Each element's colour goes into the field ObterCor reads, so the two agree after this call;
    // line colours are left as they were.
    for (int i = 0; i < Elementos.Count(); ++i) {
        IElementoGrafico* e = Elementos.ObterElementoGrafico(i);
        if (auto* p = dynamic_cast<TPonto*>(e))
            p->Cor = cor;
        else if (auto* s = dynamic_cast<TSetor*>(e))
            s->CorFundo = cor;
        else if (auto* p = dynamic_cast<TPoligono*>(e))
            p->CorFundo = cor;
        else if (auto* t = dynamic_cast<TTexto*>(e))
            t->Fonte.Cor = cor;
    }
}

// ---------------------------------------------------------------------------
// Handler

void TTratadorDeSimboloVetorial::Ler(TLeitorTexto& f, ISimbolo& s)
{
    // The symbol must be a TSimboloVetorial; dynamic_cast on a reference raises std::bad_cast
    // otherwise.
    auto& vetorial = dynamic_cast<TSimboloVetorial&>(s);
    // The rest of the line, minus any // comment, is the file name, looked up relative to the
    // table's folder; the line is then consumed.
    vetorial.LerArquivo(SemComentario(f.LerResto()), PastaDaTabela());
    f.LerLinha();
}

void TTratadorDeSimboloVetorial::Gravar(TEscritorTexto& f, const ISimbolo& s)
{
    const auto& vetorial = dynamic_cast<const TSimboloVetorial&>(s);
    // A symbol that names no file could not be read back.
    if (vetorial.NomeArquivo.isEmpty())
        throw EInOutError(QStringLiteral("O símbolo vetorial não tem arquivo: grave-o antes de gravar a tabela"));
    QString nome = vetorial.NomeArquivo;
    // With a table, a file inside the table's folder is stored relative to it: a table in /a and
    // the file /a/s/x.xml give s/x.xml. The file /b/x.xml gives ../b/x.xml, which starts with '.',
    // so NomeArquivo is written instead.
    if (Tabela()) {
        const QString relativo = QDir(PastaDaTabela()).relativeFilePath(vetorial.CaminhoCompleto());
        if (!relativo.isEmpty() && !relativo.startsWith(QLatin1Char('.')) && !relativo.startsWith(QLatin1Char('/'))
            && !relativo.startsWith(QLatin1Char('\\')))
            nome = relativo;
    }
    // The blanks around the name are dropped on reading, since Ler trims the rest of the line.
    f.EscreverLinha(QLatin1Char(' ') + nome + QLatin1Char(' '));
}

namespace {

// "Vetorial" enters the kind registry when the library is loaded, after the
// kinds of the symbol-table unit (the registry starts with those), and
// leaves it when the library is unloaded.
struct RegistroVetorial {
    RegistroVetorial()
    {
        TListaSimbolo::RegistrarTratadorDeSimbolo<TSimboloVetorial, TTratadorDeSimboloVetorial>(
            QStringLiteral("Vetorial"));
    }
    ~RegistroVetorial() { TListaSimbolo::RemoverRegistroTratadorDeSimbolo(QStringLiteral("Vetorial")); }
};
// A namespace-scope constant, so its constructor runs at load and its destructor at unload.
const RegistroVetorial registroVetorial;

}  // namespace
