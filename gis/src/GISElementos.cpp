/*
 * Draws, hit-tests and measures the map's object kinds: composites, images, point markers, texts,
 * circular areas and ellipses, lines, areas and corridors. World positions are integer Lat/Long
 * pairs. Sums and differences are done in 64 bits and raise EMathError when they leave int. Lines
 * keep their vertices relative to Posicao and turned by the orientation, and GirarVertice and
 * DesgirarVertice convert between the two on the fly. Drawing reuses per-thread scratch buffers
 * (TRascunho), and DesenharOtimizado thins screen points before the painter gets them. The input
 * box and image dialog behind ConfiguracaoPadrao are replaceable functions.
 */
#include "telvarn/GISElementos.h"

#include "Desbaste.h"
#include "halvium/TabelaDeCores.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "merrowin/util.h"
#include "sondrik/TabelaDeSimbolos.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QInputDialog>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

namespace {

// Long double π for the angle conversions below.
constexpr long double PI_L = 3.141592653589793238462643383279502884L;

// ---------------------------------------------------------------------------
// Arithmetic

[[noreturn]] void ErroForaDosInteiros()
{
    // Shared by every checked conversion in this file.
    throw EMathError(QStringLiteral("Coordenada fora do intervalo dos números inteiros."));
}

// Narrows a 64-bit result, throwing instead of wrapping.
int ParaInt(int64_t v)
{
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        ErroForaDosInteiros();
    return int(v);
}

TGISPosicao Somar(const TGISPosicao& a, const TGISPosicao& b)
{
    // Widened first, so INT_MAX + 1 throws rather than turning negative.
    return TGISPosicao{ParaInt(int64_t(a.Lat) + b.Lat), ParaInt(int64_t(a.Long) + b.Long)};
}

TGISPosicao Subtrair(const TGISPosicao& a, const TGISPosicao& b)
{
    return TGISPosicao{ParaInt(int64_t(a.Lat) - b.Lat), ParaInt(int64_t(a.Long) - b.Long)};
}

// Radians to degrees.
long double Graus(long double radianos) { return radianos * 180.0L / PI_L; }

// The colour of the table at the index, or its default colour outside it.
TColor CorDaTabela(const TTabelaDeCores& tabela, int indice)
{
    // Any index outside the table's count, negative ones included, takes the table's default
    // colour.
    if (indice >= 0 && indice < tabela.Cores().Count())
        return tabela.Cores().ObterCor(indice);
    return tabela.CorPadrao();
}

// Scratch storage of the drawing routines (drawing happens on the interface
// thread; thread_local keeps other threads safe anyway), fetched once for an
// object: reaching a thread_local of a library is a call.
struct TRascunho {
    QVector<TPoint> Tela;       // screen points of a part
    std::vector<QPoint> Q;      // points handed to the painter
    // Floating-point points for polylines.
    std::vector<QPointF> QF;
    // The painter's pen for the last line's pen (see CanetaDeLinha).
    TCaneta Caneta;
    // Starts as the pen for a default TCaneta, so a default line pen reuses it.
    QPen Pen = ParaQPen(Caneta);
    bool PenGuardada = true;
};

TRascunho& Rascunho()
{
    // One per thread, built on first use.
    static thread_local TRascunho rascunho;
    return rascunho;
}

// Screen points shared by the area, circle and corridor drawing.
QVector<TPoint>& BufferTela() { return Rascunho().Tela; }

void DesenharPoligono(QPainter& canvas, std::span<const TPoint> pontos)
{
    // The point buffer is shared with DesenharOtimizado, so it is cleared and refilled here.
    std::vector<QPoint>& q = Rascunho().Q;
    q.clear();
    q.reserve(pontos.size());
    for (const TPoint& p : pontos)
        q.emplace_back(p.X, p.Y);
    // Odd-even fill, so self-crossing outlines and nested parts leave holes. No points draws
    // nothing.
    if (!q.empty())
        canvas.drawPolygon(q.data(), int(q.size()), Qt::OddEvenFill);
}

// ---------------------------------------------------------------------------
// Dialogs

QString CaixaDeEntradaPadrao(const QString& titulo, const QString& texto, const QString& padrao)
{
    bool ok = false;
    const QString r = QInputDialog::getText(QApplication::activeWindow(), titulo, texto, QLineEdit::Normal,
                                            padrao, &ok);
    // A cancelled box returns the default.
    return ok ? r : padrao;
}

QString DialogoAbrirImagemPadrao(const QString& filtro)
{
    // Empty when the dialog is cancelled.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                        FiltroParaQFileDialog(filtro));
}

TCaixaDeEntrada& CaixaDeEntrada()
{
    // Holds the default until AtribuirCaixaDeEntrada replaces it.
    static TCaixaDeEntrada caixa = CaixaDeEntradaPadrao;
    return caixa;
}

TDialogoAbrirImagem& DialogoAbrirImagem()
{
    static TDialogoAbrirImagem dialogo = DialogoAbrirImagemPadrao;
    return dialogo;
}

// A line traced from `de` to `para` (TracaLinha fills from the southern end).
void TracarLinha(const TGISPosicao& de, const TGISPosicao& para, int pontos, TGISArrayPosicao& saida)
{
    // Sized to the number of points wanted before TracaLinha fills it.
    saida.resize(pontos);
    TracaLinha(de, para, saida);
    // Reversed so the points always run from de to para.
    if (de.Lat > para.Lat)
        std::reverse(saida.begin(), saida.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// Unit routines

namespace {

// The points DesenharOtimizado keeps, written to `saida` (room for every
// point); returns how many.
template <class Ponto>
int Desbastar(std::span<const TPoint> pontos, Ponto* saida)
{
    // Kept points are written to the front of the output.
    telvarn_interno::TDesbaste desbaste;
    desbaste.Acrescentar(pontos, saida);
    return desbaste.Mantidos();
}

void DesenharOtimizado(TRascunho& rascunho, QPainter& canvas, std::span<const TPoint> pontos, bool aberto)
{
    if (pontos.empty())
        return;
    // Buffers only grow, and only the first Desbastar(...) points are drawn.
    if (aberto) {
        // Whole numbers as floating-point points: the painter strokes exactly
        // the same path as for integer points, which it would first convert.
        std::vector<QPointF>& q = rascunho.QF;
        if (q.size() < pontos.size())
            q.resize(pontos.size());
        canvas.drawPolyline(q.data(), Desbastar(pontos, q.data()));
    } else {
        std::vector<QPoint>& q = rascunho.Q;
        if (q.size() < pontos.size())
            q.resize(pontos.size());
        // Closed shapes are filled odd-even, like DesenharPoligono.
        canvas.drawPolygon(q.data(), Desbastar(pontos, q.data()), Qt::OddEvenFill);
    }
}

}  // namespace

void DesenharOtimizado(QPainter& canvas, std::span<const TPoint> pontos, bool aberto)
{
    // Fetches the per-thread scratch once for the whole call.
    DesenharOtimizado(Rascunho(), canvas, pontos, aberto);
}

TLimite Limite(double a, double b) { return TLimite{a, b}; }

TGISPosicao GirarVertice(const TGISPosicao& armazenado, const TGISPosicao& posicao, double orientacao)
{
    // Lat is y and Long is x. The stored offset is turned into polar form, the orientation is
    // added to its angle, and the result is shifted by posicao. With offset (Lat 0, Long 10) and
    // orientation π/2: r = 10, angle = π/2, giving Lat = posicao.Lat + 10 and Long = posicao.Long
    // + 0.
    const long double y = armazenado.Lat, x = armazenado.Long;
    const long double r = std::sqrt(x * x + y * y);
    const long double angulo = static_cast<long double>(orientacao) + std::atan2(y, x);
    return TGISPosicao{RoundInt(std::sin(angulo) * r + posicao.Lat), RoundInt(std::cos(angulo) * r + posicao.Long)};
}

TGISPosicao DesgirarVertice(const TGISPosicao& mundo, const TGISPosicao& posicao, double orientacao)
{
    // Unturned objects use exact checked subtraction. Turned ones are rounded, so a round trip may
    // be off by one unit.
    if (orientacao == 0.0)
        return Subtrair(mundo, posicao);
    const long double y = static_cast<long double>(mundo.Lat) - posicao.Lat;
    const long double x = static_cast<long double>(mundo.Long) - posicao.Long;
    const long double r = std::sqrt(x * x + y * y);
    // The inverse of GirarVertice: the orientation is taken off the angle.
    const long double angulo = std::atan2(y, x) - static_cast<long double>(orientacao);
    return TGISPosicao{RoundInt(std::sin(angulo) * r), RoundInt(std::cos(angulo) * r)};
}

void ContornoCorredor(std::span<const TPoint> p, double larguraEsquerda, double larguraDireita,
                      QVector<TPoint>& contorno)
{
    // Builds the outline of a band around a screen polyline. The left side is walked forward with
    // the left width, then the right side backward with the right width, so the two sides join
    // into one ring.
    contorno.clear();
    // Fewer than two points give no segment and an empty outline.
    const int n = int(p.size()) - 1;  // segments
    if (n < 1)
        return;
    // At most two points per segment and side.
    contorno.reserve(4 * n);

    // The segment (p[i], p[i + d]) moved sideways by w: to the left of the
    // direction of travel as seen on the screen.
    auto deslocar = [&](int i, int d, long double w, TPoint& s, TPoint& e) {
        const TPoint& a = p[i];
        const TPoint& b = p[i + d];
        // The direction from b to a turned by a quarter turn.
        const long double teta = std::atan2(static_cast<long double>(a.Y) - b.Y,
                                            static_cast<long double>(a.X) - b.X)
            + PI_L / 2;
        const long double c = std::cos(teta) * w, sn = std::sin(teta) * w;
        s = TPoint{RoundInt(c + a.X), RoundInt(sn + a.Y)};
        e = TPoint{RoundInt(c + b.X), RoundInt(sn + b.Y)};
    };

    auto lado = [&](int a, int b, double w) {
        const int d = a < b ? 1 : -1;
        // Next index, passing over runs of coincident points.
        auto avancar = [&](int& i) {
            i += d;
            while (i != b && p[i + d] == p[i])
                i += d;
        };
        int i = a;
        TPoint s, e;
        deslocar(i, d, w, s, e);
        avancar(i);
        contorno.append(s);
        while (i != b) {
            TPoint s2, e2, x;
            deslocar(i, d, w, s2, e2);
            // Neighbouring offset segments meet at their crossing point when PontoIntersecao finds
            // one. Otherwise both ends are kept, leaving a straight join.
            if (PontoIntersecao(s, e, s2, e2, x)) {
                contorno.append(x);
                s2 = x;
            } else {
                contorno.append(e);
                contorno.append(s2);
            }
            s = s2;
            e = e2;
            avancar(i);
        }
        contorno.append(e);
    };

    lado(0, n, larguraEsquerda);
    // Walking backward turns left into right, so the same lado serves the other side.
    lado(n, 0, larguraDireita);
}

TCaixaDeEntrada AtribuirCaixaDeEntrada(TCaixaDeEntrada caixa)
{
    TCaixaDeEntrada anterior = CaixaDeEntrada();
    // An empty function puts the default back. The previous one is returned so the caller can
    // restore it.
    CaixaDeEntrada() = caixa ? std::move(caixa) : TCaixaDeEntrada(CaixaDeEntradaPadrao);
    return anterior;
}

TDialogoAbrirImagem AtribuirDialogoAbrirImagem(TDialogoAbrirImagem dialogo)
{
    TDialogoAbrirImagem anterior = DialogoAbrirImagem();
    DialogoAbrirImagem() = dialogo ? std::move(dialogo) : TDialogoAbrirImagem(DialogoAbrirImagemPadrao);
    return anterior;
}

QString FiltroDeImagens()
{
    // Builds "label|pattern" pairs, joined by '|', with an all-formats entry first. With png and
    // jpg this gives "Formatos Compatíveis (*.png;*.jpg)|*.png;*.jpg|PNG (*.png)|*.png|JPG
    // (*.jpg)|*.jpg".
    QStringList padroes, entradas;
    for (const QByteArray& formato : QImageReader::supportedImageFormats()) {
        const QString f = QString::fromLatin1(formato).toLower();
        const QString padrao = QStringLiteral("*.") + f;
        padroes << padrao;
        entradas << f.toUpper() + QStringLiteral(" (") + padrao + QStringLiteral(")|") + padrao;
    }
    const QString todos = padroes.join(QLatin1Char(';'));
    QString r = QStringLiteral("Formatos Compatíveis (") + todos + QStringLiteral(")|") + todos;
    for (const QString& e : entradas)
        r += QLatin1Char('|') + e;
    return r;
}

// ---------------------------------------------------------------------------
// TGISComposto

void TGISComposto::AtribuirPosicao(const TGISPosicao& posicao)
{
    // The delta is taken from the old position, before the base call stores the new one, and each
    // part moves by the same amount.
    const TGISPosicao delta = Subtrair(posicao, m_posicao);
    for (TGISObjeto* parte : Objetos)
        parte->AtribuirPosicao(Somar(parte->Posicao(), delta));
    TGISObjeto::AtribuirPosicao(posicao);
}

void TGISComposto::AtribuirOrientacao(double orientacao)
{
    // Each part's position turns about the composite's position by the change in orientation. The
    // parts' own orientations stay as they are. The base call comes last so m_orientacao still
    // holds the old value here.
    const long double delta = static_cast<long double>(orientacao) - m_orientacao;
    for (TGISObjeto* parte : Objetos) {
        const long double dLat = static_cast<long double>(parte->Posicao().Lat) - m_posicao.Lat;
        const long double dLong = static_cast<long double>(parte->Posicao().Long) - m_posicao.Long;
        const long double r = std::sqrt(dLong * dLong + dLat * dLat);
        const long double teta = std::atan2(dLat, dLong);
        parte->AtribuirPosicao(TGISPosicao{RoundInt(std::sin(delta + teta) * r + m_posicao.Lat),
                                           RoundInt(std::cos(delta + teta) * r + m_posicao.Long)});
    }
    TGISObjeto::AtribuirOrientacao(orientacao);
}

void TGISComposto::AtribuirCor(TColor cor)
{
    // The composite's own colour and every part's.
    Cor = cor;
    for (TGISObjeto* parte : Objetos)
        parte->AtribuirCor(cor);
}

bool TGISComposto::ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto)
{
    // Stops at the first part that refuses. Earlier parts keep their new settings.
    for (TGISObjeto* parte : Objetos)
        if (!parte->ConfiguracaoPadrao(projecao, ponto))
            return false;
    return true;
}

void TGISComposto::Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado)
{
    for (TGISObjeto* parte : Objetos)
        parte->Desenhar(canvas, projecao, selecionado);
}

bool TGISComposto::Pertence(const TGISProjecao& projecao, const TPoint& ponto) const
{
    // A hit on any part is a hit on the composite.
    for (TGISObjeto* parte : Objetos)
        if (parte->Pertence(projecao, ponto))
            return true;
    return false;
}

TGISRet TGISComposto::Area() const
{
    // No parts give the default rectangle.
    if (Objetos.isEmpty())
        return TGISRet{};
    // Each part once: nested composites would otherwise measure their
    // first part twice per level.
    TGISRet r = Objetos[0]->Area();
    for (int i = 1; i < Objetos.Count(); ++i)
        r = Uniao(r, Objetos[i]->Area());
    return r;
}

// ---------------------------------------------------------------------------
// TGISImagem

TGISImagem::TGISImagem() : Bitmap(100, 100, QImage::Format_RGB32)
{
    // A white placeholder until a file is read.
    Bitmap.fill(Qt::white);
}

void TGISImagem::AtribuirPosicao(const TGISPosicao& posicao)
{
    // The area moves with the position, by the same checked delta.
    const TGISPosicao delta = Subtrair(posicao, m_posicao);
    m_area.Canto1 = Somar(m_area.Canto1, delta);
    m_area.Canto2 = Somar(m_area.Canto2, delta);
    TGISObjeto::AtribuirPosicao(posicao);
}

void TGISImagem::AtribuirArea(const TGISRet& r)
{
    m_area = r;
    // The position is always the area's centre.
    m_posicao = Centro(r);
}

void TGISImagem::AtribuirCor(TColor cor)
{
    // Also marks the colour as set, which changes what ObterCor returns.
    m_corTransparente = cor;
    m_temCorTransparente = true;
}

TColor TGISImagem::ObterCor() const
{
    if (m_temCorTransparente)
        return m_corTransparente;
    // Until one is set, the colour of the bottom-left pixel.
    if (Bitmap.isNull())
        return 0;
    const QColor c = Bitmap.pixelColor(0, Bitmap.height() - 1);
    // Alpha is dropped.
    return QColorParaCor(QColor(c.red(), c.green(), c.blue()));
}

bool TGISImagem::ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto)
{
    // A 40-pixel screen box around the click, set before the file dialog, so it stays even when
    // the dialog is cancelled.
    AtribuirArea(projecao.TelaParaMundoRet(TRect{ponto.X - 20, ponto.Y - 20, ponto.X + 20, ponto.Y + 20}));
    const QString arquivo = DialogoAbrirImagem()(FiltroDeImagens());
    if (arquivo.isEmpty())
        return false;
    LerArquivo(arquivo);
    return true;
}

