// Detail windows of dams and water-sampling points: grid layouts, import and
// export through their buttons, offscreen.
#include "torvelin/Detalhes.h"
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "merrowin/Planilha.h"

#include "FiltrosDialogo.h"
#include "PlanilhaTeste.h"

#include <QFile>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

// Returns an empty string for a cell that has no item, so the checks below treat unset cells and
// cells with empty text alike.
QString Texto(const QTableWidget& g, int l, int c)
{
    const QTableWidgetItem* i = g.item(l, c);
    return i ? i->text() : QString();
}

// Row 0 is included, so every expected label list starts with the header text, "Ano" or "Mês/Ano".
QStringList Coluna0(const QTableWidget& g)
{
    QStringList r;
    for (int l = 0; l < g.rowCount(); ++l)
        r << Texto(g, l, 0);
    return r;
}

// `n` monthly values "1".."n" from the first of `inicio`'s month.
QList<TValorDatado> Mensais(QDate inicio, int n)
{
    QList<TValorDatado> r;
    for (int i = 1; i <= n; ++i)
        r.append({inicio.addMonths(i - 1), QString::number(i)});
    return r;
}

// The data cells of a grid as "row,column=text", for every cell that has a text.
QStringList Celulas(const QTableWidget& g)
{
    QStringList r;
    // Starts at row 1 and column 1, which skips the header row and the label column. Cells are
    // read row by row and left to right, so the expected lists are written in that order.
    for (int l = 1; l < g.rowCount(); ++l)
        for (int c = 1; c < g.columnCount(); ++c)
            if (!Texto(g, l, c).isEmpty())
                r << QString("%1,%2=%3").arg(l).arg(c).arg(Texto(g, l, c));
    return r;
}

