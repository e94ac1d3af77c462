// Our shapefiles against shapelib: the same bytes for the same polylines,
// sets of another producer (made here with shapelib's C API) read as that
// producer wrote them, and our files read back by shapelib (and by ogrinfo
// when it is installed).
#include "ShapeFileAuxiliar.h"
#include "ShapeFileShapelib.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Texto.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shapefile_teste;

#if SHAPEFILE_TEM_SHAPELIB

namespace {

// Each test gets its own temporary directory, which is removed with the fixture.
class ShapeFileShapelib : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Caminho(const QString& nome) const { return m_dir.filePath(nome); }
    // Converts to the local 8-bit file-name encoding expected by shapelib's char* paths.
    static QByteArray Local(const QString& s) { return QFile::encodeName(s); }
    QTemporaryDir m_dir;
};

// One shape in the form SHPCreateObject takes. tipo is an SHPT code, inicios holds the index into
// x/y/z of each part's first vertex, and z is empty for 2D shapes.
struct TObjetoShape {
    int tipo;
    std::vector<int> inicios;
    std::vector<double> x, y, z;
};

// Writes the objects with shapelib into `arquivo` (.shp and .shx).
void EscreverComShapelib(const TShapelib& shp, const QByteArray& arquivo, int tipoArquivo,
                         const std::vector<TObjetoShape>& objetos)
{
    SHPHandle h = shp.SHPCreate(arquivo.constData(), tipoArquivo);
    ASSERT_TRUE(h);
    for (const TObjetoShape& o : objetos) {
        // No part types and no measures are passed; a multipoint passes zero parts with an empty
        // inicios.
        SHPObject* s = shp.SHPCreateObject(o.tipo, -1, int(o.inicios.size()), o.inicios.data(), nullptr,
                                           int(o.x.size()), o.x.data(), o.y.data(), o.z.empty() ? nullptr : o.z.data(),
                                           nullptr);
        ASSERT_TRUE(s);
        // Shape number -1 appends a new shape; a negative result means the write failed.
        EXPECT_GE(shp.SHPWriteObject(h, -1, s), 0);
        shp.SHPDestroyObject(s);
    }
    shp.SHPClose(h);
}

// The records of a main file, each with its 8-byte header.
std::vector<QByteArray> Registros(const QByteArray& shp)
{
    // Records start after the 100-byte file header.
    std::vector<QByteArray> r;
    qsizetype pos = 100;
    while (pos + 8 <= shp.size()) {
        // The record's content length is the big-endian field at bytes 4..7, in 16-bit words; a
        // point record of 10 words spans 8 + 20 = 28 bytes.
        const qsizetype n = 8 + 2 * qsizetype(BE(shp, pos + 4));
        r.push_back(shp.mid(pos, n));
        pos += n;
    }
    return r;
}

// A main file of `registros` under `cabecalho`, renumbered, with its index.
void Emendar(const QByteArray& cabecalho, std::vector<QByteArray> registros, QByteArray& shp, QByteArray& shx)
{
    // Both files take the first 100 bytes of the source header; their lengths are set at the end.
    shp = cabecalho.left(100);
    shx = cabecalho.left(100);
    int numero = 0;
    for (QByteArray& r : registros) {
        // Records are renumbered from 1 in their new order.
        PorBE(r, 0, ++numero);
        PorBE(shx, 24, 0);
        shx += QByteArray(8, '\0');
        // The index entry holds the record's offset in 16-bit words, taken before the record is
        // appended, and its content length copied from its header.
        PorBE(shx, shx.size() - 8, int32_t(shp.size() / 2));
        PorBE(shx, shx.size() - 4, BE(r, 4));
        shp += r;
    }
    // File lengths at byte 24 are in 16-bit words and are written once all records are in place.
    PorBE(shp, 24, int32_t(shp.size() / 2));
    PorBE(shx, 24, int32_t(shx.size() / 2));
}

}  // namespace

