// The register's screens without windows: list table, export and import,
// map georeference and drawing, gallery page, photo folder and dam moves.
#include "merrowin/Excecoes.h"
#include "merrowin/Texto.h"
#include "vimbrel/BancoRegistro.h"
#include "vimbrel/Cadastro.h"
#include "TrocaNaAbertura.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <ixion/address.hpp>
#include <ixion/model_context.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>
#include <xlsxwriter.h>
#include <sys/stat.h>

namespace {

namespace ss = orcus::spreadsheet;

// A fresh register in a temporary folder.
class Banco : public ::testing::Test {
protected:
    // Each test gets a new temporary folder and a connection named by a fresh UUID, so no two
    // tests ever share a name in Qt's process-wide list of database connections.
    void SetUp() override
    {
        // If the folder could not be made, this fatal assertion ends SetUp before a register is
        // opened on an unusable path.
        ASSERT_TRUE(dir.isValid());
        conexao = QUuid::createUuid().toString();
        bd = AbrirBancoRegistro(dir.filePath("vimbrel.mdb"), conexao);
    }
    void TearDown() override
    {
        // The handle is closed and then replaced by an empty one before removeDatabase, because Qt
        // expects no QSqlDatabase object to refer to a connection when it is removed.
        bd.close();
        bd = QSqlDatabase();
        QSqlDatabase::removeDatabase(conexao);
    }
    // Contar runs a query whose first column is a count and returns that value; it returns -1 when
    // no row comes back, and no count can equal -1, so a failed query also fails the comparison
    // that follows.
    int Contar(const QString& sql)
    {
        QSqlQuery q(bd);
        EXPECT_TRUE(q.exec(sql));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The folder is declared before the handle, so it is destroyed after it and the register file
    // outlives the connection that uses it.
    QTemporaryDir dir;
    QString conexao;
    QSqlDatabase bd;
};

// The header row of a tab's grid, as the list screen shows it.
QStringList CabecalhoDaAbaParaTeste(int aba)
{
    // The parties tab has its own columns, and every other tab shares the use header. The tests
    // build import grids from this header and compare them with what CarregarTabela returns, so it
    // must match the list screen exactly.
    if (aba == abaResponsaveis)
        return {"#", "CNPJ/CPF/Matrícula", "Nome", "Telefone", "Email", "Endereço"};
    return {"#", "Identificação", "Responsável", "Latitude", "Longitude", "Endereço"};
}

// Only the identification, the address "Rua A" and the two coordinates are filled. Callers pass
// "NI" as a coordinate to check that such a text is kept as written.
TBarragemExistente Existente(const QString& id, const QString& lat, const QString& lon)
{
    return TBarragemExistente(id, "", "Rua A", lat, lon, "", "", "", "", "");
}

}  // namespace

// ------------------------------------------------------------- map view

TEST(Mapa, PixelsOfCoordinates)
{
    // Each case holds one degree value and the pixel it should map to on two map sizes: 1150 by
    // 750 and 800 by 600.
    struct Caso {
        long double grau;
        int em1150x750, em800x600;
    };
    // X is linear in longitude over 1.15 degrees from -43.15. For example, -42.5 is 0.65 degrees
    // in: 0.65 / 1.15 × 1150 = 650, and 0.65 / 1.15 × 800 ≈ 452.2, which gives 452.
    for (const Caso& c : {Caso{-43.15, 0, 0}, Caso{-42.5, 650, 452}, Caso{-42.0, 1150, 800}})
        EXPECT_EQ(ObterX(c.grau, 1150), c.em1150x750) << double(c.grau);
    for (const Caso& c : {Caso{-43.15, 0, 0}, Caso{-42.5, 650, 452}, Caso{-42.0, 1150, 800}})
        EXPECT_EQ(ObterX(c.grau, 800), c.em800x600) << double(c.grau);
    // Y runs down from -22.3 over 0.75 degrees. For example, -22.75 is 0.45 degrees down: 0.45 /
    // 0.75 × 750 = 450, and 0.45 / 0.75 × 600 = 360.
    for (const Caso& c : {Caso{-22.3, 0, 0}, Caso{-22.75, 450, 360}, Caso{-23.05, 750, 600}}) {
        EXPECT_EQ(ObterY(c.grau, 750), c.em1150x750) << double(c.grau);
        EXPECT_EQ(ObterY(c.grau, 600), c.em800x600) << double(c.grau);
    }
}

TEST(Mapa, CoordinatesOfPixels)
{
    // The inverse maps, checked with two decimals. For example, pixel 575 of 1150 gives -43.15 +
    // 0.575 = -42.575, which is expected as -42.58. Pixel 10 of 750 gives -22.3 - 0.01 = -22.31.
    EXPECT_DOUBLE_EQ(double(ObterLongitude(0, 1150)), -43.15);
    EXPECT_DOUBLE_EQ(double(ObterLongitude(575, 1150)), -42.58);
    EXPECT_DOUBLE_EQ(double(ObterLatitude(1, 750)), -22.3);
    EXPECT_DOUBLE_EQ(double(ObterLatitude(10, 750)), -22.31);
    // A drawing squeezed to nothing divides by one, never by zero.
    EXPECT_DOUBLE_EQ(double(ObterLongitude(5, 0)), (5 * 115 - 4315) / 100.0);
    // A zero-wide drawing yields no coordinate text at all. The same corner on a full-size drawing
    // reads as the map's north-west corner.
    EXPECT_EQ(TextoCoordenadas(0, 0, 0, 10), QString());
    EXPECT_EQ(TextoCoordenadas(0, 0, 1150, 750), "Lat.: -22.3 | Long.: -43.15");
}

TEST(Mapa, MarkersOnlyForUsesThatFit)
{
    // A 20 by 20 white picture is enough, because DesenharMapa scales it to the size it is asked
    // for.
    QImage mapa(20, 20, QImage::Format_RGB32);
    mapa.fill(Qt::white);
    // Uses at (-1, -1), at ±1e30 and inside the area. The first two must be skipped, and the huge
    // one must not reach an undefined pixel conversion.
    TPoco fora("P", "", "", "-1", "-1", "", "");
    TPoco enorme("Q", "", "", "1e30", "-1e30", "", "");
    TPoco dentro("R", "", "", "-22.75", "-42.5", "", "");
    TUsoList lista{{&fora, &enorme}, QColor(255, 0, 0)};
    const QImage vazio = DesenharMapa(mapa, 230, 150, {&lista});
    // Drawing a list of uses that all fall outside must give exactly the image drawn with no lists
    // at all.
    EXPECT_EQ(vazio, DesenharMapa(mapa, 230, 150, {}));  // nothing painted, nothing undefined

    lista.Usos << &dentro;
    const QImage com = DesenharMapa(mapa, 230, 150, {&lista});
    // Worked values for 230 by 150: 0.65 / 1.15 × 230 = 130 and 0.45 / 0.75 × 150 = 90.
    const int x = 130, y = 90;  // ObterX(-42.5, 230), ObterY(-22.75, 150)
    // The marker covers x-3 to x+2 and y-3 to y+2, a 6 by 6 square. The checks hit both of its
    // corners and the first white pixel past it.
    EXPECT_EQ(com.pixelColor(x - 3, y - 3), QColor(255, 0, 0));
    EXPECT_EQ(com.pixelColor(x + 2, y + 2), QColor(255, 0, 0));
    EXPECT_EQ(com.pixelColor(x + 3, y + 3), QColor(Qt::white));
    // A zero width or a negative height still gives an image, of at least 1 by 1.
    EXPECT_EQ(DesenharMapa(mapa, 0, -4, {&lista}).size(), QSize(1, 1));
}

TEST(Mapa, TheDemoMapIsTiedToTheCarinhanhaBasinByItsWorldFile)
{
    // The demo picture sits next to a world file with the same base name and the .bpw extension.
    const QString arquivo = QString(BASIN_TEST_DATA "/../../data/mapa_total.bmp");
    const QImage mapa(arquivo);
    ASSERT_FALSE(mapa.isNull());
    // The corners come back in hundredths of a degree. The test checks -4620 as the west edge
    // here, and the corner text reads -46.2 below.
    const TGeorreferencia g = LerGeorreferencia(ArquivoMundo(arquivo), mapa.width(), mapa.height());
    EXPECT_NEAR(double(g.Oeste), -4620, 1e-6);
    EXPECT_NEAR(double(g.Leste), -4370, 1e-6);
    EXPECT_NEAR(double(g.Norte), -1380, 1e-6);
    EXPECT_NEAR(double(g.Sul), -1550, 1e-6);
    // Vertices of the main river (data/carinhanha/trechos.shp) fall on the
    // river drawn in the picture.
    const QColor rio(40, 90, 200);
    // Two river vertices from the shapefile must land within one pixel of the river colour. The 3
    // by 3 search allows for truncation to an int.
    for (auto [lon, lat] : {std::pair{-43.8087751, -14.3252068}, std::pair{-43.9623394, -14.2902511}}) {
        const int x = int(ObterX(lon, mapa.width(), g)), y = int(ObterY(lat, mapa.height(), g));
        bool achou = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                achou = achou || mapa.pixelColor(x + dx, y + dy) == rio;
        EXPECT_TRUE(achou) << lon << " " << lat;
    }
    // A well typed inside the basin is drawn; one of the old region is not.
    TPoco dentro("P", "", "", "-14,8", "-45", "", "");
    TPoco longe("Q", "", "", "-22.75", "-42.5", "", "");
    TUsoList lista{{&dentro, &longe}, QColor(255, 0, 0)};
    const QImage desenho = DesenharMapa(mapa, 800, 600, {&lista}, g);
    const int x = int(ObterX(-45, 800, g)), y = int(ObterY(-14.8, 600, g));
    ASSERT_TRUE(QRect(0, 0, 800, 600).contains(x, y));
    EXPECT_EQ(desenho.pixelColor(x, y), QColor(255, 0, 0));
    // Counting red pixels over the whole 800 by 600 drawing gives 36, a single 6 by 6 marker, so
    // the distant well left no mark anywhere.
    int vermelhos = 0;
    for (int yy = 0; yy < 600; ++yy)
        for (int xx = 0; xx < 800; ++xx)
            vermelhos += desenho.pixelColor(xx, yy) == QColor(255, 0, 0);
    EXPECT_EQ(vermelhos, 36);
    // The top-left pixel reads as the world file's north and west edges (-1380 and -4620
    // hundredths).
    EXPECT_EQ(TextoCoordenadas(0, 0, 800, 600, g), "Lat.: -13.8 | Long.: -46.2");
}

TEST(Mapa, AWorldFileThatCannotBeReadIsReportedAndAMissingOneKeepsTheFirstCorners)
{
    QTemporaryDir dir;
    const QString mundo = dir.filePath("mapa.bpw");
    // With no world file, the default corners are returned, -43.15 west and -23.05 south in
    // hundredths, which match the fixed-area mapping tested above.
    const TGeorreferencia padrao = LerGeorreferencia(mundo, 10, 10);
    EXPECT_EQ(padrao.Oeste, -4315);
    EXPECT_EQ(padrao.Sul, -2305);
    // ArquivoMundo keeps the path and the base name and swaps the extension .bmp for .bpw.
    EXPECT_EQ(ArquivoMundo("/x/mapa_total.bmp"), "/x/mapa_total.bpw");
    const char* ruins[] = {
        "0.01\n0\n0\n-0.01\n-45\n",             // five numbers
        "0.01\n0.1\n0\n-0.01\n-45\n-14\n",     // rotated
        "0.01\n0\n0\n0.01\n-45\n-14\n",        // the pixel height must be negative
        "0.01\n0\n0\n-0.01\nabc\n-14\n",
        "0.01\n0\n0\n-0.01\nnan\n-14\n",
        "10\n0\n0\n-10\n-45\n-14\n",           // corners off the Earth
        "",
    };
    // Each malformed content is one of these: a wrong count of numbers, a rotation term, a
    // positive pixel height, text, NaN, corners beyond valid degrees, or an empty file. Each one
    // must raise EInOutError and not give a map placed wrongly.
    for (const char* r : ruins) {
        SCOPED_TRACE(r);
        GravarArquivo(mundo, r);
        EXPECT_THROW(LerGeorreferencia(mundo, 100, 100), EInOutError);
    }
    // A 100000-byte file of digits is refused too, rather than parsed as one huge number.
    GravarArquivo(mundo, QByteArray(100000, '1'));
    EXPECT_THROW(LerGeorreferencia(mundo, 100, 100), EInOutError);
}

// ----------------------------------------------------------- list table

TEST_F(Banco, EmptyTabShowsHeaderAndOneEmptyRow)
{
    // An empty tab still gives a header and one blank row of six cells, while the object list
    // stays empty.
    TListaObjetos lista;
    const TTabela t = CarregarTabela(abaPocos, bd, lista);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0], (QStringList{"#", "Identificação", "Responsável", "Latitude", "Longitude", "Endereço"}));
    EXPECT_EQ(t[1], QStringList(6, QString()));
    EXPECT_TRUE(lista.empty());
}