void TGISImagem::Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado)
{
    // Nothing is drawn in the selection pass, nor without an image.
    if (selecionado || Bitmap.isNull())
        return;
    const double zoom = projecao.Zoom();
    // Drawn only while the zoom is within [ZoomMinimo, ZoomMaximo].
    if (!(ZoomMinimo <= zoom && zoom <= ZoomMaximo))
        return;
    const TRect t = ConcertaRect(projecao.MundoParaTelaRet(m_area));
    const QPainter::CompositionMode modo = canvas.compositionMode();
    // Source mode copies the image's pixels over the canvas instead of blending them. The caller's
    // mode is restored at the end.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    // Targets within ±2^24 pixels are drawn whole. Larger ones go through the clipped branch.
    constexpr int PERTO = 1 << 24;
    if (t.Left > -PERTO && t.Top > -PERTO && t.Right < PERTO && t.Bottom < PERTO) {
        canvas.drawImage(ParaQRect(t), Bitmap);
    } else if (canvas.device()) {
        // Zoomed far into the picture: only the part over the device is
        // drawn, so the target fits the integers.
        const long double l = t.Left, tp = t.Top, w = static_cast<long double>(t.Right) - t.Left,
                          h = static_cast<long double>(t.Bottom) - t.Top;
        const long double vl = std::max<long double>(l, -1), vt = std::max<long double>(tp, -1);
        const long double vr = std::min<long double>(t.Right, canvas.device()->width() + 1);
        const long double vb = std::min<long double>(t.Bottom, canvas.device()->height() + 1);
        if (w > 0 && h > 0 && vr > vl && vb > vt) {
            // Bitmap pixels per screen pixel turn the visible screen span into a source rectangle.
            // Example: target left -1000, width 2000, image width 100 gives sx = 0.05. The span
            // -1..801 then maps to source x 49.95, width 40.1.
            const long double sx = Bitmap.width() / w, sy = Bitmap.height() / h;
            const QRectF fonte(double((vl - l) * sx), double((vt - tp) * sy), double((vr - vl) * sx),
                               double((vb - vt) * sy));
            canvas.drawImage(QRectF(double(vl), double(vt), double(vr - vl), double(vb - vt)), Bitmap, fonte);
        }
    }
    canvas.setCompositionMode(modo);
}

