// Shapefile sets written and read by the map: exact bytes of the .dbf and
// .cor, the file layout edge cases, base names, the projection test and the
// faults of the old reader and writer.
#include "ShapeFileAuxiliar.h"

#include "merrowin/Excecoes.h"
#include "merrowin/GISUtils.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

using namespace shapefile_teste;

namespace {

// Fixture for every test below: each test writes into its own temporary folder, and the two
// process-wide UTM settings are saved before the test and put back after it. Reading a UTM
// projection file changes those settings for the rest of the process, so without the restore one
// test's projection would leak into the next.
class ShapeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs, so no test writes outside a valid
        // temporary folder.
        ASSERT_TRUE(m_dir.isValid());
        // Saved here and restored in TearDown, since the projection tests deliberately overwrite
        // UTM_ZONA and UTM_ELIPSOIDE.
        m_zona = UTM_ZONA;
        m_elipsoide = UTM_ELIPSOIDE;
    }
    void TearDown() override
    {
        UTM_ZONA = m_zona;
        UTM_ELIPSOIDE = m_elipsoide;
        // The validation callback is set through a static call on the handler class, so it
        // outlives the handler that read with it; clearing it keeps later reads from filtering
        // objects.
        TTratadorDeShapeFile::AtribuirValidar({});
    }
    // Every path a test uses is built here, so all written sets land in the temporary folder and
    // go away with it.
    QString Caminho(const QString& nome) const { return m_dir.filePath(nome); }

    // A point, a line and a polygon with attributes and colours.
    void PreencherTres(TGISObjetoList& lista)
    {
        // Positions are (latitude, longitude) in arc-seconds: -50400 and -162000 are -14 and -45
        // degrees, the same convention the rounding test traces through degrees x 3600.
        TGISPonto* p = NovoPonto(-50400, -162000);
        p->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("Ponto A"));
        p->Informacoes.Adicionar(QStringLiteral("Cota"), QStringLiteral("12"));
        // TCaneta is built as colour, width, style; the .cor line below writes the style before
        // the width, so this pen appears there as "0000FF 0   2".
        p->Pen = TCaneta{0x0000FF, 2, 0};
        p->Forma = gisFonte;
        p->TamanhoMinimo = Point(5, 6);
        p->TamanhoMaximo = Point(50, 60);
        p->TamanhoNoMundo = GISPosicao(100, 200);
        // 0xC1 is Latin-1 "Á"; the .cor line stores its code 193 rather than the character.
        p->Letra = QChar(0xC1);
        p->Fonte.Fonte.setFamily(QStringLiteral("DejaVu Sans"));
        lista.Add(p);

        // The lower-case "nome" here and the upper-case "NOME" on the area merge with the point's
        // "Nome" into one table column.
        TGISLinha* l = Nova({{GISPosicao(-50000, -160000), GISPosicao(-50100, -160200)}});
        l->Informacoes.Adicionar(QStringLiteral("nome"), QStringLiteral("Rio Área"));
        l->Informacoes.Adicionar(QStringLiteral("Extensao"), QStringLiteral("1234.5"));
        l->Pen = TCaneta{0x00FF00, 3, 2};
        lista.Add(l);

        // The polygon's last vertex repeats its first, and the read-back test checks that this
        // closing vertex is kept rather than dropped.
        auto* a = Nova<TGISArea>({{GISPosicao(-51000, -161000), GISPosicao(-51000, -160000),
                                   GISPosicao(-50000, -160000), GISPosicao(-51000, -161000)}});
        a->Informacoes.Adicionar(QStringLiteral("NOME"), QStringLiteral("Área 1"));
        a->Pen = TCaneta{0x123456, 1, 1};
        a->Brush = TPincel{static_cast<TColor>(0xABCDEF), 6};
        lista.Add(a);
        // Limits of the whole list are needed both for the main file's bounding box and for the
        // read-back comparison of Limites.
        lista.CalcularLimites();
    }

    QTemporaryDir m_dir;
    QString m_zona;
    int m_elipsoide = 0;
};

// Builds one 32-byte dBASE field descriptor of character type 'C': the name is cut to 11 bytes,
// the type goes at byte 11 and the field width at byte 16, and all other bytes stay zero.
QByteArray Descritor(const char* nome, int tamanho)
{
    QByteArray d(32, '\0');
    std::memcpy(d.data(), nome, std::min<size_t>(11, std::strlen(nome)));
    d[11] = 'C';
    d[16] = char(tamanho);
    return d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Exact bytes

TEST_F(ShapeFile, DbfOfPointLineAndAreaMatchesTheHandBuiltTable)
{
    TGISObjetoList lista;
    PreencherTres(lista);
    Gravar(lista, Caminho("tres.shp"));

    QByteArray esperado;
    // Header fields checked here: version 3 at byte 0, record count 3 (little-endian) at byte 4,
    // header length 0x0081 = 129 = 32 + 3 descriptors x 32 + 1 terminator at byte 8, and record
    // length 0x0011 = 17 = 1 flag byte + 8 + 2 + 6 at byte 10.
    esperado += QByteArray::fromHex("03" "7C0511" "03000000" "8100" "1100");
    // Seventeen zero bytes, the byte at offset 29 and two more zeros fill the header out to its 32
    // bytes.
    esperado += QByteArray(17, '\0');
    esperado += '\x57';
    esperado += QByteArray(2, '\0');
    // "Nome" as first met; "nome" and "NOME" are the same field.
    esperado += Descritor("Nome", 8);
    // Each width is the longest value in Latin-1 bytes: "Rio Área" gives 8 for Nome, "12" gives 2
    // for Cota and "1234.5" gives 6 for Extensao.
    esperado += Descritor("Cota", 2);
    esperado += Descritor("Extensao", 6);
    // 0x0D ends the descriptor array; the first record starts right after it, at byte 129.
    esperado += '\x0D';
    // Each record opens with a blank deletion flag; a value shorter than its field is ended by one
    // NUL and then padded with blanks, as "Ponto A" (7 bytes in 8) and the missing Extensao (NUL
    // plus five blanks) show.
    esperado += QByteArray(" Ponto A\0" "12" "\0     ", 1 + 8 + 2 + 6);
    esperado += QByteArray(" Rio \xC1rea" "\0 " "1234.5", 1 + 8 + 2 + 6);
    // "Área 1" takes 6 of 8 bytes, so one NUL and one blank follow; the area has no Cota and no
    // Extensao, so both fields start with a NUL.
    esperado += QByteArray(" \xC1rea 1\0 " "\0 " "\0     ", 1 + 8 + 2 + 6);
    // Hex strings with spaces are compared so that a failure shows the offset of the first
    // differing byte.
    EXPECT_EQ(LerBytes(Caminho("tres.dbf")).toHex(' '), esperado.toHex(' '));
}

TEST_F(ShapeFile, CorOfPointLineAndAreaMatchesTheHandBuiltTable)
{
    TGISObjetoList lista;
    PreencherTres(lista);
    Gravar(lista, Caminho("tres.shp"));
    // One CRLF-ended line per written object: its index, its kind (1 point, 3 line, 4 area), six
    // hex colour digits, pen style, pen width. The point adds form, minimum and maximum size,
    // world size, letter code and font family; the area adds brush colour and brush style.
    const QByteArray esperado =
        " 0 1 0000FF 0   2 4     5     6    50    60        100        200  193 DejaVu Sans\r\n"
        " 1 3 00FF00 2   3\r\n"
        " 2 4 123456 1   1 ABCDEF 6\r\n";
    EXPECT_EQ(LerBytes(Caminho("tres.cor")), esperado);
}

TEST_F(ShapeFile, PointLineAndAreaReadBackWithAttributesAndColours)
{
    TGISObjetoList lista;
    PreencherTres(lista);
    Gravar(lista, Caminho("tres.shp"));
    TGISObjetoList lido;
    Ler(lido, Caminho("tres.shp"));
    // Objects come back in the written order, one per record.
    ASSERT_EQ(lido.Count(), 3);

    auto* p = dynamic_cast<TGISPonto*>(lido[0]);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Posicao(), GISPosicao(-50400, -162000));
    EXPECT_EQ(p->Pen, (TCaneta{0x0000FF, 2, 0}));
    EXPECT_EQ(p->Forma, gisFonte);
    EXPECT_EQ(p->TamanhoMinimo, Point(5, 6));
    EXPECT_EQ(p->TamanhoMaximo, Point(50, 60));
    EXPECT_EQ(p->TamanhoNoMundo, GISPosicao(100, 200));
    EXPECT_EQ(p->Letra, QChar(0xC1));
    EXPECT_EQ(p->Fonte.Fonte.family(), QStringLiteral("DejaVu Sans"));
    // Simbolo is not among the values on the .cor line, so it reads back as -1.
    EXPECT_EQ(p->Simbolo, -1);
    // Every object gets every column of the table, in the order the columns were first met, so the
    // point also holds an empty Extensao.
    EXPECT_EQ(p->Informacoes.Lista(),
              (QStringList{QStringLiteral("Nome=Ponto A"), QStringLiteral("Cota=12"), QStringLiteral("Extensao=")}));

    auto* l = dynamic_cast<TGISLinha*>(lido[1]);
    ASSERT_TRUE(l);
    // The record's shape type decides the class: a polyline comes back as TGISLinha and not as its
    // TGISArea subclass.
    EXPECT_FALSE(dynamic_cast<TGISArea*>(l));
    EXPECT_EQ(Vertices(*l), Vertices(*static_cast<TGISLinha*>(lista[1])));
    EXPECT_EQ(l->Pen, (TCaneta{0x00FF00, 3, 2}));
    // The value written under "nome" is found under "Nome", the column's name as first met.
    EXPECT_EQ(l->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("Rio Área"));

    auto* a = dynamic_cast<TGISArea*>(lido[2]);
    ASSERT_TRUE(a);
    // The closing point stays.
    EXPECT_EQ(Vertices(*a), Vertices(*static_cast<TGISArea*>(lista[2])));
    EXPECT_EQ(a->Brush, (TPincel{static_cast<TColor>(0xABCDEF), 6}));
    EXPECT_EQ(a->Pen, (TCaneta{0x123456, 1, 1}));
    EXPECT_EQ(a->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("Área 1"));

    // The list limits are worked out again on reading and match the written ones.
    EXPECT_EQ(lido.Limites, lista.Limites);
}

