// The map control against the cheapest code that could do the same work, in
// one run, printed as ratios (map time / baseline time):
//  1. redraw of 100,000 polylines (8 to 32 vertices, fixed seed, a basin of
//     4 x 5 degrees) in a 1920 x 1080 map fitted to them, and at 8 times that
//     zoom, against a drawPolyline loop over the same points projected
//     beforehand (integer points, and for the fitted view also floating-point
//     points), with the same pen, on an image of the same size;
//  2. ObterObjeto at 200 fixed points against the distance from each point
//     to every projected segment.
// Runs offscreen; no window is shown.
#include "telvarn/GIS.h"
#include "telvarn/GISElementos.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QPolygonF>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int LINHAS = 100000;
constexpr int PONTOS_DE_BUSCA = 200;
constexpr int REPETICOES = 7;

double Cronometrar(const std::function<void()>& f)
{
    const auto inicio = std::chrono::steady_clock::now();
    f();
    const auto fim = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(fim - inicio).count();
}

// Best wall times (milliseconds) of the map and of the baseline, run in
// turns so that both see the same load of a shared machine.
std::pair<double, double> Comparar(const std::function<void()>& mapa, const std::function<void()>& base,
                                   int repeticoes = REPETICOES)
{
    double melhorMapa = 1e300, melhorBase = 1e300;
    for (int i = 0; i < repeticoes; ++i) {
        melhorMapa = std::min(melhorMapa, Cronometrar(mapa));
        melhorBase = std::min(melhorBase, Cronometrar(base));
    }
    return {melhorMapa, melhorBase};
}

// Lines that wander across a basin of 4 degrees of latitude by 5 of
// longitude (arc-seconds), as river reaches do: 10 to 60 arc-seconds
// (0.3 to 1.9 km) between vertices.
void CriarLinhas(TGISCamada& camada)
{
    std::mt19937 gerador(20261214u);
    auto uniforme = [&](int a, int b) { return a + int(gerador() % uint32_t(b - a + 1)); };
    const int lat0 = -15 * 3600, long0 = -45 * 3600;
    const int latSpan = 4 * 3600, longSpan = 5 * 3600;
    for (int n = 0; n < LINHAS; ++n) {
        const int vertices = uniforme(8, 32);
        QVector<TGISPosicao> posicoes;
        posicoes.reserve(vertices);
        int lat = lat0 + uniforme(0, latSpan);
        int lng = long0 + uniforme(0, longSpan);
        const double rumo = uniforme(0, 359) * M_PI / 180.0;
        for (int v = 0; v < vertices; ++v) {
            posicoes.append(TGISPosicao{lat, lng});
            const double passo = uniforme(10, 60);
            const double desvio = (uniforme(-40, 40)) * M_PI / 180.0;
            lat = std::clamp(lat + int(std::lround(std::sin(rumo + desvio) * passo)), lat0, lat0 + latSpan);
            lng = std::clamp(lng + int(std::lround(std::cos(rumo + desvio) * passo)), long0, long0 + longSpan);
        }
        auto* linha = new TGISLinha;
        linha->Partes.Add(new TGISPosicaoList(posicoes));
        linha->CalcularLimites();
        linha->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("T%1").arg(n));
        camada.Objetos.Add(linha);
    }
}

// Every line's vertices through the map's projection.
std::vector<QPolygon> Projetar(const TGISCamada& camada, const TGISProjecao& projecao)
{
    std::vector<QPolygon> poligonos;
    poligonos.reserve(size_t(camada.Objetos.Count()));
    for (const TGISObjeto* objeto : camada.Objetos) {
        const auto* linha = static_cast<const TGISLinha*>(objeto);
        const TGISPosicaoList* parte = linha->Partes[0];
        QPolygon poligono(parte->Count());
        for (int i = 0; i < parte->Count(); ++i) {
            const TPoint p = projecao.MundoParaTela(parte->ObterPosicao(i));
            poligono[i] = QPoint(p.X, p.Y);
        }
        poligonos.push_back(std::move(poligono));
    }
    return poligonos;
}

// The same points as floating-point polygons.
std::vector<QPolygonF> ParaReais(const std::vector<QPolygon>& poligonos)
{
    std::vector<QPolygonF> r;
    r.reserve(poligonos.size());
    for (const QPolygon& p : poligonos)
        r.emplace_back(p);
    return r;
}

