// Conversion between symbols and map objects: the fit of a vector symbol's
// drawing plane into a world rectangle, one object per element, sectors and
// their radii, polygons, texts, font and picture symbols, the list form, and
// map objects turned back into symbols.
#include "EntradasHostis.h"
#include "merrowin/Excecoes.h"
#include "merrowin/GISUtils.h"
#include "sondrik/SimboloVetorial.h"
#include "sondrik/TabelaDeSimbolos.h"
#include "telvarn/ConverteGisObjetoISimbolo.h"
#include "telvarn/GISElementos.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace {

// Used both to turn degrees into radians and to set the sector's end angle to a quarter turn.
constexpr double PI = 3.141592653589793;

// Degrees to radians, for comparing Orientacao values. For example, the 450° bearing expected of a
// sector gives 450·π/180 ≈ 7.854.
double Radianos(double graus) { return graus * PI / 180.0; }

// The rectangle of the worked example: 4000" wide, 2000" high.
const TGISRet RET_EXEMPLO = GISRet(-1000, -2000, 1000, 2000);

TPoligono* NovoPoligono(std::initializer_list<TPoint> pontos, bool fechado = false)
{
    auto* p = new TPoligono;
    p->Fechado = fechado;
    for (const TPoint& v : pontos)
        p->ObterListaPosicao().Add(v);
    return p;
}

// Builds a point element from drawing-plane coordinates and a colour, handed to Elementos.Add in
// the same way as NovoPolígono's result.
TPonto* NovoPonto(int x, int y, TColor cor)
{
    auto* p = new TPonto;
    p->X = x;
    p->Y = y;
    p->Cor = cor;
    return p;
}

// Reads every vertex of one part through ObterPonto rather than the raw list. That applies the
// object's position and orientation, as the turned-line case in LinesGiveOnePolygonPerPart shows:
// the stored offset (0, 100) reads back as (100, 1000).
std::vector<TGISPosicao> VerticesNoMundo(const TGISLinha& linha, int parte = 0)
{
    std::vector<TGISPosicao> r;
    for (int i = 0; i < linha.Partes.ObterGISPosicaoList(parte)->Count(); ++i)
        r.push_back(linha.ObterPonto(parte, i));
    return r;
}

// Copies a polygon's drawing-plane vertices into a vector, so that EXPECT_EQ can compare whole
// lists and print them on failure.
std::vector<TPoint> PontosDe(const TPoligono& p)
{
    return p.ObterListaPosicao().Pontos();
}

// Downcasts a conversion result. On a class mismatch it records a non-fatal failure and returns
// nullptr, which is why every caller follows it with ASSERT_NE to stop the test.
template <class T>
T* Como(const std::unique_ptr<TGISObjeto>& o)
{
    auto* r = dynamic_cast<T*>(o.get());
    EXPECT_NE(r, nullptr) << "object of another class";
    return r;
}

// The same downcast check, applied to element i of a vector symbol.
template <class T>
T* ElementoComo(const TSimboloVetorial& s, int i)
{
    auto* r = dynamic_cast<T*>(s.Elementos.ObterElementoGrafico(i));
    EXPECT_NE(r, nullptr) << "element " << i << " of another class";
    return r;
}

// The unique_ptr passed in is usually the temporary returned by GisObjetoToSimbolo, which is
// destroyed at the end of the caller's statement. The elements are therefore copied with AddCopia
// into a new symbol that the caller owns. If the symbol is not a vector symbol, the function
// records a failure and returns nullptr.
std::unique_ptr<TSimboloVetorial> VetorialDe(const std::unique_ptr<ISimbolo>& s)
{
    auto* v = dynamic_cast<TSimboloVetorial*>(s.get());
    EXPECT_NE(v, nullptr) << "not a vector symbol";
    if (!v)
        return nullptr;
    auto copia = std::make_unique<TSimboloVetorial>();
    copia->Elementos.AddCopia(v->Elementos);
    return copia;
}

// ---------------------------------------------------------------------------
// The fit of the drawing plane into the rectangle. The symbol is one open
// polygon: its first vertices give the symbol its extent, the last is the
// probe whose world position is checked.

struct TCasoAjuste {
    const char* nome;
    TGISRet retangulo;
    // The vertices that come before the probe; together with the probe they set the symbol's
    // drawing extent.
    std::vector<TPoint> extensao;
    // The drawing-plane point whose world position is checked.
    TPoint sonda;
    // The expected world position as (Lat, Long) in arc-seconds.
    TGISPosicao esperado;
};