TEST_F(ShapeFile, EmptyListWritesHeadersOnly)
{
    TGISObjetoList lista;
    Gravar(lista, Caminho("vazio.shp"));
    for (const char* ext : {"vazio.shp", "vazio.shx"}) {
        const QByteArray b = LerBytes(Caminho(ext));
        // Only the 100-byte header: file code 9994 at byte 0, file length 50 sixteen-bit words (=
        // 100 bytes) at 24, version 1000 at 28 and shape type 0 at 32, since no object gives a
        // type.
        ASSERT_EQ(b.size(), 100) << ext;
        EXPECT_EQ(BE(b, 0), 9994);
        EXPECT_EQ(BE(b, 24), 50);
        EXPECT_EQ(LE(b, 28), 1000);
        EXPECT_EQ(LE(b, 32), 0);
        // The list's limits as they stand: the whole world.
        EXPECT_EQ(Double(b, 36), -180.0);
        EXPECT_EQ(Double(b, 44), -90.0);
        EXPECT_EQ(Double(b, 52), 180.0);
        EXPECT_EQ(Double(b, 60), 90.0);
    }
    const QByteArray dbf = LerBytes(Caminho("vazio.dbf"));
    // An empty table is 33 bytes: the 32-byte header plus the 0x0D terminator, with no fields and
    // no records.
    EXPECT_EQ(dbf.size(), 33);
    EXPECT_EQ(LE16(dbf, 8), 33);
    EXPECT_EQ(LerBytes(Caminho("vazio.cor")), QByteArray());
    // The colour sidecar is still created, only empty, so the written set always has its four
    // files.
    EXPECT_TRUE(QFile::exists(Caminho("vazio.cor")));
}

// The text object is skipped in every file, and the indices in the other files count only the
// objects that were written.
TEST_F(ShapeFile, OnlyPointsLinesAndAreasAreWritten)
{
    TGISObjetoList lista;
    auto* t = new TGISTexto;
    t->Texto = QStringLiteral("rótulo");
    t->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("texto"));
    lista.Add(t);
    lista.Add(NovoPonto(100, 200));
    lista.Add(Nova({{GISPosicao(1, 2), GISPosicao(3, 4)}}));
    Gravar(lista, Caminho("misto.shp"));

    const QByteArray shp = LerBytes(Caminho("misto.shp"));
    EXPECT_EQ(LE(shp, 32), 1);  // the first written object is the point
    // Record 1 begins at 100: record number 1 (big-endian), content length 10 words = 20 bytes (4
    // type + 16 for X and Y), type 1 at 108. Record 2 then begins at 100 + 8 + 20 = 128, with its
    // type 3 (polyline) at 136.
    EXPECT_EQ(BE(shp, 100), 1);
    EXPECT_EQ(BE(shp, 104), 10);
    EXPECT_EQ(LE(shp, 108), 1);
    EXPECT_EQ(BE(shp, 128), 2);
    EXPECT_EQ(LE(shp, 136), 3);
    const QByteArray shx = LerBytes(Caminho("misto.shx"));
    // The index holds the 100-byte header plus 8 bytes per record: record offsets of 50 and 64
    // words, that is bytes 100 and 128.
    EXPECT_EQ(shx.size(), 116);
    EXPECT_EQ(BE(shx, 100), 50);
    EXPECT_EQ(BE(shx, 108), 64);
    const QByteArray dbf = LerBytes(Caminho("misto.dbf"));
    // Two attribute records only: the skipped text's "Nome" leaves no row behind.
    EXPECT_EQ(LE(dbf, 4), 2);
    const QList<QByteArray> linhas = LerBytes(Caminho("misto.cor")).split('\n');
    // Splitting on '\n' gives the two lines plus the empty piece after the final line end.
    ASSERT_EQ(linhas.size(), 3);
    // Indices restart from 0 over the written objects, not over list positions, so the point is 0
    // even though it sits at position 1 in the list.
    EXPECT_TRUE(linhas[0].startsWith(" 0 1 "));
    EXPECT_TRUE(linhas[1].startsWith(" 1 3 "));
}

TEST_F(ShapeFile, CircularAreaIsWrittenAsItsOutlineAndReadBackAsAPolygon)
{
    TGISObjetoList lista;
    auto* c = new TGISAreaCircular;
    c->AtribuirPosicao(GISPosicao(-50000, -160000));
    c->RaioExterno = 10.0;
    c->Brush = TPincel{0x00FFFF, 1};
    lista.Add(c);
    lista.Add(NovoPonto(0, 0));
    Gravar(lista, Caminho("circ.shp"));
    // The header's shape type is 5 because the first written object, the circle, is stored as a
    // polygon.
    EXPECT_EQ(LE(LerBytes(Caminho("circ.shp")), 32), 5);

    TGISObjetoList lido;
    Ler(lido, Caminho("circ.shp"));
    ASSERT_EQ(lido.Count(), 2);
    auto* a = dynamic_cast<TGISArea*>(lido[0]);
    ASSERT_TRUE(a);
    TGISPosicaoList contorno;
    // The expected outline comes from the circle itself; the read polygon must hold exactly these
    // vertices as its one part.
    c->ObterPontos(contorno);
    ASSERT_EQ(a->Partes.Count(), 1);
    EXPECT_EQ(a->Partes[0]->Posicoes(), contorno.Posicoes());
    EXPECT_EQ(a->Brush, (TPincel{0x00FFFF, 1}));
}

// With the .shx, .dbf and .cor gone, records still read in file order and take default settings,
// as the checks below list.
TEST_F(ShapeFile, OnlyTheMainFileGivesReadSettingsAndNoAttributes)
{
    TGISObjetoList lista;
    PreencherTres(lista);
    Gravar(lista, Caminho("so.shp"));
    for (const char* ext : {"so.shx", "so.dbf", "so.cor"})
        ASSERT_TRUE(QFile::remove(Caminho(ext)));
    TGISObjetoList lido;
    Ler(lido, Caminho("so.shp"));
    ASSERT_EQ(lido.Count(), 3);
    auto* p = dynamic_cast<TGISPonto*>(lido[0]);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Forma, gisCirculo);
    EXPECT_EQ(p->TamanhoMaximo, Point(8, 8));
    EXPECT_EQ(p->TamanhoMinimo, Point(2, 2));
    EXPECT_EQ(p->TamanhoNoMundo, GISPosicao(1000, 1000));
    EXPECT_EQ(p->Pen.Cor, Cor::Branco);
    // A freshly built area gives the default pen and brush that a read without sidecar must leave.
    const TGISArea padrao;
    auto* a = dynamic_cast<TGISArea*>(lido[2]);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Pen, padrao.Pen);
    EXPECT_EQ(a->Brush, padrao.Brush);
    for (const TGISObjeto* o : lido)
        EXPECT_EQ(o->Informacoes.ObterTotal(), 0);
}

TEST_F(ShapeFile, IndexGivesTheOrderOfTheRecords)
{
    TGISObjetoList lista;
    lista.Add(NovoPonto(10, 20));
    lista.Add(NovoPonto(30, 40));
    lista.Add(NovoPonto(50, 60));
    Gravar(lista, Caminho("ordem.shp"));
    QByteArray shx = LerBytes(Caminho("ordem.shx"));
    // Reverse the three entries.
    const QByteArray e0 = shx.mid(100, 8), e2 = shx.mid(116, 8);
    // Index entries are 8 bytes each at 100, 108 and 116; swapping the first and third reverses
    // the three-record index.
    shx.replace(100, 8, e2);
    shx.replace(116, 8, e0);
    GravarBytes(Caminho("ordem.shx"), shx);
    // Removing the table and the sidecar leaves position as the only thing the reversed records
    // are checked by.
    QFile::remove(Caminho("ordem.dbf"));
    QFile::remove(Caminho("ordem.cor"));

    TGISObjetoList lido;
    Ler(lido, Caminho("ordem.shp"));
    ASSERT_EQ(lido.Count(), 3);
    // The reader follows the index, so the first object read is the third record in the file.
    EXPECT_EQ(lido[0]->Posicao(), GISPosicao(50, 60));
    EXPECT_EQ(lido[2]->Posicao(), GISPosicao(10, 20));

    // Without the index, the records one after another.
    QFile::remove(Caminho("ordem.shx"));
    TGISObjetoList semIndice;
    Ler(semIndice, Caminho("ordem.shp"));
    ASSERT_EQ(semIndice.Count(), 3);
    // Without the index the records are read one after another from byte 100.
    EXPECT_EQ(semIndice[0]->Posicao(), GISPosicao(10, 20));
}