TEST_F(ShapeFileShapelib, TwoPolylinesGiveShapelibsBytes)
{
    EXIGIR_SHAPELIB();
    TGISObjetoList lista;
    lista.Add(Nova({{GISPosicao(-50400, -162000), GISPosicao(-50123, -161877), GISPosicao(-49999, -161500)}}));
    lista.Add(Nova({{GISPosicao(-52001, -163003), GISPosicao(-52500, -163900)},
                    {GISPosicao(-51000, -160001), GISPosicao(-51200, -160300), GISPosicao(-51800, -160999),
                     GISPosicao(-51000, -160001)}}));
    lista.CalcularLimites();
    Gravar(lista, Caminho("nosso.shp"));

    std::vector<TObjetoShape> objetos;
    for (const TGISObjeto* o : lista) {
        const auto& l = static_cast<const TGISLinha&>(*o);
        // SHPT_ARC is shapelib's polyline type, the type our writer gives TGISLinha here.
        TObjetoShape s{SHPT_ARC, {}, {}, {}, {}};
        for (const auto& parte : Vertices(l)) {
            // Each part starts at the number of vertices already stored.
            s.inicios.push_back(int(s.x.size()));
            for (const TGISPosicao& p : parte) {
                // Positions are kept in seconds of arc, so dividing by 3600 gives degrees: -162000
                // gives -45. Long goes to x and Lat to y.
                s.x.push_back(p.Long / 3600.0);
                s.y.push_back(p.Lat / 3600.0);
            }
        }
        objetos.push_back(s);
    }
    EscreverComShapelib(shp, Local(Caminho("deles.shp")), SHPT_ARC, objetos);

    // Hex with spaces makes a failure show the differing bytes.
    EXPECT_EQ(LerBytes(Caminho("nosso.shp")).toHex(' '), LerBytes(Caminho("deles.shp")).toHex(' '));
    EXPECT_EQ(LerBytes(Caminho("nosso.shx")).toHex(' '), LerBytes(Caminho("deles.shx")).toHex(' '));
}