// Every expected value follows Long = Gλ + s·(x − cx) and Lat = Gφ − s·(y − cy). Here G is the
// rectangle's centre, c is the extent's centre and s is the smaller span ratio. For the east edge:
// (200 − 100)·20 = 2000 gives Long, and −(50 − 50)·20 = 0 gives Lat. A single vertex has no
// extent, so it lands on the centre (0, 0).
const TCasoAjuste CASOS_AJUSTE[] = {
    // s = 4000 / 200 = 2000 / 100 = 20, c = (100, 50): the symbol fills the rectangle.
    {"worked example, east edge", RET_EXEMPLO, {{0, 0}, {200, 100}}, {200, 50}, {0, 2000}},
    {"worked example, north edge", RET_EXEMPLO, {{0, 0}, {200, 100}}, {100, 0}, {1000, 0}},
    {"worked example, south-west corner", RET_EXEMPLO, {{0, 0}, {200, 100}}, {0, 100}, {-1000, -2000}},
    {"negative drawing coordinates", RET_EXEMPLO, {{-300, -100}, {-100, 0}}, {-100, -50}, {0, 2000}},
    // s = min(40, 20): the narrow symbol is centred across.
    {"square symbol in a wide rectangle", RET_EXEMPLO, {{0, 0}, {100, 100}}, {100, 50}, {0, 1000}},
    // Without height the latitude factor is the span itself: s = min(20, 2000).
    {"symbol without height", RET_EXEMPLO, {{0, 0}, {200, 0}}, {200, 0}, {0, 2000}},
    // Without width the longitude factor is the span itself: s = min(4000, 20).
    {"symbol without width", RET_EXEMPLO, {{0, 0}, {0, 100}}, {0, 100}, {-1000, 0}},
    {"single vertex", RET_EXEMPLO, {{5, 5}}, {5, 5}, {0, 0}},
    // s = 2.5, G = (50, 2), c = (1, 0): -0.5 and 4.5 go to the even neighbours.
    {"half down to even", GISRet(0, 0, 100, 5), {{0, 0}, {2, 0}}, {0, 0}, {50, 0}},
    {"half up to even", GISRet(0, 0, 100, 5), {{0, 0}, {2, 0}}, {2, 0}, {50, 4}},
    // The same along the latitude: s = 2.5, G = (2, 50), c = (0, 1).
    {"half up to even, latitude", GISRet(0, 0, 5, 100), {{0, 0}, {0, 2}}, {0, 0}, {4, 50}},
    {"half down to even, latitude", GISRet(0, 0, 5, 100), {{0, 0}, {0, 2}}, {0, 2}, {0, 50}},
    // The rectangle is taken as given: reversed corners mirror the symbol.
    {"reversed rectangle, east edge", GISRet(1000, 2000, -1000, -2000), {{0, 0}, {200, 100}}, {200, 50}, {0, -2000}},
    {"reversed rectangle, north edge", GISRet(1000, 2000, -1000, -2000), {{0, 0}, {200, 100}}, {100, 0}, {-1000, 0}},
};

// Each case builds a symbol in which the probe appears twice. The first polygon lists the extent
// vertices and then the probe, so the probe is placed relative to that polygon's own centre. A
// second single-vertex polygon sits at the probe, so the probe is also the position of an object.
// Both must land on the same world position.
TEST(ConverteGisObjetoISimbolo, FitsTheDrawingPlaneIntoTheRectangle)
{
    for (const TCasoAjuste& caso : CASOS_AJUSTE) {
        // Labels any failure with the case's name, because all the cases run inside one test.
        SCOPED_TRACE(caso.nome);
        // The probe twice: as the last vertex of the polygon that gives the
        // extent (a vertex relative to the polygon's centre), and as a
        // polygon of its own (an object placed at the probe).
        TSimboloVetorial s;
        auto* p = new TPoligono;
        for (const TPoint& v : caso.extensao)
            p->ObterListaPosicao().Add(v);
        p->ObterListaPosicao().Add(caso.sonda);
        s.Elementos.Add(p);
        // A single-vertex open polygon. Its Posicao is the world point of its one vertex.
        s.Elementos.Add(NovoPoligono({caso.sonda}));

        const auto o = SimboloToGisObjeto(&s, caso.retangulo);
        const auto* composto = Como<TGISComposto>(o);
        ASSERT_NE(composto, nullptr);
        // Two elements always give a composite holding one object per element.
        ASSERT_EQ(composto->Objetos.Count(), 2);
        const auto* linha = dynamic_cast<const TGISLinha*>(composto->Objetos[0]);
        ASSERT_NE(linha, nullptr);
        // The cast shows TGISArea is a TGISLinha, so a non-null result here would mean the open
        // polygon had been made into an area.
        EXPECT_EQ(dynamic_cast<const TGISArea*>(linha), nullptr) << "an open polygon is a line";
        ASSERT_EQ(linha->Partes.Count(), 1);
        const auto mundo = VerticesNoMundo(*linha);
        // One world vertex for each drawing vertex, with the probe last.
        ASSERT_EQ(mundo.size(), caso.extensao.size() + 1);
        EXPECT_EQ(mundo.back(), caso.esperado);
        // The fit only scales and shifts; it never rotates the objects.
        EXPECT_EQ(linha->Orientacao(), 0.0);

        const auto* sonda = dynamic_cast<const TGISLinha*>(composto->Objetos[1]);
        ASSERT_NE(sonda, nullptr);
        EXPECT_EQ(sonda->Posicao(), caso.esperado);
        EXPECT_EQ(VerticesNoMundo(*sonda), std::vector<TGISPosicao>{caso.esperado});
    }
}

