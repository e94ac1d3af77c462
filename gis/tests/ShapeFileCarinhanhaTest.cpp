// Real data: the 791 Otto-coded reaches of the Carinhanha basin (the copy
// under data/carinhanha) read, drawn in a map fitted to the layer, written
// and read back.
#include "ShapeFileAuxiliar.h"

#include "telvarn/GIS.h"

#include "merrowin/GISUtils.h"
#include "merrowin/Numeros.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shapefile_teste;

namespace {

QString Trechos()
{
    // The test data folder is gis/tests/data; the repository's data folder
    // is three levels up.
    return QDir::cleanPath(QStringLiteral(BASIN_TEST_DATA) + QStringLiteral("/../../../data/carinhanha/trechos.shp"));
}

}  // namespace

TEST(ShapeFileCarinhanha, ReachesReadDrawWriteAndReadBack)
{
    const QString zona = UTM_ZONA;
    const int elipsoide = UTM_ELIPSOIDE;
    auto* camada = new TGISCamada(QStringLiteral("Hidrografia"));
    TGis mapa;
    mapa.Camadas().Add(camada);
    ASSERT_TRUE(camada->Objetos.Ler(Trechos(), QStringLiteral("ShapeFile")));
    const TGISObjetoList& trechos = camada->Objetos;
    ASSERT_EQ(trechos.Count(), 791);
    // Geographic degrees (.prj GEOGCS): the UTM settings are untouched.
    EXPECT_EQ(UTM_ZONA, zona);
    EXPECT_EQ(UTM_ELIPSOIDE, elipsoide);

    // Box of the README: longitude -46.12..-43.78, latitude -15.42..-13.89.
    const TGISRet& r = trechos.Limites;
    EXPECT_NEAR(r.Canto1.Long / 3600.0, -46.12, 0.01);
    EXPECT_NEAR(r.Canto2.Long / 3600.0, -43.78, 0.01);
    EXPECT_NEAR(r.Canto1.Lat / 3600.0, -15.42, 0.01);
    EXPECT_NEAR(r.Canto2.Lat / 3600.0, -13.89, 0.01);

    const QStringList campos = {"sub",        "cotrecho",   "cobacia",    "nucomptrec", "nuareacont", "nuareamont",
                                "nutrjus",    "cocursodag", "nustrahler", "centroid_x", "centroid_y"};
    long double area = 0, comprimento = 0;
    for (const TGISObjeto* o : trechos) {
        const auto* l = dynamic_cast<const TGISLinha*>(o);
        ASSERT_TRUE(l);
        ASSERT_FALSE(dynamic_cast<const TGISArea*>(l));
        ASSERT_GE(l->Partes.Count(), 1);
        QStringList nomes;
        for (int i = 0; i < o->Informacoes.ObterTotal(); ++i)
            nomes << o->Informacoes.ObterNomeCampo(i);
        ASSERT_EQ(nomes, campos);
        area += StrToFloatPonto(o->Informacoes.ObterValorCampoPorNome(QStringLiteral("nuareacont")).trimmed());
        comprimento += StrToFloatPonto(o->Informacoes.ObterValorCampoPorNome(QStringLiteral("nucomptrec")).trimmed());
    }
    // Totals of the README: 17,188 km2 of drainage area, about 4,521 km of reaches.
    EXPECT_NEAR(double(area), 17188.0, 1.0);
    EXPECT_NEAR(double(comprimento), 4521.0, 1.0);

    // Drawn in an offscreen map fitted to the layer.
    mapa.MostrarErro = [](QWidget*, const QString& texto) { ADD_FAILURE() << texto.toStdString(); };
    mapa.AtribuirCor(Cor::Branco);
    mapa.resize(640, 480);
    // The layer is the map's only one: fitting the window fits the layer.
    mapa.FitToWindow();
    const QImage& imagem = mapa.ObterAreaDeDesenho();
    ASSERT_EQ(imagem.size(), QSize(640, 480));
    int esquerda = 640, direita = -1, topo = 480, base = -1, pintados = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if (imagem.pixelColor(x, y) != QColor(Qt::white)) {
                ++pintados;
                esquerda = std::min(esquerda, x);
                direita = std::max(direita, x);
                topo = std::min(topo, y);
                base = std::max(base, y);
            }
    EXPECT_GT(pintados, 5000);
    // The network fills the map on its longer side and sits in its middle.
    EXPECT_GT(direita - esquerda, 560);
    EXPECT_NEAR((esquerda + direita) / 2.0, 320.0, 16.0);
    EXPECT_NEAR((topo + base) / 2.0, 240.0, 16.0);
    // Vertices of the reaches land on drawn pixels (a reach shorter than two
    // pixels draws nothing, as every thinned line).
    int encontrados = 0, testados = 0;
    for (int i = 0; i < trechos.Count(); i += 37) {
        const auto* l = static_cast<const TGISLinha*>(trechos[i]);
        const TPoint p = mapa.Projecao()->MundoParaTela(l->ObterPonto(0, 0));
        ++testados;
        bool achou = false;
        for (int dy = -1; dy <= 1 && !achou; ++dy)
            for (int dx = -1; dx <= 1 && !achou; ++dx)
                achou = QRect(0, 0, 640, 480).contains(p.X + dx, p.Y + dy) &&
                        imagem.pixelColor(p.X + dx, p.Y + dy) != QColor(Qt::white);
        encontrados += achou;
    }
    EXPECT_GE(encontrados, testados * 9 / 10);

    // Written and read back: the same objects and attributes.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copia = dir.filePath(QStringLiteral("trechos.shp"));
    ASSERT_TRUE(camada->Objetos.Gravar(copia, QStringLiteral("ShapeFile")));
    TGISObjetoList lido;
    ASSERT_TRUE(lido.Ler(copia, QStringLiteral("ShapeFile")));
    ASSERT_EQ(lido.Count(), trechos.Count());
    for (int i = 0; i < trechos.Count(); ++i) {
        const auto* a = static_cast<const TGISLinha*>(trechos[i]);
        const auto* b = dynamic_cast<const TGISLinha*>(lido[i]);
        ASSERT_TRUE(b);
        ASSERT_EQ(Vertices(*b), Vertices(*a)) << i;
        ASSERT_EQ(b->Informacoes.Lista(), a->Informacoes.Lista()) << i;
        ASSERT_EQ(b->Pen, a->Pen) << i;
    }
    EXPECT_EQ(lido.Limites, trechos.Limites);
}
