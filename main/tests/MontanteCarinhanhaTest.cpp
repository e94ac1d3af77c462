// The tracer on the real Carinhanha reaches against the rules worked out the
// plain way (every reach's code compared, every upstream reach's distance
// computed): the same reaches in the same order and the same measures to
// the last bit, for clicks all over the basin, on the great circle and in
// middle-latitude sailing.
#include "torvelin/Montante.h"
#include "torvelin/Otto.h"

#include "merrowin/GISUtils.h"
#include "telvarn/GISBase.h"
#include "telvarn/GISElementos.h"
#include "telvarn/TratadorDeShapeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

QString Atributo(const TGISObjeto* o, const char* nome)
{
    return o->Informacoes.ObterValorCampoPorNome(QString::fromLatin1(nome));
}

struct TReferencia {
    std::vector<TGISObjeto*> Trechos;
    double Area = 0, Comp = 0, Densidade = 0;
};

// The trace worked out from the rules, for a click at `x` on `r`, given the
// segment the tracer chose for the marker.
TReferencia Referencia(const TGISCamada& camada, TGISLinha* r, const TGISPosicao& x, int segmento)
{
    TReferencia ref;
    const QString k = Atributo(r, "COBACIA").trimmed();
    ref.Trechos.push_back(r);
    for (TGISObjeto* o : camada.Objetos)
        if (o != r && dynamic_cast<TGISLinha*>(o) && CodigoEstaAMontante(Atributo(o, "COBACIA"), k))
            ref.Trechos.push_back(o);
    double a = 0, lm = 0, lt = 0;
    for (size_t i = 1; i < ref.Trechos.size(); ++i) {
        const TGISObjeto* o = ref.Trechos[i];
        const double c = TMontante::ConverterNumero(Atributo(o, "NUCOMPTREC"));
        a += TMontante::ConverterNumero(Atributo(o, "NUAREACONT"));
        lt += c;
        if (CodigoNoCursoPrincipal(Atributo(o, "COBACIA"), k))
            lm += c;
    }
    // The share of the clicked reach upstream of the click.
    const int n = r->Partes[0]->Count();
    std::vector<TGISPosicao> p;
    for (int i = 0; i < n; ++i)
        p.push_back(r->ObterPonto(0, i));
    double total = 0;
    std::vector<double> d;
    for (int j = 0; j + 1 < n; ++j) {
        d.push_back(Distancia(p[size_t(j)], p[size_t(j) + 1]));
        total += d.back();
    }
    double s = 1.0;
    if (n >= 2 && total > 0) {
        double d0 = std::numeric_limits<double>::infinity(), dn = d0;
        for (size_t i = 1; i < ref.Trechos.size(); ++i) {
            d0 = std::min(d0, TMontante::DistanciaPontoLinha(ref.Trechos[i], p.front()));
            dn = std::min(dn, TMontante::DistanciaPontoLinha(ref.Trechos[i], p.back()));
        }
        const int kk = std::clamp(segmento, 0, n - 2);
        double ate = 0;
        for (int j = 0; j < kk; ++j)
            ate += d[size_t(j)];
        // The point of the segment nearest to x, on the local plane the tracer uses.
        const TGISPosicao &pa = p[size_t(kk)], &pb = p[size_t(kk) + 1];
        const double c = std::cos((double(pa.Lat) + pb.Lat) / 2.0 / 3600.0 * M_PI / 180.0);
        const double bx = (double(pb.Long) - pa.Long) * c, by = double(pb.Lat) - pa.Lat;
        const double xx = (double(x.Long) - pa.Long) * c, xy = double(x.Lat) - pa.Lat;
        const double q = bx * bx + by * by;
        const double t = q <= 0 ? 0.0 : std::clamp((xx * bx + xy * by) / q, 0.0, 1.0);
        ate += t * d[size_t(kk)];
        s = std::clamp(((dn < d0) ? total - ate : ate) / total, 0.0, 1.0);
    }
    const double a0 = TMontante::ConverterNumero(Atributo(r, "NUAREACONT"));
    const double c0 = TMontante::ConverterNumero(Atributo(r, "NUCOMPTREC"));
    ref.Area = (a + a0 * s) / 1000000.0;
    ref.Comp = lm + c0 * s;
    ref.Densidade = ref.Area > 0 ? ((lt + c0 * s) / 1000.0) / ref.Area : 0.0;
    return ref;
}

class MontanteCarinhanhaTest : public ::testing::TestWithParam<TGeoProjecao> {
protected:
    void SetUp() override
    {
        m_anterior = GEO_PROJECAO;
        GEO_PROJECAO = GetParam();
        TTratadorDeShapeFile t(&camada.Objetos);
        t.Ler(QStringLiteral(BASIN_TEST_DATA "/../../../data/carinhanha/trechos.shp"));
    }
    void TearDown() override { GEO_PROJECAO = m_anterior; }

    TGISCamada camada{"Hidrografia"};
    TGeoProjecao m_anterior = geoOrtodromica;
};