bool TGISImagem::Pertence(const TGISProjecao& projecao, const TPoint& ponto) const
{
    const TRect r = ConcertaRect(projecao.MundoParaTelaRet(m_area));
    // Strict comparisons, so the box's edges are outside.
    return ponto.X > r.Left && ponto.X < r.Right && ponto.Y > r.Top && ponto.Y < r.Bottom;
}

QString TGISImagem::NomeArquivoGEO(const QString& nome)
{
    // Swaps the last extension for .geo and keeps the folder unless the name had none. "mapa.png"
    // gives "mapa.geo", "dir/mapa.v1.png" gives "dir/mapa.v1.geo", and "./mapa.png" keeps its
    // "./".
    const QFileInfo fi(nome);
    QString base = fi.fileName();
    const int ponto = base.lastIndexOf(QLatin1Char('.'));
    if (ponto >= 0)
        base.truncate(ponto);
    const QString pasta = fi.path();
    return (pasta == QLatin1String(".") && !nome.startsWith(QLatin1String("./")) ? QString()
                                                                                : pasta + QLatin1Char('/'))
        + base + QStringLiteral(".geo");
}

bool TGISImagem::LerArquivo(const QString& nome, QString* recusa)
{
    // Arquivo is recorded even when the image fails to load.
    Arquivo = nome;
    QImage imagem;
    // Loaded as an indexed image, so its colours live in the colour table changed below.
    const bool carregou = LerImagem(nome, imagem, QImage::Format_Indexed8, recusa);
    if (carregou) {
        // Opaque: whatever alpha the file had is dropped.
        QVector<QRgb> tabela = imagem.colorTable();
        for (QRgb& c : tabela)
            c = qRgb(qRed(c), qGreen(c), qBlue(c));
        imagem.setColorTable(tabela);
        Bitmap = imagem;
    }

    // The .geo file is looked for whether or not the image loaded. When found, it sets the area
    // and so the position.
    const QString geoProcurado = NomeArquivoGEO(nome);
    const QFileInfo fiGeo(geoProcurado);
    const QString geo = LocalizarArquivo(fiGeo.path(), fiGeo.fileName());
    if (QFileInfo(geo).isFile())
        AtribuirArea(ConcertaRect(LerArquivoGEO(geo)));
    return carregou;
}

