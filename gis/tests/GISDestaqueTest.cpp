// Highlights laid over many objects at once (TDestaque): the colour an
// object shows, draws and saves while one stands on it, and its own colour
// once the highlight is taken off, its owner is gone or another colour was
// given to it.
#include "halvium/TabelaDeCores.h"
#include "telvarn/GISBase.h"
#include "telvarn/GISElementos.h"
#include "telvarn/GISElementosMilitares.h"
#include "telvarn/GISProjecao.h"
#include "telvarn/GISTrajeto.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr TColor kDestaque = 0x0000FF;

// A line of two vertices on row `y` of a 640 x 480 world (see Pixels).
TGISLinha* Linha(TGISObjetoList& lista, int y, TColor cor, int largura = 1, int estilo = 0)
{
    auto* l = new TGISLinha;
    l->Partes.Add(
        new TGISPosicaoList(QVector<TGISPosicao>{GISPosicao(240 - y, 20 - 320), GISPosicao(240 - y - 15, 600 - 320)}));
    l->CalcularLimites();
    l->AtribuirCor(cor);
    l->Pen.Largura = largura;
    l->Pen.Estilo = estilo;
    l->Informacoes.Adicionar("NOME", QStringLiteral("L%1").arg(y));
    lista.Add(l);
    return l;
}

// Five lines of distinct colours, widths and styles.
std::vector<TGISLinha*> Camada(TGISObjetoList& lista)
{
    std::vector<TGISLinha*> r;
    const TColor cores[] = {0x102030, 0x405060, 0x708090, 0x00A0B0, 0xC0D0E0};
    for (int i = 0; i < 5; ++i)
        r.push_back(Linha(lista, 40 + 80 * i, cores[i], 1 + i % 3, i % 2));
    return r;
}

std::vector<TColor> Cores(const std::vector<TGISLinha*>& linhas)
{
    std::vector<TColor> r;
    for (const TGISLinha* l : linhas)
        r.push_back(l->ObterCor());
    return r;
}

QByteArray LerBytes(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(DestaqueTest, HighlightShownWhileItStandsOwnColourAfter)
{
    TGISObjetoList lista;
    const std::vector<TGISLinha*> l = Camada(lista);
    const std::vector<TColor> proprias = Cores(l);
    TDestaque d;
    ASSERT_TRUE(d.Iniciar(kDestaque));
    EXPECT_TRUE(d.Aplicar(l[0]));
    EXPECT_TRUE(d.Aplicar(l[2]));
    EXPECT_EQ(l[0]->ObterCor(), kDestaque);
    EXPECT_EQ(l[0]->CorDaCaneta(), kDestaque);
    EXPECT_EQ(l[1]->ObterCor(), proprias[1]);
    EXPECT_EQ(l[2]->ObterCor(), kDestaque);
    EXPECT_EQ(l[0]->Pen.Cor, proprias[0]);  // the own colour stays in place
    d.Encerrar();
    EXPECT_FALSE(d.Ativo());
    EXPECT_EQ(Cores(l), proprias);
    EXPECT_FALSE(d.Aplicar(l[0]));  // nothing stands
    EXPECT_EQ(l[0]->ObterCor(), proprias[0]);
}

TEST(DestaqueTest, ColourGivenDuringAHighlightWinsAndStays)
{
    TGISObjetoList lista;
    const std::vector<TGISLinha*> l = Camada(lista);
    TTabelaDeCores tabela;
    tabela.Cores().Add(0x0A0B0C);
    l[1]->IndiceCor = 0;
    TDestaque d;
    ASSERT_TRUE(d.Iniciar(kDestaque));
    for (TGISLinha* x : l)
        d.Aplicar(x);
    l[0]->AtribuirCor(0x00AA00);
    l[1]->AtualizarCores(tabela);  // a category colour
    EXPECT_EQ(l[0]->ObterCor(), 0x00AA00);
    EXPECT_EQ(l[1]->ObterCor(), 0x0A0B0C);
    EXPECT_EQ(l[2]->ObterCor(), kDestaque);
    d.Encerrar();
    EXPECT_EQ(l[0]->ObterCor(), 0x00AA00);
    EXPECT_EQ(l[1]->ObterCor(), 0x0A0B0C);
}

TEST(DestaqueTest, EachHighlightKeepsItsOwnObjects)
{
    TGISObjetoList lista;
    const std::vector<TGISLinha*> l = Camada(lista);
    const std::vector<TColor> proprias = Cores(l);
    TDestaque d, e;
    ASSERT_TRUE(d.Iniciar(kDestaque));
    d.Aplicar(l[0]);
    d.Aplicar(l[1]);
    ASSERT_TRUE(e.Iniciar(0x00FF00));
    e.Aplicar(l[4]);
    // A second highlight of the same owner: the first one's objects are free.
    ASSERT_TRUE(d.Iniciar(0xFF0000));
    d.Aplicar(l[1]);
    d.Aplicar(l[2]);
    EXPECT_EQ(l[0]->ObterCor(), proprias[0]);
    EXPECT_EQ(l[1]->ObterCor(), 0xFF0000);
    EXPECT_EQ(l[2]->ObterCor(), 0xFF0000);
    EXPECT_EQ(l[4]->ObterCor(), 0x00FF00);
    d.Encerrar();
    EXPECT_EQ(l[1]->ObterCor(), proprias[1]);
    EXPECT_EQ(l[4]->ObterCor(), 0x00FF00);
    // Slots are taken again and again; no old stamp comes back to life.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(d.Iniciar(0x111111 * (i % 15)));
        d.Aplicar(l[3]);
    }
    d.Encerrar();
    e.Encerrar();
    EXPECT_EQ(Cores(l), proprias);
}