// Table rows are numbered from 1 and row i corresponds to lista[i-1], so the header row keeps the
// grid one row ahead of the object list.
TEST_F(Banco, DamsExistingFirstWithPartyNames)
{
    TResponsavel r("Ana", "1", "", "", "");
    ASSERT_TRUE(r.Gravar(bd));
    TBarragemProposta proposta("A-proposta", "", "Rua P", "-22.6", "-42.7", "", "", "", "", "");
    proposta.Responsavel = r.Codigo;
    ASSERT_TRUE(proposta.Gravar(bd));
    // An existing dam whose identification sorts after the proposed one's, to show that existing
    // dams are listed first whatever their names.
    TBarragemExistente z = Existente("Z-existente", "NI", "-42.1");
    // A party code with no row behind it must show as "Não Informado" and not drop the dam from
    // the list.
    z.Responsavel = 999;  // no such party
    ASSERT_TRUE(z.Gravar(bd));

    TListaObjetos lista;
    const TTabela t = CarregarTabela(abaBarragens, bd, lista);
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[1], (QStringList{"1", "Z-existente", "Não Informado", "NI", "-42.1", "Rua A"}));
    EXPECT_EQ(t[2], (QStringList{"2", "A-proposta", "Ana", "-22.6", "-42.7", "Rua P"}));
    ASSERT_EQ(lista.size(), 2u);
    // The second object is the proposed dam, so the list carries each dam's real kind for the edit
    // screen.
    EXPECT_NE(dynamic_cast<TBarragemProposta*>(lista[1].get()), nullptr);
}