TGISRet TGISImagem::LerArquivoGEO(const QString& geo)
{
    const TArquivoAberto aberto(geo);
    QFile arquivo;
    // The file is read through the descriptor of the open TArquivoAberto, which keeps ownership of
    // the handle.
    if (!arquivo.open(aberto.Descritor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo \"%1\".").arg(geo));
    // Only the first line counts, read up to 4096 bytes.
    const QString linha = QString::fromLatin1(arquivo.readLine(4096));
    const QStringList partes = linha.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int v[4] = {0, 0, 0, 0};
    // At least four fields, each a whole number. Fields after the fourth are ignored. Anything
    // less throws EInOutError.
    bool ok = partes.size() >= 4;
    for (int i = 0; ok && i < 4; ++i)
        v[i] = partes[i].toInt(&ok);
    if (!ok)
        throw EInOutError(
            QStringLiteral("O arquivo \"%1\" não contém as quatro coordenadas da imagem na primeira linha.").arg(geo));
    return GISRet(v[0], v[1], v[2], v[3]);
}

void TGISImagem::GravarArquivoGEO(const QString& nome) const
{
    // The same field order that LerArquivoGEO reads, with a CR LF line end and Latin-1 text.
    const QString linha = QStringLiteral("%1 %2 %3 %4\r\n")
                              .arg(m_area.Canto1.Lat)
                              .arg(m_area.Canto1.Long)
                              .arg(m_area.Canto2.Lat)
                              .arg(m_area.Canto2.Long);
    GravarArquivo(NomeArquivoGEO(nome), linha.toLatin1());
}

// ---------------------------------------------------------------------------
// TGISPonto

void TGISPonto::AtribuirPosicao(const TGISPosicao& posicao)
{
    // AreaDesenhada is shifted only when it has size, that is after a draw has set it.
    if (AreaDesenhada.Canto1.Lat != AreaDesenhada.Canto2.Lat && AreaDesenhada.Canto1.Long != AreaDesenhada.Canto2.Long) {
        const TGISPosicao delta = Subtrair(posicao, m_posicao);
        AreaDesenhada = TGISRet{Somar(AreaDesenhada.Canto1, delta), Somar(AreaDesenhada.Canto2, delta)};
    }
    TGISObjeto::AtribuirPosicao(posicao);
}

bool TGISPonto::ObterValido() const { return Valida(m_posicao); }

bool TGISPonto::ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto)
{
    // The click becomes the position. Screen size is 5 to 50 pixels and world size 100 by 100.
    AtribuirPosicao(projecao.TelaParaMundo(ponto));
    TamanhoMaximo = TPoint{50, 50};
    TamanhoMinimo = TPoint{5, 5};
    TamanhoNoMundo = TGISPosicao{100, 100};
    return true;
}

void TGISPonto::TamanhoNaTela(const TPoint& tamanho)
{
    // Equal maximum and minimum make ObterAreaDesenho use this size at any zoom.
    TamanhoMaximo = tamanho;
    TamanhoMinimo = tamanho;
}

namespace {

TGISRet RetanguloNoMundo(const TGISPosicao& posicao, const TGISPosicao& tamanho)
{
    // Centred on the position with integer halving. A size of 100 spans position-50 to
    // position+50. A size of 101 spans position-50 to position+51.
    const TGISPosicao c1{ParaInt(int64_t(posicao.Lat) - tamanho.Lat / 2),
                         ParaInt(int64_t(posicao.Long) - tamanho.Long / 2)};
    return TGISRet{c1, Somar(c1, tamanho)};
}

}  // namespace

TRect TGISPonto::ObterAreaDesenho(const TGISProjecao& projecao) const
{
    const TRect r = ConcertaRect(projecao.MundoParaTelaRet(RetanguloNoMundo(m_posicao, TamanhoNoMundo)));
    const TPoint c = Centro(r);
    int w, h;
    // A fixed size ignores the zoom. Otherwise the world box's screen size is clamped: 200 pixels
    // with limits 5 and 50 gives 50.
    if (TamanhoMaximo == TamanhoMinimo) {
        w = TamanhoMaximo.X;
        h = TamanhoMaximo.Y;
    } else {
        w = std::max(TamanhoMinimo.X, std::min(TamanhoMaximo.X, r.Width()));
        h = std::max(TamanhoMinimo.Y, std::min(TamanhoMaximo.Y, r.Height()));
    }
    // Centred on the world box's centre. An odd width of 5 spans c-2 to c+3.
    const TRect caixa{c.X - w / 2, c.Y - h / 2, c.X - w / 2 + w, c.Y - h / 2 + h};
    // A const method that still records the box in world units for Area and AtribuirPosicao.
    AreaDesenhada = projecao.TelaParaMundoRet(caixa);
    return caixa;
}

TGISRet TGISPonto::Area() const
{
    if (AreaDesenhada.Canto1.Lat != AreaDesenhada.Canto2.Lat
        && AreaDesenhada.Canto1.Long != AreaDesenhada.Canto2.Long)
        return AreaDesenhada;
    // Before any draw, the world-sized box.
    return RetanguloNoMundo(m_posicao, TamanhoNoMundo);
}

bool TGISPonto::Pertence(const TGISProjecao& projecao, const TPoint& ponto) const
{
    return PertenceRect(ObterAreaDesenho(projecao), ponto);
}