TEST_F(ShapeFile, LargeSetReadsTheSameInFileOrderAndInAnyIndexOrder)
{
    // Files many times the reading window: records of every kind, one line
    // far larger than the window, and records that straddle its edges.
    TGISObjetoList lista;
    // A fixed seed and a linear congruential step make the same set on every run.
    uint32_t semente = 7;
    auto aleatorio = [&](int n) {
        semente = semente * 1103515245u + 12345u;
        // The lowest eight bits are dropped because in this kind of generator the low bits repeat
        // with a short period.
        return int((semente >> 8) % uint32_t(n));
    };
    for (int i = 0; i < 1500; ++i) {
        TGISObjeto* o;
        // About one object in seven is a point; the rest are lines, and among those the ones with
        // i % 5 == 1 are areas.
        if (i % 7 == 3) {
            o = NovoPonto(-50000 + aleatorio(4000), -160000 + aleatorio(4000));
        } else {
            TGISLinha* l = i % 5 == 1 ? new TGISArea : new TGISLinha;
            // One to three parts per line, so multi-part records are among them.
            const int partes = 1 + i % 3;
            int lat = -50000 + aleatorio(4000), lng = -160000 + aleatorio(4000);
            for (int k = 0; k < partes; ++k) {
                auto* parte = new TGISPosicaoList;
                // Object 700's first part has 40000 points, 640000 bytes of coordinates, which
                // makes it the record larger than the reading window.
                const int n = i == 700 && k == 0 ? 40000 : 2 + aleatorio(60);
                for (int j = 0; j < n; ++j) {
                    // A random walk of -20..20 arc-seconds per step keeps each part in a small
                    // area near its start.
                    lat += aleatorio(41) - 20;
                    lng += aleatorio(41) - 20;
                    parte->Add(GISPosicao(lat, lng));
                }
                l->Partes.Add(parte);
            }
            // Per-object limits are set before the list limits are worked out from them.
            l->CalcularLimites();
            if (auto* a = dynamic_cast<TGISArea*>(l))
                a->Brush = TPincel{static_cast<TColor>(aleatorio(0x1000000)), aleatorio(8)};
            o = l;
        }
        o->Pen = TCaneta{static_cast<TColor>(aleatorio(0x1000000)), 1 + aleatorio(9), aleatorio(6)};
        o->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("Trecho %1").arg(i));
        o->Informacoes.Adicionar(QStringLiteral("Obs"), QStringLiteral("Área %1 km²").arg(aleatorio(20000)));
        lista.Add(o);
    }
    lista.CalcularLimites();
    Gravar(lista, Caminho("grande.shp"));
    // The main file must exceed 1 MiB, so reading it needs the window to move many times.
    ASSERT_GT(QFileInfo(Caminho("grande.shp")).size(), 1024 * 1024);

    // Geometry matches only for the same dynamic class, equal vertices and an equal Area() flag
    // for lines, or an equal position for points.
    auto mesmaGeometria = [](const TGISObjeto* a, const TGISObjeto* b) {
        if (typeid(*a) != typeid(*b))
            return false;
        if (const auto* la = dynamic_cast<const TGISLinha*>(a))
            return Vertices(*la) == Vertices(*static_cast<const TGISLinha*>(b)) && la->Area() == b->Area();
        return a->Posicao() == b->Posicao();
    };
    TGISObjetoList lido;
    Ler(lido, Caminho("grande.shp"));
    ASSERT_EQ(lido.Count(), lista.Count());
    for (int i = 0; i < lista.Count(); ++i) {
        ASSERT_TRUE(mesmaGeometria(lista[i], lido[i])) << i;
        ASSERT_EQ(lido[i]->Informacoes.Lista(), lista[i]->Informacoes.Lista()) << i;
        ASSERT_EQ(lido[i]->Pen, lista[i]->Pen) << i;
        if (const auto* a = dynamic_cast<const TGISArea*>(lista[i])) {
            ASSERT_EQ(static_cast<const TGISArea*>(lido[i])->Brush, a->Brush) << i;
        }
    }
    EXPECT_EQ(lido.Limites, lista.Limites);

    // The index read backwards takes the records from the end of the file to
    // its start; without the index the records follow one another.
    QByteArray shx = LerBytes(Caminho("grande.shx"));
    const int n = lista.Count();
    // Swapping entry i with entry n - 1 - i reverses the whole index in place.
    for (int i = 0; i < n / 2; ++i) {
        const QByteArray a = shx.mid(100 + 8 * i, 8), b = shx.mid(100 + 8 * (n - 1 - i), 8);
        shx.replace(100 + 8 * i, 8, b);
        shx.replace(100 + 8 * (n - 1 - i), 8, a);
    }
    GravarBytes(Caminho("grande.shx"), shx);
    // With the table and the sidecar gone, the reversed read is checked on geometry alone.
    QFile::remove(Caminho("grande.dbf"));
    QFile::remove(Caminho("grande.cor"));
    TGISObjetoList invertido;
    Ler(invertido, Caminho("grande.shp"));
    ASSERT_EQ(invertido.Count(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(mesmaGeometria(lista[i], invertido[n - 1 - i])) << i;
    // An index that jumps about the file.
    const QByteArray original = LerBytes(Caminho("grande.shx"));
    for (int i = 0; i < n; ++i) {
        // Since 7919 shares no factor with n = 1500, i -> i * 7919 % n is a permutation: entry 1
        // points at record 419, entry 2 at record 838.
        const int j = int((int64_t(i) * 7919) % n);
        shx.replace(100 + 8 * i, 8, original.mid(100 + 8 * (n - 1 - j), 8));
    }
    GravarBytes(Caminho("grande.shx"), shx);
    TGISObjetoList salteado;
    Ler(salteado, Caminho("grande.shp"));
    ASSERT_EQ(salteado.Count(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(mesmaGeometria(lista[int((int64_t(i) * 7919) % n)], salteado[i])) << i;
    // With the index gone, the records are read in file order again.
    QFile::remove(Caminho("grande.shx"));
    TGISObjetoList semIndice;
    Ler(semIndice, Caminho("grande.shp"));
    ASSERT_EQ(semIndice.Count(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(mesmaGeometria(lista[i], semIndice[i])) << i;
}

TEST_F(ShapeFile, FileThatShrinksUnderTheReadFailsLikeATruncatedOne)
{
    QByteArray bytes(3 * 1024 * 1024, '\0');
    // Byte i holds i * 7 modulo 256, so any offset's value is known: offset 1000 holds 7000 % 256
    // = 88.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    GravarBytes(Caminho("encolhe.shp"), bytes);
    TFluxoLeitura f(Caminho("encolhe.shp"));
    // Tamanho is the size the file had when it was opened.
    ASSERT_EQ(f.Tamanho(), bytes.size());
    f.Ir(1000);
    EXPECT_EQ(f.LerByte(), uint8_t(1000 * 7));
    // Another program cuts the file short in place.
    ASSERT_TRUE(QFile::resize(Caminho("encolhe.shp"), 100000));
    f.Ir(2 * 1024 * 1024);
    try {
        f.LerInt32LE();
        FAIL() << "read past the end of the shrunk file";
    } catch (const EInOutError& e) {
        // Seeking past the new end is allowed; the read fails, and its message must mention the
        // unexpected end of file.
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("fim de arquivo inesperado"))) << e.Mensagem().toStdString();
    }
    // A record that reaches past the new end fails as well; what is left
    // still reads.
    f.Ir(50);
    // A limit of 1 MiB from offset 50 would reach past the new 100000-byte end, so setting it
    // throws; Limitar(-1) comes before the further reads.
    EXPECT_THROW(f.Limitar(1024 * 1024), EInOutError);
    f.Limitar(-1);
    f.Ir(99990);
    // 99990 + 10 is exactly the new end, so those ten bytes read and the next byte fails.
    EXPECT_EQ(QByteArray(f.LerBytes(10), 10), bytes.mid(99990, 10));
    EXPECT_THROW(f.LerByte(), EInOutError);
    // A file that cannot be opened names itself.
    EXPECT_THROW(TFluxoLeitura(Caminho("nao-existe.shp")), EInOutError);
}

TEST_F(ShapeFile, PointComesBackAtTheNearestArcSecond)
{
    TGISObjetoList lista;
    lista.Add(NovoPonto(0, 0));
    lista.Add(NovoPonto(0, 0));
    Gravar(lista, Caminho("arred.shp"));
    QByteArray shp = LerBytes(Caminho("arred.shp"));
    // Byte 112 is record 1's X; byte 120 is its Y at -50400.6", which rounds to -50401 and not to
    // the truncated -50400.
    PorDouble(shp, 112, -45.00013);  // -162000.468"
    PorDouble(shp, 120, -14.0 - 0.6 / 3600);
    // Record 2 starts at 128, so its X and Y are at 140 and 148: 2.4" rounds to 2 and -1.6" rounds
    // to -2.
    PorDouble(shp, 140, 2.4 / 3600);
    PorDouble(shp, 148, -1.6 / 3600);
    GravarBytes(Caminho("arred.shp"), shp);
    TGISObjetoList lido;
    Ler(lido, Caminho("arred.shp"));
    ASSERT_EQ(lido.Count(), 2);
    EXPECT_EQ(lido[0]->Posicao(), GISPosicao(-50401, -162000));
    EXPECT_EQ(lido[1]->Posicao(), GISPosicao(-2, 2));
}

// Every vertex of a line in degrees becomes the arc-second nearest to
// degrees x 3600 taken exactly (halves to even), also for values a hair off
// a half, where a product rounded to double alone could land on either side.
TEST_F(ShapeFile, LineVerticesRoundAsTheExactProduct)
{
    std::vector<double> graus;
    for (int k : {0, 1, 2, 3, 7, 100, 4321, 50400, 162000, 323999, 647999})
        for (int sinal : {1, -1}) {
            // Each half arc-second in degrees, its neighbours one ulp either side, values 1e-7"
            // either side of the half, and a quarter as a plain case; n is 11 x 2 x 6 = 132
            // values.
            const double meio = sinal * (k + 0.5) / 3600.0;
            graus.push_back(meio);
            graus.push_back(std::nextafter(meio, 1e9));
            graus.push_back(std::nextafter(meio, -1e9));
            graus.push_back(sinal * (k + 0.5 + 1e-7) / 3600.0);
            graus.push_back(sinal * (k + 0.5 - 1e-7) / 3600.0);
            graus.push_back(sinal * (k + 0.25) / 3600.0);
        }
    const int n = int(graus.size());
    std::vector<TGISPosicao> inicial;
    for (int i = 0; i < n; ++i)
        inicial.push_back(GISPosicao(i, i));
    TGISObjetoList lista;
    auto* linha = new TGISLinha;
    linha->Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>(inicial.begin(), inicial.end())));
    linha->CalcularLimites();
    lista.Add(linha);
    Gravar(lista, Caminho("meios.shp"));
    QByteArray shp = LerBytes(Caminho("meios.shp"));
    // One record of one part: the points start at byte 156, x then y. The
    // latitude gets the list reversed, so each value meets both axes.
    for (int i = 0; i < n; ++i) {
        // Offset 156 = 100 record start + 8 header + 4 type + 32 box + 4 NumParts + 4 NumPoints +
        // 4 for the one part start.
        PorDouble(shp, 156 + 16 * i, graus[size_t(i)]);
        // Latitudes are clamped to -89..89 because the larger values, up to 647999.5" (180
        // degrees), lie beyond any latitude.
        PorDouble(shp, 164 + 16 * i, std::clamp(graus[size_t(n - 1 - i)], -89.0, 89.0));
    }
    GravarBytes(Caminho("meios.shp"), shp);
    TGISObjetoList lido;
    Ler(lido, Caminho("meios.shp"));
    ASSERT_EQ(lido.Count(), 1);
    const auto* l = dynamic_cast<const TGISLinha*>(lido[0]);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->Partes[0]->Count(), n);
    for (int i = 0; i < n; ++i) {
        const double x = graus[size_t(i)], y = std::clamp(graus[size_t(n - 1 - i)], -89.0, 89.0);
        // The expected value rounds a long double product, so it does not depend on the double
        // product's own rounding.
        EXPECT_EQ(l->ObterPonto(0, i), GISPosicao(RoundInt(y * 3600.0L), RoundInt(x * 3600.0L)))
            << "x " << x << " y " << y;
    }
}

