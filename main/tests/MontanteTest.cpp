// The upstream tracer over layers of real map objects: which reaches and
// basins it collects, the measures of the clicked point, the marker, the
// results shown, and the marking of stations.
#include "torvelin/Montante.h"

#include "halvium/TabelaDeCores.h"
#include "halvium/VisualizadorInformacoes.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "telvarn/GISBase.h"
#include "telvarn/GISElementos.h"
#include "telvarn/GISProjecao.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// Positions are offsets in arc-seconds from 14°30'S 44°30'W.
constexpr int kLat0 = -52200, kLong0 = -160200;
// Turns an offset in arc-seconds into an absolute position by adding it to kLat0 and kLong0. For
// example, P(0, 600) lies 600 arc-seconds (10 minutes) east of the origin. kLat0 is -52200 = -(14
// * 3600 + 30 * 60). The viewer test checks that P(0, 0) is shown as 14º 30' 00'' S and 044º 30'
// 00'' W.
TGISPosicao P(int lat, int lon)
{
    return TGISPosicao{kLat0 + lat, kLong0 + lon};
}

// Builds a line with a single part that holds the points in the given order. An empty list leaves
// the line with no part at all, which the test of reaches without parts relies on. CalcularLimites
// runs in both cases.
TGISLinha* Linha(const QVector<TGISPosicao>& pontos)
{
    auto* l = new TGISLinha;
    if (!pontos.isEmpty()) {
        l->Partes.Add(new TGISPosicaoList);
        for (int i = 0; i < pontos.size(); ++i)
            l->InserirPonto(0, i, pontos[i]);
    }
    l->CalcularLimites();
    return l;
}

// Adds a reach to layer c. A null cobacia, area or comp adds no field at all, which is not the
// same as a blank value: semCodigo has no COBACIA field, while the blank-code test adds "   ".
// Every reach starts with colour 0x112233, so the tests can check that a colour was given back.
TGISLinha* Trecho(TGISCamada& c, const QString& cobacia, const QString& cotrecho, const QVector<TGISPosicao>& pontos,
                  const QString& area = QString(), const QString& comp = QString())
{
    TGISLinha* l = Linha(pontos);
    if (!cobacia.isNull())
        l->Informacoes.Adicionar("COBACIA", cobacia);
    l->Informacoes.Adicionar("COTRECHO", cotrecho);
    if (!area.isNull())
        l->Informacoes.Adicionar("NUAREACONT", area);
    if (!comp.isNull())
        l->Informacoes.Adicionar("NUCOMPTREC", comp);
    l->AtribuirCor(0x112233);
    c.Objetos.Add(l);
    return l;
}

// A small network: reach 7742 runs east from its mouth at (0, 0) to (0, 600);
// 77421 and 774213 continue the main stem east, 77422 is a tributary going
// north from (0, 600); 7741 lies downstream, 7743 and 7752 elsewhere.
class MontanteTest : public ::testing::Test {
protected:
    // Upstream of 7742 the areas sum to 3M + 4M + 1M = 8M and the lengths to 500 + 400 + 300 =
    // 1200. The main stem alone (77421 and 774213) is 800 long. The measure tests build their
    // expected values from these totals.
    void SetUp() override
    {
        // The downstream reach ends at (0, 0), the mouth of the clicked reach, so it touches the
        // trace but must never join it.
        jusante = Trecho(rios, "7741", "1", {P(0, -600), P(0, 0)}, "5000000", "1000");
        clicado = Trecho(rios, "7742", "2", {P(0, 0), P(0, 300), P(0, 600)}, "2000000", "600");
        t77421 = Trecho(rios, "77421", "3", {P(0, 600), P(0, 1200)}, "3000000", "500");
        t77422 = Trecho(rios, "77422", "4", {P(0, 600), P(600, 600)}, "4000000", "400");
        t774213 = Trecho(rios, "774213", "5", {P(0, 1200), P(0, 1800)}, "1000000", "300");
        // 7743 and 7752 carry codes that are not upstream of 7742; any trace that took them in
        // would show up in the reach lists and colours.
        Trecho(rios, "7743", "6", {P(-600, 0), P(-1200, 0)}, "1", "1");
        Trecho(rios, "7752", "7", {P(-600, 600), P(-1200, 600)}, "1", "1");
        // A line with no COBACIA field at all, kept for the test of lines that are not reaches.
        semCodigo = Trecho(rios, QString(), "8", {P(100, 100), P(200, 200)});
        camadas = {&rios};
    }