void TGISPonto::Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado)
{
    const TRect caixa = ObterAreaDesenho(projecao);
    const QFont fonteSalva = canvas.font();
    if (!selecionado) {
        TCaneta caneta = Pen;
        // Font and symbol markers outline in the font's colour, the other shapes in black. The
        // fill always uses the font's colour.
        caneta.Cor = (Forma == gisFonte || Forma == gisSimbolo) ? Fonte.Cor : Cor::Preto;
        canvas.setPen(ParaQPen(caneta));
        canvas.setBrush(QBrush(CorParaQColor(Fonte.Cor), Qt::SolidPattern));
    }
    const TPoint c = Centro(caixa);
    // Outlined shapes cover the box without its right column and bottom row.
    const QRect contorno(caixa.Left, caixa.Top, caixa.Width() - 1, caixa.Height() - 1);
    auto triangulo = [&] {
        const QPoint v[3] = {QPoint(c.X, caixa.Top), QPoint(caixa.Left, caixa.Bottom),
                             QPoint(caixa.Right, caixa.Bottom)};
        canvas.drawPolygon(v, 3, Qt::OddEvenFill);
    };
    // The selection pass draws with whatever pen and brush the caller set.
    switch (Forma) {
    case gisCruz:
        canvas.drawLine(QPoint(c.X, caixa.Top), QPoint(c.X, caixa.Bottom));
        canvas.drawLine(QPoint(caixa.Left, c.Y), QPoint(caixa.Right, c.Y));
        break;
    case gisCirculo:
        canvas.drawEllipse(contorno);
        break;
    case gisQuadrado:
        canvas.drawRect(contorno);
        break;
    case gisTriangulo:
        triangulo();
        break;
    case gisFonte: {
        QFont f = Fonte.Fonte;
        const int h = std::max(1, caixa.Height());
        // The character cell (ascent + descent) as high as the box.
        f.setPixelSize(h);
        const int celula = QFontMetrics(f).height();
        // A second pass scales by the measured cell. For a 50-pixel box with a 58-pixel cell, the
        // size becomes round(50*50/58) = 43.
        if (celula > 0 && celula != h)
            f.setPixelSize(std::max(1, int(std::lround(double(h) * h / celula))));
        canvas.setFont(f);
        canvas.setBrush(Qt::NoBrush);
        if (!Letra.isNull())
            canvas.drawText(QPoint(caixa.Left, caixa.Top + QFontMetrics(f).ascent()), QString(Letra));
        break;
    }
    case gisSimbolo: {
        TTabelaDeSimbolos* tabela = ObterTabelaSimbolos();
        // A missing table or an index outside it draws the triangle instead.
        if (Simbolo >= 0 && tabela && Simbolo < tabela->Simbolos().Count()) {
            canvas.setBrush(Qt::NoBrush);
            tabela->DesenharRotacionado(Simbolo, canvas, ParaQRect(caixa), m_orientacao);
        } else {
            triangulo();
        }
        break;
    }
    }
    // The font set by the font case is undone.
    canvas.setFont(fonteSalva);
}

// ---------------------------------------------------------------------------
// TGISTexto

bool TGISTexto::ObterValido() const { return Valida(m_posicao); }

bool TGISTexto::ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto)
{
    // The click becomes the position.
    AtribuirPosicao(projecao.TelaParaMundo(ponto));
    return true;
}

void TGISTexto::Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado)
{
    const TPoint ancora = projecao.MundoParaTela(m_posicao);
    // Tenths of a degree: the orientation in degrees plus Angulo, times ten. Orientation 0 and
    // Angulo 90 give 900.
    const int angulo = RoundInt(Graus(m_orientacao) * 10.0L + static_cast<long double>(Angulo) * 10.0L);
    const TFonteRotacionada fonte = RotacionarFonte(Fonte.Fonte, angulo);
    // The font and brush are set even in the selection pass, which then stops before drawing.
    canvas.setFont(fonte.Fonte);
    canvas.setBrush(Qt::NoBrush);
    if (selecionado)
        return;
    // Always on the base line; centred when either field is 2, ending at the
    // anchor when the horizontal one is 1, else starting there.
    qreal dx = 0;
    if (AlinhamentoHorizontal == 2 || AlinhamentoVertical == 2 || AlinhamentoHorizontal == 1) {
        const qreal largura = QFontMetricsF(fonte.Fonte, canvas.device()).horizontalAdvance(Texto);
        dx = (AlinhamentoHorizontal == 2 || AlinhamentoVertical == 2) ? -largura / 2 : -largura;
    }
    canvas.setPen(QPen(CorDaFonte(Fonte)));
    fonte.DesenharTexto(canvas, QPointF(ancora.X, ancora.Y), Texto, QPointF(dx, 0));
}

TGISRet TGISTexto::Area() const
{
    int largura, altura;
    // Font metrics need a GUI application. Otherwise 12 units per character and 12 high are
    // assumed.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QFontMetrics fm(Fonte.Fonte);
        largura = fm.horizontalAdvance(Texto);
        altura = fm.height();
    } else {
        largura = 12 * int(Texto.size());
        altura = 12;
    }
    // Alignment 0 starts at v, 1 ends at v, and any other value centres on v. Width 40 centred at
    // Long 100 spans 80..120. The measures are added to the world position as they are.
    auto faixa = [](int v, int tamanho, uint8_t alinhamento, int& de, int& ate) {
        switch (alinhamento) {
        case 0:
            de = v;
            ate = ParaInt(int64_t(v) + tamanho);
            break;
        case 1:
            de = ParaInt(int64_t(v) - tamanho);
            ate = v;
            break;
        default:
            de = ParaInt(int64_t(v) - tamanho / 2);
            ate = ParaInt(int64_t(v) + tamanho / 2);
            break;
        }
    };
    TGISRet r;
    faixa(m_posicao.Long, largura, AlinhamentoHorizontal, r.Canto1.Long, r.Canto2.Long);
    faixa(m_posicao.Lat, altura, AlinhamentoVertical, r.Canto1.Lat, r.Canto2.Lat);
    return r;
}

bool TGISTexto::Pertence(const TGISProjecao& projecao, const TPoint& ponto) const
{
    // The text's box, taken to the screen and normalised.
    return PertenceRect(ConcertaRect(projecao.MundoParaTelaRet(Area())), ponto);
}

// ---------------------------------------------------------------------------
// TGISAreaCircular

TGISAreaCircular::TGISAreaCircular()
{
    // North as a mathematical angle, in radians.
    TGISObjeto::AtribuirOrientacao(double(static_cast<long double>(MarinhaToGrau(0.0)) * PI_L / 180.0L));
}

void TGISAreaCircular::AtribuirCor(TColor cor)
{
    // Fill and outline take the same colour.
    Brush.Cor = cor;
    Pen.Cor = cor;
}

void TGISAreaCircular::AtualizarCores(const TTabelaDeCores& tabela)
{
    // Indices outside the table take its default colour.
    Pen.Cor = CorDaTabela(tabela, IndiceCor);
    Brush.Cor = CorDaTabela(tabela, IndiceCorPreenchimento);
}