// ---------------------------------------------------- export and import

TEST_F(Banco, TextExportOfTheDamsTabIsExact)
{
    // Latitude -22.5 and longitude "NI" check that numeric text and the "not informed" mark both
    // come out as written.
    TBarragemExistente b = Existente("B-01", "-22.5", "NI");
    ASSERT_TRUE(b.Gravar(bd));
    TListaObjetos lista;
    const TTabela t = CarregarTabela(abaBarragens, bd, lista);
    const QString arquivo = dir.filePath("barragens.txt");
    ASSERT_TRUE(ExportarTexto(arquivo, TituloDaAba(abaBarragens), t));
    // The expected text puts the title in the second cell, then the header, then one line per row.
    // Cells are separated by tabs, every line ends with a tab and CRLF, and the whole file is
    // Latin-1.
    const QByteArray esperado = ParaLatin1(
        "\tLista de Barragens\t\t\t\t\t\t\r\n"
        "#\tIdentificação\tResponsável\tLatitude\tLongitude\tEndereço\t\r\n"
        "1\tB-01\tNão Informado\t-22.5\tNI\tRua A\t\r\n");
    EXPECT_EQ(LerArquivo(arquivo), esperado);
    EXPECT_TRUE(esperado.contains("N\xe3o"));  // Latin-1, one byte per letter
}

TEST_F(Banco, WorkbookExportReadsBack)
{
    ASSERT_TRUE(Existente("B-01", "-22.5", "NI").Gravar(bd));
    TListaObjetos lista;
    const TTabela t = CarregarTabela(abaBarragens, bd, lista);
    const QString arquivo = dir.filePath("barragens.xlsx");
    ASSERT_TRUE(ExportarExcel(arquivo, TituloDaAba(abaBarragens), t));

    // The workbook is read back with orcus into a document as large as an xlsx sheet can be, so no
    // cell that was written falls outside it.
    ss::document doc(ss::range_size_t{1048576, 16384});
    ss::import_factory fabrica(doc);
    orcus::orcus_xlsx filtro(&fabrica);
    filtro.read_file(QFile::encodeName(arquivo).toStdString());
    auto texto = [&](int linha, int coluna) {
        // Rows and columns here are 1-based, like a spreadsheet, and converted to orcus's 0-based
        // address on sheet 0. A cell that is not a string reads as an empty QString.
        const ixion::abs_address_t a(0, linha - 1, coluna - 1);
        if (doc.get_model_context().get_celltype(a) != ixion::celltype_t::string)
            return QString();
        const std::string_view v = doc.get_model_context().get_string_value(a);
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    };
    EXPECT_EQ(texto(1, 2), "Lista de Barragens");
    // Cell (0, 1) is B1, the title. Its format must point to a bold 14-point font.
    const ss::cell_format_t* formato = doc.get_styles().get_cell_format(doc.get_sheet(0)->get_cell_format(0, 1));
    ASSERT_NE(formato, nullptr);
    const ss::font_t* fonte = doc.get_styles().get_font(formato->font);
    ASSERT_NE(fonte, nullptr);
    EXPECT_TRUE(fonte->bold);
    EXPECT_EQ(fonte->size, 14.0);
    // The header sits on row 3 and the first data row on row 4, which is the same layout the well
    // import reads from.
    EXPECT_EQ(texto(3, 1), "#");
    EXPECT_EQ(texto(3, 2), "Identificação");
    EXPECT_EQ(texto(4, 2), "B-01");
    EXPECT_EQ(texto(4, 5), "NI");
    // Numbers are number cells a spreadsheet can sum, shown with their decimals.
    auto numero = [&](int linha, int coluna) {
        const ixion::abs_address_t a(0, linha - 1, coluna - 1);
        // Row number and latitude must be numeric cells, while "NI" in column E stayed a string
        // above.
        EXPECT_EQ(doc.get_model_context().get_celltype(a), ixion::celltype_t::numeric) << linha << "," << coluna;
        return doc.get_model_context().get_numeric_value(a);
    };
    EXPECT_EQ(numero(4, 1), 1.0);
    EXPECT_EQ(numero(4, 4), -22.5);
}