TEST_F(ShapeFile, AttributeTableShorterOrLongerThanTheMainFile)
{
    TGISObjetoList lista;
    for (int i = 0; i < 3; ++i) {
        TGISPonto* p = NovoPonto(i, i);
        p->Informacoes.Adicionar(QStringLiteral("N"), QString::number(i));
        lista.Add(p);
    }
    Gravar(lista, Caminho("tab.shp"));
    QFile::remove(Caminho("tab.cor"));
    QByteArray dbf = LerBytes(Caminho("tab.dbf"));

    // Two records: the third object goes without attributes.
    PorLE(dbf, 4, 2);
    GravarBytes(Caminho("tab.dbf"), dbf);
    TGISObjetoList lido;
    Ler(lido, Caminho("tab.shp"));
    ASSERT_EQ(lido.Count(), 3);
    EXPECT_EQ(lido[1]->Informacoes.ObterValorCampoPorNome(QStringLiteral("N")), QStringLiteral("1"));
    EXPECT_EQ(lido[2]->Informacoes.ObterTotal(), 0);

    // Four records for three shapes: incompatible.
    PorLE(dbf, 4, 4);
    dbf += QByteArray(" 3", 2);
    GravarBytes(Caminho("tab.dbf"), dbf);
    TGISObjetoList recusado;
    try {
        Ler(recusado, Caminho("tab.shp"));
        FAIL() << "a table longer than the main file was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo de informações incompatível!"));
    }
    // The refused read adds nothing to the list.
    EXPECT_EQ(recusado.Count(), 0);
}

TEST_F(ShapeFile, SidecarFaultsAreIncompatible)
{
    struct TCaso {
        const char* cor;
        const char* porque;
    };
    const TCaso casos[] = {
        {" 0 3 00FF00 0   1\r\n", "fewer lines than entries"},
        {" 0 3 00FF00 0   1\r\n 5 3 00FF00 0   1\r\n", "index outside the list"},
        {" 0 3 00FF00 0   1\r\n 1 3 00GG00 0   1\r\n", "colour not hexadecimal"},
        {" 0 3 00FF00 0   1\r\n 1 3 00FF00 x   1\r\n", "style not a number"},
        {" 0 3 00FF00 0   1\r\n 1 3 00FF00 9   1\r\n", "pen style outside the pen styles"},
    };
    TGISObjetoList lista;
    lista.Add(Nova({{GISPosicao(1, 2), GISPosicao(3, 4)}}));
    lista.Add(Nova({{GISPosicao(5, 6), GISPosicao(7, 8)}}));
    Gravar(lista, Caminho("c.shp"));
    for (const TCaso& c : casos) {
        // Each case replaces the sidecar of the same two-line set, so each fault is tested alone.
        GravarBytes(Caminho("c.cor"), QByteArray(c.cor));
        TGISObjetoList lido;
        try {
            Ler(lido, Caminho("c.shp"));
            ADD_FAILURE() << c.porque << ": accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo de informações incompatível!")) << c.porque;
        }
        // A refused sidecar leaves the target list empty, not half filled.
        EXPECT_EQ(lido.Count(), 0) << c.porque;
    }
    // LF line ends and kind 2 read like CR LF and kind 3.
    GravarBytes(Caminho("c.cor"), QByteArray(" 1 2 0000FF 1   4\n 0 3 00FF00 0   1\n"));
    TGISObjetoList lido;
    Ler(lido, Caminho("c.shp"));
    ASSERT_EQ(lido.Count(), 2);
    EXPECT_EQ(lido[1]->Pen, (TCaneta{0x0000FF, 4, 1}));
    EXPECT_EQ(lido[0]->Pen, (TCaneta{0x00FF00, 1, 0}));
}

TEST_F(ShapeFile, SidecarTextLongerThanTheReadingWindowReadsWhole)
{
    // Blanks, a number and a font name each far longer than the window the
    // sidecar is read through.
    TGISObjetoList lista;
    lista.Add(NovoPonto(10, 20));
    lista.Add(Nova({{GISPosicao(5, 6), GISPosicao(7, 8)}}));
    Gravar(lista, Caminho("longo.shp"));
    const QByteArray fonte(600000, 'F');
    // 700000 blanks and two empty lines lead in; object 1's width 7 follows 500000 blanks; object
    // 0's index is "0" after 400000 zeros; the letter code 65 gives 'A' and the font name is
    // 600000 bytes.
    const QByteArray cor = QByteArray(700000, ' ') + "\r\n\r\n1 3 00FF00 1" + QByteArray(500000, ' ') + "7\r\n" +
                           QByteArray(400000, '0') + "0 1 0000FF 0   2 4     5     6    50    60        100        200   65 " +
                           fonte + "\r\n";
    GravarBytes(Caminho("longo.cor"), cor);
    TGISObjetoList lido;
    Ler(lido, Caminho("longo.shp"));
    ASSERT_EQ(lido.Count(), 2);
    EXPECT_EQ(lido[1]->Pen, (TCaneta{0x00FF00, 7, 1}));
    const auto* p = dynamic_cast<const TGISPonto*>(lido[0]);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Pen, (TCaneta{0x0000FF, 2, 0}));
    EXPECT_EQ(p->TamanhoNoMundo, GISPosicao(100, 200));
    EXPECT_EQ(p->Letra, QChar(u'A'));
    EXPECT_EQ(p->Fonte.Fonte.family(), QString::fromLatin1(fonte));
    // Cut short inside the long font line: the point still reads its name up
    // to the end; cut inside the long number run: incompatible.
    GravarBytes(Caminho("longo.cor"), cor.left(cor.size() - 300000));
    TGISObjetoList curto;
    Ler(curto, Caminho("longo.shp"));
    EXPECT_EQ(static_cast<const TGISPonto*>(curto[0])->Fonte.Fonte.family().size(), fonte.size() - 300000 + 2);
    // 700000 blanks, 4 bytes of line ends, 12 bytes of "1 3 00FF00 1" and 300000 of the 500000
    // blanks: the file ends before object 1's width appears.
    GravarBytes(Caminho("longo.cor"), cor.left(700000 + 4 + 12 + 300000));
    TGISObjetoList cortado;
    EXPECT_THROW(Ler(cortado, Caminho("longo.shp")), EInOutError);
    EXPECT_EQ(cortado.Count(), 0);
}

TEST_F(ShapeFile, ValidationEventDropsRefusedObjectsWithTheirAttributes)
{
    TGISObjetoList lista;
    for (int i = 0; i < 4; ++i) {
        TGISPonto* p = NovoPonto(i * 10, i * 10);
        p->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("P%1").arg(i));
        p->Pen.Largura = i + 1;
        lista.Add(p);
    }
    Gravar(lista, Caminho("val.shp"));
    std::vector<TGISTratadorDeArquivo*> remetentes;
    // The callback gets the handler and each object read; Lat % 20 == 0 keeps the points at 0 and
    // 20, the first and the third.
    TTratadorDeShapeFile::AtribuirValidar([&](TGISTratadorDeArquivo* t, TGISObjeto* o) {
        remetentes.push_back(t);
        return o->Posicao().Lat % 20 == 0;  // the first and the third
    });
    ASSERT_TRUE(TTratadorDeShapeFile::ObterValidar());
    TGISObjetoList lido;
    TTratadorDeShapeFile t(&lido);
    // DoValido calls the callback directly; the senders are cleared afterwards, so only calls made
    // during the read are counted.
    EXPECT_FALSE(t.DoValido(lista[1]));
    remetentes.clear();
    t.Ler(Caminho("val.shp"));
    ASSERT_EQ(lido.Count(), 2);
    // One call per record, four in all, each with the reading handler as sender.
    EXPECT_EQ(remetentes.size(), 4u);
    EXPECT_EQ(remetentes.front(), &t);
    EXPECT_EQ(lido[0]->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("P0"));
    EXPECT_EQ(lido[1]->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("P2"));
    // The kept third record still carries its own name and pen width 3: a refused record's table
    // row and sidecar line are skipped with it, not handed to the next object.
    EXPECT_EQ(lido[1]->Pen.Largura, 3);
}