// A table of cases, each filling a fresh grid. Dates choose the cell: the year chooses the row and
// the month chooses the column, and the day is not used.
TEST(GradeVazoesBarragem, EachValueInTheRowOfItsYearAndTheColumnOfItsMonth)
{
    struct Caso {
        const char* nome;
        QList<TValorDatado> valores;
        QStringList rotulos;
        QStringList celulas; // empty: not checked
    };
    QList<TValorDatado> comFalha = Mensais(QDate(1950, 1, 1), 12);
    comFalha.removeAt(4); // no May 1950
    // The expected labels still have a 1951 row with no cells, so the grid lists every year from
    // the first to the last. The 31/3/1952 value lands at row 3, column 3.
    comFalha.append({QDate(1952, 3, 31), "x"}); // and nothing in 1951
    // In "two values of one month" the second value, "b", is both the later date and the later one
    // listed. Only "b" is expected, so the earlier value is overwritten.
    const Caso casos[] = {
        {"no values", {}, {"Ano"}, {}},
        {"two whole years from 1932", Mensais(QDate(1932, 1, 1), 24), {"Ano", "1932", "1933"}, {}},
        {"a series from 01/1932 ending in June", Mensais(QDate(1932, 1, 1), 30), {"Ano", "1932", "1933", "1934"},
         {}},
        {"one value of 01/1932", Mensais(QDate(1932, 1, 1), 1), {"Ano", "1932"}, {"1,1=1"}},
        {"one flow of 15/06/1965", {{QDate(1965, 6, 15), "7,5"}}, {"Ano", "1965"}, {"1,6=7,5"}},
        {"from 1950 with a gap",
         comFalha,
         {"Ano", "1950", "1951", "1952"},
         {"1,1=1", "1,2=2", "1,3=3", "1,4=4", "1,6=6", "1,7=7", "1,8=8", "1,9=9", "1,10=10", "1,11=11",
          "1,12=12", "3,3=x"}},
        {"two values of one month: the later",
         {{QDate(2001, 12, 1), "a"}, {QDate(2001, 12, 31), "b"}},
         {"Ano", "2001"},
         {"1,12=b"}},
        {"values without a date are passed over, years included",
         {{QDate(), "x"}, {QDate(1965, 6, 15), "7,5"}, {QDate(), "y"}},
         {"Ano", "1965"},
         {"1,6=7,5"}},
        {"listed out of date order: from the earliest year to the latest",
         {{QDate(1951, 7, 1), "b"}, {QDate(1952, 3, 1), "c"}, {QDate(1950, 1, 1), "a"}},
         {"Ano", "1950", "1951", "1952"},
         {"1,1=a", "2,7=b", "3,3=c"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTableWidget g;
        PreencherGradeVazoesBarragem(&g, c.valores);
        // Column 0 holds the year and columns 1 to 12 the months "Jan" to "Dez", so every case has
        // 13 columns, even with no values.
        EXPECT_EQ(g.columnCount(), 13);
        EXPECT_EQ(Coluna0(g), c.rotulos);
        EXPECT_EQ(Texto(g, 0, 1), "Jan");
        EXPECT_EQ(Texto(g, 0, 12), "Dez");
        if (!c.celulas.isEmpty()) {
            EXPECT_EQ(Celulas(g), c.celulas);
        }
    }
    // A whole series from 01/1932 fills twelve a row, a partial last row
    // with the months it has.
    QTableWidget g;
    PreencherGradeVazoesBarragem(&g, Mensais(QDate(1932, 1, 1), 30));
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(Texto(g, i / 12 + 1, i % 12 + 1), QString::number(i + 1)) << i;
    // July 1934 is past the end of the series, so that cell stays empty and exactly 30 cells hold
    // text.
    EXPECT_EQ(Texto(g, 3, 7), "");
    EXPECT_EQ(Celulas(g).size(), 30);
}

// Rows are sampling dates and columns are the given parameters. A value reaches a cell only if its
// date is set and its parameter id matches a column.
TEST(GradeQualidadeAgua, OneRowPerSamplingDateAndOneColumnPerParameter)
{
    const QList<TParametroQualidade> tres{{1, "pH"}, {2, "OD"}, {3, "Hora"}};
    // Monthly samples from 9/2008 with every parameter, the last lacking "Hora".
    QList<TValorDatado> mensais;
    for (int i = 0; i < 14; ++i)
        mensais.append({QDate(2008, 9, 1).addMonths(i / 3), QString::number(i + 1), i % 3 + 1});
    struct Caso {
        const char* nome;
        QList<TParametroQualidade> parametros;
        QList<TValorDatado> valores;
        QStringList rotulos;
        QStringList celulas;
    };
    // Labels are "month/year" without leading zeros. A month with two different sampling days gets
    // one row per day, labelled "day/month/year". A value whose parameter has no column gets no
    // cell, and no row either: 2/2012 held only id 7 and is absent. With no parameters, there are
    // no data rows at all.
    const Caso casos[] = {
        {"monthly from 9/2008",
         tres,
         mensais,
         {"Mês/Ano", "9/2008", "10/2008", "11/2008", "12/2008", "1/2009"},
         {"1,1=1", "1,2=2", "1,3=3", "2,1=4", "2,2=5", "2,3=6", "3,1=7", "3,2=8", "3,3=9", "4,1=10", "4,2=11",
          "4,3=12", "5,1=13", "5,2=14"}},
        {"3/2010 and 5/2010, the second without OD",
         tres,
         {{QDate(2010, 3, 1), "7,1", 1},
          {QDate(2010, 3, 1), "8", 2},
          {QDate(2010, 3, 1), "10:00", 3},
          {QDate(2010, 5, 1), "6,9", 1},
          {QDate(2010, 5, 1), "11:00", 3}},
         {"Mês/Ano", "3/2010", "5/2010"},
         {"1,1=7,1", "1,2=8", "1,3=10:00", "2,1=6,9", "2,3=11:00"}},
        {"two samples in one month tell their days",
         tres,
         {{QDate(2010, 3, 2), "a", 1}, {QDate(2010, 3, 20), "b", 2}, {QDate(2010, 4, 20), "c", 3},
          {QDate(2011, 3, 20), "d", 1}},
         {"Mês/Ano", "2/3/2010", "20/3/2010", "4/2010", "3/2011"},
         {"1,1=a", "2,2=b", "3,3=c", "4,1=d"}},
        {"columns by parameter id; a value without a column is passed over",
         {{5, "pH"}, {9, "OD"}},
         {{QDate(2012, 1, 10), "x", 9}, {QDate(2012, 1, 10), "y", 7}, {QDate(2012, 2, 10), "z", 7},
          {QDate(2012, 3, 10), "w", 5}},
         {"Mês/Ano", "1/2012", "3/2012"},
         {"1,2=x", "2,1=w"}},
        {"no parameters: the header alone", {}, mensais, {"Mês/Ano"}, {}},
        {"a value without a date is passed over",
         tres,
         {{QDate(), "x", 1}, {QDate(2010, 3, 1), "7", 2}, {QDate(), "y", 3}},
         {"Mês/Ano", "3/2010"},
         {"1,2=7"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTableWidget g;
        PreencherGradeQualidadeAgua(&g, c.parametros, c.valores);
        // One column per parameter, in the order the list gives them, after the label column. Each
        // parameter column is expected to be 150 wide.
        EXPECT_EQ(g.columnCount(), c.parametros.size() + 1);
        EXPECT_EQ(Texto(g, 0, 0), "Mês/Ano");
        for (int j = 0; j < c.parametros.size(); ++j) {
            EXPECT_EQ(Texto(g, 0, j + 1), c.parametros[j].Nome);
            EXPECT_EQ(g.columnWidth(j + 1), 150);
        }
        EXPECT_EQ(Coluna0(g), c.rotulos);
        // Unlike the dam test, the cells are always compared, so an empty list asserts that no
        // data cell has text.
        EXPECT_EQ(Celulas(g), c.celulas);
    }
}

// Each test gets its own temporary folder holding both database paths. Dam flows are stored
// through ConexaoKestwin and quality samples through Conexao.
class DetalhesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // If the folder cannot be made, the test stops here, before any database path is set.
        ASSERT_TRUE(dir.isValid());
        dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
        dao.AtribuirCaminhoBancoKestwin(dir.filePath("kestwin.mdb"));
    }
    template <class F>
    void Preparar(F& f)
    {
        // Replaces the window's message and show hooks so that nothing modal runs. Messages are
        // recorded, with errors prefixed "erro: ". Exibir counts its calls and returns 0.
        f.Mensagem = [this](const QString& t, bool erro) { mensagens << (erro ? "erro: " : "") + t; };
        f.Exibir = [this] {
            ++exibicoes;
            return 0;
        };
    }
    // "Exportar" of the window shown to `saida`: the confirmation only, and
    // the workbook as written.
    TPlanilha Exportar(TFrmDetalhes& f, const QString& saida)
    {
        f.EscolherArquivoExportacao = [saida] { return saida; };
        mensagens.clear();
        // BitBtn3 is the export button. The check allows exactly one message, so any error turns
        // up as an extra or different entry.
        f.BitBtn3->click();
        EXPECT_EQ(mensagens, QStringList({"Arquivo exportado"}));
        // The workbook is read back from the file the window wrote.
        return TPlanilha(saida);
    }
    QTemporaryDir dir;
    TdtmDAO dao;
    QStringList mensagens;
    int exibicoes = 0;
};

TEST_F(DetalhesTest, DamWindowImportsShowsAndExports)
{
    // The sheet has a header row, then 24 rows with the dam code 4 in column A and a date serial
    // in column B. Column C holds the flow k.
    const QString planilha = dir.filePath("vazoes.xlsx");
    {
        lxw_workbook* wb = workbook_new(QFile::encodeName(planilha).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        worksheet_write_string(ws, 0, 0, "Barragem", nullptr);
        for (int k = 1; k <= 24; ++k) {
            worksheet_write_number(ws, k, 0, 4, nullptr);
            // Row k gets year 2000+(k-1)/12 and month (k-1)%12+1. So k=24 is December 2001, and
            // its flow 24 later shows at grid row 2, column 12.
            worksheet_write_number(ws, k, 1, DateToSerial(QDate(2000 + (k - 1) / 12, (k - 1) % 12 + 1, 1)), nullptr);
            worksheet_write_number(ws, k, 2, k, nullptr);
        }
        // The file is only written on close, so this must succeed before the import reads it.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    TFrmVazoesMedias f(nullptr, &dao);
    Preparar(f);
    f.EscolherArquivoImportacao = [&] { return planilha; };
    // BitBtn2 is the import button. Its message reports the rows read and the rows stored,
    // separated by "\r\n".
    f.BitBtn2->click();
    EXPECT_EQ(mensagens, QStringList({"Arquivo importado\r\nTotal de Linhas: 24\r\nLinhas Importadas: 24"}));

    // Showing reads the stored flows of dam 4 into the grid and calls Exibir once. The title is
    // the given name followed by " - Vazões Médias Mensais".
    f.Mostrar("Barragem Velha", 4);
    EXPECT_EQ(exibicoes, 1);
    EXPECT_EQ(f.windowTitle(), "Barragem Velha - Vazões Médias Mensais");
    EXPECT_EQ(Coluna0(*f.StringGrid1), QStringList({"Ano", "2000", "2001"}));
    EXPECT_EQ(Texto(*f.StringGrid1, 2, 12), "24");

    mensagens.clear();
    const QString saida = dir.filePath("grade.xlsx");
    f.EscolherArquivoExportacao = [&] { return saida; };
    f.BitBtn3->click();
    EXPECT_EQ(mensagens, QStringList({"Arquivo exportado"}));
    EXPECT_TRUE(QFile::exists(saida));

    // A folder that does not exist: the error, no confirmation.
    mensagens.clear();
    // The "falta" folder is never created, so writing fails and only an error message is recorded.
    f.EscolherArquivoExportacao = [&] { return dir.filePath("falta/grade.xlsx"); };
    f.BitBtn3->click();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith("erro: "));

    // A cancelled dialog does nothing.
    mensagens.clear();
    // An empty path from the chooser counts as a cancel: no message and no import.
    f.EscolherArquivoImportacao = [] { return QString(); };
    f.BitBtn2->click();
    EXPECT_TRUE(mensagens.isEmpty());
}

// Both windows place the stored values by their dates, and the export
// writes the grid as shown: a dam series from 1950 with a gap, and samples
// of 3/2010 and 5/2010 (the second without pH) and two of 6/2010.
TEST_F(DetalhesTest, TheWindowsPlaceStoredValuesByDateAndExportTheGridAsShown)
{
    // Eleven flows for dam 4 in 1950, skipping May, each worth its month number. Dates are passed
    // as ISO text.
    for (int m = 1; m <= 12; ++m)
        if (m != 5)
            dao.ConexaoKestwin().ExecutarComando("INSERT INTO vazoes_barragens (idBarragem, data, valor) VALUES (4, ?, ?)",
                                                 {QDate(1950, m, 1).toString(Qt::ISODate), double(m)});
    dao.ConexaoKestwin().ExecutarComando(
        "INSERT INTO vazoes_barragens (idBarragem, data, valor) VALUES (4, '1952-03-31', 3.5), (9, '1940-01-01', 1)");
    dao.Conexao().ExecutarComando(
        "INSERT INTO parametros_qualidade_agua (id_parametro, nome) VALUES (1, 'Hora'), (2, 'pH'), (3, 'OD')");
    dao.Conexao().ExecutarComando("INSERT INTO qualidade_agua (id_estacao, id_parametro, data, valor) VALUES"
                                  " (5, 1, '2010-03-01', '10:00'), (5, 2, '2010-03-01', '7,1'), (5, 3, '2010-03-01', '8'),"
                                  " (5, 1, '2010-05-01', '11:00'), (5, 3, '2010-05-01', '9'),"
                                  " (5, 2, '2010-06-17', '6,5'), (5, 2, '2010-06-03', '6,8'),"
                                  " (6, 2, '2008-09-01', '1')");
    struct Caso {
        std::function<std::unique_ptr<TFrmDetalhes>()> criar;
        int id;
        QStringList rotulos;
        QStringList celulas;
        // Sheet cells of the export: (row, column) and type, value.
        std::vector<std::tuple<int, int, TTipoCelulaPlanilha, double>> planilha;
    };
    const Caso casos[] = {
        {[this] { return std::unique_ptr<TFrmDetalhes>(new TFrmVazoesMedias(nullptr, &dao)); },
         4,
         {"Ano", "1950", "1951", "1952"},
         {"1,1=1", "1,2=2", "1,3=3", "1,4=4", "1,6=6", "1,7=7", "1,8=8", "1,9=9", "1,10=10", "1,11=11", "1,12=12",
          "3,3=" + FloatToStr(3.5)},
         {{3, 1, TTipoCelulaPlanilha::Numero, 1950},
          {3, 2, TTipoCelulaPlanilha::Numero, 1},
          {3, 6, TTipoCelulaPlanilha::Vazia, 0},
          {3, 7, TTipoCelulaPlanilha::Numero, 6},
          {4, 1, TTipoCelulaPlanilha::Numero, 1951},
          {4, 2, TTipoCelulaPlanilha::Vazia, 0},
          {5, 4, TTipoCelulaPlanilha::Numero, 3.5}}},
        {[this] { return std::unique_ptr<TFrmDetalhes>(new TFrmQualidadeAgua(nullptr, &dao)); },
         5,
         {"Mês/Ano", "3/2010", "5/2010", "3/6/2010", "17/6/2010"},
         {"1,1=10:00", "1,2=7,1", "1,3=8", "2,1=11:00", "2,3=9", "3,2=6,8", "4,2=6,5"},
         {{3, 1, TTipoCelulaPlanilha::Data, DateToSerial(QDate(2010, 3, 1))},
          {4, 1, TTipoCelulaPlanilha::Data, DateToSerial(QDate(2010, 5, 1))},
          {4, 3, TTipoCelulaPlanilha::Vazia, 0},
          {4, 4, TTipoCelulaPlanilha::Numero, 9},
          {5, 1, TTipoCelulaPlanilha::Data, DateToSerial(QDate(2010, 6, 3))},
          {6, 1, TTipoCelulaPlanilha::Data, DateToSerial(QDate(2010, 6, 17))},
          {6, 3, TTipoCelulaPlanilha::Numero, 6.5}}},
    };
    for (const Caso& c : casos) {
        std::unique_ptr<TFrmDetalhes> f = c.criar();
        // The trace names the window class of the failing case.
        SCOPED_TRACE(f->metaObject()->className());
        Preparar(*f);
        f->Mostrar("Objeto", c.id);
        EXPECT_EQ(Coluna0(*f->StringGrid1), c.rotulos);
        EXPECT_EQ(Celulas(*f->StringGrid1), c.celulas);

        const QString saida = dir.filePath(QString("grade%1.xlsx").arg(c.id));
        const TPlanilha p = Exportar(*f, saida);
        // The last grid row, rotulos.size()-1, lands at sheet row rotulos.size()+1, which is the
        // sheet's row count.
        EXPECT_EQ(p.Linhas(), c.rotulos.size() + 1);
        for (const auto& [linha, coluna, tipo, valor] : c.planilha) {
            SCOPED_TRACE(testing::Message() << linha << "," << coluna);
            EXPECT_EQ(p.Celula(linha, coluna).Tipo, tipo);
            EXPECT_DOUBLE_EQ(p.Celula(linha, coluna).Valor, valor);
        }
    }
}

// A stored value without a date cannot be placed: the window is not shown
// and the error names the table. The data module's read that failed leaves
// the caller's lists empty, never holding an earlier read.
TEST_F(DetalhesTest, AStoredValueWithoutADateIsRefusedNamingItsTable)
{
    dao.ConexaoKestwin().ExecutarComando(
        "INSERT INTO vazoes_barragens (idBarragem, data, valor) VALUES (4, '1950-01-01', 1), (4, '', 2)");
    dao.Conexao().ExecutarComando("INSERT INTO parametros_qualidade_agua (id_parametro, nome) VALUES (1, 'pH')");
    dao.Conexao().ExecutarComando("INSERT INTO qualidade_agua (id_estacao, id_parametro, data, valor) VALUES"
                                  " (5, 1, '2010-03-01', '7'), (5, 1, '', '8')");
    TFrmVazoesMedias vazoes(nullptr, &dao);
    Preparar(vazoes);
    TFrmQualidadeAgua qualidade(nullptr, &dao);
    Preparar(qualidade);
    QStringList lista;
    QList<QDate> datas;
    QList<qint64> parametros;
    const struct {
        TFrmDetalhes* janela;
        int id;
        const char* tabela;
        std::function<void()> listar; // the data module's read behind the window
    } casos[] = {{&vazoes, 4, "\"vazoes_barragens\"", [&] { dao.ListarVazoesBarragem(lista, 4, &datas); }},
                 {&qualidade, 5, "\"qualidade_agua\"",
                  [&] { dao.ListarQualidadeAgua(lista, 5, &datas, &parametros); }}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tabela);
        try {
            c.janela->Mostrar("Objeto", c.id);
            // Reached only if Mostrar returns instead of throwing.
            ADD_FAILURE() << "shown";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Mensagem().contains(c.tabela)) << e.Mensagem().toStdString();
        }
        // The lists are filled with stale entries first, so the empty checks prove the failed read
        // cleared them.
        lista = {"earlier"};
        datas = {QDate(2000, 1, 1)};
        parametros = {9};
        EXPECT_THROW(c.listar(), EDatabaseError);
        EXPECT_TRUE(lista.isEmpty()) << lista.join(',').toStdString();
        EXPECT_TRUE(datas.isEmpty()) << datas.size() << " dates left";
        // Only the quality read takes a parameter list.
        if (c.janela == &qualidade) {
            EXPECT_TRUE(parametros.isEmpty()) << parametros.size() << " parameters left";
        }
    }
    // Neither window reached Exibir.
    EXPECT_EQ(exibicoes, 0);
}

// A second import of the same sheet replaces its months and says how many;
// a sheet that fails at its third row stores nothing and the error names the
// file.
TEST_F(DetalhesTest, DamWindowCountsTheReplacedMonthsAndABadSheetStoresNothing)
{
    const QString planilha = dir.filePath("vazoes.xlsx");
    auto gravar = [&](bool ruim) {
        // Each data row is dated the first of a month of 2000: April, May and June.
        const auto dia = [](int mes) { return Data{DateToSerial(QDate(2000, mes, 1))}; };
        GravarXlsx(planilha, {{"Barragem"},
                              {4.0, dia(4), 10.0},
                              {4.0, dia(5), 20.0},
                              {ruim ? Valor("quatro") : Valor(4.0), dia(6), 30.0}});
    };
    gravar(false);
    TFrmVazoesMedias f(nullptr, &dao);
    Preparar(f);
    f.EscolherArquivoImportacao = [&] { return planilha; };
    f.BitBtn2->click();
    // The second click imports the same three months again. The message then adds how many stored
    // values were replaced, and the table still holds 3 rows, not 6.
    f.BitBtn2->click();
    EXPECT_EQ(mensagens, QStringList({"Arquivo importado\r\nTotal de Linhas: 3\r\nLinhas Importadas: 3",
                                      "Arquivo importado\r\nTotal de Linhas: 3\r\nLinhas Importadas: 3\r\n"
                                      "Valores já gravados substituídos: 3"}));
    EXPECT_EQ(LerInteiro(dao.ConexaoKestwin().ValorUnico("SELECT COUNT(*) FROM vazoes_barragens")), 3);

    // Emptying the table lets the later count of 0 show that the two valid rows before the bad one
    // were not kept either.
    dao.ConexaoKestwin().ExecutarComando("DELETE FROM vazoes_barragens");
    gravar(true);
    mensagens.clear();
    f.BitBtn2->click();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith("erro: Linha 4, coluna A:")) << mensagens[0].toStdString();
    // The error ends by naming the file in quotes.
    EXPECT_TRUE(mensagens[0].endsWith("Nada foi importado do arquivo \"" + planilha + "\".")) << mensagens[0].toStdString();
    EXPECT_EQ(LerInteiro(dao.ConexaoKestwin().ValorUnico("SELECT COUNT(*) FROM vazoes_barragens")), 0);
}