namespace {

// A workbook of wells, rows from sheet row 4; a null text leaves B empty.
void EscreverPocos(const QString& arquivo, const std::vector<std::vector<const char*>>& linhas)
{
    // EscreverPocos writes "Identificação" at B3, as the import expects, and then each row from
    // sheet row 4 starting at column B. Null cells are skipped, so they stay absent and not empty
    // strings.
    lxw_workbook* wb = workbook_new(QFile::encodeName(arquivo).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    worksheet_write_string(ws, 2, 1, "Identificação", nullptr);
    for (size_t l = 0; l < linhas.size(); ++l)
        for (size_t c = 0; c < linhas[l].size(); ++c)
            if (linhas[l][c])
                worksheet_write_string(ws, lxw_row_t(3 + l), lxw_col_t(1 + c), linhas[l][c], nullptr);
    // workbook_close is what writes the file. A fatal failure here returns only from this helper.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

}  // namespace

TEST_F(Banco, ImportWithEmptyB4ImportsNothing)
{
    const QString arquivo = dir.filePath("vazio.xlsx");
    // B4 is absent, so the import treats the sheet as having no wells. It succeeds without adding
    // a grid row or a database row, even though C4 holds text.
    EscreverPocos(arquivo, {{nullptr, "descrição sem id"}});
    TTabela grade{{"#"}};
    EXPECT_TRUE(ImportarExcel(arquivo, grade, bd));
    EXPECT_EQ(grade.size(), 1);
    EXPECT_EQ(Contar("select count(*) from Poco"), 0);

    // A file that is no workbook: a clear error, nothing stored.
    GravarArquivo(dir.filePath("falso.xlsx"), "isto nao e uma planilha");
    // A file that is not a workbook raises EInOutError, and the grid and the Poco table are left
    // exactly as they were.
    EXPECT_THROW(ImportarExcel(dir.filePath("falso.xlsx"), grade, bd), EInOutError);
    EXPECT_EQ(grade.size(), 1);
    EXPECT_EQ(Contar("select count(*) from Poco"), 0);
}

TEST_F(Banco, ImportStopsAtABadRowKeepingEarlierOnes)
{
    const QString arquivo = dir.filePath("pocos.xlsx");
    // Row 2 of the data, sheet row 5, has "abc" as latitude. "-22,5" and "0,01" in row 1 test
    // comma decimals.
    EscreverPocos(arquivo, {{"P-1", "d1", "e1", "-22,5", "-42.5", "100", "0,01"},
                            {"P-2", "d2", "e2", "abc", "-42.6", "", ""},
                            {"P-3", "d3", "e3", "-22.7", "-42.7", "", ""}});
    TTabela grade{{"#"}};
    try {
        ImportarExcel(arquivo, grade, bd);
        ADD_FAILURE() << "imported";
    } catch (const EConvertError& e) {
        // The error names the sheet row (5) of the bad data, counted the way the spreadsheet shows
        // it.
        EXPECT_TRUE(e.Mensagem().startsWith("Linha 5: ")) << e.Mensagem().toStdString();
    }
    // Unlike the text list import tested further on, this workbook import keeps the rows it
    // already stored before the bad one, in both the grid and the database.
    ASSERT_EQ(grade.size(), 2);
    // The grid shows the cells as typed, commas included, after a row number it assigns.
    EXPECT_EQ(grade[1], (QStringList{"1", "P-1", "d1", "e1", "-22,5", "-42.5", "100", "0,01"}));
    const TListaObjetos pocos = TPoco::ListarTodos(bd);
    ASSERT_EQ(pocos.size(), 1u);
    const auto* p = static_cast<const TPoco*>(pocos[0].get());
    EXPECT_EQ(p->Identificacao, "P-1");
    EXPECT_EQ(p->Descricao, "d1");
    EXPECT_EQ(p->Endereco, "e1");
    // The stored values are numbers parsed from the comma forms: -22,5 becomes -22.5 and 0,01
    // becomes 0.01.
    EXPECT_DOUBLE_EQ(double(p->Latitude), -22.5);
    EXPECT_DOUBLE_EQ(double(p->VazaoBombeamento), 0.01);
    // The well workbook has no party column, so the stored well has party code 0.
    EXPECT_EQ(p->Responsavel, 0);
}

TEST_F(Banco, ImportReadsXlsAndOds)
{
    for (const char* nome : {"pocos.xls", "pocos.ods"}) {
        SCOPED_TRACE(nome);
        // The same register serves both files, so the wells from the previous format are deleted
        // before each run.
        QSqlQuery(bd).exec("delete from Poco");
        TTabela grade{{"#"}};
        ASSERT_TRUE(ImportarExcel(QString(BASIN_TEST_DATA "/") + nome, grade, bd));
        ASSERT_EQ(grade.size(), 3);
        // Both the legacy xls and the OpenDocument test files must give the same grid, with two
        // wells after the header.
        EXPECT_EQ(grade[1], (QStringList{"1", "P-10", "Poço raso", "Sítio A", "-22.5", "-42.75", "30", "0.002"}));
        EXPECT_EQ(grade[2][1], "P-11");
        const TListaObjetos pocos = TPoco::ListarTodos(bd);
        ASSERT_EQ(pocos.size(), 2u);
        EXPECT_DOUBLE_EQ(double(static_cast<const TPoco*>(pocos[0].get())->Longitude), -42.75);
    }
}

// ------------------------------------------------------------ gallery

TEST(Galeria, PageLinesEscapeAndLeadBackToTheFile)
{
    // One link-and-image pair per photo, wrapped in the html and body lines, so two photos give
    // six lines.
    const QStringList linhas = LinhasPagina("/base/fotos", {"a.jpg", "a\"b&c#.jpg"});
    ASSERT_EQ(linhas.size(), 6);
    EXPECT_EQ(linhas[0], "<html><body>");
    EXPECT_EQ(linhas[1], "<a href=\"file:///base/fotos/a.jpg\" >");
    EXPECT_EQ(linhas[2], "<img src=\"file:///base/fotos/a.jpg\" border=none  width=100 height=100></a>");
    // In the attribute, a double quote becomes %22 and # becomes %23, so the URL stays one path. &
    // is written as &amp;.
    EXPECT_EQ(linhas[3], "<a href=\"file:///base/fotos/a%22b&amp;c%23.jpg\" >");
    EXPECT_EQ(linhas[4], "<img src=\"file:///base/fotos/a%22b&amp;c%23.jpg\" border=none  width=100 height=100></a>");
    EXPECT_EQ(linhas[5], "</body></html>");
    // The browser hands the unescaped attribute back as the link.
    EXPECT_EQ(ArquivoDoLink(QUrl("file:///base/fotos/a%22b&c%23.jpg")), "/base/fotos/a\"b&c#.jpg");
    EXPECT_EQ(ArquivoDoLink(QUrl("http://example.org/x.jpg")), QString());
}

TEST(Galeria, AddingAPhotoNeverDeletesOne)
{
    QTemporaryDir dir;
    const QString fotos = dir.filePath("fotos");
    ASSERT_TRUE(QDir().mkpath(fotos));
    // casa.jpg and casa_1.jpg are already taken in the photo folder before any photo is added.
    GravarArquivo(fotos + "/casa.jpg", "foto de outro uso");
    GravarArquivo(fotos + "/casa_1.jpg", "mais uma");
    GravarArquivo(dir.filePath("casa.jpg"), "foto nova");

    // A file already in the folder is listed as it is, and survives.
    EXPECT_EQ(AdicionarFoto(fotos, fotos + "/casa.jpg"), "casa.jpg");
    EXPECT_EQ(LerArquivo(fotos + "/casa.jpg"), "foto de outro uso");
    // Another file with a taken name goes to the first free numbered name.
    EXPECT_EQ(AdicionarFoto(fotos, dir.filePath("casa.jpg")), "casa_2.jpg");
    EXPECT_EQ(LerArquivo(fotos + "/casa.jpg"), "foto de outro uso");
    EXPECT_EQ(LerArquivo(fotos + "/casa_1.jpg"), "mais uma");
    EXPECT_EQ(LerArquivo(fotos + "/casa_2.jpg"), "foto nova");
    GravarArquivo(dir.filePath("rio.png"), "rio");
    // A name not yet in the folder is kept as it is.
    EXPECT_EQ(AdicionarFoto(fotos, dir.filePath("rio.png")), "rio.png");
    // A missing source raises EInOutError and does not return a name that points at nothing.
    EXPECT_THROW(AdicionarFoto(fotos, dir.filePath("nao-existe.jpg")), EInOutError);
    // A pipe or a folder named as a photo is refused by what it is, never
    // waited on, and nothing is added.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fila.jpg")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("pasta.jpg"));
    const QStringList antes = QDir(fotos).entryList(QDir::Files);
    for (const auto& [nome, tipo] : {std::pair{"fila.jpg", "é um pipe nomeado (FIFO), não um arquivo comum"},
                                     std::pair{"pasta.jpg", "é uma pasta, não um arquivo comum"}}) {
        // TTrocaNaAbertura::Ler runs the add on the named path and reports whether the call waited
        // and the message it raised. The test expects no wait and a message that names the path
        // and what kind of file it is.
        const auto r = TTrocaNaAbertura::Ler(dir.filePath(nome), [&] { AdicionarFoto(fotos, dir.filePath(nome)); });
        EXPECT_FALSE(r.esperou) << "the copy waited on the pipe";
        EXPECT_EQ(r.mensagem.toStdString(), QStringLiteral("Não foi possível copiar a foto \"%1\": %2")
                                                .arg(dir.filePath(nome), QString::fromUtf8(tipo))
                                                .toStdString());
    }
    // Neither refused add left a file in the photo folder.
    EXPECT_EQ(QDir(fotos).entryList(QDir::Files), antes);
}

TEST(Galeria, PageWrittenWhole)
{
    QTemporaryDir dir;
    const QString pagina = dir.filePath("novo.htm");
    // With no photos the page is just the opening and closing lines, each ending in a newline.
    GerarPagina(pagina, dir.path(), {});
    EXPECT_EQ(LerArquivo(pagina), "<html><body>\n</body></html>\n");
    // A page in a folder that does not exist raises EInOutError and does not fail silently.
    EXPECT_THROW(GerarPagina(dir.filePath("sem/pasta.htm"), dir.path(), {}), EInOutError);
}

// ----------------------------------------------------------------- dams

TEST_F(Banco, SwitchingADamKindMovesItAndLeavesTheOtherTableAlone)
{
    // Key 1 in both tables: two unrelated dams.
    TBarragemExistente existente = Existente("Existente-1", "-22.5", "-42.5");
    // The photo is recorded with the existing dam, so the move below must carry it over and must
    // not leave its row under the old kind.
    existente.IncluirFoto("e.jpg");
    ASSERT_TRUE(existente.Gravar(bd));
    TBarragemProposta outra("Proposta-1", "", "", "-22.6", "-42.6", "", "", "", "", "");
    ASSERT_TRUE(outra.Gravar(bd));
    // The two tables number their records separately, so both first dams get the same code. A move
    // that kept code 1 would overwrite the unrelated proposed dam.
    ASSERT_EQ(existente.Codigo, outra.Codigo);

    // The form ticks "Prevista" on the existing dam.
    TBarragemProposta movida("Existente-1", "", "Rua A", "-22.5", "-42.5", "", "", "", "", "");
    movida.Codigo = existente.Codigo;
    movida.IncluirFoto("e.jpg");
    // The third argument names the table the dam was in, which differs from its new kind, so
    // GravarBarragem moves the record: the existing row goes and a proposed row with a new code is
    // added.
    ASSERT_TRUE(GravarBarragem(movida, "BarragemExistente", bd));
    EXPECT_NE(movida.Codigo, outra.Codigo);

    EXPECT_EQ(Contar("select count(*) from BarragemExistente"), 0);
    // The two proposed dams are listed with the moved one first. The unrelated one keeps its code
    // and has no photo taken from the move.
    const auto proposta = TBarragemProposta("", "", "", "", "", "", "", "", "", "").Listar(bd);
    ASSERT_EQ(proposta.size(), 2u);
    const auto* intocada = static_cast<const TBarragemProposta*>(proposta[1].get());
    EXPECT_EQ(intocada->Identificacao, "Proposta-1");
    EXPECT_EQ(intocada->Codigo, outra.Codigo);
    EXPECT_TRUE(intocada->Fotos.isEmpty());
    const auto* nova = static_cast<const TBarragemProposta*>(proposta[0].get());
    EXPECT_EQ(nova->Codigo, movida.Codigo);
    EXPECT_EQ(nova->Fotos, QStringList{"e.jpg"});
    // No photo row of the existing-dam kind is left after the move.
    EXPECT_EQ(Contar(QString("select count(*) from foto where tipo=%1").arg(TipoFoto::BarragemExistente)), 0);

    // Saved again with the same kind: a plain update.
    ASSERT_TRUE(GravarBarragem(movida, "BarragemProposta", bd));
    EXPECT_EQ(Contar("select count(*) from BarragemProposta"), 2);
}

TEST_F(Banco, DemoDatabaseLoadsWithTheProgramsTables)
{
    QFile f(QString(BASIN_TEST_DATA "/../../data/demo.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines starting with "--" are dropped before the script is split on ';', so that comment text
    // is never cut at its own semicolons or sent as a statement.
    QString sql = QString::fromUtf8(f.readAll());
    QStringList semComentarios;
    for (const QString& l : sql.split('\n'))
        if (!l.startsWith("--"))
            semComentarios << l;
    // The fixture's register already has the program's tables, and they are dropped so the demo
    // script's own table creations can run.
    QSqlQuery(bd).exec("drop table Poco");
    for (const char* t : {"Responsavel", "BarragemExistente", "BarragemProposta", "Captacao", "Outros", "foto",
                          "poco_monitoramento"})
        QSqlQuery(bd).exec(QString("drop table ") + t);
    for (const QString& s : semComentarios.join('\n').split(';'))
        if (!s.trimmed().isEmpty()) {
            QSqlQuery q(bd);
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
        }
    // Every column the program reads and writes is there.
    TListaObjetos lista;
    // Each of the five tabs must load from the demo tables with more than the header row.
    for (int aba = 0; aba < 5; ++aba)
        EXPECT_GT(CarregarTabela(aba, bd, lista).size(), 1) << aba;
    // Creating the schema again over the demo tables must not throw, and a new well must then save
    // with every column the program writes.
    EXPECT_NO_THROW(CriarEsquemaRegistro(bd));
    TPoco p("novo", "", "", "", "", "", "");
    EXPECT_TRUE(p.Gravar(bd));
}

// ------------------------------------------------- lists read back

namespace {

// Records of every kind: parties with and without a registration number,
// a well without identification, an existing and a proposed dam.
void GravarUmDeCadaTipo(QSqlDatabase& bd)
{
    // A name with double quotes and a phone with a comma test how cells are quoted and parsed on
    // the way back in.
    TResponsavel ana("Ana \"Tia\"", "12345678000190", "Rua A, 1", "5555,10", "ana@example.org");
    ASSERT_TRUE(ana.Gravar(bd));
    // A party with no registration number, whose round trip cannot rely on that number.
    ASSERT_TRUE(TResponsavel("Bia", "", "", "", "").Gravar(bd));
    TPoco poco("1,50", "", "Sítio", "-14,5", "NI", "80", "0,5");  // texts that look like numbers stay texts
    poco.Responsavel = ana.Codigo;
    ASSERT_TRUE(poco.Gravar(bd));
    // A well with no identification, to be matched by its other cells.
    ASSERT_TRUE(TPoco("", "", "Sem identificação", "-14.6", "-44.6", "", "").Gravar(bd));
    ASSERT_TRUE(TBarragemExistente("B-01", "", "Alto", "-14.25", "-44.75", "", "", "", "", "").Gravar(bd));
    ASSERT_TRUE(TBarragemProposta("B-02", "", "Baixo", "-14.3", "-44.1", "", "", "", "", "").Gravar(bd));
    ASSERT_TRUE(TCaptacao("C-01", "", "Ponte", "-15", "-44", "0,35").Gravar(bd));
    // Both coordinates "NI", kept as text.
    ASSERT_TRUE(TOutros("O-01", "", "", "NI", "NI").Gravar(bd));
}

}  // namespace

TEST_F(Banco, EveryListExportedAsWorkbookOrTextIsImportedBackAsTheSameList)
{
    // ASSERT in the helper returns only from the helper, so the caller checks for a fatal failure
    // before it goes on.
    ASSERT_NO_FATAL_FAILURE(GravarUmDeCadaTipo(bd));

    for (const char* formato : {"xlsx", "txt"}) {
        SCOPED_TRACE(formato);
        // Each format imports into its own new register under its own connection, opened inside
        // the block so the handle is gone before removeDatabase.
        const QString conexaoDestino = QUuid::createUuid().toString();
        {
            QSqlDatabase destino = AbrirBancoRegistro(dir.filePath(QString("destino-%1.mdb").arg(formato)),
                                                      conexaoDestino);
            // Parties first, so that the uses find theirs by name.
            for (int aba : {abaResponsaveis, abaPocos, abaBarragens, abaCaptacoes, abaOutros}) {
                SCOPED_TRACE(aba);
                TListaObjetos lista;
                const TTabela origem = CarregarTabela(aba, bd, lista);
                const QString arquivo = dir.filePath(QString("lista%1.%2").arg(aba).arg(formato));
                // The list is exported as shown on screen and then read back by the importer for
                // the same format.
                ASSERT_TRUE(QString(formato) == "xlsx" ? ExportarExcel(arquivo, TituloDaAba(aba), origem)
                                                      : ExportarTexto(arquivo, TituloDaAba(aba), origem));
                // importar is called twice, once into the new register and once into the source.
                // Each call overwrites the counts in lida.
                auto importar = [&](QSqlDatabase& banco, TTabela& grade, TResultadoImportacao& lida) {
                    return QString(formato) == "xlsx" ? ImportarExcel(arquivo, grade, banco, &lida)
                                                      : ImportarTexto(arquivo, grade, banco, &lida);
                };
                TTabela grade{CabecalhoDaAbaParaTeste(aba)};
                TResultadoImportacao lida;
                ASSERT_TRUE(importar(destino, grade, lida));
                EXPECT_EQ(lida.Aba, aba);
                // Gravados counts every data row (the table size minus its header) and none were
                // held, so the grid built from the header must equal the exported table. Reloading
                // the new register must give it too.
                EXPECT_EQ(lida.Gravados, int(origem.size()) - 1);
                EXPECT_EQ(lida.Existentes, 0);
                EXPECT_EQ(grade, origem);
                TListaObjetos relida;
                EXPECT_EQ(CarregarTabela(aba, destino, relida), origem);

                // Into the register it came from: every record is held already.
                TTabela nenhuma{CabecalhoDaAbaParaTeste(aba)};
                // Importing into the register the list came from counts every row as already held,
                // stores nothing and leaves the grid with just its header.
                ASSERT_TRUE(importar(bd, nenhuma, lida));
                EXPECT_EQ(lida.Aba, aba);
                EXPECT_EQ(lida.Gravados, 0);
                EXPECT_EQ(lida.Existentes, int(origem.size()) - 1);
                EXPECT_EQ(nenhuma.size(), 1);
                // The source table is unchanged by that second import.
                EXPECT_EQ(CarregarTabela(aba, bd, relida), origem);
            }
            destino.close();
        }
        QSqlDatabase::removeDatabase(conexaoDestino);
    }
}

TEST_F(Banco, AListRowIsStoredUnlessTheRegisterHoldsItsRecordAlready)
{
    // Held: the party Ana (111); the wells P-1, " P-3 " and one without
    // identification; the proposed dam B-2.
    TResponsavel ana("Ana", "111", "", "", "");
    ASSERT_TRUE(ana.Gravar(bd));
    ASSERT_TRUE(TPoco("P-1", "raso", "Rua A", "-14.5", "-44.5", "80", "0,5").Gravar(bd));
    ASSERT_TRUE(TPoco(" P-3 ", "", "", "", "", "", "").Gravar(bd));
    ASSERT_TRUE(TPoco("", "", "Rua A", "-14.5", "-44.5", "", "").Gravar(bd));
    ASSERT_TRUE(TBarragemProposta("B-2", "", "", "", "", "", "", "", "", "").Gravar(bd));

    // A case is a tab, its data rows without the row number, and the expected stored, held and
    // repeated counts.
    struct Caso {
        const char* nome;
        int aba;
        QStringList linhas;  // the cells after the row number
        int gravados, existentes, repetidos;
    };
    // The cases run in order on the same register and each one adds what it stores, so later cases
    // also see earlier imports (for example p-1, P-9, P-7 and party 333).
    const Caso casos[] = {
        // A held record's other cells are not read: they may differ or be unreadable.
        {"same identification", abaPocos, {"P-1\tNinguém\tabc\t-44.5\tRua B"}, 0, 1, 0},
        {"identification read without its blanks", abaPocos, {"P-3\tNão Informado\tNI\tNI\t"}, 0, 1, 0},
        {"case kept", abaPocos, {"p-1\tNão Informado\tNI\tNI\t"}, 1, 0, 0},
        // A repetition is counted apart from what the register held.
        {"repeated in the file", abaPocos,
         {"P-9\tNão Informado\tNI\tNI\tRua A", "P-9\tNão Informado\t-14\t-44\tRua B"}, 1, 0, 1},
        {"a held well repeated in the file", abaPocos,
         {"P-1\tNão Informado\tNI\tNI\t", "P-7\tNão Informado\tNI\tNI\t", "P-1\tAna\tNI\tNI\t",
          "P-1\tNão Informado\tNI\tNI\t"},
         1, 1, 2},
        {"a party repeated in the file", abaResponsaveis, {"333\tBia\t\t\t", "333\tBia\t1\t\t"}, 1, 0, 1},
        {"no identification, the same row", abaPocos, {"\tNão Informado\t-14.5\t-44.5\tRua A"}, 0, 1, 0},
        {"no identification, another row", abaPocos, {"\tNão Informado\t-14.5\t-44.5\tRua B"}, 1, 0, 0},
        {"a well's identification in the intakes", abaCaptacoes, {"P-1\tNão Informado\tNI\tNI\t"}, 1, 0, 0},
        {"a proposed dam", abaBarragens, {"B-2\tNão Informado\tNI\tNI\t", "B-3\tAna\tNI\tNI\t"}, 1, 1, 0},
        {"party of the same number and name", abaResponsaveis, {"111\tAna\t\t\t"}, 0, 1, 0},
        {"party of the same name, another number", abaResponsaveis, {"222\tAna\t\t\t"}, 1, 0, 0},
        {"party of the same number, another name", abaResponsaveis, {"111\tAna Maria\t\t\t"}, 1, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The text mimics an export: the title line, the header, then numbered rows. Each line
        // ends in a tab and CRLF and the file is written as Latin-1.
        QString texto = "\t" + TituloDaAba(c.aba) + "\t\t\t\t\t\t\r\n"
                        + CabecalhoDaAbaParaTeste(c.aba).join('\t') + "\t\r\n";
        for (int i = 0; i < c.linhas.size(); ++i)
            texto += QString::number(i + 1) + '\t' + c.linhas[i] + "\t\r\n";
        GravarArquivoLatin1(dir.filePath("lista.txt"), texto);
        TListaObjetos lista;
        // The tab is loaded once to count its records before the import.
        CarregarTabela(c.aba, bd, lista);
        const size_t antes = lista.size();
        TTabela grade{CabecalhoDaAbaParaTeste(c.aba)};
        TResultadoImportacao lida;
        ASSERT_TRUE(ImportarTexto(dir.filePath("lista.txt"), grade, bd, &lida));
        EXPECT_EQ(lida.Gravados, c.gravados);
        EXPECT_EQ(lida.Existentes, c.existentes);
        EXPECT_EQ(lida.Repetidos, c.repetidos);
        // Only stored rows are added to the grid. Held and repeated rows are counted but not
        // shown.
        EXPECT_EQ(grade.size(), 1 + c.gravados);
        CarregarTabela(c.aba, bd, lista);
        // The record count grows by exactly the number stored, so held and repeated rows never
        // added a second copy.
        EXPECT_EQ(lista.size(), antes + size_t(c.gravados));
    }
    // The held well kept what the list does not show.
    EXPECT_EQ(Contar("select count(*) from Poco where Identificacao = 'P-1'"), 1);
    for (const auto& o : TPoco::ListarTodos(bd))
        if (static_cast<const TPoco*>(o.get())->Identificacao == "P-1") {
            EXPECT_EQ(static_cast<const TPoco*>(o.get())->Descricao, "raso");
            EXPECT_DOUBLE_EQ(double(static_cast<const TPoco*>(o.get())->Profundidade), 80);
        }
}

TEST(Importacao, TheMessageCountsRowsStoredHeldAndRepeatedAndSaysWhatTheStoredOnesLack)
{
    struct Caso {
        TResultadoImportacao resultado;
        const char* mensagem;
    };
    // The result fields are Aba, Gravados, Existentes and Repetidos. Counts of 1 take the singular
    // form. The repeated part appears only when it is non-zero, and the sentence about missing
    // data appears only when something was stored, with wording specific to each tab.
    const Caso casos[] = {
        {{abaPocos, 1, 1, 0},
         "Arquivo importado: 1 registro gravado, 1 já existente no cadastro. A lista não traz descrição,"
         " profundidade, vazão de bombeamento nem fotos: o poço gravado ficou sem esses dados."},
        // Nothing stored: nothing lacks.
        {{abaPocos, 0, 2, 0}, "Arquivo importado: 0 registros gravados, 2 já existentes no cadastro."},
        {{abaPocos, 0, 1, 1},
         "Arquivo importado: 0 registros gravados, 1 já existente no cadastro, 1 repetido no arquivo."},
        {{abaCaptacoes, 2, 0, 3},
         "Arquivo importado: 2 registros gravados, 0 já existentes no cadastro, 3 repetidos no arquivo."
         " A lista não traz descrição, vazão nem fotos: as captações gravadas ficaram sem esses dados."},
        {{abaBarragens, 2, 0, 0},
         "Arquivo importado: 2 registros gravados, 0 já existentes no cadastro. A lista não traz descrição,"
         " altura, largura, volumes, cota da crista nem fotos, nem diz se a barragem é prevista: as barragens"
         " gravadas ficaram sem esses dados e entraram como existentes."},
        {{abaOutros, 1, 0, 0},
         "Arquivo importado: 1 registro gravado, 0 já existentes no cadastro. A lista não traz descrição nem"
         " fotos: o uso gravado ficou sem esses dados."},
        {{abaResponsaveis, 12, 0, 0},
         "Arquivo importado: 12 registros gravados, 0 já existentes no cadastro. A lista não traz o código do"
         " responsável: os responsáveis gravados receberam códigos novos, e um uso que era de um responsável"
         " excluído continua como \"Não Informado\" até ser alterado."},
        {{-1, 0, 0, 0}, "Arquivo importado com sucesso"},  // the well workbook
    };
    for (const Caso& c : casos)
        EXPECT_EQ(MensagemImportacao(c.resultado), QString::fromUtf8(c.mensagem));
}

TEST_F(Banco, AListThatCannotBeReadNamesItsRowAndColumnAndStoresNothing)
{
    struct Caso {
        const char* texto;    // a text list as the export writes it, or not
        const char* posicao;  // named in the error
    };
    // A well list header and one good row, put in front of each bad row below.
    const QString cab = "\tLista de Poços\t\t\t\t\t\t\r\n#\tIdentificação\tResponsável\tLatitude\tLongitude\tEndereço\t\r\n";
    const QString bom = "1\tP-1\tNão Informado\t-14.5\t-44.5\tRua\t\r\n";
    // A file without the title line, a header whose second column is not "Identificação", and an
    // empty file. Each is refused at the first cell that does not match, given as a line number
    // and a column number.
    const Caso casos[] = {
        {"P-1\t-22.5\t-42.5\r\n", "Linha 1, coluna 2"},
        {"\tLista de Poços\t\r\n#\tNome\t\r\n", "Linha 2, coluna 2"},
        {"", "Linha 1, coluna 2"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        GravarArquivoLatin1(dir.filePath("lista.txt"), QString::fromUtf8(c.texto));
        TTabela grade{{"#"}};
        try {
            ImportarTexto(dir.filePath("lista.txt"), grade, bd);
            ADD_FAILURE() << "imported";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Mensagem().contains(c.posicao)) << e.Mensagem().toStdString();
        }
        EXPECT_EQ(grade.size(), 1);
    }
    const Caso ruins[] = {
        {"2\tP-2\tNão Informado\tabc\t-44.5\tRua\t\r\n", "Linha 4, coluna 4"},
        {"2\tP-2\tNinguém\t-14.5\t-44.5\tRua\t\r\n", "Linha 4, coluna 3"},
    };
    for (const Caso& c : ruins) {
        SCOPED_TRACE(c.texto);
        // The good row before the bad one is not kept either.
        GravarArquivoLatin1(dir.filePath("lista.txt"), cab + bom + QString::fromUtf8(c.texto));
        TTabela grade{{"#"}};
        try {
            ImportarTexto(dir.filePath("lista.txt"), grade, bd);
            ADD_FAILURE() << "imported";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Mensagem().contains(c.posicao)) << e.Mensagem().toStdString();
        }
        // Unlike the workbook import, a text list with one bad row stores nothing at all, not even
        // the good row before it.
        EXPECT_EQ(grade.size(), 1);
        EXPECT_EQ(Contar("select count(*) from Poco"), 0);
    }
    // A workbook names its columns by letter; a negative number is refused by field.
    TTabela t{CabecalhoDaAbaParaTeste(abaPocos), {"1", "P-1", "Não Informado", "-14.5", "x", ""}};
    ASSERT_TRUE(ExportarExcel(dir.filePath("l.xlsx"), TituloDaAba(abaPocos), t));
    TTabela grade{{"#"}};
    try {
        ImportarExcel(dir.filePath("l.xlsx"), grade, bd);
        ADD_FAILURE() << "imported";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Mensagem().contains("Linha 4, coluna E")) << e.Mensagem().toStdString();
    }
    EXPECT_EQ(Contar("select count(*) from Poco"), 0);
}

// A folder, a pipe or a device named as a text list is named for what it is,
// a missing file is missing and a file above the bound is too large;
// nothing is imported and nothing waits.
TEST_F(Banco, ATextListThatIsNoPlainFileIsNamedForWhatItIs)
{
    // A folder, a FIFO and a sparse file one byte over 64 MiB. The resize grows the file without
    // writing data.
    ASSERT_TRUE(QDir(dir.path()).mkdir("pasta.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("fila.txt")).constData(), 0600), 0);
    {
        // One byte above the 64 MiB a list may have, taking no room on the disk.
        QFile enorme(dir.filePath("enorme.txt"));
        ASSERT_TRUE(enorme.open(QIODevice::WriteOnly));
        ASSERT_TRUE(enorme.resize((qint64(64) << 20) + 1));
    }
    // Each path has its exact EInOutError message, with the path in place of %1. /dev/null stands
    // for any device.
    const struct {
        QString caminho;
        const char* mensagem;
    } casos[] = {
        {dir.filePath("pasta.txt"), "O caminho \"%1\" é uma pasta, não um arquivo de texto."},
        {dir.filePath("fila.txt"), "O caminho \"%1\" é um pipe nomeado (FIFO), não um arquivo de texto."},
        {QStringLiteral("/dev/null"), "O caminho \"%1\" é um dispositivo, não um arquivo de texto."},
        {dir.filePath("falta.txt"), "O arquivo \"%1\" não existe."},
        {dir.filePath("enorme.txt"), "O arquivo \"%1\" é grande demais para uma lista do cadastro."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        TTabela grade{{"#"}};
        try {
            ImportarTexto(c.caminho, grade, bd);
            ADD_FAILURE() << "imported";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Mensagem(), QString::fromUtf8(c.mensagem).arg(c.caminho));
        }
        // Every refusal leaves the grid with just its header.
        EXPECT_EQ(grade.size(), 1);
    }
}

// The register's database file is opened by SQLite through the watched open:
// a pipe or a device there is refused naming the file and what it is, and
// never waited on.
TEST(BancoRegistro, ADatabaseThatIsNoPlainFileIsRefusedByWhatItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("fila.mdb");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.mdb");
    // A symbolic link to /dev/zero must be refused as a device, so the check looks at what the
    // link leads to, not at the link itself.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const struct {
        QString caminho;
        const char* motivo;
    } casos[] = {{fifo, "é um pipe nomeado (FIFO), não um arquivo comum"},
                 {zero, "é um dispositivo, não um arquivo comum"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        const QString conexao = QUuid::createUuid().toString();
        QString mensagem;
        try {
            // Opening must raise EDatabaseError and must not block on the pipe or read from the
            // device.
            AbrirBancoRegistro(c.caminho, conexao);
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            mensagem = e.Mensagem();
        }
        EXPECT_EQ(mensagem.toStdString(), QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                              .arg(c.caminho, QString::fromUtf8(c.motivo))
                                              .toStdString());
        // After a refused open, no connection under that name is left in Qt's registry.
        EXPECT_FALSE(QSqlDatabase::contains(conexao));
    }
}
