// Picture layers through the handler registry: reading with and without the
// ".geo" file, an unreadable picture, writing in the name's format, several
// images to one name, formats that cannot be written and the registered
// types.
#include "merrowin/Excecoes.h"
#include "telvarn/GISElementos.h"
#include "telvarn/ReconheceArquivosRaster.h"
#include "RespondeMensagens.h"
#include "TrocaNaAbertura.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Drives TGISObjetoList::Ler and Gravar against real files in a fresh QTemporaryDir per test, so
// nothing written outlives the test. The helpers read a file's raw bytes (an empty array when it
// cannot be opened, so a missing file compares as empty), write raw bytes, build a solid-colour
// RGB32 picture, and wrap one in a heap TGISImagem of height 10 placed on a given area. Each test
// checks the list's count, the kept picture size and area, the ".geo" text of four integers ending
// in CRLF, and Limites. Messages are checked through the textos of a TRespondeMensagens kept in
// scope during the call.
QByteArray Ler(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Gravar(const QString& arquivo, const QByteArray& dados)
{
    QFile f(arquivo);
    // A fatal assertion here only returns from this helper, not from the calling test, so a failed
    // open shows up as a failure but the test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

QImage Figura(int largura, int altura, QColor cor)
{
    QImage im(largura, altura, QImage::Format_RGB32);
    im.fill(cor);
    return im;
}

TGISImagem* NovaImagem(const TGISRet& area, int largura)
{
    auto* im = new TGISImagem;
    // The height is always 10, which is why the round trip below expects a 12 by 10 picture.
    im->Bitmap = Figura(largura, 10, Qt::red);
    im->AtribuirArea(area);
    return im;
}

}  // namespace

TEST(RasterTest, ReadingPlacesThePictureOnItsGeoFileOrKeepsTheDefaultArea)
{
    QTemporaryDir dir;
    const QString comGeo = dir.filePath(QStringLiteral("com.png"));
    const QString semGeo = dir.filePath(QStringLiteral("sem.png"));
    ASSERT_TRUE(Figura(30, 20, Qt::blue).save(comGeo));
    ASSERT_TRUE(Figura(7, 5, Qt::green).save(semGeo));
    // The ".geo" takes the picture's name with its extension replaced; the second line is there to
    // show that only the four numbers of the first line set the area.
    Gravar(dir.filePath(QStringLiteral("com.geo")), "-81000 -155600 -80000 -155000\r\nignored\r\n");

    TGISObjetoList lista;
    ASSERT_TRUE(lista.Ler(comGeo, QStringLiteral("png")));
    // The type is given in upper case here and still has to be accepted.
    ASSERT_TRUE(lista.Ler(semGeo, QStringLiteral("PNG")));
    ASSERT_EQ(lista.Count(), 2);
    auto* a = dynamic_cast<TGISImagem*>(lista[0]);
    auto* b = dynamic_cast<TGISImagem*>(lista[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Area(), GISRet(-81000, -155600, -80000, -155000));
    EXPECT_EQ(a->Bitmap.size(), QSize(30, 20));
    EXPECT_EQ(a->Arquivo, comGeo);
    // With no ".geo" next to it the picture keeps the default area of -1000..1000 on both axes.
    EXPECT_EQ(b->Area(), GISRet(-1000, -1000, 1000, 1000));
    EXPECT_EQ(b->Bitmap.size(), QSize(7, 5));
    // Limites is the union of both areas: x from -81000 (a) to 1000 (b), y from -155600 (a) to
    // 1000 (b).
    EXPECT_EQ(lista.Limites, GISRet(-81000, -155600, 1000, 1000));
}

TEST(RasterTest, AnUnreadablePictureIsReportedAndLeavesTheListAsItWas)
{
    QTemporaryDir dir;
    const QString ruim = dir.filePath(QStringLiteral("ruim.png"));
    Gravar(ruim, "not a picture at all");
    TGISObjetoList lista;
    lista.Add(NovaImagem(GISRet(0, 0, 10, 10), 4));
    // Set by hand to a value any change to the list would disturb, so the check below proves
    // nothing was touched.
    lista.Limites = GISRet(1, 2, 3, 4);

    TRespondeMensagens respostas;
    // An unknown picture format is reported as a message and does not throw, unlike the broken
    // ".geo" below.
    EXPECT_NO_THROW(lista.Ler(ruim, QStringLiteral("png")));
    EXPECT_EQ(respostas.textos, QStringList{QStringLiteral("Arquivo em formato desconhecido!")});
    EXPECT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista.Limites, GISRet(1, 2, 3, 4));

    // A good picture with a broken ".geo" is an input error and adds nothing.
    const QString boa = dir.filePath(QStringLiteral("boa.png"));
    ASSERT_TRUE(Figura(4, 4, Qt::red).save(boa));
    Gravar(dir.filePath(QStringLiteral("boa.geo")), "1 2 tres 4\r\n");
    EXPECT_THROW(lista.Ler(boa, QStringLiteral("png")), EInOutError);
    EXPECT_EQ(lista.Count(), 1);
    // The ".geo" error adds no second message; it only throws.
    EXPECT_EQ(respostas.textos.size(), 1);
}

// A picture that is no plain file, named as one or put in its place at the
// open, is reported naming the file and what it is, and never waited on.
TEST(RasterTest, APictureThatIsNoPlainFileIsReportedByWhatItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pasta = dir.filePath(QStringLiteral("pasta.png"));
    ASSERT_TRUE(QDir().mkdir(pasta));
    const QString fifo = dir.filePath(QStringLiteral("fila.png"));
    // Opening a FIFO for reading blocks until a writer appears, so a read that opened it normally
    // would hang; the check on esperou catches that.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.png"));
    // A link to a character device whose read never ends; it must be refused by what it is, not by
    // reading it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString trocada = dir.filePath(QStringLiteral("trocada.png"));
    ASSERT_TRUE(Figura(4, 4, Qt::red).save(trocada));
    const struct {
        QString caminho;
        const char* tipo;
    } casos[] = {{pasta, "é uma pasta"},
                 {fifo, "é um pipe nomeado (FIFO)"},
                 {zero, "é um dispositivo"},
                 {trocada, "é um socket"}};
    // The trocada file is a real picture when the loop starts but is expected to be reported as a
    // socket, so it has to be replaced when it is opened; the final count checks that happened
    // exactly once.
    TTrocaNaAbertura troca(trocada, TTrocaNaAbertura::TPor::Socket);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        TGISObjetoList lista;
        TRespondeMensagens respostas;
        const auto r = TTrocaNaAbertura::LerAqui(c.caminho, [&] { lista.Ler(c.caminho, QStringLiteral("png")); });
        EXPECT_FALSE(r.esperou) << "the read waited on the pipe";
        EXPECT_EQ(respostas.textos, QStringList{QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2, não um "
                                                               "arquivo comum")
                                                    .arg(c.caminho, QString::fromUtf8(c.tipo))});
        // A refused file adds nothing to the fresh list.
        EXPECT_EQ(lista.Count(), 0);
    }
    EXPECT_EQ(troca.Trocas(), 1);
}