    TGISCamada rios{"Hidrografia"};
    TGISLinha *jusante, *clicado, *t77421, *t77422, *t774213, *semCodigo;
    QList<TGISCamada*> camadas;
    TMontante m;
};

// Each refused call (no object, no layers, a point instead of a line) returns false. The layer
// still holds 8 objects, so no marker was added.
TEST_F(MontanteTest, RefusesWhatIsNotAReach)
{
    TGISPonto ponto;
    EXPECT_FALSE(m.Executar(P(0, 0), nullptr, camadas));
    EXPECT_FALSE(m.Executar(P(0, 0), clicado, {}));
    EXPECT_FALSE(m.Executar(P(0, 0), &ponto, camadas));
    EXPECT_EQ(rios.Objetos.Count(), 8);
}

TEST_F(MontanteTest, CollectsUpstreamReachesInListOrder)
{
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    // The reaches come back in layer order, not in upstream order, and the clicked reach comes
    // first.
    EXPECT_EQ(m.Trechos, (std::vector<TGISObjeto*>{clicado, t77421, t77422, t774213}));
    EXPECT_EQ(m.Trecho, clicado);
    EXPECT_EQ(m.Camada, &rios);
    for (TGISObjeto* o : m.Trechos)
        EXPECT_EQ(o->ObterCor(), m.CorDestaque);
    // The downstream reach keeps its own colour: only reaches upstream are highlighted.
    EXPECT_EQ(jusante->ObterCor(), 0x112233);
    // The marker stands first in the reach layer, with the reach's attributes.
    ASSERT_EQ(rios.Objetos.Count(), 9);
    // The marker is inserted at index 0 of the reach layer, so later traces and colour checks must
    // step over it.
    EXPECT_EQ(rios.Objetos[0], m.Marcador());
    EXPECT_EQ(m.Marcador()->Posicao(), P(0, 0));
    EXPECT_EQ(m.Marcador()->Informacoes.ObterValorCampoPorNome("COBACIA"), "7742");
    // Limites holds every upstream box, widened.
    EXPECT_TRUE(Contem(m.Limites, t77422->Area()));
    EXPECT_TRUE(Contem(m.Limites, t774213->Area()));
    // P(0, -10) lies west of every upstream reach box, since clicado starts at longitude 0. Its
    // presence inside Limites proves the box was widened past the reaches.
    EXPECT_TRUE(PertenceRect(m.Limites, P(0, -10)));

    // A second trace works on the same layer (the marker does not count).
    ASSERT_TRUE(m.Executar(P(0, 900), t77421, camadas));
    // 77422 joins the main stem inside unit 7742, above 77421.
    EXPECT_EQ(m.Trechos, (std::vector<TGISObjeto*>{t77421, t77422, t774213}));
    // clicado is not in the second trace, so it takes back its own colour.
    EXPECT_EQ(clicado->ObterCor(), 0x112233);
    // Still 9 objects: the second trace reuses the one marker rather than adding another.
    EXPECT_EQ(rios.Objetos.Count(), 9);

    // Limpar takes the marker out of the layer, gives every reach its colour back, empties Trechos
    // and sets the area to zero.
    m.Limpar();
    EXPECT_EQ(rios.Objetos.Count(), 8);
    EXPECT_EQ(rios.Objetos.IndexOf(m.Marcador()), -1);
    for (TGISObjeto* o : rios.Objetos)
        EXPECT_EQ(o->ObterCor(), 0x112233);
    EXPECT_TRUE(m.Trechos.empty());
    EXPECT_EQ(m.AreaDrenagem, 0.0);
}

TEST_F(MontanteTest, MeasuresWithTheShareOfTheClickedReach)
{
    struct {
        TGISPosicao clique;
        double s;
    } casos[] = {{P(0, 0), 1.0}, {P(5, 300), 0.5}, {P(0, 600), 0.0}, {P(-8, 150), 0.75}};
    for (const auto& c : casos) {
        ASSERT_TRUE(m.Executar(c.clique, clicado, camadas));
        EXPECT_NEAR(m.Parcela, c.s, 1e-3);
        EXPECT_NEAR(m.AreaDrenagem, (8000000 + 2000000 * c.s) / 1e6, 1e-3);
        // Main stem: 77421 and 774213; 77422 is a tributary.
        EXPECT_NEAR(m.CompRio, 800 + 600 * c.s, 0.5);
        // Density divides the total upstream length by 1000 and then by the area. At the mouth (s
        // = 1) this is 1800 / 1000 / 10 = 0.18, the figure the viewer test shows.
        EXPECT_NEAR(m.DensidadeDrenagem, (1200 + 600 * c.s) / 1000 / m.AreaDrenagem, 1e-6);
    }
    // The last case, P(-8, 150), falls in the first segment (0 to 300). P(0, 450) falls in the
    // second, so the index is 1.
    EXPECT_EQ(m.IndiceSegmento, 0);
    ASSERT_TRUE(m.Executar(P(0, 450), clicado, camadas));
    EXPECT_EQ(m.IndiceSegmento, 1);
}