bool TGISAreaCircular::ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto)
{
    AtribuirPosicao(projecao.TelaParaMundo(ponto));
    // The inner and outer radii come from world distances of 10 and 20 screen pixels east of the
    // click.
    RaioInterno = Distancia(m_posicao, projecao.TelaParaMundo(TPoint{ponto.X + 10, ponto.Y})) / 35.0;
    RaioExterno = Distancia(m_posicao, projecao.TelaParaMundo(TPoint{ponto.X + 20, ponto.Y})) / 35.0;
    AzimuteInicial = 0;
    // Start 0 and end 2π are not equal, so TracarContorno draws this as a sector, not a full
    // circle.
    AzimuteFinal = 6.283185307179586;
    return true;
}

void TGISAreaCircular::TracarContorno(TGISPosicaoList& lista, const TTracarArco& arco) const
{
    lista.Clear();
    QVector<TGISPosicao>& v = lista.Posicoes();
    TGISArrayPosicao a, b, c, d;
    // Equal azimuths mean a full turn.
    const bool cheio = AzimuteInicial == AzimuteFinal;
    // There are four shapes. No inner radius with a full turn is a 50-point circle. No inner
    // radius with a sector is a 30-point arc plus 10-point lines to and from the centre, a pie of
    // 50 points. A ring with a full turn is 30 outer points plus 20 inner ones. A ring sector is
    // 18 outer and 22 inner points joined by 5-point lines.
    if (RaioInterno <= 0) {
        if (cheio) {
            arco(0.0, 0.0, 50, false, true, c);
        } else {
            arco(AzimuteFinal, AzimuteInicial, 30, false, true, c);
            TracarLinha(m_posicao, c.first(), 10, b);
            TracarLinha(c.last(), m_posicao, 10, d);
        }
    } else if (cheio) {
        arco(AzimuteInicial, AzimuteFinal, 30, true, true, a);
        arco(AzimuteFinal, AzimuteInicial, 20, false, false, c);
    } else {
        arco(AzimuteInicial, AzimuteFinal, 18, true, true, a);
        arco(AzimuteFinal, AzimuteInicial, 22, false, false, c);
        TracarLinha(a.last(), c.first(), 5, b);
        TracarLinha(c.last(), a.first(), 5, d);
    }
    v.reserve(a.size() + b.size() + c.size() + d.size());
    // Concatenated in the order a, b, c, d, giving one outline around the shape.
    v << a << b << c << d;
}

void TGISAreaCircular::ObterPontos(TGISPosicaoList& lista) const
{
    const bool disco = RaioInterno <= 0 && AzimuteInicial == AzimuteFinal;
    // The orientation in nautical degrees, added to both azimuths.
    const double o = double(GrauToMarinha(double(Graus(m_orientacao))));
    TracarContorno(lista, [&](double inicial, double fim, int n, bool horario, bool externo,
                              TGISArrayPosicao& pontos) {
        pontos.resize(n);
        // The disc starts at north whatever the orientation.
        const double desvio = disco ? 0.0 : o;
        TracaArco(inicial + desvio, fim + desvio, m_posicao, externo ? RaioExterno : RaioInterno, pontos,
                  horario);
    });
}

void TGISElipse::ObterPontos(TGISPosicaoList& lista) const
{
    // Same outlines as the circular area. Each side takes its own radius and semi-axis, and the
    // orientation is passed to TracaArcoElipse.
    const double o = double(GrauToMarinha(double(Graus(m_orientacao))));
    TracarContorno(lista, [&](double inicial, double fim, int n, bool horario, bool externo,
                              TGISArrayPosicao& pontos) {
        pontos.resize(n);
        if (externo)
            TracaArcoElipse(o, inicial, fim, m_posicao, RaioExterno, SemiEixoLatitudeExterno, pontos, horario);
        else
            TracaArcoElipse(o, inicial, fim, m_posicao, RaioInterno, SemiEixoLatitudeInterno, pontos, horario);
    });
}

void TGISAreaCircular::Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado)
{
    if (!selecionado) {
        canvas.setBrush(ParaQBrush(Brush));
        canvas.setPen(ParaQPen(Pen));
    }
    TGISPosicaoList contorno;
    ObterPontos(contorno);
    if (contorno.isEmpty())
        return;
    // The first point is repeated to close the ring before projection.
    contorno.Add(contorno.First());
    // Projected into the shared screen buffer.
    QVector<TPoint>& tela = BufferTela();
    tela.resize(contorno.Count());
    projecao.MundoParaTelaPontos(contorno.Span(), tela.data());
    DesenharPoligono(canvas, tela);
}

bool TGISAreaCircular::Pertence(const TGISProjecao& projecao, const TPoint& ponto) const
{
    TGISPosicaoList contorno;
    ObterPontos(contorno);
    // A local buffer, so hit-testing does not touch the drawing scratch.
    QVector<TPoint> tela(contorno.Count());
    projecao.MundoParaTelaPontos(contorno.Span(), tela.data());
    return projecao.PertenceAArea(std::span<const TPoint>(tela.constData(), size_t(tela.size())), ponto);
}

TGISRet TGISAreaCircular::Area() const
{
    TGISPosicaoList contorno;
    ObterPontos(contorno);
    if (contorno.isEmpty())
        return TGISRet{m_posicao, m_posicao};
    // The bounding box of every outline point. An empty outline gives a box of the position alone.
    TGISRet r{contorno.First(), contorno.First()};
    for (const TGISPosicao& p : contorno)
        r = Uniao(r, TGISRet{p, p});
    return r;
}

// ---------------------------------------------------------------------------
// TGISLinha

bool TGISLinha::AceitaDestaque() const
{
    // True only for TGISLinha itself, not for any derived type.
    return typeid(*this) == typeid(TGISLinha);
}

void TGISLinha::AtribuirPosicao(const TGISPosicao& posicao)
{
    TGISObjeto::AtribuirPosicao(posicao);
    // Limits are in world units, so they change whenever the position does.
    CalcularLimites();
}

TGISPosicao TGISLinha::ObterPonto(int parte, int indice) const
{
    const TGISPosicao s = Partes.ObterGISPosicaoList(parte)->ObterPosicao(indice);
    // Unturned objects: exactly the stored vertex moved by Posicao.
    if (m_orientacao == 0.0)
        return Somar(s, m_posicao);
    return GirarVertice(s, m_posicao, m_orientacao);
}

void TGISLinha::AtribuirPonto(int parte, int indice, const TGISPosicao& posicao)
{
    // The world point is stored as an unturned offset from the position.
    Partes.ObterGISPosicaoList(parte)->AtribuirPosicao(indice, DesgirarVertice(posicao, m_posicao, m_orientacao));
}

void TGISLinha::InserirPonto(int parte, int indice, const TGISPosicao& posicao)
{
    const TGISPosicao s = DesgirarVertice(posicao, m_posicao, m_orientacao);
    Partes.ObterGISPosicaoList(parte)->Insert(indice, s);
}