template <class Poligono>
void DesenharPlano(QImage& imagem, const std::vector<Poligono>& poligonos, const QPen& pen)
{
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    pintor.setPen(pen);
    pintor.setBrush(Qt::NoBrush);
    for (const Poligono& p : poligonos)
        pintor.drawPolyline(p);
}

// Squared distance from a point to a segment.
double Distancia2AoSegmento(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double comprimento2 = dx * dx + dy * dy;
    double t = comprimento2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / comprimento2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double cx = ax + t * dx - px, cy = ay + t * dy - py;
    return cx * cx + cy * cy;
}

void Linha(const char* nome, double mapa, double base, double alvo)
{
    const double razao = mapa / base;
    std::printf("%-34s map %9.2f ms  baseline %9.2f ms  ratio %5.2fx  (target <= %.2fx) %s\n", nome, mapa, base,
                razao, alvo, razao <= alvo ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TGis mapa;
    mapa.resize(1920, 1080);
    mapa.AtribuirCor(0xFFFFFF);
    mapa.Rotulos << QStringLiteral("Nome");
    auto* camada = new TGISCamada(QStringLiteral("Hidrografia"));
    CriarLinhas(*camada);
    mapa.Camadas().Add(camada);
    mapa.FitToWindow();
    std::printf("%d polylines in %dx%d, zoom %.4f after FitToWindow\n", LINHAS, mapa.width(), mapa.height(),
                mapa.Projecao()->Zoom());

    // Every line draws with its own default pen.
    const QPen pen = ParaQPen(TCaneta{});
    QImage imagem(mapa.size(), QImage::Format_RGB32);

    // 1. Redraw, fitted.
    {
        const std::vector<QPolygon> pontos = Projetar(*camada, *mapa.Projecao());
        const auto [tempo, base] =
            Comparar([&] { mapa.Desenhar(); }, [&] { DesenharPlano(imagem, pontos, pen); });
        Linha("Redraw, fitted (integer points)", tempo, base, 1.5);
        const std::vector<QPolygonF> reais = ParaReais(pontos);
        const auto [tempoF, baseF] =
            Comparar([&] { mapa.Desenhar(); }, [&] { DesenharPlano(imagem, reais, pen); });
        Linha("Redraw, fitted (float points)", tempoF, baseF, 0.9);
    }
    // 1b. Redraw at 8 times the fitted zoom, same centre.
    const TGISPosicao centro = mapa.Projecao()->CentroMundo;
    const double zoomAjustado = mapa.Projecao()->Zoom();
    {
        mapa.Visao(centro, zoomAjustado * 8);
        const std::vector<QPolygon> pontos = Projetar(*camada, *mapa.Projecao());
        const auto [tempo, base] =
            Comparar([&] { mapa.Desenhar(); }, [&] { DesenharPlano(imagem, pontos, pen); });
        Linha("Redraw, zoom x8", tempo, base, 0.6);
    }
    // 2. Pick at 200 fixed points of the fitted view.
    {
        mapa.Visao(centro, zoomAjustado);
        const std::vector<QPolygon> pontos = Projetar(*camada, *mapa.Projecao());
        std::mt19937 gerador(7u);
        std::vector<TPoint> busca;
        for (int i = 0; i < PONTOS_DE_BUSCA; ++i)
            busca.push_back(TPoint{int(gerador() % 1920u), int(gerador() % 1080u)});
        int achados = 0;
        const double tolerancia = mapa.Projecao()->ErroTelaLinha;
        int achadosBase = 0;
        const auto [tempo, base] = Comparar([&] {
            achados = 0;
            for (const TPoint& p : busca)
                achados += mapa.ObterObjeto(p) != nullptr;
        }, [&] {
            achadosBase = 0;
            for (const TPoint& p : busca) {
                double menor = 1e300;
                for (const QPolygon& poligono : pontos)
                    for (int i = 1; i < poligono.size(); ++i)
                        menor = std::min(menor, Distancia2AoSegmento(p.X, p.Y, poligono[i - 1].x(),
                                                                    poligono[i - 1].y(), poligono[i].x(),
                                                                    poligono[i].y()));
                achadosBase += menor < tolerancia * tolerancia;
            }
        }, 3);
        Linha("Pick (ObterObjeto x200)", tempo, base, 0.25);
        std::printf("  hits: map %d, brute force %d of %d points\n", achados, achadosBase, PONTOS_DE_BUSCA);
    }
    return 0;
}