TEST_F(MontanteTest, UpstreamEndFoundWhicheverWayTheReachIsDrawn)
{
    // Drawn from its source: p[0] is the end the tributaries meet.
    TGISLinha* invertido = Trecho(rios, "7744", "9", {P(3000, 600), P(3000, 0)}, "2000000", "600");
    Trecho(rios, "77441", "10", {P(3000, 600), P(3000, 1200)}, "1000000", "600");
    ASSERT_TRUE(m.Executar(P(3000, 150), invertido, camadas));
    EXPECT_NEAR(m.Parcela, 0.75, 1e-3);
    // A headwater reach: its first position is taken as the source.
    TGISLinha* cabeceira = Trecho(rios, "7746", "11", {P(4000, 0), P(4000, 400)}, "1000000", "400");
    ASSERT_TRUE(m.Executar(P(4000, 100), cabeceira, camadas));
    EXPECT_EQ(m.Trechos.size(), 1u);
    EXPECT_NEAR(m.Parcela, 0.25, 1e-3);
    EXPECT_NEAR(m.AreaDrenagem, 0.25, 1e-3);
}

TEST_F(MontanteTest, NumbersWithCommaOrPointAndBlanks)
{
    // The values have blanks around them and use either separator. The sum is 2,000,000 +
    // 3,000,000.5 + 4,000,000.5 + 1,000,000 = 10,000,001, and divided by 1e6 this gives 10.000001
    // whatever the current decimal separator is.
    t77421->Informacoes.Adicionar("NUAREACONT", " 3000000,5 ");
    t77422->Informacoes.Adicionar("NUAREACONT", "4000000.5");
    for (QChar sep : {QChar('.'), QChar(',')}) {
        TSeparadorDecimalTemporario s(sep);
        ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
        EXPECT_NEAR(m.AreaDrenagem, 10.000001, 1e-9);
    }
    t77422->Informacoes.Adicionar("NUAREACONT", "quatro");
    // A text that is no number makes Executar throw EConvertError. The check after it requires
    // that no override cursor is left set once the exception has passed.
    EXPECT_THROW(m.Executar(P(0, 0), clicado, camadas), EConvertError);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MontanteTest, ZeroAreaGivesZeroDensity)
{
    for (TGISLinha* l : {clicado, t77421, t77422, t774213})
        l->Informacoes.Adicionar("NUAREACONT", "0");
    // With every area at zero, density must come out as zero rather than a division by zero, while
    // the length is still measured.
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    EXPECT_EQ(m.AreaDrenagem, 0.0);
    EXPECT_EQ(m.DensidadeDrenagem, 0.0);
    EXPECT_GT(m.CompRio, 0.0);
}

TEST_F(MontanteTest, ReachWithoutPartsOrWithOnePosition)
{
    TGISLinha* vazio = Trecho(rios, "7746", "20", {}, "1000000", "100");
    // A reach with no parts still traces: segment 0, and with no length to split, the whole area
    // of 1,000,000 / 1e6 = 1.0 counts.
    ASSERT_TRUE(m.Executar(P(10, 10), vazio, camadas));
    EXPECT_EQ(m.IndiceSegmento, 0);
    EXPECT_NEAR(m.AreaDrenagem, 1.0, 1e-9);  // no length: the whole reach counts
    // With no positions there is nothing to measure to, so the distance is infinite.
    EXPECT_TRUE(std::isinf(TMontante::DistanciaPontoLinha(vazio, P(0, 0))));

    TGISLinha* um = Trecho(rios, "7748", "21", {P(60, 0)}, "1000000", "100");
    ASSERT_TRUE(m.Executar(P(10, 10), um, camadas));
    EXPECT_EQ(m.IndiceSegmento, 0);
    // The one position lies 60 arc-seconds of latitude from the point, which measures 1.0. This is
    // the same scale as the "nm" distances in the station tests.
    EXPECT_NEAR(TMontante::DistanciaPontoLinha(um, P(0, 0)), 1.0, 0.01);
}