TEST(ConverteGisObjetoISimbolo, PolygonInACornerStaysInThatCorner)
{
    TSimboloVetorial s;
    s.Elementos.Add(NovoPoligono({{0, 0}, {200, 100}}));
    // A 20×10 closed rectangle at the drawing origin, the top-left corner of the 200×100 extent.
    auto* canto = NovoPoligono({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, true);
    // The line and fill colours and styles should come out unchanged as the area's Pen and Brush.
    canto->CorLinha = 0x0000FF;
    canto->CorFundo = 0x00FF00;
    canto->EstiloLinha = 1;
    canto->EstiloFundo = 6;
    s.Elementos.Add(canto);

    const auto o = SimboloToGisObjeto(&s, RET_EXEMPLO);
    const auto* composto = Como<TGISComposto>(o);
    ASSERT_NE(composto, nullptr);
    ASSERT_EQ(composto->Objetos.Count(), 2);
    const auto* area = dynamic_cast<const TGISArea*>(composto->Objetos[1]);
    ASSERT_NE(area, nullptr);
    // At the mapped centre (10, 5) of the polygon, not at the symbol's.
    EXPECT_EQ(area->Posicao(), GISPosicao(900, -1800));
    // Traced for (20, 10): Long = (20 − 100)·20 = −1600 and Lat = −(10 − 50)·20 = 800. The vertex
    // order follows the drawing order.
    const std::vector<TGISPosicao> esperado{{1000, -2000}, {1000, -1600}, {800, -1600}, {800, -2000}};
    EXPECT_EQ(VerticesNoMundo(*area), esperado);
    // The bounding box of the four world vertices above.
    EXPECT_EQ(area->Limites, GISRet(800, -2000, 1000, -1600));
    EXPECT_EQ(area->Pen.Cor, 0x0000FF);
    EXPECT_EQ(area->Pen.Estilo, 1);
    EXPECT_EQ(area->Brush.Cor, 0x00FF00);
    EXPECT_EQ(area->Brush.Estilo, 6);
}

TEST(ConverteGisObjetoISimbolo, PolygonWithoutVerticesSitsAtTheSymbolCentre)
{
    // It has no rectangle of its own: it takes the centre of the others'.
    const TGISRet r = GISRet(0, 0, 2000, 4000);
    TSimboloVetorial s;
    s.Elementos.Add(NovoPoligono({{0, 0}, {200, 100}}));
    // A closed polygon with no vertices still becomes an area, with one empty part.
    s.Elementos.Add(NovoPoligono({}, true));
    const auto o = SimboloToGisObjeto(&s, r);
    const auto* composto = Como<TGISComposto>(o);
    ASSERT_NE(composto, nullptr);
    ASSERT_EQ(composto->Objetos.Count(), 2);
    const auto* vazio = dynamic_cast<const TGISArea*>(composto->Objetos[1]);
    ASSERT_NE(vazio, nullptr);
    // The centre of r: (0 + 2000)/2 and (0 + 4000)/2.
    EXPECT_EQ(vazio->Posicao(), GISPosicao(1000, 2000));
    ASSERT_EQ(vazio->Partes.Count(), 1);
    EXPECT_EQ(vazio->Partes[0]->Count(), 0);

    // Alone, at the centre of the rectangle.
    TSimboloVetorial so;
    // An open empty polygon that is the only element gives a bare line rather than a composite.
    so.Elementos.Add(NovoPoligono({}));
    const auto unico = SimboloToGisObjeto(&so, r);
    const auto* linha = Como<TGISLinha>(unico);
    ASSERT_NE(linha, nullptr);
    EXPECT_EQ(linha->Posicao(), GISPosicao(1000, 2000));
    ASSERT_EQ(linha->Partes.Count(), 1);
    EXPECT_EQ(linha->Partes[0]->Count(), 0);
}

TEST(ConverteGisObjetoISimbolo, OneElementGivesItsObjectAndMoreGiveACompositeInOrder)
{
    TSimboloVetorial um;
    um.Elementos.Add(NovoPonto(7, -3, 0x123456));
    const auto o = SimboloToGisObjeto(&um, RET_EXEMPLO);
    // A single element converts to its own object, with no composite around it.
    const auto* ponto = Como<TGISPonto>(o);
    ASSERT_NE(ponto, nullptr);
    // A point element becomes a cross-shaped map point.
    EXPECT_EQ(ponto->Forma, gisCruz);
    EXPECT_EQ(ponto->ObterCor(), 0x123456);
    // The point's own rectangle is the symbol's: it lands on the centre.
    EXPECT_EQ(ponto->Posicao(), GISPosicao(0, 0));

    TSimboloVetorial tres;
    tres.Elementos.Add(NovoPonto(0, 0, 0));
    auto* texto = new TTexto;
    texto->Texto = QStringLiteral("A");
    tres.Elementos.Add(texto);
    tres.Elementos.Add(NovoPoligono({{0, 0}, {10, 10}, {0, 10}}, true));
    // The point, text and closed polygon keep the element order in the composite.
    const auto c = SimboloToGisObjeto(&tres, RET_EXEMPLO);
    const auto* composto = Como<TGISComposto>(c);
    ASSERT_NE(composto, nullptr);
    ASSERT_EQ(composto->Objetos.Count(), 3);
    EXPECT_NE(dynamic_cast<TGISPonto*>(composto->Objetos[0]), nullptr);
    EXPECT_NE(dynamic_cast<TGISTexto*>(composto->Objetos[1]), nullptr);
    EXPECT_NE(dynamic_cast<TGISArea*>(composto->Objetos[2]), nullptr);
    // The composite keeps its creation position and colour.
    EXPECT_EQ(composto->Posicao(), GISPosicao(0, 0));
    // The composite is not placed by the rectangle; it keeps the default position and colour.
    EXPECT_EQ(composto->Cor, 0);
    // The symbol is left as it was.
    EXPECT_EQ(tres.Elementos.Count(), 3);
}

TEST(ConverteGisObjetoISimbolo, NothingConvertibleGivesNoObject)
{
    TSimboloVetorial vazio;
    // An empty vector symbol has nothing to convert, so it gives nullptr rather than an empty
    // composite.
    EXPECT_EQ(SimboloToGisObjeto(&vazio, RET_EXEMPLO), nullptr);
    TSimboloComposto composto;
    // A composite symbol whose only member is a font symbol still gives nullptr, although a font
    // symbol on its own does convert.
    composto.Simbolos.Add(new TSimboloFonte);
    EXPECT_EQ(SimboloToGisObjeto(&composto, RET_EXEMPLO), nullptr);
    // A null symbol is accepted and also gives nullptr.
    EXPECT_EQ(SimboloToGisObjeto(nullptr, RET_EXEMPLO), nullptr);
}

TEST(ConverteGisObjetoISimbolo, TextElementBecomesAMapText)
{
    // Tenths of a degree to whole degrees, halves to even.
    const struct {
        uint16_t orientacao;
        int angulo;
    } casos[] = {{0, 0}, {15, 2}, {25, 2}, {35, 4}, {900, 90}, {3599, 360}, {65535, 6554}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.orientacao);
        TSimboloVetorial s;
        auto* e = new TTexto;
        // Anchored by its bottom-left corner, inside the polygon's extent.
        e->X = 40;
        e->Y = 60;
        e->Fonte.Fonte.setFamily(QStringLiteral("Serif"));
        e->Fonte.Fonte.setPointSize(17);
        e->Fonte.Cor = 0x00FF00;
        // Non-ASCII and markup-significant characters must come through unchanged.
        e->Texto = QStringLiteral("Olá & <\"");
        e->AlinhamentoHorizontal = 0;
        e->AlinhamentoVertical = 1;
        e->Orientacao = caso.orientacao;
        // The 200×100 polygon comes first so that the extent and scale match the worked example, s
        // = 20 and c = (100, 50).
        s.Elementos.Add(NovoPoligono({{0, 0}, {200, 100}}));
        s.Elementos.Add(e);

        const auto o = SimboloToGisObjeto(&s, RET_EXEMPLO);
        const auto* composto = Como<TGISComposto>(o);
        ASSERT_NE(composto, nullptr);
        ASSERT_EQ(composto->Objetos.Count(), 2);
        const auto* t = dynamic_cast<const TGISTexto*>(composto->Objetos[1]);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Angulo, caso.angulo);
        // (40, 60) maps to Long = (40 − 100)·20 = −1200 and Lat = −(60 − 50)·20 = −200.
        EXPECT_EQ(t->Posicao(), GISPosicao(-200, -1200));
        EXPECT_EQ(t->Fonte, e->Fonte);
        EXPECT_EQ(t->Texto, e->Texto);
        EXPECT_EQ(t->AlinhamentoHorizontal, 0);
        EXPECT_EQ(t->AlinhamentoVertical, 1);
    }
}