TEST_F(ShapeFile, RegisteredForReadingAndWritingThroughTheObjectList)
{
    // The lookup fills this record; the lower-case "shapefile" finds the entry registered for the
    // handler class.
    TGISObjetoList::TRegistro r{QString(), std::type_index(typeid(void)), {}, QString(), QString()};
    ASSERT_TRUE(TGISObjetoList::ObterRefClassPeloTipo(QStringLiteral("shapefile"), &r));
    EXPECT_EQ(r.Classe, std::type_index(typeid(TTratadorDeShapeFile)));
    EXPECT_EQ(r.FiltroLeitura, QStringLiteral("ShapeFile (*.shp)|*.shp"));
    EXPECT_EQ(r.FiltroGravacao, QStringLiteral("ShapeFile (*.shp)|*.shp"));
    // The extension is matched without regard to case, and "SHP" gives the type name "ShapeFile".
    EXPECT_EQ(TGISObjetoList::ObterTipoPelaExtencao(QStringLiteral("SHP"), false), QStringLiteral("ShapeFile"));
    EXPECT_EQ(TGISObjetoList::ObterTipoPeloFiltro(QStringLiteral("ShapeFile (*.shp)|*.shp"), false),
              QStringLiteral("ShapeFile"));

    TGISObjetoList lista;
    lista.Add(NovoPonto(1, 2));
    ASSERT_TRUE(lista.Gravar(Caminho("reg.shp"), QStringLiteral("ShapeFile")));
    TGISObjetoList lido;
    ASSERT_TRUE(lido.Ler(Caminho("reg.shp"), QStringLiteral("ShapeFile")));
    ASSERT_EQ(lido.Count(), 1);
    EXPECT_EQ(lido[0]->Posicao(), GISPosicao(1, 2));
    // Reading through the list records the file path in Arquivo.
    EXPECT_EQ(lido.Arquivo, Caminho("reg.shp"));
}

TEST_F(ShapeFile, StringsAreCutOrEndedByANul)
{
    TFluxoEscrita f;
    // "abcdef" in 4 bytes is cut with no NUL; "ab" in 5 becomes "ab", a NUL and two pad blanks;
    // "Á" is the single Latin-1 byte 0xC1 padded with NULs; "abc" fills 3 bytes exactly, so no NUL
    // fits.
    TTratadorDeShapeFile::GravarString(f, QStringLiteral("abcdef"), 4, ' ');
    TTratadorDeShapeFile::GravarString(f, QStringLiteral("ab"), 5, ' ');
    TTratadorDeShapeFile::GravarString(f, QStringLiteral("Á"), 3, '\0');
    TTratadorDeShapeFile::GravarString(f, QStringLiteral("abc"), 3, ' ');
    EXPECT_EQ(f.Dados(), QByteArray("abcdab\0  \xC1\0\0abc", 15));
    TFluxoLeitura l(f.Dados(), QStringLiteral("x"));
    // LerString reads the whole width and stops its text at the first NUL; a fourth read asks for
    // 4 bytes where none are left and throws.
    EXPECT_EQ(TTratadorDeShapeFile::LerString(l, 4), QStringLiteral("abcd"));
    EXPECT_EQ(TTratadorDeShapeFile::LerString(l, 5), QStringLiteral("ab"));
    EXPECT_EQ(TTratadorDeShapeFile::LerString(l, 3), QStringLiteral("Á"));
    EXPECT_THROW(TTratadorDeShapeFile::LerString(l, 4), EInOutError);
}

TEST_F(ShapeFile, PartsReadIntoAnAnchoredLineKeepTheirWorldPositions)
{
    // Content of a polyline record after its shape type: box, 1 part, 3 points.
    TFluxoEscrita f;
    // Box of four doubles (left at zero here), NumParts 1, NumPoints 3, part start 0, then each
    // point as X = longitude and Y = latitude in degrees.
    for (int i = 0; i < 4; ++i)
        f.GravarDouble(0.0);
    f.GravarInt32LE(1);
    f.GravarInt32LE(3);
    f.GravarInt32LE(0);
    const TGISPosicao pontos[] = {GISPosicao(3600, 7200), GISPosicao(-1800, 900), GISPosicao(36, -72)};
    for (const TGISPosicao& p : pontos) {
        f.GravarDouble(p.Long / 3600.0);
        f.GravarDouble(p.Lat / 3600.0);
    }
    TGISObjetoList lista;
    TTratadorDeShapeFile t(&lista);
    for (bool ancorada : {false, true}) {
        TGISLinha linha;
        if (ancorada) {
            // An anchored line has a position and an orientation of its own, yet the read points
            // must still land at their world positions, to within 1 arc-second.
            linha.AtribuirPosicao(GISPosicao(100, -200));
            linha.AtribuirOrientacao(0.5);
        }
        TFluxoLeitura l(f.Dados(), QStringLiteral("registro"));
        t.LerObjetoGISLinha(l, linha);
        ASSERT_EQ(linha.Partes.Count(), 1);
        ASSERT_EQ(linha.Partes[0]->Count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(linha.ObterPonto(0, i).Lat, pontos[i].Lat, ancorada ? 1 : 0) << ancorada << i;
            EXPECT_NEAR(linha.ObterPonto(0, i).Long, pontos[i].Long, ancorada ? 1 : 0) << ancorada << i;
        }
        // The line's limits are worked out from the read points: the lowest latitude is -1800.
        EXPECT_NEAR(linha.Limites.Canto1.Lat, -1800, ancorada ? 1 : 0);
        // The whole record content is consumed, with nothing left over.
        EXPECT_EQ(l.Posicao(), l.Tamanho());
    }
}

// ---------------------------------------------------------------------------
// Base names (only a final ".shp" goes: any case on reading, lower case on
// writing; a folder named "x.shp..." is a folder like any other)

TEST_F(ShapeFile, BaseNames)
{
    // Each case gives the path, the base name for reading and the base name for writing.
    struct TCaso {
        QString arquivo, leitura, gravacao;
    };
    const TCaso casos[] = {
        {"/d/Rios.shp", "/d/Rios", "/d/Rios"},
        {"/d/Rios.SHP", "/d/Rios", "/d/Rios.SHP"},
        {"/d/Rios", "/d/Rios", "/d/Rios"},
        {"/d/Rios.SHP.shp", "/d/Rios.SHP", "/d/Rios.SHP"},
        {"/d/x.shp.d/Rios.shp", "/d/x.shp.d/Rios", "/d/x.shp.d/Rios"},
        {"/d/x.shp/Rios", "/d/x.shp/Rios", "/d/x.shp/Rios"},
        {"/d/Rios.shpx", "/d/Rios.shpx", "/d/Rios.shpx"},
    };
    for (const TCaso& c : casos) {
        EXPECT_EQ(TTratadorDeShapeFile::NomeBaseLeitura(c.arquivo), c.leitura) << c.arquivo.toStdString();
        EXPECT_EQ(TTratadorDeShapeFile::NomeBaseGravacao(c.arquivo), c.gravacao) << c.arquivo.toStdString();
    }
}

TEST_F(ShapeFile, FolderWithShpInItsNameAndUpperCaseNames)
{
    // A folder whose name holds ".shp" in its middle.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("dados.shp.antigos")));
    TGISObjetoList lista;
    lista.Add(NovoPonto(7, 8));
    lista[0]->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("p"));
    const QString nome = Caminho("dados.shp.antigos/Rios.shp");
    Gravar(lista, nome);
    for (const char* ext : {"shp", "shx", "dbf", "cor"})
        EXPECT_TRUE(QFile::exists(Caminho(QStringLiteral("dados.shp.antigos/Rios.%1").arg(QLatin1String(ext)))));
    // The folder name is not cut at its ".shp", so no file named dados.shp appears beside it.
    EXPECT_FALSE(QFile::exists(Caminho("dados.shp")));
    TGISObjetoList lido;
    Ler(lido, nome);
    ASSERT_EQ(lido.Count(), 1);

    // Writing to Rios.SHP makes Rios.SHP.shp ...; that set reads back.
    Gravar(lista, Caminho("Rios.SHP"));
    for (const char* ext : {"shp", "shx", "dbf", "cor"})
        EXPECT_TRUE(QFile::exists(Caminho(QStringLiteral("Rios.SHP.%1").arg(QLatin1String(ext)))));
    TGISObjetoList lido2;
    Ler(lido2, Caminho("Rios.SHP.shp"));
    ASSERT_EQ(lido2.Count(), 1);
    EXPECT_EQ(lido2[0]->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("p"));

    // A set of upper-case files read through "Rios.SHP": the sidecars are
    // found without regard to case.
    for (const char* ext : {"shp", "shx", "dbf", "cor"})
        ASSERT_TRUE(QFile::rename(Caminho(QStringLiteral("Rios.SHP.%1").arg(QLatin1String(ext))),
                                  Caminho(QStringLiteral("RIOS.%1").arg(QString::fromLatin1(ext).toUpper()))));
    TGISObjetoList lido3;
    Ler(lido3, Caminho("RIOS.SHP"));
    ASSERT_EQ(lido3.Count(), 1);
    EXPECT_EQ(lido3[0]->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("p"));
    TGISObjetoList lido4;
    // A lower-case base with no extension still finds the upper-case set.
    Ler(lido4, Caminho("rios"));
    EXPECT_EQ(lido4.Count(), 1);
}

TEST_F(ShapeFile, MissingMainFileIsAnInputError)
{
    TGISObjetoList lido;
    // A missing main file is an input error, not an empty list.
    EXPECT_THROW(Ler(lido, Caminho("nada.shp")), EInOutError);
}

// ---------------------------------------------------------------------------
// Projection file

namespace {
// One projection case: the .prj text, whether it counts as UTM, the zone and ellipsoid expected,
// and one point with its expected result.
struct TCasoPrj {
    const char* prj;
    bool utm;
    const char* zona;
    int elipsoide;
    double leste, norte;      // a point of the file (metres)
    double lat, lng;          // GeographicLib TransverseMercatorExact, ellipsoid 25 (arc-seconds)
};
}  // namespace