TEST(RasterTest, ANameWithoutExtensionIsWrittenAsJpegWithItsGeoFile)
{
    QTemporaryDir dir;
    TGISObjetoList lista;
    lista.Add(NovaImagem(GISRet(-81015, -155520, -80000, -155000), 16));
    // With no extension the "jpeg" type decides the format and the ".jpg" extension is added to
    // the name.
    ASSERT_TRUE(lista.Gravar(dir.filePath(QStringLiteral("mapa")), QStringLiteral("jpeg")));

    const QByteArray jpeg = Ler(dir.filePath(QStringLiteral("mapa.jpg")));
    ASSERT_GE(jpeg.size(), 3);
    // Every JPEG starts with the FF D8 FF start-of-image marker.
    EXPECT_EQ(jpeg.left(3), QByteArray("\xFF\xD8\xFF"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("mapa"))));
    EXPECT_EQ(Ler(dir.filePath(QStringLiteral("mapa.geo"))), QByteArray("-81015 -155520 -80000 -155000\r\n"));
}

TEST(RasterTest, TheFormatFollowsTheExtensionWhateverTheType)
{
    QTemporaryDir dir;
    TGISObjetoList lista;
    lista.Add(NovaImagem(GISRet(0, 0, 100, 100), 12));
    const QString bmp = dir.filePath(QStringLiteral("figura.bmp"));
    // The ".bmp" extension wins over the "png" type, so the file starts with the BMP "BM"
    // signature.
    ASSERT_TRUE(lista.Gravar(bmp, QStringLiteral("png")));
    EXPECT_EQ(Ler(bmp).left(2), QByteArray("BM"));
    // What was written reads back through the registry.
    TGISObjetoList lida;
    ASSERT_TRUE(lida.Ler(bmp, QStringLiteral("Bitmap")));
    ASSERT_EQ(lida.Count(), 1);
    auto* im = dynamic_cast<TGISImagem*>(lida[0]);
    ASSERT_TRUE(im);
    EXPECT_EQ(im->Bitmap.size(), QSize(12, 10));
    EXPECT_EQ(im->Area(), GISRet(0, 0, 100, 100));
    // BMP keeps pixels exactly, so the red fill must come back unchanged.
    EXPECT_EQ(QColor(im->Bitmap.pixel(3, 3)), QColor(Qt::red));
}