// ---------------------------------------------------------------------------
// Sectors

// 2000" of meridian on the system's sphere (one nautical mile an arc-minute):
// GeographicLib Geodesic(3437.74677078493925, 0) gives 33.333333333333 nm.
constexpr double MEIA_EXTENSAO_NS = 33.333333333333 / 2.0;

TEST(ConverteGisObjetoISimbolo, SectorOuterRadiusIsHalfTheNorthSouthExtent)
{
    const struct {
        const char* nome;
        TGISRet retangulo;
        double raioMaior, raioMenor;
        double interno;  // expected inner radius
    } casos[] = {
        {"unit radius with an inner one", RET_EXEMPLO, 1.0, 0.5, MEIA_EXTENSAO_NS / 2.0},
        {"large radius, no inner", RET_EXEMPLO, 37.5, 0.0, 0.0},
        {"radii as created", RET_EXEMPLO, -1.0, -1.0, MEIA_EXTENSAO_NS},
        // No ratio to keep: a disc of half the extent.
        {"zero radius", RET_EXEMPLO, 0.0, 3.0, 0.0},
        {"radius too small for a finite ratio", RET_EXEMPLO, 1e-320, 0.5, 0.0},
        // Near the pole and three times wider: still the meridian extent.
        {"rectangle near the pole", GISRet(300000, 10000, 302000, 22000), 4.0, 1.0, MEIA_EXTENSAO_NS / 4.0},
    };
    // Every case expects the same outer radius, half the rectangle's north–south extent. The inner
    // radius is that outer radius scaled by RaioMenor/RaioMaior, for example 0.5/1.0 → 16.67/2.
    // The ratio falls to 0 when the major radius is zero or too small for the ratio to be finite.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TSimboloVetorial s;
        auto* e = new TSetor;
        // X and Y are not used: the sector sits at the rectangle's centre.
        e->X = 10;
        e->Y = 20;
        e->RaioMaior = caso.raioMaior;
        e->RaioMenor = caso.raioMenor;
        e->AngI = 0.0;
        // An arc from east (0) counter-clockwise to north (π/2). The expected bearings are 360°
        // and 450°.
        e->AngF = PI / 2.0;
        e->CorLinha = 0x0000FF;
        e->CorFundo = 0xFF0000;
        e->EstiloLinha = 3;
        e->EstiloFundo = 5;
        s.Elementos.Add(e);

        const auto o = SimboloToGisObjeto(&s, caso.retangulo);
        const auto* a = Como<TGISAreaCircular>(o);
        ASSERT_NE(a, nullptr);
        // TGISElipse is a kind of TGISAreaCircular, so a plain sector must not come out as one.
        EXPECT_EQ(dynamic_cast<const TGISElipse*>(a), nullptr);
        EXPECT_NEAR(a->RaioExterno, MEIA_EXTENSAO_NS, 1e-6);
        EXPECT_NEAR(a->RaioInterno, caso.interno, 1e-6);
        // This holds even for the 1e-320 radius, whose ratio would overflow.
        EXPECT_TRUE(std::isfinite(a->RaioExterno) && std::isfinite(a->RaioInterno));
        // The counter-clockwise end angle becomes the clockwise start bearing.
        EXPECT_NEAR(a->AzimuteInicial, 360.0, 1e-9);
        EXPECT_NEAR(a->AzimuteFinal, 450.0, 1e-9);
        // The object's orientation equals the final bearing in radians, 450° ≈ 7.854.
        EXPECT_NEAR(a->Orientacao(), Radianos(450.0), 1e-12);
        EXPECT_EQ(a->Posicao(), Centro(caso.retangulo));
        EXPECT_EQ(a->Pen.Cor, 0x0000FF);
        EXPECT_EQ(a->Pen.Estilo, 3);
        EXPECT_EQ(a->Brush.Cor, 0xFF0000);
        EXPECT_EQ(a->Brush.Estilo, 5);
    }
}

TEST(ConverteGisObjetoISimbolo, EllipseElementKeepsItsRadiiAsLatitudeSemiAxes)
{
    TSimboloVetorial s;
    auto* e = new TElipse;
    e->RaioMaior = 300.0;
    e->RaioMenor = 120.0;
    // The ellipse's semi-axes are 300 and 120, with no arc.
    e->AngI = e->AngF = 0.0;
    s.Elementos.Add(e);
    const auto o = SimboloToGisObjeto(&s, RET_EXEMPLO);
    const auto* el = Como<TGISElipse>(o);
    ASSERT_NE(el, nullptr);
    // The element's radii are kept as the latitude semi-axes, while the outer and inner radii
    // follow the same rule as for sectors.
    EXPECT_DOUBLE_EQ(el->SemiEixoLatitudeExterno, 300.0);
    EXPECT_DOUBLE_EQ(el->SemiEixoLatitudeInterno, 120.0);
    EXPECT_NEAR(el->RaioExterno, MEIA_EXTENSAO_NS, 1e-6);
    // 120/300 = 0.4 of the half extent.
    EXPECT_NEAR(el->RaioInterno, MEIA_EXTENSAO_NS * 0.4, 1e-6);

    // And back: an ellipse gives an ellipse element with its latitude semi-axes.
    const auto volta = VetorialDe(GisObjetoToSimbolo(el));
    ASSERT_NE(volta, nullptr);
    ASSERT_EQ(volta->Elementos.Count(), 1);
    const auto* setor = ElementoComo<TElipse>(*volta, 0);
    ASSERT_NE(setor, nullptr);
    EXPECT_DOUBLE_EQ(setor->RaioMaior, 300.0);
    EXPECT_DOUBLE_EQ(setor->RaioMenor, 120.0);
}