TEST_F(ShapeFileShapelib, SetOfAnotherProducerWithMixedTypes)
{
    EXIGIR_SHAPELIB();
    // Polylines, a multipoint and a polygon with Z, each made by shapelib,
    // spliced into one main file: line, multipoint, line, polygonZ, line.
    EscreverComShapelib(shp, Local(Caminho("linhas.shp")), SHPT_ARC,
                        {{SHPT_ARC, {0}, {-45.0, -45.1}, {-14.0, -14.1}, {}},
                         {SHPT_ARC, {0, 2}, {-45.2, -45.3, -45.4, -45.5}, {-14.2, -14.3, -14.4, -14.5}, {}},
                         {SHPT_ARC, {0}, {-46.0, -46.5, -47.0}, {-15.0, -15.5, -15.25}, {}}});
    EscreverComShapelib(shp, Local(Caminho("mp.shp")), SHPT_MULTIPOINT,
                        {{SHPT_MULTIPOINT, {}, {-44.0, -44.1, -44.2}, {-13.0, -13.1, -13.2}, {}}});
    EscreverComShapelib(shp, Local(Caminho("pz.shp")), SHPT_POLYGONZ,
                        {{SHPT_POLYGONZ, {0}, {-43.0, -43.0, -42.0, -43.0}, {-12.0, -11.0, -11.0, -12.0},
                          {1.0, 2.0, 3.0, 1.0}}});
    // The three polylines written to linhas.shp.
    const std::vector<QByteArray> linhas = Registros(LerBytes(Caminho("linhas.shp")));
    ASSERT_EQ(linhas.size(), 3u);
    const QByteArray mp = Registros(LerBytes(Caminho("mp.shp"))).at(0);
    const QByteArray pz = Registros(LerBytes(Caminho("pz.shp"))).at(0);
    QByteArray principal, indice;
    // Keeping linhas.shp's header makes the spliced file declare polylines while it also holds a
    // multipoint and a polygon with Z.
    Emendar(LerBytes(Caminho("linhas.shp")), {linhas[0], mp, linhas[1], pz, linhas[2]}, principal, indice);
    GravarBytes(Caminho("outro.shp"), principal);

    // The table: a character field of width 20, a numeric field, one
    // record per shape, the last one deleted.
    {
        DBFHandle d = shp.DBFCreate(Local(Caminho("outro.dbf")).constData());
        ASSERT_TRUE(d);
        // DBFAddField returns the new field's index: 0, then 1.
        ASSERT_EQ(shp.DBFAddField(d, "NOME", FTString, 20, 0), 0);
        ASSERT_EQ(shp.DBFAddField(d, "CODIGO", FTInteger, 8, 0), 1);
        const char* nomes[] = {"Trecho 121", "multiponto", "Trecho 2", "poligonoZ", "Trecho 3"};
        for (int i = 0; i < 5; ++i) {
            shp.DBFWriteStringAttribute(d, i, 0, nomes[i]);
            shp.DBFWriteIntegerAttribute(d, i, 1, 121 + i);
        }
        // Record 4 is the third polyline's, yet the checks below still expect its NOME and CODIGO.
        shp.DBFMarkRecordDeleted(d, 4, 1);
        shp.DBFClose(d);
    }
    // One line per record, 0 to 4. The lines of records 0, 2 and 4 carry the colours the three
    // polylines are expected to get.
    GravarBytes(Caminho("outro.cor"), QByteArray(" 0 3 0000FF 0   1\r\n"
                                                 " 1 3 123456 0   9\r\n"
                                                 " 2 3 00FF00 1   2\r\n"
                                                 " 3 4 654321 0   9 111111 1\r\n"
                                                 " 4 3 FF0000 2   3\r\n"));

    // Only the three polylines may come back; the multipoint and polygon records are skipped, and
    // the attributes and pens still follow each record's own position.
    auto verificar = [&](const char* como) {
        SCOPED_TRACE(como);
        TGISObjetoList lido;
        Ler(lido, Caminho("outro.shp"));
        ASSERT_EQ(lido.Count(), 3);
        // The character field has width 20 and keeps its padding: "Trecho 121" is 10 characters
        // followed by 10 blanks.
        const QString nomes[] = {QStringLiteral("Trecho 121") + QString(10, QLatin1Char(' ')),
                                 QStringLiteral("Trecho 2") + QString(12, QLatin1Char(' ')),
                                 QStringLiteral("Trecho 3") + QString(12, QLatin1Char(' '))};
        // The numeric field has width 8, right-aligned: 121 + i for records 0, 2 and 4.
        const QString codigos[] = {QStringLiteral("     121"), QStringLiteral("     123"), QStringLiteral("     125")};
        const TCaneta canetas[] = {{0x0000FF, 1, 0}, {0x00FF00, 2, 1}, {0xFF0000, 3, 2}};
        for (int i = 0; i < 3; ++i) {
            auto* l = dynamic_cast<TGISLinha*>(lido[i]);
            ASSERT_TRUE(l);
            EXPECT_FALSE(dynamic_cast<TGISArea*>(l));
            EXPECT_EQ(l->Informacoes.ObterValorCampoPorNome(QStringLiteral("NOME")), nomes[i]);
            EXPECT_EQ(l->Informacoes.ObterValorCampoPorNome(QStringLiteral("CODIGO")), codigos[i]);
            EXPECT_EQ(l->Pen, canetas[i]);
        }
        auto* dois = static_cast<TGISLinha*>(lido[1]);
        ASSERT_EQ(dois->Partes.Count(), 2);
        // The second part begins at vertex 2: (-45.4, -14.4) becomes lat -14.4 * 3600 = -51840 and
        // long -163440 seconds.
        EXPECT_EQ(dois->Partes[1]->Posicoes(),
                  (QVector<TGISPosicao>{GISPosicao(-51840, -163440), GISPosicao(-52200, -163800)}));
        // The third polyline spans x -46 to -47 and y -15 to -15.5, which is longs -165600 to
        // -169200 and lats -54000 to -55800.
        EXPECT_EQ(lido[2]->Area(), GISRet(-55800, -169200, -54000, -165600));
    };
    // Without an index, the records one after another.
    verificar("without .shx");
    GravarBytes(Caminho("outro.shx"), indice);
    verificar("with .shx");

    // A table with more records than the main file.
    {
        DBFHandle d = shp.DBFOpen(Local(Caminho("outro.dbf")).constData(), "r+b");
        ASSERT_TRUE(d);
        // Record 5 is a sixth record, one more than the five shapes.
        shp.DBFWriteStringAttribute(d, 5, 0, "sobra");
        shp.DBFClose(d);
    }
    TGISObjetoList recusado;
    try {
        Ler(recusado, Caminho("outro.shp"));
        FAIL() << "a table longer than the main file was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo de informações incompatível!"));
    }
    // A refused read leaves the list empty.
    EXPECT_EQ(recusado.Count(), 0);
}

