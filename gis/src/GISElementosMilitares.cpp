#include "telvarn/GISElementosMilitares.h"

#include "merrowin/Numeros.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

TGISPosicao TamanhoNoMundoDefault{0, 0};
int TamanhoNaTelaDefault = 12;

namespace {

constexpr long double PI_L = 3.141592653589793238462643383279502884L;

// The plate's diagonal runs between these two mathematical angles (radians):
// from the upper left to the lower right.
constexpr long double DIAGONAL_INICIO = 2.3562L;
constexpr long double DIAGONAL_FIM = 5.497792653589793L;

// Half the larger side of a symbol box.
int MeioLado(const TRect& caixa)
{
    return std::max(std::abs(caixa.Height()), std::abs(caixa.Width())) / 2;
}

TPoint Ponto(long double x, long double y) { return TPoint{RoundInt(x), RoundInt(y)}; }

void Linha(QPainter& canvas, const TPoint& a, const TPoint& b)
{
    canvas.drawLine(QPoint(a.X, a.Y), QPoint(b.X, b.Y));
}

// The painter's pen with another style; pens wider than one pixel draw
// every style solid.
void AtribuirEstilo(QPainter& canvas, Qt::PenStyle estilo)
{
    QPen pen = canvas.pen();
    pen.setStyle(pen.width() > 1 ? Qt::SolidLine : estilo);
    canvas.setPen(pen);
}

}  // namespace

// ---------------------------------------------------------------------------
// TGISMeioAcompanhado

TGISMeioAcompanhado::TGISMeioAcompanhado()
{
    TamanhoNoMundo = TamanhoNoMundoDefault;
    TamanhoNaTela(TPoint{TamanhoNaTelaDefault, TamanhoNaTelaDefault});
}

void TGISMeioAcompanhado::Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado)
{
    TGISPonto::Desenhar(canvas, projecao, selecionado);
    if (Velocidade != 0.0)
        DesenharRumo(canvas, projecao);
    if (!SemPlaca)
        DesenharPlaca(canvas, projecao);
}

void TGISMeioAcompanhado::DesenharRumo(QPainter& canvas, const TGISProjecao& projecao) const
{
    // The course as a mathematical angle; a course that is no number has
    // no direction to show.
    const long double a = PI_L / 2 - static_cast<long double>(m_orientacao) * PI_L / 180.0L;
    if (!std::isfinite(a))
        return;

    // The unit's colour as red, green and blue (a system colour resolved),
    // lightened.
    const QColor base = CorParaQColor(ObterCor());
    const TColor cor = static_cast<TColor>(uint32_t(base.red()) | (uint32_t(base.green()) << 8)
                                           | (uint32_t(base.blue()) << 16) | 0x4F4F4Fu);
    canvas.setPen(ParaQPen(TCaneta{cor, 1, 0}));

    const TPoint p = projecao.MundoParaTela(m_posicao);
    const int s = MeioLado(ObterAreaDesenho(projecao)) + 3;
    auto extremo = [&](long double angulo) {
        return Ponto(p.X + std::cos(angulo) * s - 1, p.Y - std::sin(angulo) * s + 1);
    };
    const TPoint e1 = extremo(a);
    const TPoint e2 = extremo(a + PI_L);
    Linha(canvas, e1, e2);

    // The head, at the end the unit heads to.
    const int h = s / 3;
    const long double abertura = 150.0L * PI_L / 180.0L;
    for (const long double angulo : {a + abertura, a - abertura})
        Linha(canvas, e1, Ponto(e1.X + std::cos(angulo) * h - 1, e1.Y - std::sin(angulo) * h + 1));
}

void TGISMeioAcompanhado::DesenharPlaca(QPainter& canvas, const TGISProjecao& projecao) const
{
    const QPen anterior = canvas.pen();
    canvas.setPen(ParaQPen(TCaneta{Cor::Vermelho, 2, 0}));
    canvas.setBrush(Qt::NoBrush);

    const TPoint p = projecao.MundoParaTela(m_posicao);
    const int d = MeioLado(ObterAreaDesenho(projecao));
    // The outline of (P.x - d, P.y - d, P.x + d, P.y + d).
    canvas.drawEllipse(QRect(p.X - d, p.Y - d, 2 * d - 1, 2 * d - 1));
    Linha(canvas, Ponto(p.X + std::cos(DIAGONAL_INICIO) * d, p.Y - std::sin(DIAGONAL_INICIO) * d),
          Ponto(p.X + std::cos(DIAGONAL_FIM) * d, p.Y - std::sin(DIAGONAL_FIM) * d));

    // The colour and width come back; the style stays solid.
    QPen pen = ParaQPen(TCaneta{Cor::Preto, std::max(1, anterior.width()), 0});
    pen.setColor(anterior.color());
    canvas.setPen(pen);
}

// ---------------------------------------------------------------------------
// TGISDerrota

void TGISDerrota::Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado)
{
    DesenharDerrota(canvas, projecao, selecionado);
}

void TGISDerrota::DesenharDerrota(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) const
{
    if (!selecionado) {
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(ParaQPen(Pen));
    }
    QVector<TPoint> tela;
    for (int k = 0; k < Partes.Count(); ++k) {
        if (Partes.ObterGISPosicaoList(k)->isEmpty())
            continue;
        AtribuirEstilo(canvas, Qt::SolidLine);
        // The world vertices, where the hit test finds the track.
        AjustarPontos(projecao, k, tela);
        for (int i = 0; i < tela.size(); ++i) {
            if (i > 0)
                Linha(canvas, tela[i - 1], tela[i]);
            if (i == IndicePontilhado)
                AtribuirEstilo(canvas, Qt::DotLine);
        }
    }
}