TEST(ConverteGisObjetoISimbolo, BearingsSurviveTheRoundTrip)
{
    // Bearings come back relative to north: the object's own orientation is
    // added to them.
    const struct {
        double orientacao;  // bearing of the object's orientation
        double inicial, final_;
    } casos[] = {{0.0, 30.0, 120.0}, {0.0, 300.0, 60.0}, {0.0, 90.0, 90.0}, {90.0, 30.0, 120.0}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.orientacao << " " << caso.inicial << " " << caso.final_);
        TGISAreaCircular a;
        // The orientation is given as a bearing and set through MarinhaToGrau and Radianos.
        a.AtribuirOrientacao(Radianos(MarinhaToGrau(caso.orientacao)));
        // The position (100, −200) should reappear as X = Long = −200 and Y = −Lat = −100.
        a.AtribuirPosicao(GISPosicao(100, -200));
        a.AzimuteInicial = caso.inicial;
        a.AzimuteFinal = caso.final_;
        a.RaioExterno = 5.0;
        a.RaioInterno = 2.0;
        a.Pen = TCaneta{0x0000FF, 1, 2};
        a.Brush = TPincel{0x00FF00, 7};

        const auto s = GisObjetoToSimbolo(&a);
        const auto* v = dynamic_cast<const TSimboloVetorial*>(s.get());
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->Elementos.Count(), 1);
        const auto* setor = dynamic_cast<const TSetor*>(v->Elementos[0]);
        ASSERT_NE(setor, nullptr);
        // A circular area that is not an ellipse gives a plain sector.
        EXPECT_EQ(dynamic_cast<const TElipse*>(setor), nullptr);
        EXPECT_EQ(setor->X, -200);
        EXPECT_EQ(setor->Y, -100);
        EXPECT_DOUBLE_EQ(setor->RaioMaior, 5.0);
        EXPECT_DOUBLE_EQ(setor->RaioMenor, 2.0);
        EXPECT_EQ(setor->CorLinha, 0x0000FF);
        EXPECT_EQ(setor->EstiloLinha, 2);
        EXPECT_EQ(setor->CorFundo, 0x00FF00);
        EXPECT_EQ(setor->EstiloFundo, 7);
        EXPECT_FALSE(setor->Fechado);

        // Converting back adds the orientation's bearing to each stored bearing. For example, case
        // {90, 30, 120} gives 120 and 210. The case {0, 300, 60} stays 300 and 60, with no
        // reordering.
        const auto o = SimboloToGisObjeto(s.get(), RET_EXEMPLO);
        const auto* volta = Como<TGISAreaCircular>(o);
        ASSERT_NE(volta, nullptr);
        EXPECT_NEAR(volta->AzimuteInicial, caso.orientacao + caso.inicial, 1e-9);
        EXPECT_NEAR(volta->AzimuteFinal, caso.orientacao + caso.final_, 1e-9);
    }
}

// ---------------------------------------------------------------------------
// Map objects to symbols

TEST(ConverteGisObjetoISimbolo, LinesGiveOnePolygonPerPart)
{
    TGISArea area;
    area.Pen = TCaneta{0x0000FF, 1, 1};
    area.Brush = TPincel{0x00FF00, 4};
    area.AtribuirPosicao(GISPosicao(100, 200));
    // The parts hold offsets from the position. The world point (100 + 0, 200 + 0) becomes the
    // drawing point (200, −100).
    area.Partes.Add(new TGISPosicaoList({{0, 0}, {10, 0}, {10, 10}}));
    area.Partes.Add(new TGISPosicaoList({{-5, -5}, {-5, 5}, {5, 5}, {5, -5}}));
    // The bounds are computed only after both parts are in place.
    area.CalcularLimites();

    const auto s = VetorialDe(GisObjetoToSimbolo(&area));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Elementos.Count(), 2);
    const auto* p0 = ElementoComo<TPoligono>(*s, 0);
    const auto* p1 = ElementoComo<TPoligono>(*s, 1);
    ASSERT_TRUE(p0 && p1);
    // World (Lat, Long) -> drawing (Long, -Lat).
    EXPECT_EQ(PontosDe(*p0), (std::vector<TPoint>{{200, -100}, {200, -110}, {210, -110}}));
    EXPECT_EQ(PontosDe(*p1), (std::vector<TPoint>{{195, -95}, {205, -95}, {205, -105}, {195, -105}}));
    for (const TPoligono* p : {p0, p1}) {
        // An area gives closed polygons, each carrying the area's pen and brush.
        EXPECT_TRUE(p->Fechado);
        EXPECT_EQ(p->CorLinha, 0x0000FF);
        EXPECT_EQ(p->EstiloLinha, 1);
        EXPECT_EQ(p->CorFundo, 0x00FF00);
        EXPECT_EQ(p->EstiloFundo, 4);
    }

    // A turned line gives its world vertices; an open line keeps the fill
    // fields as created; an empty part gives a polygon without points.
    TGISLinha linha;
    linha.Pen = TCaneta{0x112233, 1, 3};
    linha.AtribuirPosicao(GISPosicao(0, 1000));
    // A quarter turn moves the offset (0, 100) to the world point (100, 1000), which becomes the
    // drawing point (1000, −100).
    linha.AtribuirOrientacao(PI / 2.0);
    linha.Partes.Add(new TGISPosicaoList({{0, 100}}));
    linha.Partes.Add(new TGISPosicaoList);
    const auto sl = VetorialDe(GisObjetoToSimbolo(&linha));
    ASSERT_NE(sl, nullptr);
    ASSERT_EQ(sl->Elementos.Count(), 2);
    const auto* q = ElementoComo<TPoligono>(*sl, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->Fechado);
    EXPECT_EQ(q->CorLinha, 0x112233);
    EXPECT_EQ(q->EstiloLinha, 3);
    // A line has no brush, so the fill fields stay as a new TPoligono has them.
    EXPECT_EQ(q->CorFundo, TPoligono().CorFundo);
    EXPECT_EQ(q->EstiloFundo, TPoligono().EstiloFundo);
    const TGISPosicao w = linha.ObterPonto(0, 0);
    EXPECT_EQ(w, GISPosicao(100, 1000));
    EXPECT_EQ(PontosDe(*q), (std::vector<TPoint>{{1000, -100}}));
    const auto* vazio = ElementoComo<TPoligono>(*sl, 1);
    ASSERT_NE(vazio, nullptr);
    // An empty part still gives a polygon, so the element count matches the part count.
    EXPECT_EQ(vazio->ObterListaPosicao().Count(), 0);

    // A corridor is a line: open polygons.
    TGISCorredor corredor;
    corredor.Partes.Add(new TGISPosicaoList({{0, 0}, {5, 5}}));
    const auto sc = VetorialDe(GisObjetoToSimbolo(&corredor));
    ASSERT_NE(sc, nullptr);
    ASSERT_EQ(sc->Elementos.Count(), 1);
    // A corridor is treated as a line, so its polygon is open.
    EXPECT_FALSE(ElementoComo<TPoligono>(*sc, 0)->Fechado);

    TGISLinha semPartes;
    const auto sv = VetorialDe(GisObjetoToSimbolo(&semPartes));
    ASSERT_NE(sv, nullptr);
    // A line with no parts gives a vector symbol with no elements, not nullptr.
    EXPECT_EQ(sv->Elementos.Count(), 0);
}