// A line without an Otto code (a blank one, or none: a pipeline, a canal)
// is no reach: nothing is traced, and a trace that stands stays as it was.
TEST_F(MontanteTest, LineWithoutCodeIsNoReachAndChangesNothing)
{
    // Adding branco makes 9 objects, so 9 below means no marker was added.
    TGISLinha* branco = Trecho(rios, "   ", "9", {P(300, 300), P(400, 400)}, "1000000", "100");
    TVisualizadorInformacoes v;
    m.Visualizador = &v;
    for (TGISLinha* l : {branco, semCodigo}) {
        EXPECT_FALSE(m.Executar(P(300, 300), l, camadas));
        EXPECT_TRUE(m.Trechos.empty());
        EXPECT_EQ(m.Trecho, nullptr);
        EXPECT_EQ(m.Camada, nullptr);
        EXPECT_EQ(m.AreaDrenagem, 0.0);
        EXPECT_EQ(rios.Objetos.Count(), 9);  // no marker
        for (TGISObjeto* o : rios.Objetos)
            EXPECT_EQ(o->ObterCor(), 0x112233);
        EXPECT_TRUE(v.Informacoes().isEmpty());  // no area shown
    }

    // After a real trace there are 10 objects: 8 reaches, branco and the marker. Each failing call
    // below must leave the trace, the marker, the highlight and the viewer lines exactly as they
    // were.
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    const std::vector<TGISObjeto*> trechos = m.Trechos;
    const double area = m.AreaDrenagem;
    const TGISRet limites = m.Limites;
    const QStringList mostradas = v.Informacoes();
    ASSERT_GT(area, 0.0);
    for (TGISLinha* l : {branco, semCodigo}) {
        EXPECT_FALSE(m.Executar(P(300, 300), l, camadas));
        EXPECT_EQ(m.Trechos, trechos);
        EXPECT_EQ(m.Trecho, clicado);
        EXPECT_EQ(m.AreaDrenagem, area);
        EXPECT_EQ(m.Limites, limites);
        EXPECT_EQ(m.Marcador()->Posicao(), P(0, 0));
        EXPECT_EQ(rios.Objetos[0], m.Marcador());
        EXPECT_EQ(rios.Objetos.Count(), 10);
        EXPECT_EQ(t77422->ObterCor(), m.CorDestaque);
        EXPECT_EQ(v.Informacoes(), mostradas);
    }
}

TEST_F(MontanteTest, BasinsByTrimmedCodesAndLimitsKeepTheReach)
{
    // The basins sit in their own layer, passed next to the reach layer in the list given to
    // Executar.
    TGISCamada bacias{"OttoBacia"};
    auto bacia = [&](const QString& codigo, const QVector<TGISPosicao>& pontos) {
        auto* a = new TGISArea;
        a->Partes.Add(new TGISPosicaoList);
        for (int i = 0; i < pontos.size(); ++i)
            a->InserirPonto(0, i, pontos[i]);
        a->CalcularLimites();
        a->Informacoes.Adicionar("COBACIA", codigo);
        bacias.Objetos.Add(a);
        return a;
    };
    // The blanks around " 77421 " must be trimmed for this basin to match the upstream reach
    // 77421.
    TGISArea* b1 = bacia(" 77421 ", {P(-100, 600), P(100, 600), P(100, 1300)});
    TGISArea* b2 = bacia("7743", {P(-100, 0), P(-1300, 0), P(-1300, 100)});
    // A small basin far to the north-east of everything.
    TGISArea* b3 = bacia("77429", {P(5000, 5000), P(5100, 5000), P(5100, 5100)});
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, {&rios, &bacias}));
    EXPECT_EQ(m.Bacias, (std::vector<TGISObjeto*>{b1, b3}));
    EXPECT_EQ(b1->ObterCor(), 0x00FFFF);
    EXPECT_TRUE(b1->Visivel);
    // A basin that is not upstream is set to 0xFFFFFF and hidden. After Limpar an upstream basin
    // also goes back to 0xFFFFFF.
    EXPECT_EQ(b2->ObterCor(), 0xFFFFFF);
    EXPECT_FALSE(b2->Visivel);
    // The box holds the reaches and the basins.
    EXPECT_TRUE(Contem(m.Limites, clicado->Area()));
    EXPECT_TRUE(Contem(m.Limites, t77422->Area()));
    EXPECT_TRUE(Contem(m.Limites, b3->Area()));
    m.Limpar();
    EXPECT_EQ(b1->ObterCor(), 0xFFFFFF);
}