TEST_F(ShapeFile, ProjectionFileTable)
{
    const TCasoPrj casos[] = {
        {"PROJCS[\"SAD_1969_UTM_Zone_23S\",GEOGCS[\"GCS_South_American_1969\"],PROJECTION[\"Transverse_Mercator\"]]",
         true, "23S", 25, 450000, 8350000, -53727.12, -163673.69},
        {"PROJCS[\"WGS_1984_UTM_Zone_23S\",GEOGCS[\"GCS_WGS_1984\"]]", true, "23S", 25, 600000, 8300000, -55349.19,
         -158645.62},
        // Longer than the old 30-character cut.
        {"PROJCS[\"South_American_1969_Datum_of_Brazil_UTM_Zone_23S\"]", true, "23S", 25, 350000, 8500000, -48832.40,
         -166990.72},
        // Northern zone: no false northing.
        {"PROJCS[\"SAD_1969_UTM_Zone_23N\"]", true, "23N", 25, 500000, 100000, 3257.02, -162000.00},
        {"PROJCS[\"SAD_1969_UTM_Zone_22N\"]", true, "22N", 25, 650000, 5000000, 162494.58, -176732.13},
        // Krassovsky's name holds neither "Krasovsky" nor "1940": entry 25.
        {"PROJCS[\"Krasovsky_1940_UTM_Zone_23S\"]", true, "23S", 25, 500000, 8400000, -52101.36, -162000.00},
        // Pieces that both appear in one name.
        {"PROJCS[\"GRS_1980_UTM_Zone_23S\"]", true, "23S", 18, 0, 0, 0, 0},
        {"PROJCS[\"Hayford_Alegre_UTM_Zone_23S\"]", true, "23S", 19, 0, 0, 0, 0},
        // One piece: nothing matches; an empty piece matches nothing.
        {"PROJCS[\"23S\"] UTM", true, "23S", 25, 0, 0, 0, 0},
        {"PROJCS[\"_1969_UTM_23S\"]", true, "23S", 25, 0, 0, 0, 0},
        {"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\"]] UTM", false, "", 0, -45.5, -14.25, -51300, -163800},
        {"PROJCS[\"Brazil_Polyconic\"]", false, "", 0, -45.5, -14.25, -51300, -163800},
    };
    for (const TCasoPrj& c : casos) {
        SCOPED_TRACE(c.prj);
        // The settings are set to other values before each read, so any change shows whether the
        // projection was taken or left.
        UTM_ZONA = QStringLiteral("22K");
        UTM_ELIPSOIDE = 29;
        TGISObjetoList lista;
        lista.Add(NovoPonto(0, 0));
        Gravar(lista, Caminho("prj.shp"));
        QByteArray shp = LerBytes(Caminho("prj.shp"));
        // Rows without a position check still hold a point valid in their zone.
        PorDouble(shp, 112, c.leste != 0 ? c.leste : 500000.0);
        PorDouble(shp, 120, c.leste != 0 ? c.norte : 8400000.0);
        GravarBytes(Caminho("prj.shp"), shp);
        GravarBytes(Caminho("prj.prj"), QByteArray(c.prj));

        TGISObjetoList lido;
        TTratadorDeShapeFile t(&lido);
        t.Ler(Caminho("prj.shp"));
        // UTM() is true only when the file named a UTM projection.
        EXPECT_EQ(t.UTM(), c.utm);
        if (!c.utm) {
            EXPECT_EQ(UTM_ZONA, QStringLiteral("22K"));
            EXPECT_EQ(UTM_ELIPSOIDE, 29);
        } else {
            EXPECT_EQ(UTM_ZONA, QLatin1String(c.zona));
            EXPECT_EQ(UTM_ELIPSOIDE, c.elipsoide);
            // Southern zones take a northing shift of -10000000 m; northern zones take none.
            EXPECT_EQ(t.DeslocamentoNorte(), QByteArray(c.zona).endsWith('S') ? -10000000.0 : 0.0);
        }
        if (c.leste != 0) {
            ASSERT_EQ(lido.Count(), 1);
            // Each expected position is met to within 1 arc-second.
            EXPECT_NEAR(lido[0]->Posicao().Lat, c.lat, 1.0);
            EXPECT_NEAR(lido[0]->Posicao().Long, c.lng, 1.0);
        }
    }
}

TEST_F(ShapeFile, InvalidUtmZoneFailsBeforeTheSettingsChange)
{
    // Zone 61 is past 60, zone 0 is below 1, then a zone without its letter, one without its
    // number, one with a trailing digit, an empty name, a name without brackets and an unclosed
    // name.
    const char* prjs[] = {
        "PROJCS[\"SAD_1969_UTM_Zone_61S\"]",
        "PROJCS[\"SAD_1969_UTM_Zone_0S\"]",
        "PROJCS[\"SAD_1969_UTM_Zone_23\"]",
        "PROJCS[\"SAD_1969_UTM_Zone_S\"]",
        "PROJCS[\"SAD_1969_UTM_Zone_23S4\"]",
        "PROJCS[\"\"] UTM",
        "PROJCS UTM",
        "PROJCS[\"SAD_1969_UTM_Zone_",
    };
    TGISObjetoList lista;
    lista.Add(NovoPonto(0, 0));
    Gravar(lista, Caminho("z.shp"));
    for (const char* prj : prjs) {
        UTM_ZONA = QStringLiteral("22K");
        UTM_ELIPSOIDE = 29;
        GravarBytes(Caminho("z.prj"), QByteArray(prj));
        TGISObjetoList lido;
        // Each fails as an input error with nothing read and both settings as they were before the
        // read.
        EXPECT_THROW(Ler(lido, Caminho("z.shp")), EInOutError) << prj;
        EXPECT_EQ(lido.Count(), 0);
        EXPECT_EQ(UTM_ZONA, QStringLiteral("22K")) << prj;
        EXPECT_EQ(UTM_ELIPSOIDE, 29) << prj;
    }
}

TEST_F(ShapeFile, FailedReadAfterAUtmProjectionKeepsTheSettings)
{
    TGISObjetoList lista;
    lista.Add(NovoPonto(0, 0));
    Gravar(lista, Caminho("u.shp"));
    QByteArray shp = LerBytes(Caminho("u.shp"));
    PorDouble(shp, 112, 500000.0);
    PorDouble(shp, 120, 8400000.0);
    GravarBytes(Caminho("u.shp"), shp);
    GravarBytes(Caminho("u.prj"), QByteArray("PROJCS[\"SAD_1969_UTM_Zone_23S\"]"));
    // A sidecar without valid lines makes the read fail after the projection file has been parsed.
    GravarBytes(Caminho("u.cor"), QByteArray("lixo"));
    UTM_ZONA = QStringLiteral("22K");
    UTM_ELIPSOIDE = 29;
    TGISObjetoList lido;
    EXPECT_THROW(Ler(lido, Caminho("u.shp")), EInOutError);
    EXPECT_EQ(UTM_ZONA, QStringLiteral("22K"));
    EXPECT_EQ(UTM_ELIPSOIDE, 29);
    // A good read leaves them for the rest of the process.
    QFile::remove(Caminho("u.cor"));
    Ler(lido, Caminho("u.shp"));
    // After the good read the zone and ellipsoid from the .prj stay in force.
    EXPECT_EQ(UTM_ZONA, QStringLiteral("23S"));
    EXPECT_EQ(UTM_ELIPSOIDE, 25);
}

// ---------------------------------------------------------------------------
// Untrusted counts and coordinates in the main file

TEST_F(ShapeFile, UntrustedCountsFailNamingTheFile)
{
    TGISObjetoList lista;
    lista.Add(Nova({{GISPosicao(1, 2), GISPosicao(3, 4), GISPosicao(5, 6)}, {GISPosicao(7, 8), GISPosicao(9, 9)}}));
    lista.Add(NovoPonto(10, 20));
    Gravar(lista, Caminho("base.shp"));
    const QByteArray shpBom = LerBytes(Caminho("base.shp"));
    const QByteArray shxBom = LerBytes(Caminho("base.shx"));
    // Record 1 starts at 100: header 8, type 4, box 32, NumParts at 144,
    // NumPoints at 148, starts at 152 and 156.
    struct TCaso {
        const char* porque;
        std::function<void(QByteArray& shp, QByteArray& shx)> mudar;
        bool semIndice;
    };
    // Record 1's content is 4 + 32 + 4 + 4 + 8 + 5 x 16 = 132 bytes, or 66 words, so 30 words
    // cannot hold its points and 1000 words reach past the file.
    const TCaso casos[] = {
        {"content length 0", [](QByteArray& s, QByteArray&) { PorBE(s, 104, 0); }, true},
        {"content length 1", [](QByteArray& s, QByteArray&) { PorBE(s, 104, 1); }, true},
        {"content length -4", [](QByteArray& s, QByteArray&) { PorBE(s, 104, -4); }, true},
        {"content length past the file", [](QByteArray& s, QByteArray&) { PorBE(s, 104, 1000); }, true},
        {"content length too short for the points", [](QByteArray& s, QByteArray&) { PorBE(s, 104, 30); }, false},
        {"NumParts huge", [](QByteArray& s, QByteArray&) { PorLE(s, 144, 0x7FFFFFFF); }, false},
        {"NumParts negative", [](QByteArray& s, QByteArray&) { PorLE(s, 144, -1); }, false},
        {"NumPoints huge", [](QByteArray& s, QByteArray&) { PorLE(s, 148, 0x10000000); }, false},
        {"NumPoints below a start", [](QByteArray& s, QByteArray&) { PorLE(s, 148, 3); }, false},
        {"first start not 0", [](QByteArray& s, QByteArray&) { PorLE(s, 152, 1); }, false},
        {"starts not ascending", [](QByteArray& s, QByteArray&) { PorLE(s, 156, 0); }, false},
        {"start past the points", [](QByteArray& s, QByteArray&) { PorLE(s, 156, 5); }, false},
        {"start negative", [](QByteArray& s, QByteArray&) { PorLE(s, 156, -2); }, false},
        {"index offset past the file", [](QByteArray&, QByteArray& x) { PorBE(x, 108, 100000); }, false},
        {"index offset negative", [](QByteArray&, QByteArray& x) { PorBE(x, 108, -50); }, false},
        {"index offset inside the header", [](QByteArray&, QByteArray& x) { PorBE(x, 108, 2); }, false},
        {"index repeating one record", [](QByteArray&, QByteArray& x) { x += x.mid(100, 8).repeated(50); }, false},
        {"main file cut inside a record", [](QByteArray& s, QByteArray&) { s.chop(3); }, true},
        {"main file cut inside its header", [](QByteArray& s, QByteArray&) { s.truncate(60); }, true},
        {"index cut inside an entry", [](QByteArray&, QByteArray& x) { x.chop(3); }, false},
    };
    // Cases marked semIndice are read without the .shx, so the faults they plant are met while the
    // records are read in sequence.
    for (const TCaso& c : casos) {
        QByteArray shp = shpBom, shx = shxBom;
        c.mudar(shp, shx);
        GravarBytes(Caminho("m.shp"), shp);
        QFile::remove(Caminho("m.shx"));
        if (!c.semIndice)
            GravarBytes(Caminho("m.shx"), shx);
        TGISObjetoList lido;
        // The list already holds one point; after each refused read it must still hold exactly
        // that one.
        lido.Add(NovoPonto(5, 5));
        try {
            Ler(lido, Caminho("m.shp"));
            ADD_FAILURE() << c.porque << ": accepted";
        } catch (const EInOutError& e) {
            // The message must name the main file or the index, both of which contain "m.sh".
            EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("m.sh"))) << c.porque << ": " << e.what();
        }
        EXPECT_EQ(lido.Count(), 1) << c.porque;
    }
}