TEST(ConverteGisObjetoISimbolo, PointsAndTextsGiveOneElement)
{
    // Every shape listed here becomes a plain point element, and only the colour and place are
    // kept.
    for (TForma forma : {gisCruz, gisCirculo, gisQuadrado, gisTriangulo}) {
        SCOPED_TRACE(int(forma));
        TGISPonto p;
        p.Forma = forma;
        p.AtribuirCor(0x00AA55);
        p.AtribuirPosicao(GISPosicao(-30, 45));
        const auto s = VetorialDe(GisObjetoToSimbolo(&p));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->Elementos.Count(), 1);
        const auto* e = ElementoComo<TPonto>(*s, 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Cor, 0x00AA55);
        EXPECT_EQ(e->X, 45);
        // The position (−30, 45) maps to X = Long = 45 and Y = −Lat = 30.
        EXPECT_EQ(e->Y, 30);
    }

    // Whole degrees to tenths within one turn.
    const struct {
        // Degrees times ten, brought into 0…3599. For example, 725 → 7250 − 7200 = 50, −90 → −900
        // + 3600 = 2700 and −725 → −7250 + 7200 = −50 → 3550.
        int angulo;
        uint16_t orientacao;
    } casos[] = {{0, 0}, {90, 900}, {-90, 2700}, {360, 0}, {725, 50}, {-725, 3550}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.angulo);
        TGISTexto t;
        t.Texto = QStringLiteral("Rio");
        t.Fonte.Fonte.setFamily(QStringLiteral("Monospace"));
        t.Fonte.Cor = 0x0000FF;
        t.AlinhamentoHorizontal = 1;
        t.AlinhamentoVertical = 0;
        t.Angulo = caso.angulo;
        t.AtribuirPosicao(GISPosicao(12, -34));
        const auto s = VetorialDe(GisObjetoToSimbolo(&t));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->Elementos.Count(), 1);
        const auto* e = ElementoComo<TTexto>(*s, 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Orientacao, caso.orientacao);
        EXPECT_EQ(e->Texto, QStringLiteral("Rio"));
        EXPECT_EQ(e->Fonte, t.Fonte);
        EXPECT_EQ(e->AlinhamentoHorizontal, 1);
        EXPECT_EQ(e->AlinhamentoVertical, 0);
        EXPECT_EQ(e->X, -34);
        // The position (12, −34) maps to X = −34 and Y = −12.
        EXPECT_EQ(e->Y, -12);
    }
}

TEST(ConverteGisObjetoISimbolo, UnconvertibleObjectsGiveAnEmptyVectorSymbol)
{
    TGISComposto composto;
    composto.Objetos.Add(new TGISPonto);
    TGISPonto simbolo;
    simbolo.Forma = gisSimbolo;
    simbolo.Simbolo = 3;
    // A null object, a composite and a point drawn as a table symbol each give an empty vector
    // symbol rather than nullptr, unlike SimboloToGisObjeto.
    for (const TGISObjeto* o : {static_cast<const TGISObjeto*>(nullptr), static_cast<const TGISObjeto*>(&composto),
                                static_cast<const TGISObjeto*>(&simbolo)}) {
        const auto s = GisObjetoToSimbolo(o);
        const auto* v = dynamic_cast<const TSimboloVetorial*>(s.get());
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Elementos.Count(), 0);
    }
}

// ---------------------------------------------------------------------------
// Font and picture symbols