TEST_F(ShapeFileShapelib, ShapelibReadsOurFilesBack)
{
    EXIGIR_SHAPELIB();
    TGISObjetoList lista;
    TGISPonto* p = NovoPonto(-50400, -162000);
    p->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("Ponto 1"));
    lista.Add(p);
    TGISLinha* l = Nova({{GISPosicao(-50000, -160000), GISPosicao(-50100, -160200)}});
    l->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("Rio 1"));
    l->Informacoes.Adicionar(QStringLiteral("Extensao"), QStringLiteral("12.5"));
    lista.Add(l);
    auto* a = Nova<TGISArea>({{GISPosicao(-51000, -161000), GISPosicao(-51000, -160000), GISPosicao(-50000, -160000),
                               GISPosicao(-51000, -161000)}});
    a->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("Área 1"));
    lista.Add(a);
    // The text is not written, so the file holds four shapes.
    lista.Add(new TGISTexto);  // not written
    lista.Add(NovoPonto(1, 2));  // no attributes
    lista.CalcularLimites();
    Gravar(lista, Caminho("nosso.shp"));

    SHPHandle h = shp.SHPOpen(Local(Caminho("nosso.shp")).constData(), "rb");
    ASSERT_TRUE(h);
    int n = 0, tipo = 0;
    double minimo[4], maximo[4];
    // The file type comes from the header; here it is point, the type of the first object written.
    shp.SHPGetInfo(h, &n, &tipo, minimo, maximo);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(tipo, SHPT_POINT);
    const int tipos[] = {SHPT_POINT, SHPT_ARC, SHPT_POLYGON, SHPT_POINT};
    // lista[3], the text, has no record.
    const TGISObjeto* fontes[] = {lista[0], lista[1], lista[2], lista[4]};
    for (int i = 0; i < n; ++i) {
        SHPObject* s = shp.SHPReadObject(h, i);
        ASSERT_TRUE(s) << i;
        EXPECT_EQ(s->nSHPType, tipos[i]);
        std::vector<TGISPosicao> pontos;
        for (int k = 0; k < s->nVertices; ++k)
            pontos.push_back(GISPosicao(int(std::lround(s->padfY[k] * 3600)), int(std::lround(s->padfX[k] * 3600))));
        if (const auto* linha = dynamic_cast<const TGISLinha*>(fontes[i]))
            EXPECT_EQ(pontos, Vertices(*linha).at(0)) << i;
        else
            EXPECT_EQ(pontos, std::vector<TGISPosicao>{fontes[i]->Posicao()}) << i;
        shp.SHPDestroyObject(s);
    }
    shp.SHPClose(h);

    DBFHandle d = shp.DBFOpen(Local(Caminho("nosso.dbf")).constData(), "rb");
    ASSERT_TRUE(d);
    EXPECT_EQ(shp.DBFGetRecordCount(d), 4);
    ASSERT_EQ(shp.DBFGetFieldCount(d), 2);
    // A DBF field name has at most 11 characters plus the terminator.
    char nome[12] = {};
    int largura = 0, decimais = 0;
    EXPECT_EQ(shp.DBFGetFieldInfo(d, 0, nome, &largura, &decimais), FTString);
    EXPECT_STREQ(nome, "Nome");
    // Width 7 is that of the longest value, "Ponto 1".
    EXPECT_EQ(largura, 7);
    EXPECT_STREQ(shp.DBFReadStringAttribute(d, 0, 0), "Ponto 1");
    EXPECT_STREQ(shp.DBFReadStringAttribute(d, 1, 0), "Rio 1");
    EXPECT_STREQ(shp.DBFReadStringAttribute(d, 1, 1), "12.5");
    // The table stores names in a one-byte encoding where Á is 0xC1.
    EXPECT_STREQ(shp.DBFReadStringAttribute(d, 2, 0), "\xC1rea 1");
    // The point without attributes gets an empty value.
    EXPECT_STREQ(shp.DBFReadStringAttribute(d, 3, 0), "");
    shp.DBFClose(d);

    // A set of objects without any attribute still has one record each.
    TGISObjetoList semAtributos;
    semAtributos.Add(NovoPonto(1, 1));
    semAtributos.Add(NovoPonto(2, 2));
    Gravar(semAtributos, Caminho("sem.shp"));
    DBFHandle d2 = shp.DBFOpen(Local(Caminho("sem.dbf")).constData(), "rb");
    ASSERT_TRUE(d2);
    EXPECT_EQ(shp.DBFGetRecordCount(d2), 2);
    shp.DBFClose(d2);

    // ogrinfo (GDAL), when installed, sees the same features.
    const QString ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
    if (!ogrinfo.isEmpty()) {
        QProcess p;
        // Read-only, all layers, summary only; the summary includes the feature count.
        p.start(ogrinfo, {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"), Caminho("nosso.shp")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray saida = p.readAllStandardOutput();
        EXPECT_TRUE(saida.contains("Feature Count: 4")) << saida.constData();
    }
}

#else

TEST(ShapeFileShapelib, ShapelibIsInstalled)
{
    EXIGIR_SHAPELIB();
}

#endif