void TGISLinha::CalcularLimites()
{
    // Starts at the first vertex of any part, so empty parts add nothing.
    bool vazio = true;
    TGISRet r{};
    for (int k = 0; k < Partes.Count(); ++k) {
        const TGISPosicaoList& lista = *Partes.ObterGISPosicaoList(k);
        for (int i = 0; i < lista.Count(); ++i) {
            const TGISPosicao p = ObterPonto(k, i);
            if (vazio) {
                r = TGISRet{p, p};
                vazio = false;
                continue;
            }
            r.Canto1.Lat = std::min(r.Canto1.Lat, p.Lat);
            r.Canto1.Long = std::min(r.Canto1.Long, p.Long);
            r.Canto2.Lat = std::max(r.Canto2.Lat, p.Lat);
            r.Canto2.Long = std::max(r.Canto2.Long, p.Long);
        }
    }
    // With no vertex at all, Limites becomes the default rectangle.
    Limites = r;
}

void TGISLinha::AjustarPontos(const TGISProjecao& projecao, int parte, QVector<TPoint>& pontos) const
{
    const TGISPosicaoList& lista = *Partes.ObterGISPosicaoList(parte);
    pontos.resize(lista.Count());
    if (m_orientacao == 0.0) {
        // Unturned lines are projected in one call with the position as offset.
        projecao.MundoParaTelaPontos(lista.Span(), pontos.data(), m_posicao);
        return;
    }
    for (int i = 0; i < lista.Count(); ++i)
        pontos[i] = projecao.MundoParaTela(GirarVertice(lista.ObterPosicao(i), m_posicao, m_orientacao));
}

namespace {

// The painter's pen for a line's pen. The last one made is kept: the lines
// of a layer mostly share one, and the painter recognises a pen it already
// holds at once. A system colour (resolved through the palette, which may
// change) is made anew every time.
const QPen& CanetaDeLinha(TRascunho& rascunho, const TCaneta& caneta)
{
    // All ones in the high byte mark a system colour.
    const bool sistema = (uint32_t(caneta.Cor) & 0xFF000000u) == 0xFF000000u;
    if (sistema || !rascunho.PenGuardada || !(caneta == rascunho.Caneta)) {
        rascunho.Pen = ParaQPen(caneta);
        rascunho.Caneta = caneta;
        rascunho.PenGuardada = !sistema;
    }
    return rascunho.Pen;
}

// Drawing a thin line, Qt's raster engine reads every pixel it writes, and
// on a map of many lines over a large image most of those reads wait on
// memory. The pixels at the line's points and halfway along each segment
// are asked for just before the line is drawn, so that many are on their
// way by the time Qt reads them. Only the cache sees this.
void AnteciparPixels(const QPainter& canvas, const QPointF* pontos, int n)
{
    const QPaintDevice* dispositivo = canvas.device();
    // Only 32-bit images held in memory are touched.
    if (!dispositivo || dispositivo->devType() != QInternal::Image)
        return;
    const QImage* imagem = static_cast<const QImage*>(dispositivo);
    if (imagem->depth() != 32)
        return;
    const uchar* bits = imagem->constBits();
    const qsizetype porLinha = imagem->bytesPerLine();
    const int largura = imagem->width(), altura = imagem->height();
    // Whole numbers within the screen limits (+-2^30).
    int anteriorX = 0, anteriorY = 0;
    for (int i = 0; i < n; ++i) {
        const int x = int(pontos[i].x()), y = int(pontos[i].y());
        if (x >= 0 && x < largura && y >= 0 && y < altura)
            __builtin_prefetch(bits + y * porLinha + x * 4, 1);
        // Summed in 64 bits so the halfway point cannot overflow.
        const int meioX = int((int64_t(x) + anteriorX) / 2), meioY = int((int64_t(y) + anteriorY) / 2);
        if (i > 0 && meioX >= 0 && meioX < largura && meioY >= 0 && meioY < altura)
            __builtin_prefetch(bits + meioY * porLinha + meioX * 4, 1);
        anteriorX = x;
        anteriorY = y;
    }
}

}  // namespace

void TGISLinha::Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado)
{
    TRascunho& rascunho = Rascunho();
    if (!selecionado) {
        // A clear brush is only a style: nothing to set when it is there.
        if (canvas.brush().style() != Qt::NoBrush)
            canvas.setBrush(Qt::NoBrush);
        // The pen in the colour shown: a trace's highlight while one stands.
        TCaneta caneta = Pen;
        // CorDaCaneta gives the colour shown.
        caneta.Cor = CorDaCaneta();
        canvas.setPen(CanetaDeLinha(rascunho, caneta));
    }
    for (int k = 0; k < Partes.Count(); ++k) {
        const TGISPosicaoList& lista = *Partes.ObterGISPosicaoList(k);
        // Empty parts are skipped.
        if (lista.isEmpty())
            continue;
        if (m_orientacao != 0.0) {
            AjustarPontos(projecao, k, rascunho.Tela);
            DesenharOtimizado(rascunho, canvas, rascunho.Tela, true);
            continue;
        }
        // An unturned line: projected and thinned in one pass (the same
        // points as AjustarPontos and DesenharOtimizado).
        std::vector<QPointF>& q = rascunho.QF;
        // The buffer only grows.
        if (q.size() < size_t(lista.Count()))
            q.resize(size_t(lista.Count()));
        const int n = projecao.MundoParaTelaDesbastado(lista.Span(), q.data(), m_posicao);
        AnteciparPixels(canvas, q.data(), n);
        canvas.drawPolyline(q.data(), n);
    }
}

bool TGISLinha::Pertence(const TGISProjecao& projecao, const TPoint& ponto) const
{
    QVector<TPoint> tela;
    for (int k = 0; k < Partes.Count(); ++k) {
        // A hit on any part is a hit on the line.
        AjustarPontos(projecao, k, tela);
        if (projecao.PertenceALinha(std::span<const TPoint>(tela.constData(), size_t(tela.size())), ponto))
            return true;
    }
    return false;
}

int TGISLinha::PerguntarPontos(const QString& titulo, const QString& texto, int minimo)
{
    const QString padrao = QString::number(minimo);
    // Repeats until the answer is 0 or lies within minimo..200. Text that is not a number asks
    // again. A cancelled box returns the default, so cancelling accepts the minimum.
    for (;;) {
        int n;
        if (!TryStrToInt(CaixaDeEntrada()(titulo, texto, padrao), n))
            continue;
        if (n == 0 || (n >= minimo && n <= 200))
            return n;
    }
}

bool TGISLinha::ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto)
{
    // Zero refuses the object.
    const int n = PerguntarPontos(QStringLiteral("Linha"), QStringLiteral("Entre com o número de Pontos de 2 a 200"), 2);
    if (n == 0)
        return false;
    auto parte = std::make_unique<TGISPosicaoList>();
    for (int i = 0; i < n; ++i) {
        // The points lie 10 pixels apart, centred on the click, and move up and down 20 pixels
        // with a period of n/3 points, making three waves. With n = 6 the x offsets run from -30
        // to +20.
        const long double onda = std::sin(static_cast<long double>(i) * 2 * PI_L / (n / 3.0L)) * 20;
        const TPoint t{ponto.X + (i - n / 2) * 10, RoundInt(ponto.Y + onda)};
        parte->Add(projecao.TelaParaMundo(t));
    }
    Partes.Add(parte.release());
    CalcularLimites();
    return true;
}