TEST_F(MontanteTest, ResultsShownInTheViewer)
{
    TVisualizadorInformacoes v;
    m.Visualizador = &v;
    // With a comma as separator, the area 10, the main stem 800 + 600 = 1400 and the density 1800
    // / 1000 / 10 = 0.18 show as "10,00", "1400,00" and "0,18". The attributes of the clicked
    // reach follow the position.
    TSeparadorDecimalTemporario s(',');
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    const QStringList& l = v.Informacoes();
    ASSERT_GE(l.size(), 9);
    EXPECT_EQ(l[0], "AreaDrenagem=10,00");
    EXPECT_EQ(l[1], "CompRio=1400,00");
    EXPECT_EQ(l[2], "DensidadeDrenagem=0,18");
    EXPECT_EQ(l[3], QString::fromUtf8("Latitude=14º 30' 00'' S"));
    EXPECT_EQ(l[4], QString::fromUtf8("Longitude=044º 30' 00'' W"));
    EXPECT_EQ(l[5], "COBACIA=7742");
    EXPECT_EQ(l[6], "COTRECHO=2");
}

TEST_F(MontanteTest, LayerFreedAfterLimparLeavesTheMarkerAlone)
{
    auto* outra = new TGISCamada("Outra");
    TGISLinha* r = Trecho(*outra, "11", "1", {P(0, 0), P(0, 10)}, "1", "1");
    // The marker goes into the clicked reach's own layer, even though that layer is not in the
    // fixture's list, so the count is 2.
    ASSERT_TRUE(m.Executar(P(0, 0), r, {outra}));
    EXPECT_EQ(outra->Objetos.Count(), 2);
    m.Limpar();
    // Limpar and InvalidarIndice run before the layer is deleted. The next trace over rios must
    // then still find all four reaches.
    m.InvalidarIndice();
    delete outra;  // the marker is no longer in it
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    EXPECT_EQ(m.Trechos.size(), 4u);
}

// --- the trace's colours ----------------------------------------------------

namespace {

// A snapshot of every object's colour, in layer order, which EsperarCores compares by index.
std::vector<TColor> CoresDe(const TGISCamada& c)
{
    std::vector<TColor> r;
    for (const TGISObjeto* o : c.Objetos)
        r.push_back(o->ObterCor());
    return r;
}

// Gives empty bytes when the file cannot be opened, so a missing file fails the isEmpty check.
QByteArray LerBytes(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Reaches of distinct own colours, two of them from a category table, and an
// upstream polygon (an object that takes no highlight).
class CoresDoTracadoTest : public MontanteTest {
protected:
    void SetUp() override
    {
        MontanteTest::SetUp();
        tabela.Cores().Add(0x0A0B0C);
        tabela.Cores().Add(0x0D0E0F);
        int i = 0;
        for (TGISObjeto* o : rios.Objetos)
            o->AtribuirCor(0x010203 * ++i);
        // Table index 0 gives t77422 colour 0x0A0B0C, and index 1 gives jusante colour 0x0D0E0F.
        // The two table-coloured cases check that category colours come back as well as colours
        // given directly.
        t77422->IndiceCor = 0;
        t77422->AtualizarCores(tabela);
        jusante->IndiceCor = 1;
        jusante->AtualizarCores(tabela);
        poligono = new TGISArea;
        // The polygon starts at (0, 1800), the upstream end of 774213, and its code 7742131 is
        // upstream. It is traced, but it cannot take the shared highlight.
        poligono->Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{P(0, 1800), P(0, 2400), P(300, 2400)}));
        poligono->CalcularLimites();
        poligono->Informacoes.Adicionar("COBACIA", "7742131");
        poligono->AtribuirCor(0x445566);
        rios.Objetos.Add(poligono);
        // The snapshot is taken before any trace, so it holds no marker.
        proprias = CoresDe(rios);
    }
    // Every object shows its own colour but those of `destacados`, which show the highlight.
    void EsperarCores(const std::vector<TGISObjeto*>& destacados)
    {
        int i = 0;
        for (TGISObjeto* o : rios.Objetos) {
            // The marker is skipped and i counts only the other objects, so it stays aligned with
            // proprias.
            if (o == m.Marcador())
                continue;
            const bool d = std::find(destacados.begin(), destacados.end(), o) != destacados.end();
            EXPECT_EQ(o->ObterCor(), d ? m.CorDestaque : proprias[size_t(i)]) << i;
            ++i;
        }
    }
    TTabelaDeCores tabela;
    TGISArea* poligono = nullptr;
    std::vector<TColor> proprias;
};

