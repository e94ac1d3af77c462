// The mean-flow window, offscreen: period, grid, colours by origin, typing.
#include "torvelin/Grafico1.h"
#include "torvelin/Sequencia.h"
#include "torvelin/dtmPersistencia.h"

#include "halvium/Cores.h"
#include "merrowin/Numeros.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <gtest/gtest.h>

namespace {

// Serial date of the first day of month m in year a; every series here starts and ends on such a
// date.
TDateTime Mes(int a, int m) { return DateToSerial(QDate(a, m, 1)); }

class Form2Test : public testing::Test {
protected:
    // Builds three 24-month series, January 1990 to December 1991, whose month i holds observed 10
    // + i: March 1990 (i = 2) is 12 and February 1991 (i = 13) is 23. Series 101 and 102 are
    // selected, 103 is not.
    void SetUp() override
    {
        for (const char* nome : {"101", "102", "103"}) {
            auto* s = new TSequencia(nome, Mes(1990, 1), Mes(1991, 12));
            for (int i = 0; i < s->Quantidade(); ++i)
                s->AtribuirCelula(i, ocObservado, 10.0 + i);
            s->Selecionada = QString(nome) != "103";
            lista.Adicionar(s);
        }
        lista.ObterItem(0)->AtribuirCelula(3, ocEstimado, 7.25); // April 1990
        lista.ObterItem(0)->AtribuirCelula(4, ocAusente, -1.0);  // May 1990
        // Messages the window would show are collected instead, so tests can count refusals.
        f.Mensagem = [this](const QString& t) { mensagens << t; };
        // The window gets the list only after every cell and selection flag is set, so its first
        // build sees the final data.
        f.AtribuirSequencias(&lista);
    }
    // The month combo is zero-based, so mes 3 picks the third entry. The year is matched by its
    // text, and findText returns -1 if the year is not listed.
    void Escolher(const QString& ano, int mes)
    {
        f.ComboBox2->setCurrentIndex(mes - 1);
        f.ComboBox1->setCurrentText(ano);
        f.ComboBox1->setCurrentIndex(f.ComboBox1->findText(ano));
    }
    QTableWidgetItem* Item(int l, int c) { return f.StringGrid1->item(l, c); }
    // Header texts from column 1 on, column 0 holding the series names; a missing header item
    // reads as an empty string.
    QStringList Cabecalho()
    {
        QStringList r;
        for (int c = 1; c < f.StringGrid1->columnCount(); ++c)
            r << (Item(0, c) ? Item(0, c)->text() : QString());
        return r;
    }