TAjusteAoRetangulo::TAjusteAoRetangulo(const TGISRet& limites, const TGISRet& r)
{
    // A target without height or width leaves the mapping invalid.
    const int64_t latR = int64_t(r.Canto2.Lat) - r.Canto1.Lat;
    const int64_t longR = int64_t(r.Canto2.Long) - r.Canto1.Long;
    if (latR <= 0 || longR <= 0)
        return;
    m_valido = true;
    m_c = Centro(limites);
    m_c2 = Centro(r);
    const int64_t latL = int64_t(limites.Canto2.Lat) - limites.Canto1.Lat;
    const int64_t longL = int64_t(limites.Canto2.Long) - limites.Canto1.Long;
    // A flat source dimension maps every point to the target's centre in that dimension.
    m_planoLat = latL == 0;
    m_planoLong = longL == 0;
    m_fLat = static_cast<long double>(latL) / latR;
    m_fLong = static_cast<long double>(longL) / longR;
}

TGISPosicao TAjusteAoRetangulo::operator()(const TGISPosicao& p) const
{
    // Centre to centre, divided by the source-to-target ratio. With source Lat 0..100 and target
    // 0..50, the ratio is 2, and 100 maps to (100-50)/2 + 25 = 50.
    const int lat = m_planoLat ? m_c2.Lat : RoundInt((static_cast<long double>(p.Lat) - m_c.Lat) / m_fLat + m_c2.Lat);
    const int lng =
        m_planoLong ? m_c2.Long : RoundInt((static_cast<long double>(p.Long) - m_c.Long) / m_fLong + m_c2.Long);
    return TGISPosicao{lat, lng};
}

void TGISLinha::AjustarAoRetangulo(const TGISRet& r)
{
    const TAjusteAoRetangulo ajuste(Limites, r);
    // An invalid mapping leaves the vertices unchanged. Limites is not recomputed here.
    if (!ajuste.Valido())
        return;
    for (int k = 0; k < Partes.Count(); ++k)
        for (TGISPosicao& p : Partes.ObterGISPosicaoList(k)->Posicoes())
            p = ajuste(p);
}

void TGISLinha::AjustarCentro()
{
    // Only for limits with both height and width.
    if (Limites.Canto2.Lat - int64_t(Limites.Canto1.Lat) <= 0
        || Limites.Canto2.Long - int64_t(Limites.Canto1.Long) <= 0)
        return;
    const TGISPosicao c = Centro(Limites);
    // Each stored offset grows by position minus centre while the position becomes the centre, so
    // the sum of the two stays the same. AtribuirPosicao then recomputes the limits.
    const TGISPosicao delta = Subtrair(m_posicao, c);
    for (int k = 0; k < Partes.Count(); ++k)
        for (TGISPosicao& p : Partes.ObterGISPosicaoList(k)->Posicoes())
            p = Somar(p, delta);
    AtribuirPosicao(c);
}

// ---------------------------------------------------------------------------
// TGISArea

void TGISArea::AtualizarCores(const TTabelaDeCores& tabela)
{
    Pen.Cor = CorDaTabela(tabela, IndiceCor);
    Brush.Cor = CorDaTabela(tabela, IndiceCorPreenchimento);
}

bool TGISArea::ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto)
{
    const int n = PerguntarPontos(QStringLiteral("Área"), QStringLiteral("Entre com o número de Pontos de 3 a 200"), 3);
    if (n == 0)
        return false;
    auto parte = std::make_unique<TGISPosicaoList>();
    for (int i = 0; i < n; ++i) {
        // A regular n-sided polygon of radius 20 pixels around the click.
        const long double a = static_cast<long double>(i) * 2 * PI_L / n;
        parte->Add(projecao.TelaParaMundo(
            TPoint{RoundInt(ponto.X + std::cos(a) * 20), RoundInt(ponto.Y + std::sin(a) * 20)}));
    }
    // Closed by repeating the first vertex.
    parte->Add(parte->First());
    Partes.Add(parte.release());
    CalcularLimites();
    return true;
}

void TGISArea::Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado)
{
    if (!selecionado) {
        canvas.setBrush(ParaQBrush(Brush));
        canvas.setPen(ParaQPen(Pen));
    }
    QVector<TPoint>& tela = BufferTela();
    for (int k = 0; k < Partes.Count(); ++k) {
        if (Partes.ObterGISPosicaoList(k)->isEmpty())
            continue;
        AjustarPontos(projecao, k, tela);
        // Each non-empty part is filled odd-even through the shared buffer.
        DesenharOtimizado(canvas, tela, false);
    }
}

bool TGISArea::Pertence(const TGISProjecao& projecao, const TPoint& ponto) const
{
    QVector<TPoint> tela;
    for (int k = 0; k < Partes.Count(); ++k) {
        // A hit inside any part counts.
        AjustarPontos(projecao, k, tela);
        if (projecao.PertenceAArea(std::span<const TPoint>(tela.constData(), size_t(tela.size())), ponto))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// TGISCorredor

void TGISCorredor::AtualizarCores(const TTabelaDeCores& tabela)
{
    Pen.Cor = CorDaTabela(tabela, IndiceCor);
    Brush.Cor = CorDaTabela(tabela, IndiceCorPreenchimento);
}

void TGISCorredor::LargurasNaTela(const TGISProjecao& projecao, double& esquerda, double& direita) const
{
    // World widths become pixels by measuring them at the map's centre, along azimuth 0.
    const TPoint c = projecao.MundoParaTela(projecao.CentroMundo);
    esquerda = Distancia(c, projecao.MundoParaTela(ObterPontoArco(projecao.CentroMundo, 0.0, LarguraEsquerda)));
    direita = Distancia(c, projecao.MundoParaTela(ObterPontoArco(projecao.CentroMundo, 0.0, LarguraDireita)));
}

void TGISCorredor::Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado)
{
    if (!selecionado) {
        canvas.setBrush(ParaQBrush(Brush));
        canvas.setPen(ParaQPen(Pen));
    }
    double esquerda, direita;
    LargurasNaTela(projecao, esquerda, direita);
    QVector<TPoint>& tela = BufferTela();
    // The outline is separate from the screen points because ContornoCorredor reads one while
    // writing the other.
    QVector<TPoint> contorno;
    for (int k = 0; k < Partes.Count(); ++k) {
        // A part needs two points to have a segment.
        if (Partes.ObterGISPosicaoList(k)->Count() < 2)
            continue;
        AjustarPontos(projecao, k, tela);
        ContornoCorredor(tela, esquerda, direita, contorno);
        DesenharPoligono(canvas, contorno);
    }
}