TEST(ConverteGisObjetoISimbolo, FontSymbolAndFontPointConvertBothWays)
{
    TSimboloFonte f;
    f.Caractere = 0xC1;  // "Á" in Latin-1
    f.Fonte.setFamily(QStringLiteral("Serif"));
    f.Fonte.setBold(true);
    // The proportion is not carried over: it comes back as 1.0.
    f.Proporcao = 0.5;
    const auto o = SimboloToGisObjeto(&f, RET_EXEMPLO);
    const auto* p = Como<TGISPonto>(o);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Forma, gisFonte);
    EXPECT_EQ(p->Letra, QChar(0xC1));
    EXPECT_EQ(p->Fonte.Fonte, f.Fonte);
    // The rectangle is not used: the point stays where it was created.
    EXPECT_EQ(p->Posicao(), GISPosicao(0, 0));

    const auto s = GisObjetoToSimbolo(p);
    const auto* volta = dynamic_cast<const TSimboloFonte*>(s.get());
    ASSERT_NE(volta, nullptr);
    EXPECT_EQ(volta->Caractere, 0xC1);
    EXPECT_EQ(volta->Fonte, f.Fonte);
    // The map point has no proportion, so the symbol gets 1.0.
    EXPECT_EQ(volta->Proporcao, 1.0);

    // A letter that no 8-bit character holds cannot become a font symbol.
    TGISPonto euro;
    euro.Forma = gisFonte;
    euro.Letra = QChar(0x20AC);
    // The conversion throws EConvertError instead of storing a truncated character.
    EXPECT_THROW(GisObjetoToSimbolo(&euro), EConvertError);
}

class ConverteGisObjetoISimboloImagem : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder holding a 3×2 red PNG. QTemporaryDir removes the
    // folder when the fixture is destroyed.
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs.
        ASSERT_TRUE(pasta.isValid());
        QImage imagem(3, 2, QImage::Format_RGB32);
        imagem.fill(Qt::red);
        ASSERT_TRUE(imagem.save(pasta.filePath(QStringLiteral("marco.png"))));
    }
    QTemporaryDir pasta;
};

TEST_F(ConverteGisObjetoISimboloImagem, PictureSymbolAndPictureObjectConvertBothWays)
{
    QFile geo(pasta.filePath(QStringLiteral("marco.geo")));
    ASSERT_TRUE(geo.open(QIODevice::WriteOnly));
    // The sidecar shares the picture's base name. Its four numbers are the world rectangle that
    // the test expects from Area().
    geo.write("-10 -20 30 40\r\n");
    geo.close();

    TSimboloGrafico g;
    // A relative name read from a table belongs to the table's folder.
    g.LerArquivo(QStringLiteral("marco.png"), pasta.path());
    ASSERT_FALSE(g.Imagem.isNull());
    const auto o = SimboloToGisObjeto(&g, RET_EXEMPLO);
    const auto* imagem = Como<TGISImagem>(o);
    ASSERT_NE(imagem, nullptr);
    EXPECT_EQ(imagem->Bitmap.size(), QSize(3, 2));
    // The world rectangle comes from the ".geo" file, not from the caller.
    EXPECT_EQ(imagem->Area(), GISRet(-10, -20, 30, 40));

    const auto s = GisObjetoToSimbolo(imagem);
    const auto* volta = dynamic_cast<const TSimboloGrafico*>(s.get());
    ASSERT_NE(volta, nullptr);
    // Converting back keeps the file name and reloads a picture of the same size.
    EXPECT_EQ(volta->NomeArquivo, imagem->Arquivo);
    EXPECT_EQ(volta->Imagem.size(), QSize(3, 2));
}

TEST_F(ConverteGisObjetoISimboloImagem, MissingPictureFileGivesTheDefaultPicture)
{
    TSimboloGrafico g;
    // A missing file still gives a picture object.
    g.LerArquivo(pasta.filePath(QStringLiteral("nenhum.png")));
    const auto o = SimboloToGisObjeto(&g, RET_EXEMPLO);
    const auto* imagem = Como<TGISImagem>(o);
    ASSERT_NE(imagem, nullptr);
    // That object carries a 100×100 default bitmap.
    EXPECT_EQ(imagem->Bitmap.size(), QSize(100, 100));

    TGISImagem semArquivo;
    semArquivo.Arquivo = pasta.filePath(QStringLiteral("nenhum.png"));
    const auto s = GisObjetoToSimbolo(&semArquivo);
    const auto* volta = dynamic_cast<const TSimboloGrafico*>(s.get());
    ASSERT_NE(volta, nullptr);
    // In the other direction, a missing file gives a symbol with a null image, not the default.
    EXPECT_TRUE(volta->Imagem.isNull());
}

// ---------------------------------------------------------------------------
// The list form

// A point that counts its destructions, to see which objects a list frees.
struct TPontoContado : TGISPonto {
    // The referenced counter must outlive the point. It is increased by one on each destruction.
    explicit TPontoContado(int& contador) : m_contador(contador) {}
    ~TPontoContado() override { ++m_contador; }
    // A reference to the caller's counter.
    int& m_contador;
};

TEST(ConverteGisObjetoISimbolo, ListIsReplacedByVectorSymbolsAndAppendedToByOthers)
{
    int liberados = 0;
    TGISObjetoList lista;
    lista.Add(new TPontoContado(liberados));
    lista.Add(new TPontoContado(liberados));

    TSimboloVetorial dois;
    dois.Elementos.Add(NovoPonto(0, 0, 0));
    dois.Elementos.Add(NovoPoligono({{0, 0}, {10, 10}}));
    // A vector symbol replaces the list's contents. Both old points are destroyed (liberados = 2),
    // and one new object is added per element, in order.
    SimboloToGisObjetoList(&dois, lista, RET_EXEMPLO);
    EXPECT_EQ(liberados, 2);
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_NE(dynamic_cast<TGISPonto*>(lista[0]), nullptr);
    EXPECT_NE(dynamic_cast<TGISLinha*>(lista[1]), nullptr);

    TSimboloFonte fonte;
    // Font and picture symbols append one object each and keep what is already in the list.
    SimboloToGisObjetoList(&fonte, lista, RET_EXEMPLO);
    ASSERT_EQ(lista.Count(), 3);
    EXPECT_EQ(dynamic_cast<TGISPonto*>(lista[2])->Forma, gisFonte);
    TSimboloGrafico grafico;
    SimboloToGisObjetoList(&grafico, lista, RET_EXEMPLO);
    ASSERT_EQ(lista.Count(), 4);
    EXPECT_NE(dynamic_cast<TGISImagem*>(lista[3]), nullptr);

    TSimboloComposto composto;
    SimboloToGisObjetoList(&composto, lista, RET_EXEMPLO);
    // A composite symbol and a null symbol leave the list as it is.
    SimboloToGisObjetoList(nullptr, lista, RET_EXEMPLO);
    EXPECT_EQ(lista.Count(), 4);

    lista.Add(new TPontoContado(liberados));
    TSimboloVetorial vazio;
    // An empty vector symbol still replaces the list: the list ends up empty and the third counted
    // point is freed, so liberados = 3.
    SimboloToGisObjetoList(&vazio, lista, RET_EXEMPLO);
    EXPECT_EQ(lista.Count(), 0);
    EXPECT_EQ(liberados, 3);
}