    // Declared first, so it is built before the window and destroyed after it; every formatted
    // value in these tests uses a decimal comma.
    TSeparadorDecimalTemporario virgula{','};
    // Declared before f, so the window, which is handed a pointer to this list, is destroyed
    // first.
    TSeqList lista;
    TForm2 f;
    QStringList mensagens;
};

TEST_F(Form2Test, TwelveMonthsFromTheChosenMonth)
{
    // Three series are listed, but only 1990 and 1991 are offered as starting years.
    EXPECT_EQ(f.CheckListBox1->count(), 3);
    EXPECT_EQ(f.ComboBox1->count(), 2);
    EXPECT_TRUE(f.Chart1->isHidden());
    EXPECT_TRUE(f.btnPersistir->isHidden());

    // Picking March 1990 spans twelve months, March 1990 to February 1991, and the headers roll
    // over the year end.
    Escolher("1990", 3);
    EXPECT_EQ(SerialToDate(f.DataInicial), QDate(1990, 3, 1));
    EXPECT_EQ(SerialToDate(f.DataFinal), QDate(1991, 2, 1));
    EXPECT_EQ(Cabecalho(), QStringList({"Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez", "Jan",
                                        "Fev"}));
    EXPECT_EQ(f.StringGrid1->rowCount(), 3); // two selected series
    EXPECT_EQ(Item(1, 0)->text(), "101");
    EXPECT_EQ(Item(1, 1)->text(), "12,00");  // March 1990
    EXPECT_EQ(Item(1, 12)->text(), "23,00"); // February 1991

    // Starting from January, the twelve months stay within one year.
    Escolher("1991", 1);
    EXPECT_EQ(SerialToDate(f.DataInicial), QDate(1991, 1, 1));
    EXPECT_EQ(SerialToDate(f.DataFinal), QDate(1991, 12, 1));
    EXPECT_EQ(Cabecalho().first(), "Jan");
    EXPECT_EQ(Cabecalho().last(), "Dez");
}

TEST_F(Form2Test, ColoursByOriginAndTyping)
{
    // With March as the first column, column 1 is March, 2 is April (estimated) and 3 is May
    // (missing) of series 101.
    Escolher("1990", 3);
    // Observed black regular; estimated green bold; missing blank.
    EXPECT_EQ(Item(1, 1)->foreground().color(), CorParaQColor(CorDaOrigem(ocObservado)));
    EXPECT_FALSE(Item(1, 1)->font().bold());
    EXPECT_EQ(Item(1, 2)->foreground().color(), CorParaQColor(CorDaOrigem(ocEstimado)));
    EXPECT_TRUE(Item(1, 2)->font().bold());
    EXPECT_EQ(Item(1, 3)->text(), "");

    // Typing under "Mar" changes the March 1990 cell: red and bold.
    Item(1, 1)->setText("12,5");
    // Cell index 2 is March 1990, counted from the series start in January.
    const TCelula* marco = lista.ObterItem(0)->ObterCelula(2);
    EXPECT_EQ(marco->Origem, ocDigitado);
    EXPECT_DOUBLE_EQ(marco->Valor, 12.5);
    EXPECT_EQ(Item(1, 1)->foreground().color(), CorParaQColor(CorDaOrigem(ocDigitado)));
    EXPECT_TRUE(Item(1, 1)->font().bold());
    EXPECT_EQ(Item(1, 1)->text(), "12,50");

    // Emptied: missing, value 0, blank.
    Item(1, 4)->setText("  ");
    // Column 4, counting from March, is June, which is cell index 5.
    EXPECT_EQ(lista.ObterItem(0)->ObterCelula(5)->Origem, ocAusente);
    EXPECT_EQ(lista.ObterItem(0)->ObterCelula(5)->Valor, 0.0);
    EXPECT_EQ(Item(1, 4)->text(), "");

    // Not a number: refused, the value stays.
    Item(1, 1)->setText("doze");
    // The refusal raises exactly one message, the model keeps 12.5 and the cell text is put back.
    EXPECT_EQ(mensagens.size(), 1);
    EXPECT_DOUBLE_EQ(marco->Valor, 12.5);
    EXPECT_EQ(Item(1, 1)->text(), "12,50");
}

TEST_F(Form2Test, SelectionTabsAndPaging)
{
    Escolher("1990", 1);
    // Unchecking a list entry clears the series' Selecionada flag and drops its grid row at once.
    f.CheckListBox1->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(lista.ObterItem(1)->Selecionada, 0);
    EXPECT_EQ(f.StringGrid1->rowCount(), 2);
    f.CheckListBox1->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(f.StringGrid1->rowCount(), 3);
    // Rows follow list order, so 103 is the second data row after 101.
    EXPECT_EQ(Item(2, 0)->text(), "103");

    // The second tab swaps the grid for the chart.
    f.TabControl1->setCurrentIndex(1);
    EXPECT_TRUE(f.StringGrid1->isHidden());
    EXPECT_FALSE(f.Chart1->isHidden());

    // Ten extra points give the paging buttons data to act on. The expectations fix
    // PontosPorPagina and Pagina after each sequence of clicks.
    for (int i = 0; i < 10; ++i)
        f.Series1->append(i, i);
    f.btnAmpliar->click();
    EXPECT_EQ(f.PontosPorPagina, 9);
    f.btnReduzir->click();
    EXPECT_EQ(f.PontosPorPagina, 0);
    f.btnAmpliar->click();
    f.btnAmpliar->click();
    EXPECT_EQ(f.PontosPorPagina, 8);
    f.btnProximo->click();
    f.btnProximo->click();
    EXPECT_EQ(f.Pagina, 1);
    f.btnAnterior->click();
    f.btnAnterior->click();
    EXPECT_EQ(f.Pagina, 0);
    // Fit resets points per page to 0, the same value the zoom out from 9 gave.
    f.btnAjustar->click();
    EXPECT_EQ(f.PontosPorPagina, 0);
    // The checkbox turns on point labels, checked here on the second series.
    f.CheckBox1->click();
    EXPECT_TRUE(f.Series2->pointLabelsVisible());
}

TEST_F(Form2Test, ChartDrawsTheCheckedSeriesAndFollowsEdits)
{
    Escolher("1990", 1);
    // Collects integer x positions, which count months from January 1990, so x = 4 is May.
    auto xs = [](const QLineSeries* s) {
        QList<int> r;
        for (const QPointF& p : s->points())
            r << int(p.x());
        return r;
    };
    // 101 and 102 are checked: every month but the missing May 1990 of 101.
    EXPECT_EQ(f.Series1->name(), "101");
    // 24 months less the missing May 1990.
    ASSERT_EQ(f.Series1->count(), 23);
    EXPECT_FALSE(xs(f.Series1).contains(4));
    EXPECT_DOUBLE_EQ(f.Series1->at(3).y(), 7.25);  // the estimate is drawn
    EXPECT_EQ(f.Series2->name(), "102");
    EXPECT_EQ(f.Series2->count(), 24);
    // Only two series are checked, so the third chart series stays empty.
    EXPECT_EQ(f.Series3->count(), 0);

    // A typed value is drawn at once; an emptied month leaves the line.
    Item(1, 5)->setText("40,5");  // May 1990 of 101
    // The typed May value fills the gap, restoring 24 points with y = 40.5 at index 4.
    EXPECT_EQ(f.Series1->count(), 24);
    EXPECT_DOUBLE_EQ(f.Series1->at(4).y(), 40.5);
    // Column 1 is January 1990; emptying it makes that month missing and removes x = 0.
    Item(1, 1)->setText("");
    EXPECT_FALSE(xs(f.Series1).contains(0));

    // Checking and unchecking redraws: 101 out, 102 first, 103 second.
    f.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
    f.CheckListBox1->item(2)->setCheckState(Qt::Checked);
    // Chart series are filled in list order over the checked entries only.
    EXPECT_EQ(f.Series1->name(), "102");
    EXPECT_EQ(f.Series2->name(), "103");
    EXPECT_EQ(f.Series3->count(), 0);

    // Given the series again (reopened), the window keeps its months.
    f.AtribuirSequencias(nullptr);
    EXPECT_EQ(f.Series1->count(), 0);
    f.AtribuirSequencias(&lista);
    EXPECT_EQ(f.ComboBox1->currentText(), "1990");
    EXPECT_EQ(SerialToDate(f.DataInicial), QDate(1990, 1, 1));
    // 101 is still unchecked, so the first data row is 102.
    EXPECT_EQ(Item(1, 0)->text(), "102");
}

TEST_F(Form2Test, StoringTheSelectedSeries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TdtmDAO dao;
    // Each run gets its own database file in a temporary folder.
    dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
    TForm2 janela(nullptr, &dao);
    janela.Mensagem = [this](const QString& t) { mensagens << t; };
    janela.AtribuirSequencias(&lista);
    // Index 0 is 1990, and the month stays at its first entry.
    janela.ComboBox1->setCurrentIndex(0);
    janela.StringGrid1->item(1, 1)->setText("3,5"); // January 1990 of 101
    // Saving after one typed value raises no message and stores 3.5 for station 101.
    janela.btnPersistirClick();
    EXPECT_TRUE(mensagens.isEmpty());
    EXPECT_EQ(LerReal(dao.Conexao().ValorUnico("SELECT Media FROM Vazoes WHERE EstacaoCodigo = 101")), 3.5);

    // A protected month keeps its stored value: the user is told which
    // station kept a value out instead of seeing it vanish when reopened.
    dao.Conexao().ExecutarComando("INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Data, Media, OrigemInformacao,"
                                  " Removido) VALUES (900, 102, ?, 9.0, 4, 0)",
                                  {dao.Conexao().ParametroData(QDate(1990, 2, 1))});
    // The stored February 1990 row of 102 was inserted with OrigemInformacao 4, and the typed 4.5
    // must not replace it.
    janela.StringGrid1->item(2, 2)->setText("4,5");  // February 1990 of 102
    janela.btnPersistirClick();
    // Exactly one message comes back, naming the station whose value was kept out and not 101.
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].contains("102")) << mensagens[0].toStdString();
    EXPECT_FALSE(mensagens[0].contains("101")) << mensagens[0].toStdString();
    // The stored 9.0 survives although 4.5 was typed.
    EXPECT_EQ(LerReal(dao.Conexao().ValorUnico("SELECT Media FROM Vazoes WHERE EstacaoCodigo = 102")), 9.0);
}

