/*
 * Exports Qt table grids to xlsx workbooks through TExportar and reads each file back with orcus
 * to check cell text, cell types, fonts and where each block lands on the first sheet. Planilha
 * wraps an orcus document loaded from the written file and turns one-based sheet coordinates into
 * zero-based ixion addresses. PreencherGrade fills a grid with texts naming each cell's zero-based
 * row and column, so a text found at a sheet position reveals the offset the export applied. The
 * failure tests check that an error raises EInOutError, that an existing workbook keeps its bytes
 * and that no extra file stays in the folder.
 */
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "torvelin/Exportar.h"
#include "LimiteDeArquivo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTemporaryDir>

#include <ixion/address.hpp>
#include <ixion/model_context.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>

namespace {

namespace ss = orcus::spreadsheet;

// A workbook read back; rows and columns from 1, as on the sheet.
class Planilha {
public:
    // The document is sized to the full xlsx grid, 1048576 rows by 16384 columns, so any cell the
    // export may write fits. Reading happens in the constructor, so each object holds one snapshot
    // of the file.
    explicit Planilha(const QString& arquivo) : m_doc(ss::range_size_t{1048576, 16384})
    {
        ss::import_factory fabrica(m_doc);
        orcus::orcus_xlsx filtro(&fabrica);
        // The path goes through QFile::encodeName so non-ASCII folder names reach the reader in
        // the file system's encoding.
        filtro.read_file(QFile::encodeName(arquivo).toStdString());
    }

    ixion::celltype_t Tipo(int linha, int coluna) const
    {
        return m_doc.get_model_context().get_celltype(Endereco(linha, coluna));
    }
    // Returns an empty QString for any cell that isn't a string, so a numeric or empty cell never
    // matches expected text. Tests pair it with Tipo when the difference matters.
    QString Texto(int linha, int coluna) const
    {
        if (Tipo(linha, coluna) != ixion::celltype_t::string)
            return QString();
        const std::string_view v = m_doc.get_model_context().get_string_value(Endereco(linha, coluna));
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    }
    // Reads the numeric value without checking the type; callers check Tipo first where a text
    // cell must not pass.
    double Numero(int linha, int coluna) const
    {
        return m_doc.get_model_context().get_numeric_value(Endereco(linha, coluna));
    }
    // The font of a cell, through the workbook's styles.
    const ss::font_t* Fonte(int linha, int coluna) const
    {
        const ss::sheet* folha = m_doc.get_sheet(0);
        // Only sheet 0 is consulted, and its format lookup is zero-based, hence the minus one on
        // both coordinates.
        const size_t xf = folha->get_cell_format(linha - 1, coluna - 1);
        const ss::cell_format_t* formato = m_doc.get_styles().get_cell_format(xf);
        // A format index with no entry yields nullptr instead of a font, which Negrito treats as
        // not bold.
        return formato ? m_doc.get_styles().get_font(formato->font) : nullptr;
    }
    bool Negrito(int linha, int coluna) const
    {
        const ss::font_t* f = Fonte(linha, coluna);
        return f && f->bold;
    }

private:
    // Sheet 0, zero-based row then column: sheet cell (2, 13) becomes row 1, column 12.
    static ixion::abs_address_t Endereco(int linha, int coluna)
    {
        return ixion::abs_address_t(0, linha - 1, coluna - 1);
    }
    ss::document m_doc;
};

// Every cell gets text like r1c2 for zero-based row 1, column 2. A cell the test must see as empty
// is cleared afterwards with setItem(..., nullptr).
void PreencherGrade(QTableWidget& g)
{
    for (int r = 0; r < g.rowCount(); ++r)
        for (int c = 0; c < g.columnCount(); ++c)
            g.setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
}

}  // namespace

TEST(TExportar, ObterLetrasColuna)
{
    // The expected letters follow base-26 column naming (27 gives AA, 52 gives AZ, 53 gives BA)
    // and pin out-of-range input: 300 gives IV like 256, while 0 and -5 give A like 1.
    const std::pair<int, const char*> casos[] = {{1, "A"},   {26, "Z"},   {27, "AA"}, {52, "AZ"},
                                                 {53, "BA"}, {256, "IV"}, {300, "IV"}, {0, "A"},
                                                 {-5, "A"},  {255, "IU"}, {79, "CA"}};
    for (auto [n, letras] : casos)
        EXPECT_EQ(TExportar::ObterLetrasColuna(n), letras) << n;
}