// The open dialog of both windows lists the three workbook formats the
// import reads in one entry, then the entries it always had.
TEST_F(DetalhesTest, TheImportDialogListsTheWorkbookFormats)
{
    // The first entry joins the three workbook extensions, followed by an .xls entry and an entry
    // for all files.
    const QStringList esperados{"Planilhas (*.xls *.xlsx *.ods)", "Arquivos do Excel (*.xls)",
                                "Todos os arquivos (*.*)"};
    TFrmVazoesMedias vazoes(nullptr, &dao);
    // The window's own chooser runs inside FiltrosDoDialogo, which returns the dialog's filters;
    // the chooser is expected to return an empty path there.
    EXPECT_EQ(FiltrosDoDialogo([&] { EXPECT_EQ(vazoes.EscolherArquivoImportacao(), QString()); }), esperados);
    TFrmQualidadeAgua qualidade(nullptr, &dao);
    EXPECT_EQ(FiltrosDoDialogo([&] { EXPECT_EQ(qualidade.EscolherArquivoImportacao(), QString()); }), esperados);
}

// A file that is not a workbook is refused with an error naming it, and the stored samples still
// show afterwards.
TEST_F(DetalhesTest, QualityWindowShowsTheErrorOfABadFile)
{
    dao.Conexao().ExecutarComando("INSERT INTO parametros_qualidade_agua (id_parametro, nome) VALUES (1, 'Hora'), (2, 'pH')");
    dao.Conexao().ExecutarComando("INSERT INTO qualidade_agua (id_estacao, id_parametro, data, valor) VALUES"
                                  " (5, 1, '2008-09-01', '10:00'), (5, 2, '2008-09-01', '7,1'),"
                                  " (5, 1, '2008-10-01', '11:00')");
    TFrmQualidadeAgua f(nullptr, &dao);
    Preparar(f);
    const QString ruim = dir.filePath("ruim.xls");
    QFile arquivo(ruim);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // Plain bytes behind an .xls name, so the failure comes from reading the content, not from the
    // extension.
    arquivo.write("not a workbook");
    arquivo.close();
    f.EscolherArquivoImportacao = [&] { return ruim; };
    f.BitBtn2->click();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith("erro: "));
    EXPECT_TRUE(mensagens[0].contains("ruim.xls"));

    f.Mostrar("Ponto 5", 5);
    EXPECT_EQ(f.windowTitle(), "Ponto 5 - Qualidade de Água");
    EXPECT_EQ(Coluna0(*f.StringGrid1), QStringList({"Mês/Ano", "9/2008", "10/2008"}));
    // 9/2008 has both Hora and pH, while 10/2008 has only Hora in column 1.
    EXPECT_EQ(Texto(*f.StringGrid1, 1, 2), "7,1");
    EXPECT_EQ(Texto(*f.StringGrid1, 2, 1), "11:00");
}