TEST_F(Form2Test, EveryMonthInItsColumnWhateverTheDayOfItsRow)
{
    // Flows stored on the 15th, the 1st or the last day, April missing:
    // each month shows under its own heading, and a value typed under a
    // month stored on the 15th replaces that row.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TdtmDAO dao;
    dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
    // Day of the stored row for each month of 1990, with 0 marking April, which gets no row. Month
    // m holds m - 0.5 under RegistroID m, so June shows 5,50.
    const int dias[12] = {15, 1, 31, 0, 15, 15, 1, 31, 15, 15, 30, 15};
    for (int m = 1; m <= 12; ++m)
        if (dias[m - 1] > 0)
            dao.Conexao().ExecutarComando("INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Data, Media,"
                                          " OrigemInformacao, Removido) VALUES (?, 201, ?, ?, 0, 0)",
                                          {m, dao.Conexao().ParametroData(QDate(1990, m, dias[m - 1])), m - 0.5});
    TSeqList series;
    // Loading station 201 for 1990 alone gives one series over that year's months.
    dao.CarregarVazoesEstacoes({"201"}, 1990, 1990, series);
    ASSERT_EQ(series.Count(), 1);
    series.ObterItem(0)->Selecionada = 1;
    TForm2 janela(nullptr, &dao);
    janela.Mensagem = [this](const QString& t) { mensagens << t; };
    janela.AtribuirSequencias(&series);
    // Starting in January, grid column m is month m.
    janela.EscolherMes(1990, 1);
    ASSERT_EQ(janela.StringGrid1->rowCount(), 2);
    for (int m = 1; m <= 12; ++m) {
        const QTableWidgetItem* item = janela.StringGrid1->item(1, m);
        ASSERT_NE(item, nullptr) << m;
        // Each month shows under its own heading whatever its stored day, and April stays blank.
        EXPECT_EQ(item->text(), m == 4 ? QString() : QString::number(m - 1) + ",50") << m;
    }

    janela.StringGrid1->item(1, 6)->setText("7,25");  // June, stored on the 15th
    // Index 5 is June, counted from January. The typed value must not spill into May, index 4,
    // which keeps 4.5.
    EXPECT_EQ(series.ObterItem(0)->ObterOrigem(6 - 1), ocDigitado);
    EXPECT_DOUBLE_EQ(series.ObterItem(0)->ObterValor(5 - 1), 4.5);  // May untouched
    janela.btnPersistirClick();
    EXPECT_TRUE(mensagens.isEmpty());
    // Saving keeps the 11 rows inserted above, so the June value replaces the row with RegistroID
    // 6 rather than adding one.
    EXPECT_EQ(LerInteiro(dao.Conexao().ValorUnico("SELECT count(*) FROM Vazoes")), 11);
    EXPECT_EQ(LerReal(dao.Conexao().ValorUnico("SELECT Media FROM Vazoes WHERE RegistroID = 6")), 7.25);
}

} // namespace