TEST_F(CoresDoTracadoTest, OwnColoursBackAfterLimparAndAfterASecondTrace)
{
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    EXPECT_EQ(m.Trechos, (std::vector<TGISObjeto*>{clicado, t77421, t77422, t774213, poligono}));
    EsperarCores(m.Trechos);
    EXPECT_GT(m.AreaDrenagem, 0.0);  // the measures read the highlight through ObterCor
    m.Limpar();
    EsperarCores({});
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    // Traced from 77421, the result is 77421, 77422, 774213 and the polygon. clicado must show its
    // own colour again.
    ASSERT_TRUE(m.Executar(P(0, 900), t77421, camadas));
    EXPECT_EQ(m.Trechos.size(), 4u);
    EsperarCores(m.Trechos);
    // 77422 has nothing upstream, so the trace holds only itself, and every other object takes
    // back its own colour.
    ASSERT_TRUE(m.Executar(P(300, 600), t77422, camadas));
    EXPECT_EQ(m.Trechos, (std::vector<TGISObjeto*>{t77422}));
    EsperarCores(m.Trechos);
    m.Limpar();
    EsperarCores({});
    EXPECT_EQ(CoresDe(rios), proprias);
}

TEST_F(CoresDoTracadoTest, ColourGivenDuringATraceStaysAfterLimpar)
{
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    // A colour given while a reach is highlighted shows at once through ObterCor, and Limpar keeps
    // it. The untouched t77422 returns to its table colour.
    t77421->AtribuirCor(0x00AA00);
    t774213->IndiceCor = 1;
    t774213->AtualizarCores(tabela);
    EXPECT_EQ(t77421->ObterCor(), 0x00AA00);
    EXPECT_EQ(t774213->ObterCor(), 0x0D0E0F);
    EXPECT_EQ(t77422->ObterCor(), m.CorDestaque);
    m.Limpar();
    EXPECT_EQ(t77421->ObterCor(), 0x00AA00);
    EXPECT_EQ(t774213->ObterCor(), 0x0D0E0F);
    EXPECT_EQ(t77422->ObterCor(), 0x0A0B0C);
}

TEST_F(CoresDoTracadoTest, PaintedOneByOneWhenNoHighlightIsFree)
{
    std::vector<std::unique_ptr<TDestaque>> ocupados;
    // Highlights are started until Iniciar refuses one, at most 10000 times, so that none is free
    // for the trace.
    for (int i = 0; i < 10000; ++i) {
        ocupados.push_back(std::make_unique<TDestaque>());
        if (!ocupados.back()->Iniciar(0x777777))
            break;
    }
    // With no highlight free, Executar must paint each traced object itself. The colours and the
    // measures must match those of the shared highlight.
    ASSERT_FALSE(ocupados.back()->Ativo());
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    EsperarCores({clicado, t77421, t77422, t774213, poligono});
    const double area = m.AreaDrenagem;
    // Freeing the highlights lets the next trace use a shared one again. The area must be the same
    // either way.
    ocupados.clear();
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    EXPECT_EQ(m.AreaDrenagem, area);
    m.Limpar();
    EsperarCores({});
}