TEST(TExportar, ExportarGradeWritesTitleAndGrid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("grade.xlsx");
    QTableWidget g(3, 13);
    PreencherGrade(g);
    // Accented text with a decimal comma checks that the export keeps it as a string with its
    // characters intact.
    g.item(1, 2)->setText(QStringLiteral("Ação 3,5"));
    // Removing the item leaves a null cell, which must come out empty rather than fail.
    g.setItem(2, 12, nullptr);

    TExportar e;
    ASSERT_TRUE(e.ExportarGrade(arquivo, QStringLiteral("Vazões Médias"), &g));
    Planilha p(arquivo);
    // The title fills sheet row 1, columns 1 to 4. The grid starts on row 2, so grid cell (r, c)
    // lands at sheet (r + 2, c + 1); for example, grid (1, 2) lands at sheet (3, 3).
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(p.Texto(1, c), "Vazões Médias") << c;
    EXPECT_EQ(p.Tipo(1, 5), ixion::celltype_t::empty);
    EXPECT_EQ(p.Texto(2, 1), "r0c0");
    EXPECT_EQ(p.Texto(2, 13), "r0c12");
    EXPECT_EQ(p.Texto(3, 3), "Ação 3,5");
    EXPECT_EQ(p.Tipo(3, 3), ixion::celltype_t::string);  // text, not a number
    // Grid (2, 11) is sheet (4, 12); the cleared grid (2, 12) is sheet (4, 13).
    EXPECT_EQ(p.Texto(4, 12), "r2c11");
    EXPECT_EQ(p.Tipo(4, 13), ixion::celltype_t::empty);
    // Row 5 and column 14 lie just past the 3 by 13 grid, so nothing may be written there.
    EXPECT_EQ(p.Tipo(5, 1), ixion::celltype_t::empty);
    EXPECT_EQ(p.Tipo(2, 14), ixion::celltype_t::empty);
    // Only the workbook is left in the folder: no temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"grade.xlsx"});
}

// The parameter is the decimal separator active while the report is written, '.' or ','.
class ClimaTest : public ::testing::TestWithParam<char> {};

TEST_P(ClimaTest, ClimateReportLayout)
{
    // The group separator is set to the other character, so a locale-dependent conversion of the
    // coordinates would change the stored numbers.
    TSeparadorDecimalTemporario sep(QChar(GetParam()), GetParam() == ',' ? QChar('.') : QChar(','));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("clima.xlsx");
    QTableWidget g(2, 3);
    PreencherGrade(g);

    TExportar e;
    ASSERT_TRUE(e.ExportarVariaveisClimatologicas(arquivo, QStringLiteral("Morton CRLE"),
                                                  QStringLiteral("Estação 5"), -7.25L, -36.5L,
                                                  512.75L, &g));
    Planilha p(arquivo);
    EXPECT_EQ(p.Texto(1, 1), "Relatório de Variáveis Climatológicas");
    ASSERT_NE(p.Fonte(1, 1), nullptr);
    EXPECT_TRUE(p.Negrito(1, 1));
    EXPECT_DOUBLE_EQ(p.Fonte(1, 1)->size, 14.0);
    EXPECT_EQ(p.Texto(2, 1), "Localização do Ponto de Interesse");
    EXPECT_TRUE(p.Negrito(2, 1));
    EXPECT_EQ(p.Texto(2, 5), "Latitude:");
    // Latitude, longitude and altitude each sit right of their label on row 2, in columns 6, 8 and
    // 10, as numeric cells whichever separator is active.
    EXPECT_EQ(p.Tipo(2, 6), ixion::celltype_t::numeric);
    EXPECT_DOUBLE_EQ(p.Numero(2, 6), -7.25);
    EXPECT_EQ(p.Texto(2, 7), "Longitude:");
    EXPECT_DOUBLE_EQ(p.Numero(2, 8), -36.5);
    EXPECT_EQ(p.Texto(2, 9), "Altitude:");
    EXPECT_DOUBLE_EQ(p.Numero(2, 10), 512.75);
    // The methodology label is bold in column 1 of row 5, with the method name in plain weight
    // beside it; the labels on row 2 are plain too.
    EXPECT_EQ(p.Texto(5, 1), "Metodologia Adotada");
    EXPECT_TRUE(p.Negrito(5, 1));
    EXPECT_EQ(p.Texto(5, 2), "Morton CRLE");
    EXPECT_FALSE(p.Negrito(5, 2));
    EXPECT_FALSE(p.Negrito(2, 5));
    // The grid's first row lands in sheet row 6.
    EXPECT_EQ(p.Texto(6, 1), "r0c0");
    EXPECT_EQ(p.Texto(7, 3), "r1c2");
    // The 2 by 3 grid fills rows 6 and 7, so row 8 stays empty.
    EXPECT_EQ(p.Tipo(8, 1), ixion::celltype_t::empty);
    // The station text is not written anywhere on rows 1 to 5.
    for (int l = 1; l <= 5; ++l)
        for (int c = 1; c <= 12; ++c)
            EXPECT_FALSE(p.Texto(l, c).contains("Estação")) << l << "," << c;
}