// Each window exports its grid, then gets that same file back through its import. The import
// refuses it at its first data row, names the layout it expects, and stores nothing.
TEST_F(DetalhesTest, AnExportedGridHoldsNumbersAndDatesAndIsRefusedByTheImportNamingWhere)
{
    dao.Conexao().ExecutarComando("INSERT INTO parametros_qualidade_agua (id_parametro, nome) VALUES (1, 'Hora'), (2, 'pH')");
    dao.Conexao().ExecutarComando("INSERT INTO qualidade_agua (id_estacao, id_parametro, data, valor) VALUES"
                                  " (5, 1, '2008-09-01', '10:00'), (5, 2, '2008-09-01', '7,1')");
    for (int k = 0; k < 12; ++k)
        dao.ConexaoKestwin().ExecutarComando("INSERT INTO vazoes_barragens (idBarragem, data, valor) VALUES (4, ?, ?)",
                                             {QString("2021-%1-01").arg(k + 1, 2, 10, QChar('0')), 56.65 + k});
    struct Caso {
        std::function<std::unique_ptr<TFrmDetalhes>()> criar;
        int id;
        int linha, coluna;      // a value of the grid in the sheet
        TTipoCelulaPlanilha tipo;
        double valor;
        const char* leitura;    // the import's layout, named in the refusal
    };
    const Caso casos[] = {
        {[this] { return std::unique_ptr<TFrmDetalhes>(new TFrmVazoesMedias(nullptr, &dao)); }, 4, 3, 2,
         TTipoCelulaPlanilha::Numero, 56.65, "na coluna A o código da barragem"},
        {[this] { return std::unique_ptr<TFrmDetalhes>(new TFrmQualidadeAgua(nullptr, &dao)); }, 5, 3, 1,
         TTipoCelulaPlanilha::Data, 39692 /* 2008-09-01 */, "na coluna A o código da estação"},
    };
    for (const Caso& c : casos) {
        std::unique_ptr<TFrmDetalhes> f = c.criar();
        SCOPED_TRACE(f->metaObject()->className());
        Preparar(*f);
        f->Mostrar("Objeto", c.id);
        const QString saida = dir.filePath(QString("grade%1.xlsx").arg(c.id));
        const TPlanilha p = Exportar(*f, saida);
        EXPECT_EQ(p.Celula(c.linha, c.coluna).Tipo, c.tipo);
        EXPECT_DOUBLE_EQ(p.Celula(c.linha, c.coluna).Valor, c.valor);

        mensagens.clear();
        f->EscolherArquivoImportacao = [&] { return saida; };
        f->BitBtn2->click();
        ASSERT_EQ(mensagens.size(), 1);
        // The refusal comes at sheet row 2, column A.
        EXPECT_TRUE(mensagens[0].startsWith("erro: Linha 2, coluna A: ")) << mensagens[0].toStdString();
        EXPECT_TRUE(mensagens[0].contains(c.leitura)) << mensagens[0].toStdString();
    }
    // Nothing was written by the refused imports.
    QStringList valores;
    dao.ListarVazoesBarragem(valores, 4);
    EXPECT_EQ(valores.size(), 12);
    // The same list is reused. A count of 2 after 12 shows that the quality read replaces the
    // list's contents rather than appending to them.
    dao.ListarQualidadeAgua(valores, 5);
    EXPECT_EQ(valores.size(), 2);
}

} // namespace