// ---------------------------------------------------------------------------
// Coordinates beyond 32 bits

TEST(ConverteGisObjetoISimbolo, CoordinateBeyond32BitsIsAnErrorNotAWrappedPosition)
{
    constexpr int MIN = std::numeric_limits<int>::min();
    constexpr int MAX = std::numeric_limits<int>::max();
    // s = 2^32 - 1 and the centres truncate to 0: the vertex (1, 1) lands
    // 2^32 - 1 arc-seconds from the centre.
    const TGISRet enorme = GISRet(MIN, MIN, MAX, MAX);
    TSimboloVetorial s;
    s.Elementos.Add(NovoPoligono({{0, 0}, {1, 1}}));
    // The out-of-range position is reported as EMathError rather than wrapped into an int.
    EXPECT_THROW(SimboloToGisObjeto(&s, enorme), EMathError);

    TGISObjetoList lista;
    auto* antigo = new TGISPonto;
    lista.Add(antigo);
    // If the conversion fails, the list is left untouched: the old point stays and is not freed.
    EXPECT_THROW(SimboloToGisObjetoList(&s, lista, enorme), EMathError);
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista[0], antigo);

    // The drawing plane's y is -Lat, which the lowest latitude does not have.
    TGISPonto sul;
    sul.AtribuirPosicao(GISPosicao(MIN, 0));
    // The position (MIN, 0) cannot be written as Y = −Lat in an int, so the conversion throws.
    EXPECT_THROW(GisObjetoToSimbolo(&sul), EMathError);
}

// ---------------------------------------------------------------------------
// Hostile symbol files

TEST(ConverteGisObjetoISimbolo, DamagedSymbolFilesConvertOrFailWithOurErrors)
{
    // Extreme values a file may carry, then random edits of them; whatever
    // reads is converted into rectangles up to the whole 32-bit plane and
    // back.
    const QString base = QStringLiteral(
        "<FiguraVet>\r\n"
        "<Ponto X=\"-2147483646\" Y=\"2147483645\" Cor=\"FF0000\"/>\r\n"
        "<Setor X=\"5\" Y=\"-7\" Fechado=\"S\" RaioMaior=\"10.50\" RaioMenor=\"2.25\" AngI=\"0.00\" "
        "AngF=\"3.14\" CorLinha=\"0000FF\" CorFundo=\"00FF00\" EstiloLinha=\"2\" EstiloFundo=\"0\"/>\r\n"
        "<Poligono Fechado=\"S\" CorLinha=\"0\" CorFundo=\"0\" EstiloLinha=\"2\" EstiloFundo=\"0\">"
        "<Ponto X=\"0\" Y=\"0\"/><Ponto X=\"2147483647\" Y=\"-2147483648\"/></Poligono>\r\n"
        "<Texto X=\"1\" Y=\"2\" Cor=\"0\" Fonte=\"Serif\" Tamanho=\"10\" Texto=\"a\" Orientacao=\"3599\" "
        "AlinhamentoVertical=\"0\" AlinhamentoHorizontal=\"2\"/>\r\n"
        "</FiguraVet>\r\n");
    // The characters that mutations draw from: digits, number signs, quotes, tag characters and
    // parts of the element names.
    const QString alfabeto = QStringLiteral("0123456789-.,eE\"<>/= SNPontoSetorPoligonoTextoXY");
    constexpr int MIN = std::numeric_limits<int>::min();
    constexpr int MAX = std::numeric_limits<int>::max();
    // The rectangles include the whole int range in both corner orders, a zero-size rectangle and
    // GIS_MUNDO.
    const TGISRet retangulos[] = {RET_EXEMPLO, GISRet(MIN, MIN, MAX, MAX), GISRet(MAX, MAX, MIN, MIN),
                                  GISRet(0, 0, 0, 0), GIS_MUNDO};
    // A fixed seed makes every run apply the same mutations.
    std::mt19937 rng(15);
    QString texto = base;
    // The round count comes from RodadasDeVarredura, called with 1500.
    const int rodadas = RodadasDeVarredura(1500);
    for (int i = 0; i < rodadas; ++i) {
        // Every eighth round starts again from the unchanged base, so the edits do not pile up
        // without limit.
        texto = (i % 8 == 0) ? base : Mutar(rng, texto, alfabeto);
        // Reading sits in the outer call and each rectangle's conversion in an inner call of its
        // own, so each rectangle is checked separately.
        SoExcecoesNossas(texto, [&] {
            TSimboloVetorial s;
            s.Atualizar(texto);
            for (const TGISRet& r : retangulos) {
                SoExcecoesNossas(texto, [&] {
                    const auto o = SimboloToGisObjeto(&s, r);
                    // nullptr is an expected outcome when nothing converts.
                    if (!o)
                        return;
                    // Both the whole object and each member of a composite are converted back.
                    const auto volta = GisObjetoToSimbolo(o.get());
                    if (const auto* c = dynamic_cast<const TGISComposto*>(o.get()))
                        for (const TGISObjeto* parte : c->Objetos)
                            GisObjetoToSimbolo(parte);
                });
            }
        });
    }
}

}  // namespace