INSTANTIATE_TEST_SUITE_P(Separadores, ClimaTest, ::testing::Values('.', ','));

TEST(TExportar, FailureRaisesAndKeepsTheExistingFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTableWidget g(1, 1);
    PreencherGrade(g);
    TExportar e;

    // A folder that does not exist.
    EXPECT_THROW(e.ExportarGrade(dir.filePath("nao/existe.xlsx"), "T", &g), EInOutError);
    EXPECT_FALSE(QFile::exists(dir.filePath("nao/existe.xlsx")));

    // A grid too wide for a sheet: the export fails before replacing the
    // good file, and no temporary file is left behind.
    const QString arquivo = dir.filePath("bom.xlsx");
    // The file holds plain bytes, not a workbook, so any write to it would show up in LerArquivo.
    GravarArquivo(arquivo, "conteudo anterior");
    // 16385 columns is one more than a sheet holds, and the single item sits in that extra last
    // column.
    QTableWidget larga(1, 16385);
    larga.setItem(0, 16384, new QTableWidgetItem("x"));
    EXPECT_THROW(e.ExportarGrade(arquivo, "T", &larga), EInOutError);
    EXPECT_EQ(LerArquivo(arquivo), QByteArray("conteudo anterior"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bom.xlsx"});

    // The disk fills up while the workbook is written: the error reaches the
    // caller and the good file is untouched.
    const QByteArray bom = GravarArquivoBom(arquivo);
    {
        // The limit lives only in this block, so it is destroyed before the successful export
        // below. The assertion stops the test if the limit could not be set.
        TLimiteDeArquivo limite(256);
        ASSERT_TRUE(limite.Ativo());
        EXPECT_THROW(e.ExportarGrade(arquivo, "T", &g), EInOutError);
    }
    EXPECT_EQ(BytesDe(arquivo), bom);
    EXPECT_EQ(EntradasDaPasta(dir.path()), QStringList{"bom.xlsx"});

    // A successful export replaces it.
    ASSERT_TRUE(e.ExportarGrade(arquivo, "T", &g));
    EXPECT_EQ(Planilha(arquivo).Texto(2, 1), "r0c0");
}

TEST(TExportar, UnwritableTargetRaises)
{
    // The folder named for the workbook is a plain file, so nothing can be
    // created there whoever runs the test.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file takes the name that the target path uses as its folder.
    const QString naoPasta = dir.filePath("arquivo");
    QFile f(naoPasta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QTableWidget g(1, 1);
    PreencherGrade(g);
    TExportar e;
    EXPECT_THROW(e.ExportarGrade(naoPasta + "/x.xlsx", "T", &g), EInOutError);
    // Only regular files are listed, and the one made here is the only entry, so no workbook or
    // temporary file was created beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"arquivo"});
}