TEST(DestaqueTest, OwnerOrObjectGoneFirst)
{
    TGISObjetoList lista;
    const std::vector<TGISLinha*> l = Camada(lista);
    const std::vector<TColor> proprias = Cores(l);
    {
        TDestaque d;
        ASSERT_TRUE(d.Iniciar(kDestaque));
        for (TGISLinha* x : l)
            d.Aplicar(x);
    }
    EXPECT_EQ(Cores(l), proprias);

    TDestaque d;
    ASSERT_TRUE(d.Iniciar(kDestaque));
    for (TGISLinha* x : l)
        d.Aplicar(x);
    lista.Delete(2);  // freed while highlighted
    auto* nova = new TGISLinha;
    nova->AtribuirCor(0x123456);
    EXPECT_EQ(nova->ObterCor(), 0x123456);  // a new object carries no stamp
    delete nova;
    d.Encerrar();
    EXPECT_EQ(l[3]->ObterCor(), proprias[3]);
    ASSERT_TRUE(d.Iniciar(kDestaque));
    d.Aplicar(l[4]);
    lista.Clear();  // the whole layer goes while a highlight stands
}

TEST(DestaqueTest, OnlyPlainLinesTakeIt)
{
    std::vector<std::unique_ptr<TGISObjeto>> objetos;
    objetos.emplace_back(new TGISArea);
    objetos.emplace_back(new TGISCorredor);
    objetos.emplace_back(new TGISDerrota);
    objetos.emplace_back(new TGISTrajeto);
    objetos.emplace_back(new TGISPonto);
    objetos.emplace_back(new TGISTexto);
    objetos.emplace_back(new TGISAreaCircular);
    objetos.emplace_back(new TGISElipse);
    objetos.emplace_back(new TGISComposto);
    objetos.emplace_back(new TGISImagem);
    TDestaque d;
    ASSERT_TRUE(d.Iniciar(kDestaque));
    for (auto& o : objetos) {
        o->AtribuirCor(0x445566);
        EXPECT_FALSE(d.Aplicar(o.get())) << typeid(*o).name();
        EXPECT_EQ(o->ObterCor(), 0x445566) << typeid(*o).name();
        EXPECT_EQ(o->CorDaCaneta(), o->Pen.Cor) << typeid(*o).name();
    }
    EXPECT_FALSE(d.Aplicar(nullptr));
}