TEST_P(MontanteCarinhanhaTest, SameReachesAndMeasuresAsThePlainRules)
{
    ASSERT_EQ(camada.Objetos.Count(), 791);
    std::vector<TGISLinha*> reaches;
    for (TGISObjeto* o : camada.Objetos)
        reaches.push_back(dynamic_cast<TGISLinha*>(o));
    TMontante m;
    int grandes = 0;
    for (size_t i = 0; i < reaches.size(); i += 9) {
        TGISLinha* r = reaches[i];
        ASSERT_NE(r, nullptr);
        const int n = r->Partes[0]->Count();
        for (int v : {0, n / 2, n - 1}) {
            const TGISPosicao x = r->ObterPonto(0, v);
            ASSERT_TRUE(m.Executar(x, r, {&camada}));
            const TReferencia ref = Referencia(camada, r, x, m.IndiceSegmento);
            ASSERT_EQ(m.Trechos, ref.Trechos) << Atributo(r, "COBACIA").toStdString();
            EXPECT_EQ(m.AreaDrenagem, ref.Area) << Atributo(r, "COBACIA").toStdString() << " vertex " << v;
            EXPECT_EQ(m.CompRio, ref.Comp) << Atributo(r, "COBACIA").toStdString();
            EXPECT_EQ(m.DensidadeDrenagem, ref.Densidade) << Atributo(r, "COBACIA").toStdString();
            // The marker stands in front of the reaches while the trace lasts.
            EXPECT_EQ(camada.Objetos.First(), m.Marcador());
            grandes += m.Trechos.size() > 100;
        }
    }
    EXPECT_GT(grandes, 3);
    m.Limpar();
    EXPECT_EQ(camada.Objetos.Count(), 791);
    EXPECT_EQ(camada.Objetos.IndexOf(m.Marcador()), -1);
}

// Upstream reaches scattered at every scale around a clicked reach that no
// other reach touches (from a minute to tens of degrees apart, at every
// latitude, slanted lines of a few vertices): the upstream end, and so the
// measures, come out as from every distance computed.
class MontanteDispersoTest : public ::testing::TestWithParam<TGeoProjecao> {
protected:
    void SetUp() override
    {
        m_anterior = GEO_PROJECAO;
        GEO_PROJECAO = GetParam();
    }
    void TearDown() override { GEO_PROJECAO = m_anterior; }
    TGeoProjecao m_anterior = geoOrtodromica;
};

TEST_P(MontanteDispersoTest, UpstreamEndAsFromEveryDistance)
{
    std::mt19937 rng(5);
    auto uniforme = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    auto linha = [&](int lat, int lon, int espalho, int vertices) {
        auto* l = new TGISLinha;
        l->Partes.Add(new TGISPosicaoList);
        for (int v = 0; v < vertices; ++v) {
            const int la = std::clamp(lat + uniforme(-espalho, espalho), -323000, 323000);
            const int lo = std::clamp(lon + uniforme(-espalho, espalho), -647000, 647000);
            l->InserirPonto(0, v, TGISPosicao{la, lo});
        }
        l->CalcularLimites();
        l->Informacoes.Adicionar("NUAREACONT", QString::number(uniforme(1, 9000000)));
        l->Informacoes.Adicionar("NUCOMPTREC", QString::number(uniforme(1, 9000)));
        return l;
    };
    int inicioNoFim = 0;
    for (int caso = 0; caso < 400; ++caso) {
        const int escala = std::vector<int>{60, 600, 3600, 36000, 180000}[size_t(caso % 5)];
        const int lat0 = uniforme(-300000, 300000), long0 = uniforme(-640000, 640000);
        TGISCamada camada("Hidrografia");
        TGISLinha* clicado = linha(lat0, long0, escala / 8, uniforme(2, 4));
        clicado->Informacoes.Adicionar("COBACIA", "7742");
        camada.Objetos.Add(clicado);
        const int n = uniforme(1, 12);
        for (int i = 0; i < n; ++i) {
            TGISLinha* l = linha(lat0, long0, escala, uniforme(1, 5));
            l->Informacoes.Adicionar("COBACIA", QStringLiteral("7742%1").arg(uniforme(1, 99)));
            camada.Objetos.Insert(uniforme(0, camada.Objetos.Count()), l);
        }
        TMontante m;
        const TGISPosicao x = clicado->ObterPonto(0, uniforme(0, clicado->Partes[0]->Count() - 1));
        ASSERT_TRUE(m.Executar(x, clicado, {&camada}));
        const TReferencia ref = Referencia(camada, clicado, x, m.IndiceSegmento);
        ASSERT_EQ(m.Trechos, ref.Trechos);
        ASSERT_EQ(m.AreaDrenagem, ref.Area) << "case " << caso;
        ASSERT_EQ(m.CompRio, ref.Comp) << "case " << caso;
        inicioNoFim += m.Parcela != 1.0 && m.Parcela != 0.0;
    }
    EXPECT_GT(inicioNoFim, 100);
}

INSTANTIATE_TEST_SUITE_P(Both, MontanteDispersoTest, ::testing::Values(geoOrtodromica, geoLoxodromica));

INSTANTIATE_TEST_SUITE_P(Both, MontanteCarinhanhaTest, ::testing::Values(geoOrtodromica, geoLoxodromica));

}  // namespace