TEST(RasterTest, EveryImageOfTheListGetsItsOwnFileAndGeoFile)
{
    QTemporaryDir dir;
    TGISObjetoList lista;
    lista.Add(NovaImagem(GISRet(0, 0, 10, 10), 5));
    // Skipped objects do not use up a number: the third picture is named _3, not _4.
    lista.Add(new TGISPonto);  // not a picture: skipped
    lista.Add(NovaImagem(GISRet(20, 20, 30, 30), 6));
    lista.Add(NovaImagem(GISRet(40, 40, 50, 50), 7));
    ASSERT_TRUE(lista.Gravar(dir.filePath(QStringLiteral("camada.png")), QStringLiteral("png")));

    const struct {
        const char* figura;
        const char* geo;
        int largura;
    } esperados[] = {
        {"camada.png", "0 0 10 10\r\n", 5},
        {"camada_2.png", "20 20 30 30\r\n", 6},
        {"camada_3.png", "40 40 50 50\r\n", 7},
    };
    for (const auto& e : esperados) {
        const QString figura = dir.filePath(QString::fromLatin1(e.figura));
        EXPECT_EQ(QImage(figura).width(), e.largura) << e.figura;
        EXPECT_EQ(Ler(TGISImagem::NomeArquivoGEO(figura)), QByteArray(e.geo)) << e.figura;
    }
    // Only three pictures were added, so no fourth name may appear.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("camada_4.png"))));
}

TEST(RasterTest, AnExtensionThatCannotBeWrittenRaisesAndWritesNothing)
{
    QTemporaryDir dir;
    TGISObjetoList lista;
    lista.Add(NovaImagem(GISRet(0, 0, 10, 10), 5));
    // "gif" is registered with an empty write filter, while "xyz" and "wmf" have no registered
    // type.
    for (const char* nome : {"mapa.gif", "mapa.xyz", "mapa.wmf"}) {
        const QString arquivo = dir.filePath(QString::fromLatin1(nome));
        EXPECT_THROW(lista.Gravar(arquivo, QStringLiteral("jpeg")), EInOutError) << nome;
        EXPECT_FALSE(QFile::exists(arquivo)) << nome;
    }
    // Not even a ".geo" may be left behind by a refused write.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // A folder that does not exist is an input/output error too.
    EXPECT_THROW(lista.Gravar(dir.filePath(QStringLiteral("falta/mapa.png")), QStringLiteral("png")), EInOutError);
}

TEST(RasterTest, GeoReferenceIsReadAndWrittenAsFourIntegers)
{
    QTemporaryDir dir;
    TTratadorArquivosRasters tratador(nullptr);
    const QString figura = dir.filePath(QStringLiteral("foto.jpg"));
    TGISImagem imagem;
    imagem.AtribuirArea(GISRet(-300, -400, 500, 600));
    // The ".geo" path comes from the picture's name, so "foto.jpg" gives "foto.geo" even though no
    // picture file exists.
    tratador.GravarGeoReferencia(imagem, figura);
    EXPECT_EQ(Ler(dir.filePath(QStringLiteral("foto.geo"))), QByteArray("-300 -400 500 600\r\n"));
    EXPECT_EQ(tratador.LerGeoreferencia(figura), GISRet(-300, -400, 500, 600));

    // A missing ".geo" throws here, whereas Ler on a picture without one falls back to the default
    // area.
    EXPECT_THROW(tratador.LerGeoreferencia(dir.filePath(QStringLiteral("nenhum.png"))), EInOutError);
    Gravar(dir.filePath(QStringLiteral("curto.geo")), "1 2 3\r\n");
    // Three numbers are too few; all four are needed.
    EXPECT_THROW(tratador.LerGeoreferencia(dir.filePath(QStringLiteral("curto.png"))), EInOutError);
}

TEST(RasterTest, RegisteredPictureTypesAndTheirFilters)
{
    const struct {
        const char* tipo;
        const char* leitura;
        const char* gravacao;
    } tipos[] = {
        {"jpeg", "Arquivo do JPEG (*.jpg)|*.jpg", "Arquivo do JPEG (*.jpg)|*.jpg"},
        {"png", "Arquivo do PNG (*.png)|*.png", "Arquivo do png (*.png)|*.png"},
        {"gif", "Arquivo do gif (*.gif)|*.gif", ""},
        {"Bitmap", "Arquivo bitmap (*.bmp)|*.bmp", "Arquivo bitmap (*.bmp)|*.bmp"},
    };
    for (const auto& t : tipos) {
        // std::type_index has no default constructor, so the record is filled with blanks and
        // typeid(void) before the lookup overwrites it.
        TGISObjetoList::TRegistro r{QString(), typeid(void), {}, QString(), QString()};
        ASSERT_TRUE(TGISObjetoList::ObterRefClassPeloTipo(QString::fromLatin1(t.tipo), &r)) << t.tipo;
        EXPECT_EQ(r.Classe, std::type_index(typeid(TTratadorArquivosRasters))) << t.tipo;
        EXPECT_EQ(r.FiltroLeitura, QString::fromLatin1(t.leitura)) << t.tipo;
        EXPECT_EQ(r.FiltroGravacao, QString::fromLatin1(t.gravacao)) << t.tipo;
    }
    // The overload without a record only reports whether the type is registered.
    EXPECT_FALSE(TGISObjetoList::ObterRefClassPeloTipo(QStringLiteral("windows meta file")));
    EXPECT_FALSE(TGISObjetoList::ObterRefClassPeloTipo(QStringLiteral("e meta file")));
}