TEST(DestaqueTest, TooManyStandingHighlightsRefuseTheNext)
{
    std::vector<std::unique_ptr<TDestaque>> d;
    for (int i = 0; i < 10000; ++i) {
        d.push_back(std::make_unique<TDestaque>());
        if (!d.back()->Iniciar(kDestaque))
            break;
    }
    ASSERT_LT(d.size(), 10000u);
    ASSERT_GT(d.size(), 8u);
    TDestaque& recusado = *d.back();
    EXPECT_FALSE(recusado.Ativo());
    TGISLinha l;
    l.AtribuirCor(0x010101);
    EXPECT_FALSE(recusado.Aplicar(&l));
    EXPECT_EQ(l.ObterCor(), 0x010101);
    d.front()->Encerrar();
    ASSERT_TRUE(recusado.Iniciar(0x00FF00));
    EXPECT_TRUE(recusado.Aplicar(&l));
    EXPECT_EQ(l.ObterCor(), 0x00FF00);
}

// The picture and the files of a layer with some lines highlighted are those
// of the same layer whose lines were given the highlight's colour.
class DestaqueComoCorDada : public ::testing::Test {
protected:
    DestaqueComoCorDada()
    {
        projecao.DoAtribuirAreaMundo(GISRet(0, 0, 480, 640));
        projecao.DoAtribuirAreaTela(Rect(0, 0, 640, 480));
        projecao.DoAtribuirZoom(1.0);
    }

    // Draws `lista` after `preparar` ran on a fresh layer, and saves it as
    // a shapefile and as an XML layer file named `nome`.
    QImage DesenharEGravar(const std::function<void(std::vector<TGISLinha*>&)>& preparar, const QString& nome)
    {
        TGISObjetoList lista;
        std::vector<TGISLinha*> l = Camada(lista);
        preparar(l);
        QImage imagem(640, 480, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        {
            QPainter p(&imagem);
            for (TGISObjeto* o : lista)
                o->Desenhar(p, projecao, false);
        }
        EXPECT_TRUE(lista.Gravar(dir.filePath(nome + ".shp"), "ShapeFile"));
        EXPECT_TRUE(lista.Gravar(dir.filePath(nome + ".xml"), "XML"));
        return imagem;
    }

    TGISProjecaoMercator projecao;
    QTemporaryDir dir;
};

TEST_F(DestaqueComoCorDada, SamePictureAndFiles)
{
    ASSERT_TRUE(dir.isValid());
    TDestaque d;
    const QImage destacada = DesenharEGravar(
        [&](std::vector<TGISLinha*>& l) {
            ASSERT_TRUE(d.Iniciar(kDestaque));
            d.Aplicar(l[0]);
            d.Aplicar(l[3]);
            d.Aplicar(l[4]);
        },
        "destacada");
    const QImage pintada = DesenharEGravar(
        [&](std::vector<TGISLinha*>& l) {
            l[0]->AtribuirCor(kDestaque);
            l[3]->AtribuirCor(kDestaque);
            l[4]->AtribuirCor(kDestaque);
        },
        "pintada");
    EXPECT_TRUE(destacada == pintada);
    const QImage propria = DesenharEGravar([](std::vector<TGISLinha*>&) {}, "propria");
    EXPECT_FALSE(destacada == propria);  // the highlight shows at all
    for (const char* ext : {".shp", ".cor"}) {
        const QByteArray a = LerBytes(dir.filePath(QStringLiteral("destacada") + ext));
        EXPECT_FALSE(a.isEmpty()) << ext;
        EXPECT_EQ(a, LerBytes(dir.filePath(QStringLiteral("pintada") + ext))) << ext;
    }
    EXPECT_NE(LerBytes(dir.filePath("destacada.cor")), LerBytes(dir.filePath("propria.cor")));
    const QByteArray xml = LerBytes(dir.filePath("destacada.xml"));
    EXPECT_FALSE(xml.isEmpty());
    EXPECT_EQ(xml, LerBytes(dir.filePath("pintada.xml")));
    EXPECT_NE(xml, LerBytes(dir.filePath("propria.xml")));
}