TEST_F(ShapeFile, NaNAndOutOfRangeCoordinatesFail)
{
    TGISObjetoList lista;
    lista.Add(NovoPonto(10, 20));
    lista.Add(Nova({{GISPosicao(1, 2), GISPosicao(3, 4)}}));
    Gravar(lista, Caminho("nan.shp"));
    const QByteArray bom = LerBytes(Caminho("nan.shp"));
    const double ruins[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300,
                            600000.0, -600000.0};
    // The point's X, and the second vertex's Y of the line.
    for (qsizetype pos : {qsizetype(112), qsizetype(128 + 8 + 4 + 32 + 8 + 4 + 16 + 8)})
        for (double v : ruins) {
            QByteArray shp = bom;
            PorDouble(shp, pos, v);
            GravarBytes(Caminho("nan.shp"), shp);
            TGISObjetoList lido;
            EXPECT_THROW(Ler(lido, Caminho("nan.shp")), EInOutError) << pos << " " << v;
            EXPECT_EQ(lido.Count(), 0);
        }
    // In UTM as well.
    GravarBytes(Caminho("nan.prj"), QByteArray("PROJCS[\"SAD_1969_UTM_Zone_23S\"]"));
    QByteArray shp = bom;
    PorDouble(shp, 112, std::numeric_limits<double>::quiet_NaN());
    GravarBytes(Caminho("nan.shp"), shp);
    TGISObjetoList lido;
    EXPECT_THROW(Ler(lido, Caminho("nan.shp")), EInOutError);
}

// ---------------------------------------------------------------------------
// Attribute table

TEST_F(ShapeFile, ObjectsWithoutAttributesGetOneRecordEach)
{
    TGISObjetoList lista;
    lista.Add(NovoPonto(1, 1));
    lista.Add(NovoPonto(2, 2));
    lista.Add(NovoPonto(3, 3));
    Gravar(lista, Caminho("sem.shp"));
    const QByteArray dbf = LerBytes(Caminho("sem.dbf"));
    // Three records with no fields: header length 33, record length 1 for the deletion flag alone,
    // so the file is 33 + 3 bytes.
    EXPECT_EQ(LE(dbf, 4), 3);
    EXPECT_EQ(LE16(dbf, 8), 33);
    EXPECT_EQ(LE16(dbf, 10), 1);
    EXPECT_EQ(dbf.size(), 33 + 3);
    // The file ends with the terminator followed by the three one-byte records, each just a blank
    // flag.
    EXPECT_EQ(dbf.right(4), QByteArray("\x0D   "));
    TGISObjetoList lido;
    Ler(lido, Caminho("sem.shp"));
    EXPECT_EQ(lido.Count(), 3);
}

TEST_F(ShapeFile, LongValuesAreCutTo255)
{
    TGISObjetoList lista;
    lista.Add(NovoPonto(1, 1));
    const QString longo = QString(300, QLatin1Char('x')) + QStringLiteral("y");
    lista[0]->Informacoes.Adicionar(QStringLiteral("Obs"), longo);
    lista[0]->Informacoes.Adicionar(QStringLiteral("Curto"), QStringLiteral("z"));
    Gravar(lista, Caminho("longo.shp"));
    const QByteArray dbf = LerBytes(Caminho("longo.dbf"));
    // The first descriptor's width byte, at 32 + 16, is capped at 255.
    EXPECT_EQ(uint8_t(dbf[32 + 16]), 255);
    // Record length is 1 flag + 255 for Obs + 1 for Curto.
    EXPECT_EQ(LE16(dbf, 10), 1 + 255 + 1);
    TGISObjetoList lido;
    Ler(lido, Caminho("longo.shp"));
    ASSERT_EQ(lido.Count(), 1);
    EXPECT_EQ(lido[0]->Informacoes.ObterValorCampoPorNome(QStringLiteral("Obs")), longo.left(255));
    EXPECT_EQ(lido[0]->Informacoes.ObterValorCampoPorNome(QStringLiteral("Curto")), QStringLiteral("z"));
}

TEST_F(ShapeFile, TableBeyondTheFormatIsRefusedBeforeAnyFileChanges)
{
    TGISObjetoList velho;
    velho.Add(NovoPonto(1, 1));
    Gravar(velho, Caminho("lim.shp"));
    QByteArray antes[4];
    const char* exts[] = {"lim.shp", "lim.shx", "lim.dbf", "lim.cor"};
    for (int i = 0; i < 4; ++i)
        antes[i] = LerBytes(Caminho(exts[i]));

    // 2047 fields: a header of 65537 bytes.
    TGISObjetoList muitos;
    muitos.Add(NovoPonto(2, 2));
    for (int i = 0; i < 2047; ++i)
        muitos[0]->Informacoes.Lista().append(QStringLiteral("C%1=v").arg(i));
    // The header would be 32 + 2047 x 32 + 1 = 65537 bytes, more than the 16-bit header length can
    // hold.
    EXPECT_THROW(Gravar(muitos, Caminho("lim.shp")), EInOutError);
    // 300 fields of 255 bytes: a record of 76501 bytes.
    TGISObjetoList largos;
    largos.Add(NovoPonto(2, 2));
    for (int i = 0; i < 300; ++i)
        largos[0]->Informacoes.Lista().append(QStringLiteral("C%1=").arg(i) + QString(255, QLatin1Char('v')));
    // 300 x 255 + 1 = 76501 bytes, more than the 16-bit record length can hold.
    EXPECT_THROW(Gravar(largos, Caminho("lim.shp")), EInOutError);
    // Both refusals come before any of the four old files is touched.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(LerBytes(Caminho(exts[i])), antes[i]) << exts[i];
}

TEST_F(ShapeFile, LongerHeadersAndPaddedRecordsOfOtherProducers)
{
    TGISObjetoList lista;
    for (int i = 0; i < 3; ++i) {
        lista.Add(NovoPonto(i, i));
        lista[i]->Informacoes.Adicionar(QStringLiteral("A"), QStringLiteral("a%1").arg(i));
        lista[i]->Informacoes.Adicionar(QStringLiteral("B"), QStringLiteral("bb%1").arg(i));
    }
    Gravar(lista, Caminho("pad.shp"));
    const QByteArray dbf = LerBytes(Caminho("pad.dbf"));
    const int hl = LE16(dbf, 8), rl = LE16(dbf, 10);
    // 97 = 32 + 2 fields x 32 + 1; values "a0" and "bb0" give a record length of 1 + 2 + 3 = 6.
    ASSERT_EQ(hl, 97);
    // A header with 263 bytes of room after the terminator (as some
    // producers leave) and records padded by 4 bytes.
    QByteArray outro = dbf.left(hl);
    outro += QByteArray(263, '\0');
    // Bytes 8 to 11 are cleared, then the two 16-bit lengths are set: header 97 + 263, record 6 +
    // 4.
    PorLE(outro, 8, 0);
    qToLittleEndian<uint16_t>(uint16_t(hl + 263), outro.data() + 8);
    qToLittleEndian<uint16_t>(uint16_t(rl + 4), outro.data() + 10);
    for (int i = 0; i < 3; ++i)
        outro += dbf.mid(hl + i * rl, rl) + QByteArray("PAD!");
    GravarBytes(Caminho("pad.dbf"), outro);
    TGISObjetoList lido;
    Ler(lido, Caminho("pad.shp"));
    ASSERT_EQ(lido.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lido[i]->Informacoes.Lista(),
                  (QStringList{QStringLiteral("A=a%1").arg(i), QStringLiteral("B=bb%1").arg(i)}));
}

TEST_F(ShapeFile, FieldNamesTheAttributeListCannotHoldReadAsItShowsThem)
{
    // An attribute is a "name=value" line: a field name with a '=' or blanks
    // at its ends reads as the name such a line gives back, and a name that
    // then repeats keeps the last value, so that writing the set read and
    // reading it again gives the same attributes and the same files.
    struct TCaso {
        std::vector<const char*> nomes;
        QStringList esperado;
    };
    const TCaso casos[] = {
        {{"a=b", "c"}, {"a=v0", "c=v1"}},
        {{"a=b", "a"}, {"a=v1"}},
        {{"a", "a=b", "c"}, {"a=v1", "c=v2"}},
        {{" d\n", "e"}, {"d=v0", "e=v1"}},
        {{"=z", "f"}, {"=v0", "f=v1"}},
        {{"g= h", "G"}, {"g=v1"}},
    };
    TGISObjetoList um;
    um.Add(NovoPonto(10, 20));
    Gravar(um, Caminho("nomes.shp"));
    for (const TCaso& c : casos) {
        const int n = int(c.nomes.size());
        // A hand-built table of one record with n character fields of width 2: header length 32(n
        // + 1) + 1 and record length 1 + 2n.
        QByteArray dbf(32, '\0');
        dbf[0] = 3;
        PorLE(dbf, 4, 1);
        qToLittleEndian<uint16_t>(uint16_t(32 * (n + 1) + 1), dbf.data() + 8);
        qToLittleEndian<uint16_t>(uint16_t(1 + 2 * n), dbf.data() + 10);
        for (const char* nome : c.nomes)
            dbf += Descritor(nome, 2);
        dbf += '\x0D';
        dbf += ' ';
        for (int k = 0; k < n; ++k)
            dbf += QByteArray("v") + char('0' + k);
        GravarBytes(Caminho("nomes.dbf"), dbf);
        TGISObjetoList lido;
        Ler(lido, Caminho("nomes.shp"));
        ASSERT_EQ(lido.Count(), 1);
        EXPECT_EQ(lido[0]->Informacoes.Lista(), c.esperado) << c.nomes[0];
        // Writing the read set and reading it back must give the same list, and writing that list
        // again must give a byte-identical table.
        Gravar(lido, Caminho("g1.shp"));
        TGISObjetoList relido;
        Ler(relido, Caminho("g1.shp"));
        ASSERT_EQ(relido.Count(), 1);
        EXPECT_EQ(relido[0]->Informacoes.Lista(), lido[0]->Informacoes.Lista()) << c.nomes[0];
        Gravar(relido, Caminho("g2.shp"));
        EXPECT_EQ(LerBytes(Caminho("g2.dbf")), LerBytes(Caminho("g1.dbf"))) << c.nomes[0];
    }
}