// While a trace is shown the layer draws and saves as when its reaches were
// given the highlight's colour.
TEST_F(CoresDoTracadoTest, DrawnAndSavedAsWhenPaintedReachByReach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TGISProjecaoMercator projecao;
    projecao.DoAtribuirAreaTela(TRect{0, 0, 400, 300});
    // The box covers the whole network. The pen width of 3 makes the lines leave enough pixels for
    // a highlight to change the image.
    projecao.FitToRect(TGISRet{P(-1400, -800), P(1000, 2600)});
    auto desenharEGravar = [&](const QString& nome) {
        QImage imagem(400, 300, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        {
            QPainter p(&imagem);
            for (TGISObjeto* o : rios.Objetos)
                o->Desenhar(p, projecao, false);
        }
        // Each stage writes a ShapeFile and an XML file. The checks that follow also read the .cor
        // file written next to the .shp.
        EXPECT_TRUE(rios.Objetos.Gravar(dir.filePath(nome + ".shp"), "ShapeFile"));
        EXPECT_TRUE(rios.Objetos.Gravar(dir.filePath(nome + ".xml"), "XML"));
        return imagem;
    };
    for (TGISObjeto* o : rios.Objetos)
        o->Pen.Largura = 3;
    const QImage antes = desenharEGravar("antes");
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    const QImage destacada = desenharEGravar("destacada");
    // Painting the traced objects by hand must change nothing in the image or the files, compared
    // with the highlight alone.
    for (TGISObjeto* o : m.Trechos)
        o->AtribuirCor(m.CorDestaque);
    const QImage pintada = desenharEGravar("pintada");
    EXPECT_TRUE(destacada == pintada);
    EXPECT_FALSE(destacada == antes);
    for (const char* ext : {".shp", ".cor", ".xml"}) {
        const QByteArray a = LerBytes(dir.filePath(QStringLiteral("destacada") + ext));
        EXPECT_FALSE(a.isEmpty()) << ext;
        EXPECT_EQ(a, LerBytes(dir.filePath(QStringLiteral("pintada") + ext))) << ext;
    }
}

TEST_F(CoresDoTracadoTest, TracedReachFreedBeforeLimpar)
{
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    // The polygon is painted one by one and given back its colour by Limpar:
    // only lines may go while a trace is shown.
    rios.Objetos.Remove(t774213);
    // Two reaches leave the layer while the trace is shown. Limpar must still restore t77421 to
    // proprias[2], its layer position being after jusante and clicado.
    rios.Objetos.Remove(t77422);
    m.Limpar();
    EXPECT_EQ(t77421->ObterCor(), proprias[2]);
    EXPECT_EQ(poligono->ObterCor(), 0x445566);
    ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    // The next trace sees only the reaches still in the layer.
    EXPECT_EQ(m.Trechos, (std::vector<TGISObjeto*>{clicado, t77421, poligono}));
}

TEST_F(CoresDoTracadoTest, TracerGoneBeforeTheLayer)
{
    auto outro = std::make_unique<TMontante>();
    ASSERT_TRUE(outro->Executar(P(0, 0), clicado, camadas));
    // Another trace over one of its reaches.
    ASSERT_TRUE(m.Executar(P(300, 600), t77422, camadas));
    // The layer holds 8 reaches, the polygon and one marker per tracer.
    EXPECT_EQ(rios.Objetos.Count(), 11);  // both markers
    // Dropping the other tracer takes its marker out, and the trace of m keeps its colours.
    outro.reset();
    EXPECT_EQ(rios.Objetos.Count(), 10);
    EsperarCores(m.Trechos);
    m.Limpar();
    EsperarCores({});
}

// --- stations ---------------------------------------------------------------

class MarcacaoTest : public MontanteTest {
protected:
    // A station whose "Trecho Rio" field, when given, holds a reach's COTRECHO. The symbol is set
    // so its change can be checked.
    TGISPonto* Estacao(const TGISPosicao& p, const QString& trechoRio = QString(), int simbolo = 0)
    {
        auto* e = new TGISPonto;
        e->AtribuirPosicao(p);
        e->Simbolo = simbolo;
        e->Informacoes.Adicionar("Nome", "E");
        if (!trechoRio.isEmpty())
            e->Informacoes.Adicionar("Trecho Rio", trechoRio);
        estacoes.Objetos.Add(e);
        return e;
    }
    void SetUp() override
    {
        MontanteTest::SetUp();
        estacoes.AtribuirCor(0x008000);
        estacoes.Visivel = false;
        // Records each "Trecho Rio" value written. Only stations given a reach by distance show up
        // here.
        m.GravarTrechoRio = [this](TGISObjeto* o) { gravados << o->Informacoes.ObterValorCampoPorNome("Trecho Rio"); };
        ASSERT_TRUE(m.Executar(P(0, 0), clicado, camadas));
    }
    TGISCamada estacoes{"Est. Fluviométricas"};
    QStringList gravados;
};

TEST_F(MarcacaoTest, Cases)
{
    // COTRECHO 5 is 774213, which is upstream. The station takes the highlight and is shown, and
    // its symbol goes from 0 to 1.
    TGISPonto* noTrecho = Estacao(P(300, 300), "5", 0);      // names 774213: upstream
    // COTRECHO 7 is 7752, which is not upstream. The station takes the layer colour 0x008000,
    // stays hidden and keeps symbol 0.
    TGISPonto* foraDoTrecho = Estacao(P(300, 300), "7", 1);  // names 7752: not upstream
    // This station has no field but lies within 1.0 of 77421. It is given "3" and the highlight,
    // and its symbol goes from 2 to 3.
    TGISPonto* perto = Estacao(P(48, 900), QString(), 2);     // 0.8 nm north of 77421
    TGISPonto* longe = Estacao(P(72, 1500), QString(), 5);    // 1.2 nm north of 774213
    // Although it names an upstream reach, this station lies outside the box. It loses its own
    // colour to the layer's colour and is not marked.
    TGISPonto* fora = Estacao(P(-3000, 300), "5", 0);         // outside the box
    fora->AtribuirCor(0x123456);
    m.AssociarPontosTrechos(&estacoes, 1.0);

    EXPECT_EQ(noTrecho->ObterCor(), m.CorDestaque);
    EXPECT_TRUE(noTrecho->Visivel);
    EXPECT_EQ(noTrecho->Simbolo, 1);
    EXPECT_EQ(foraDoTrecho->ObterCor(), 0x008000);
    EXPECT_FALSE(foraDoTrecho->Visivel);
    EXPECT_EQ(foraDoTrecho->Simbolo, 0);
    EXPECT_EQ(perto->Informacoes.ObterValorCampoPorNome("Trecho Rio"), "3");
    EXPECT_EQ(perto->ObterCor(), m.CorDestaque);
    EXPECT_EQ(perto->Simbolo, 3);
    EXPECT_EQ(longe->Informacoes.ObterIndiceCampo("Trecho Rio"), -1);
    EXPECT_EQ(longe->ObterCor(), 0x008000);
    EXPECT_EQ(longe->Simbolo, 5);
    EXPECT_EQ(fora->ObterCor(), 0x008000);
    EXPECT_EQ(fora->Simbolo, 0);
    // Only the station matched by distance is written, never the one whose field was already set.
    EXPECT_EQ(gravados, QStringList{"3"});
}

TEST_F(MarcacaoTest, FirstReachInTheTraceWins)
{
    // 40" north of 77421 (0.67 nm), 30" east of 77422 (0.5 nm) and 50" from
    // the end of 7742 (0.83 nm): with 0.7 nm, 77421 is the first within it.
    TGISPonto* e = Estacao(P(40, 630));
    m.AssociarPontosTrechos(&estacoes, 0.7);
    EXPECT_EQ(e->Informacoes.ObterValorCampoPorNome("Trecho Rio"), "3");
    double d = 0;
    // Index 1 is t77421 in Trechos order (clicado, 77421, 77422, 774213). 77422 is nearer, but the
    // first reach within the limit wins.
    EXPECT_EQ(m.LocalizarTrechoProximo(P(40, 630), 0.7, d), 1);
    EXPECT_EQ(m.LocalizarTrechoProximoGrade(P(40, 630), 0.7, d), 1);
    // With nothing within 0.1, the walk returns the nearest reach, 77422 at index 2, and sets d to
    // its distance.
    EXPECT_EQ(m.LocalizarTrechoProximo(P(40, 630), 0.1, d), 2);  // none within: the nearest
    EXPECT_GT(d, 0.1);
}

TEST_F(MarcacaoTest, GridAgreesWithTheWalk)
{
    // A fixed seed makes the random points the same on every run.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> lat(-300, 900), lon(-300, 2100);
    for (double dmax : {0.2, 1.0, 2.0})
        for (int i = 0; i < 300; ++i) {
            const TGISPosicao p = P(lat(rng), lon(rng));
            double dw = 0, dg = 0;
            const int w = m.LocalizarTrechoProximo(p, dmax, dw);
            const int g = m.LocalizarTrechoProximoGrade(p, dmax, dg);
            // Whenever the walk finds a reach within dmax, the grid must return the same index and
            // the same distance. Otherwise the grid returns -1, while the walk still returns its
            // nearest reach.
            if (dw <= dmax) {
                EXPECT_EQ(g, w);
                EXPECT_DOUBLE_EQ(dg, dw);
            } else {
                EXPECT_EQ(g, -1);
            }
        }
}

} // namespace