TEST_F(ShapeFile, RecordLengthShorterThanTheFieldsIsNotUsedAsTheStep)
{
    // The header's record length is not what the records are read by: they
    // follow one another at 1 + the sum of the field lengths, so a header
    // that claims less still gives every record its own values.
    TGISObjetoList lista;
    for (int i = 0; i < 4; ++i) {
        lista.Add(NovoPonto(i, i));
        lista[i]->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("trecho%1").arg(i));
        lista[i]->Informacoes.Adicionar(QStringLiteral("Cota"), QStringLiteral("%1").arg(100 * i));
    }
    Gravar(lista, Caminho("curto.shp"));
    const QByteArray dbf = LerBytes(Caminho("curto.dbf"));
    const int rl = LE16(dbf, 10);
    // "trecho0" gives Nome a width of 7 and "300" gives Cota 3.
    ASSERT_EQ(rl, 1 + 7 + 3);
    // Claimed lengths 0, 1, 5 and 10 are all below the real 11, yet every record must keep its own
    // values.
    for (const int declarado : {0, 1, rl / 2, rl - 1}) {
        SCOPED_TRACE(declarado);
        QByteArray curto = dbf;
        qToLittleEndian<uint16_t>(uint16_t(declarado), curto.data() + 10);
        GravarBytes(Caminho("curto.dbf"), curto);
        TGISObjetoList lido;
        Ler(lido, Caminho("curto.shp"));
        ASSERT_EQ(lido.Count(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(lido[i]->Informacoes.Lista(), (QStringList{QStringLiteral("Nome=trecho%1").arg(i),
                                                                 QStringLiteral("Cota=%1").arg(100 * i)}));
    }
}

// ---------------------------------------------------------------------------
// Colour sidecar

TEST_F(ShapeFile, SidecarSettingsOnlyGoWhereTheyFit)
{
    TGISObjetoList lista;
    lista.Add(Nova({{GISPosicao(1, 2), GISPosicao(3, 4)}}));
    lista.Add(NovoPonto(5, 6));
    lista.Add(Nova<TGISArea>({{GISPosicao(1, 2), GISPosicao(3, 4), GISPosicao(1, 4)}}));
    Gravar(lista, Caminho("k.shp"));
    // A point line for the line, an area line for the point, a point line
    // for the area: pens apply, the rest is read and left.
    GravarBytes(Caminho("k.cor"),
                QByteArray(" 0 1 0000FF 0   2 4     5     6    50    60        100        200   65 Arial\r\n"
                           " 1 4 00FF00 1   3 ABCDEF 6\r\n"
                           " 2 1 123456 2   4 3     1     1     9     9          1          1   66 Sans\r\n"));
    TGISObjetoList lido;
    Ler(lido, Caminho("k.shp"));
    ASSERT_EQ(lido.Count(), 3);
    EXPECT_EQ(lido[0]->Pen, (TCaneta{0x0000FF, 2, 0}));
    auto* p = dynamic_cast<TGISPonto*>(lido[1]);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Pen, (TCaneta{0x00FF00, 3, 1}));
    EXPECT_EQ(p->Forma, gisCirculo);
    auto* a = dynamic_cast<TGISArea*>(lido[2]);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Pen, (TCaneta{0x123456, 4, 2}));
    EXPECT_EQ(a->Brush, TPincel{});
}

TEST_F(ShapeFile, ColoursAlwaysFitSixDigitsAndLetterIsLatin1)
{
    TGISObjetoList lista;
    TGISPonto* p = NovoPonto(1, 1);
    p->Pen.Cor = Cor::BotaoSistema;
    p->Letra = QChar(0xE7);  // ç
    lista.Add(p);
    auto* a = Nova<TGISArea>({{GISPosicao(1, 2), GISPosicao(3, 4), GISPosicao(1, 4)}});
    a->Pen.Cor = Cor::Nenhuma;
    a->Brush.Cor = Cor::JanelaSistema;
    lista.Add(a);
    TGISPonto* q = NovoPonto(2, 2);
    q->Letra = QChar(0x20AC);  // outside Latin-1: '?'
    // The width field has three columns; 5000 is written as 999 so the line still parses.
    q->Pen.Largura = 5000;     // wider than the field: kept readable
    lista.Add(q);
    Gravar(lista, Caminho("cores.shp"));
    const QList<QByteArray> linhas = LerBytes(Caminho("cores.cor")).split('\n');
    ASSERT_EQ(linhas.size(), 4);
    // Columns 5..10 hold the colour: a system colour is written as the RGB value it resolves to,
    // in six upper-case hex digits.
    EXPECT_EQ(linhas[0].mid(5, 6), QByteArray::number(QColorParaCor(CorParaQColor(Cor::BotaoSistema)), 16)
                                       .toUpper()
                                       .rightJustified(6, '0'));
    // Cor::Nenhuma is written as FFFFFF.
    EXPECT_EQ(linhas[1].mid(5, 6), QByteArray("FFFFFF"));

    TGISObjetoList lido;
    Ler(lido, Caminho("cores.shp"));
    ASSERT_EQ(lido.Count(), 3);
    EXPECT_EQ(lido[0]->Pen.Cor, QColorParaCor(CorParaQColor(Cor::BotaoSistema)));
    EXPECT_EQ(static_cast<TGISPonto*>(lido[0])->Letra, QChar(0xE7));
    EXPECT_EQ(lido[1]->Pen.Cor, 0xFFFFFF);
    EXPECT_EQ(static_cast<TGISArea*>(lido[1])->Brush.Cor, QColorParaCor(CorParaQColor(Cor::JanelaSistema)));
    EXPECT_EQ(static_cast<TGISPonto*>(lido[2])->Letra, QLatin1Char('?'));
    // The width reads back as the capped 999, not as 5000.
    EXPECT_EQ(lido[2]->Pen.Largura, 999);
}

// ---------------------------------------------------------------------------
// The target list and the written set

TEST_F(ShapeFile, ReadIntoANonEmptyListPairsRecordsWithTheAppendedObjects)
{
    TGISObjetoList lista;
    for (int i = 0; i < 2; ++i) {
        TGISPonto* p = NovoPonto(i, i);
        p->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("novo%1").arg(i));
        p->Pen.Largura = 7 + i;
        lista.Add(p);
    }
    Gravar(lista, Caminho("add.shp"));

    TGISObjetoList alvo;
    TGISPonto* velho = NovoPonto(99, 99);
    velho->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("velho"));
    alvo.Add(velho);
    // These limits are set by hand, so the failed read below can show that they stay unchanged.
    alvo.Limites = GISRet(90, 90, 100, 100);
    Ler(alvo, Caminho("add.shp"));
    ASSERT_EQ(alvo.Count(), 3);
    // The old object stays first and is not paired with any record: its attributes and its default
    // pen width 1 are untouched.
    EXPECT_EQ(alvo[0], velho);
    EXPECT_EQ(velho->Informacoes.Lista(), QStringList{QStringLiteral("Nome=velho")});
    EXPECT_EQ(velho->Pen.Largura, 1);
    // Records pair with the appended objects in order, from position 1 onwards.
    EXPECT_EQ(alvo[1]->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("novo0"));
    EXPECT_EQ(alvo[2]->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("novo1"));
    EXPECT_EQ(alvo[2]->Pen.Largura, 8);

    // A failed read changes nothing, not even the limits.
    GravarBytes(Caminho("add.cor"), QByteArray(" 0 3 00FF00 0   1\r\n"));
    const TGISRet limites = alvo.Limites;
    EXPECT_THROW(Ler(alvo, Caminho("add.shp")), EInOutError);
    EXPECT_EQ(alvo.Count(), 3);
    // Neither the count nor the limits change when the read fails.
    EXPECT_EQ(alvo.Limites, limites);
}

TEST_F(ShapeFile, WriteFailingMidwayLeavesTheOldSet)
{
    TGISObjetoList velho;
    velho.Add(NovoPonto(1, 1));
    velho[0]->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("velho"));
    Gravar(velho, Caminho("set.shp"));
    const char* exts[] = {"set.shp", "set.shx", "set.cor"};
    QByteArray antes[3];
    for (int i = 0; i < 3; ++i)
        antes[i] = LerBytes(Caminho(exts[i]));
    // The .dbf cannot be replaced: a folder stands in its place.
    ASSERT_TRUE(QFile::remove(Caminho("set.dbf")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("set.dbf")));

    TGISObjetoList novo;
    novo.Add(Nova({{GISPosicao(1, 2), GISPosicao(3, 4)}}));
    novo[0]->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("novo"));
    // The failed write leaves the old .shp, .shx and .cor byte for byte as they were.
    EXPECT_THROW(Gravar(novo, Caminho("set.shp")), EInOutError);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(LerBytes(Caminho(exts[i])), antes[i]) << exts[i];
}
