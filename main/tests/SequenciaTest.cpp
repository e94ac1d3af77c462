/*
 * Unit tests for the monthly series model and its helpers. They cover how a cell's origin maps to
 * a display colour and a stored code, and how calendar months between two serial dates are
 * counted. They check how TSequencia builds, dates, finds and writes its cells, and how it fills
 * one QTableWidget row under either decimal separator. They also cover how TSeqList owns or
 * borrows series, and how the statistics classes compute regression, correlation and drainage-area
 * estimates or raise EMathError on degenerate input. D and Serie build the dates and the fully
 * observed series the tests use.
 */
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "torvelin/Sequencia.h"

#include <gtest/gtest.h>

#include <QTableWidget>

#include <cmath>
#include <memory>

namespace {

// Turns a calendar date into the serial date the series use, so expectations read as year, month,
// day.
TDateTime D(int a, int m, int d)
{
    return DateToSerial(QDate(a, m, d));
}

// A series of `n` observed months from January 2000 with the given values.
std::unique_ptr<TSequencia> Serie(const QString& nome, const std::vector<double>& valores)
{
    // The end date is the first of the last month: with three values it is 1 March 2000, so the
    // period constructor makes exactly three cells.
    auto s = std::make_unique<TSequencia>(nome, D(2000, 1, 1),
                                          DateToSerial(QDate(2000, 1, 1).addMonths(int(valores.size()) - 1)));
    // Every cell is marked observed, so in the drainage-area tests each month counts as usable
    // unless a test changes it.
    for (int i = 0; i < int(valores.size()); ++i)
        s->AtribuirCelula(i, ocObservado, valores[size_t(i)]);
    return s;
}

}  // namespace

// Observed and missing cells both give -1 as stored code; only typed, estimated and imported cells
// have a code of their own.
TEST(Origens, ColoursAndStoredCodes)
{
    EXPECT_EQ(CorDaOrigem(ocObservado), 0x000000);
    EXPECT_EQ(CorDaOrigem(ocDigitado), 0x0000FF);
    EXPECT_EQ(CorDaOrigem(ocEstimado), 0x008000);
    EXPECT_EQ(CorDaOrigem(ocImportado), 0x808080);
    EXPECT_EQ(CorDaOrigem(ocAusente), 0xFF0000);
    EXPECT_EQ(CodigoGravadoDaOrigem(ocDigitado), 3);
    EXPECT_EQ(CodigoGravadoDaOrigem(ocEstimado), 1);
    EXPECT_EQ(CodigoGravadoDaOrigem(ocImportado), 2);
    EXPECT_EQ(CodigoGravadoDaOrigem(ocObservado), -1);
    EXPECT_EQ(CodigoGravadoDaOrigem(ocAusente), -1);
}

// Counting goes by calendar month with both ends included, not by days: 15 Mar 2001 to 2 Feb 2002
// spans March through February, 12 months.
TEST(ContarMeses, CountsCalendarMonthsAndNeverNegative)
{
    EXPECT_EQ(ContarMeses(D(2001, 3, 15), D(2002, 2, 2)), 12);
    // Both dates fall in March 2001, so the count is 1 even though the end day comes before the
    // start day.
    EXPECT_EQ(ContarMeses(D(2001, 3, 31), D(2001, 3, 1)), 1);
    // An end in the month before the start gives 0, and so does an end years earlier, never a
    // negative count.
    EXPECT_EQ(ContarMeses(D(2001, 3, 1), D(2001, 2, 28)), 0);
    EXPECT_EQ(ContarMeses(D(2005, 1, 1), D(2001, 1, 1)), 0);
}

TEST(TSequencia, PeriodConstructorDatesCellsOnTheFirstOfEachMonth)
{
    // Cells are dated on the 1st of each month even though DataInicial keeps the 15th; each cell
    // starts missing with value -1.
    TSequencia s("1", D(2001, 3, 15), D(2002, 2, 2));
    ASSERT_EQ(s.Quantidade(), 12);
    EXPECT_EQ(s.DataInicial, D(2001, 3, 15));
    EXPECT_EQ(s.DataFinal, D(2002, 2, 2));
    EXPECT_EQ(s.Selecionada, 0);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(s.ObterCelula(k)->Data, DateToSerial(QDate(2001, 3, 1).addMonths(k))) << k;
        EXPECT_EQ(s.ObterOrigem(k), ocAusente);
        EXPECT_EQ(s.ObterValor(k), -1.0);
    }
    // A period whose end month comes before its start month builds no cells.
    TSequencia vazia("2", D(2002, 2, 1), D(2001, 3, 1));
    EXPECT_EQ(vazia.Quantidade(), 0);
}

TEST(TSequencia, CountConstructorGivesBareCells)
{
    // Unlike the period constructor, the count constructor leaves cells dated 0, valued 0 and
    // marked observed.
    TSequencia s("x", 3);
    ASSERT_EQ(s.Quantidade(), 3);
    EXPECT_EQ(s.ObterValor(2), 0.0);
    EXPECT_EQ(s.ObterOrigem(2), ocObservado);
    EXPECT_EQ(s.ObterCelula(2)->Data, 0.0);
    s.AtribuirCelula(1, ocDigitado, 7.5);
    EXPECT_EQ(s.ObterValor(1), 7.5);
    // Resizing resets the existing cells as well: the 7.5 stored in cell 1 reads back as 0.
    s.DefinirQuantidade(5);
    EXPECT_EQ(s.Quantidade(), 5);
    EXPECT_EQ(s.ObterValor(1), 0.0);
    // Index 5, one past the end, and index -1 both throw EListError rather than returning null.
    EXPECT_THROW(s.ObterCelula(5), EListError);
    EXPECT_THROW(s.ObterCelula(-1), EListError);
}

TEST(TSequencia, LocalizarCelulaPorData)
{
    // January 2000 through December 2002 gives 36 cells; 17 July 2002 is cell 30 (2 years × 12 + 6
    // months after January 2000).
    TSequencia s("1", D(2000, 1, 10), D(2002, 12, 20));  // 36 months
    ASSERT_EQ(s.Quantidade(), 36);
    EXPECT_EQ(s.LocalizarCelulaPorData(D(2002, 7, 17)), s.ObterCelula(30));
    EXPECT_EQ(s.LocalizarCelulaPorData(D(2002, 12, 20)), s.ObterCelula(35));
    // A date after DataFinal but still in the last month finds the last cell; 1 January 2003 is
    // past that month and finds none.
    EXPECT_EQ(s.LocalizarCelulaPorData(D(2002, 12, 21)), s.ObterCelula(35));
    EXPECT_EQ(s.LocalizarCelulaPorData(D(2003, 1, 1)), nullptr);
    // The month decides: any day of the first month finds the first cell,
    // the month before it finds none.
    EXPECT_EQ(s.LocalizarCelulaPorData(D(2000, 1, 1)), s.ObterCelula(0));
    EXPECT_EQ(s.LocalizarCelulaPorData(D(2000, 1, 9)), s.ObterCelula(0));
    EXPECT_EQ(s.LocalizarCelulaPorData(D(2000, 1, 10)), s.ObterCelula(0));
    EXPECT_EQ(s.LocalizarCelulaPorData(D(1999, 12, 31)), nullptr);
    // NaN and a huge serial number find no cell.
    EXPECT_EQ(s.LocalizarCelulaPorData(std::nan("")), nullptr);
    EXPECT_EQ(s.LocalizarCelulaPorData(1e300), nullptr);
}

TEST(TSequencia, EveryMonthIsFoundWhateverTheDayItsCellCarries)
{
    // Cells carry the day their value was stored with (the 15th, the last
    // day, the first); each month is found from any of its days and gives its
    // own cell, never a neighbour's.
    TSequencia s("1", D(2000, 1, 15), D(2000, 12, 15));
    // The day stored for each month, so cells carry the 15th, the last day, the first and others;
    // 29 February is valid because 2000 is a leap year.
    const int dias[12] = {15, 29, 1, 30, 15, 30, 2, 31, 15, 1, 28, 31};
    for (int m = 1; m <= 12; ++m)
        if (m != 4)  // April stays as built: missing, dated the 1st
            ASSERT_EQ(s.AtribuirValorNaData(D(2000, m, dias[m - 1]), ocObservado, m), s.ObterCelula(m - 1)) << m;
    for (int m = 1; m <= 12; ++m) {
        const QDate primeiro(2000, m, 1);
        // Each month is probed on its 1st, its 15th and its last day.
        for (const QDate& dia : {primeiro, primeiro.addDays(14), primeiro.addDays(primeiro.daysInMonth() - 1)})
            EXPECT_EQ(s.LocalizarCelulaPorData(DateToSerial(dia)), s.ObterCelula(m - 1))
                << dia.toString(Qt::ISODate).toStdString();
    }

    // A row of the first month dated before the start's day still lands in
    // the first month.
    TSequencia t("2", D(2000, 1, 15), D(2000, 3, 1));
    // 1 January precedes DataInicial's day, the 15th, yet lies in the first month and lands in
    // cell 0.
    EXPECT_EQ(t.AtribuirValorNaData(D(2000, 1, 1), ocObservado, 4.0), t.ObterCelula(0));

    // A grid over the year shows each month in its column.
    QTableWidget grade(1, 13);
    // Column 0 takes the series name, so month m lands in column m; April, still missing, shows
    // empty text.
    s.PreencherLinhaGrade(&grade, 0, D(2000, 1, 1), D(2000, 12, 1));
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(grade.item(0, m)->text(), m == 4 ? QString() : FloatToStrF(m, TFloatFormat::ffFixed, 10, 2))
            << m;
}

// Series whose cells are not one a month: the month's cell is found by its
// date, never by its distance from the first cell alone.
TEST(TSequencia, ACellIsFoundByItsOwnMonthWhenCellsAreNotOneAMonth)
{
    // One lookup scenario: the dates given to the cells in order, the date searched for and the
    // index of the cell expected.
    struct Caso {
        const char* nome;
        std::vector<QDate> celulas;  // the cells' dates, in order
        QDate procurada;
        int esperada;  // index of the cell, -1 none
    };
    const std::vector<QDate> janMarAbr{QDate(2000, 1, 1), QDate(2000, 3, 1), QDate(2000, 4, 1)};
    const std::vector<QDate> diasVariados{QDate(2000, 1, 31), QDate(2000, 3, 15), QDate(2000, 4, 30)};
    // Cells with gaps, cells on odd days, cells out of order, and a plain run of whole months.
    const Caso casos[] = {
        {"Jan, Mar, Apr: January", janMarAbr, QDate(2000, 1, 20), 0},
        {"Jan, Mar, Apr: February has no cell (not March's)", janMarAbr, QDate(2000, 2, 1), -1},
        {"Jan, Mar, Apr: March (not April's at its distance)", janMarAbr, QDate(2000, 3, 1), 1},
        {"Jan, Mar, Apr: April (beyond its distance)", janMarAbr, QDate(2000, 4, 30), 2},
        {"cells on other days: March", diasVariados, QDate(2000, 3, 1), 1},
        {"cells on other days: April", diasVariados, QDate(2000, 4, 1), 2},
        {"cells out of order: March", {QDate(2000, 1, 1), QDate(2000, 4, 1), QDate(2000, 3, 1)}, QDate(2000, 3, 9), 2},
        {"whole months: the fast way", {QDate(2000, 1, 1), QDate(2000, 2, 1), QDate(2000, 3, 1)}, QDate(2000, 3, 31),
         2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Cells come from the count constructor and get their dates afterwards; DataInicial and
        // DataFinal are set so the lookup has a period to check against.
        TSequencia s("x", int(c.celulas.size()));
        s.DataInicial = D(2000, 1, 1);
        s.DataFinal = D(2000, 12, 1);
        for (size_t i = 0; i < c.celulas.size(); ++i)
            s.ObterCelula(int(i))->Data = DateToSerial(c.celulas[i]);
        EXPECT_EQ(s.LocalizarCelulaPorData(DateToSerial(c.procurada)),
                  c.esperada < 0 ? nullptr : s.ObterCelula(c.esperada));
    }
}

TEST(TSequencia, AtribuirValorNaDataKeepsTheExactDate)
{
    TSequencia s("1", D(2000, 1, 1), D(2000, 12, 31));
    // 15 June lands in cell 5, five months after January, and the cell keeps the 15th as its date
    // instead of the 1st.
    TCelula* c = s.AtribuirValorNaData(D(2000, 6, 15), ocImportado, 4.25);
    ASSERT_EQ(c, s.ObterCelula(5));
    EXPECT_EQ(c->Data, D(2000, 6, 15));
    EXPECT_EQ(c->Origem, ocImportado);
    EXPECT_EQ(c->Valor, 4.25);
    // A date outside the period gives null and writes nothing.
    EXPECT_EQ(s.AtribuirValorNaData(D(2001, 1, 1), ocImportado, 1.0), nullptr);
}

// Parametrised by the character installed as process decimal separator.
class GradeTest : public ::testing::TestWithParam<char> {};

TEST_P(GradeTest, PreencherLinhaGradeFormatsEveryMonth)
{
    // Installs the parameter as decimal separator, with the other of '.' and ',' as second
    // argument, for this test's scope.
    TSeparadorDecimalTemporario sep(QChar(GetParam()), GetParam() == ',' ? QChar('.') : QChar(','));
    // The start date's day (15) lies after the end date's day (2): the last
    // month is still written.
    TSequencia s("123", D(2001, 3, 15), D(2002, 2, 2));
    // Cells 0, 11 and 5 get values, and the rest stay missing.
    s.AtribuirCelula(0, ocObservado, 3.14159);
    s.AtribuirCelula(11, ocEstimado, 12.5);
    s.AtribuirCelula(5, ocDigitado, 0.0);

    // A grid already wider than the series needs must keep its width.
    QTableWidget grade(2, 20);  // widened earlier by a longer row
    s.PreencherLinhaGrade(&grade, 1, s.DataInicial, s.DataFinal);
    EXPECT_EQ(grade.columnCount(), 20);
    EXPECT_EQ(grade.item(1, 0)->text(), "123");
    // The row is tied back to its series, which SequenciaDaLinha recovers.
    EXPECT_EQ(SequenciaDaLinha(&grade, 1), &s);
    const QString sepTxt(GetParam());
    // Values are written with two decimals using the current separator: 3.14159 becomes "3,14" or
    // "3.14".
    EXPECT_EQ(grade.item(1, 1)->text(), "3" + sepTxt + "14");
    // Column 2 is cell 1, never assigned, so it shows empty text.
    EXPECT_EQ(grade.item(1, 2)->text(), "");  // missing
    // Zero is written as a value, "0,00" or "0.00", which keeps it apart from a missing month.
    EXPECT_EQ(grade.item(1, 6)->text(), "0" + sepTxt + "00");
    ASSERT_NE(grade.item(1, 12), nullptr);
    // March 2001 to February 2002 is 12 months, so cell 11 sits in column 12.
    EXPECT_EQ(grade.item(1, 12)->text(), "12" + sepTxt + "50");

    // A grid narrower than the series is widened to 13 columns: the name plus 12 months.
    QTableWidget estreita(1, 2);
    s.PreencherLinhaGrade(&estreita, 0, s.DataInicial, s.DataFinal);
    EXPECT_EQ(estreita.columnCount(), 13);
}

INSTANTIATE_TEST_SUITE_P(Separadores, GradeTest, ::testing::Values('.', ','));

TEST(TSeqList, OwningAndBorrowingLists)
{
    // The default list owns what it holds.
    TSeqList propria;
    auto* a = new TSequencia("123", 1);
    // " 123" differs from "123" only by a leading space, and the lookups show that names are
    // matched exactly, with no trimming.
    auto* b = new TSequencia(" 123", 1);
    propria.Adicionar(a);
    propria.Adicionar(b);
    EXPECT_EQ(propria.LocalizarPorNome("123"), a);
    EXPECT_EQ(propria.LocalizarPorNome(" 123"), b);
    EXPECT_EQ(propria.LocalizarPorNome("124"), nullptr);
    {
        // A list built with false only borrows: removing a, and destroying the list, leave a
        // intact, as the next check on its name shows.
        TSeqList emprestada(false);
        emprestada.Adicionar(a);
        emprestada.Remover(a);  // does not free it
    }
    EXPECT_EQ(a->Nome, "123");
    // The owning list drops a, leaving one item, so index 1 is out of range and throws.
    propria.Remover(a);
    EXPECT_EQ(propria.Count(), 1);
    EXPECT_THROW(propria.ObterItem(1), EListError);
}

TEST(TEstatistica, AnscombeQuartetI)
{
    // Anscombe's first data set: slope about 0.5, intercept about 3, correlation about 0.816.
    const double x[] = {10, 8, 13, 9, 11, 14, 6, 4, 12, 7, 5};
    const double y[] = {8.04, 6.95, 7.58, 8.81, 8.33, 9.96, 7.24, 4.26, 10.84, 4.82, 5.68};
    TEstatistica e;
    e.DefinirTamanho(11);
    for (int i = 0; i < 11; ++i) {
        e.AtribuirX(i, x[i]);
        e.AtribuirY(i, y[i]);
    }
    double a = 0, b = 0;
    // The first output receives the slope (0.5000909) and the second the intercept (3.0000909).
    e.CalcularRegressaoLinear(a, b);
    EXPECT_NEAR(a, 0.5000909, 1e-7);
    EXPECT_NEAR(b, 3.0000909, 1e-7);
    EXPECT_NEAR(e.CalcularCorrelacao(), 0.8164205, 1e-7);
    // The x mean is 99/11 = 9; the squared deviations sum to 110, and 110/11 = 10 shows the
    // variance divides by n, not n-1.
    EXPECT_DOUBLE_EQ(TEstatistica::CalcularMedia(e.X), 9.0);
    EXPECT_DOUBLE_EQ(TEstatistica::CalcularVariancia(e.X), 10.0);
}

TEST(TEstatistica, DegenerateInputsRaiseInsteadOfNaN)
{
    // The outputs start at 7 so that a failing call can be seen to leave them untouched.
    double a = 7, b = 7;
    TEstatistica umPar;
    // A single pair can give neither slope nor correlation.
    umPar.DefinirTamanho(1);
    EXPECT_THROW(umPar.CalcularRegressaoLinear(a, b), EMathError);
    EXPECT_THROW(umPar.CalcularCorrelacao(), EMathError);

    TEstatistica xIgual;
    xIgual.DefinirTamanho(3);
    for (int i = 0; i < 3; ++i) {
        // All x equal gives zero spread in x, so the slope cannot be computed.
        xIgual.AtribuirX(i, 0.1);
        xIgual.AtribuirY(i, i);
    }
    EXPECT_THROW(xIgual.CalcularRegressaoLinear(a, b), EMathError);
    EXPECT_THROW(xIgual.CalcularCorrelacao(), EMathError);
    EXPECT_EQ(a, 7);  // outputs untouched on failure

    TEstatistica yIgual;
    yIgual.DefinirTamanho(3);
    for (int i = 0; i < 3; ++i) {
        yIgual.AtribuirX(i, i);
        yIgual.AtribuirY(i, 2.0);
    }
    // A constant y still gives a fit, slope 0 and intercept 2, but the correlation would divide by
    // a zero y spread and throws.
    yIgual.CalcularRegressaoLinear(a, b);
    EXPECT_DOUBLE_EQ(a, 0.0);
    EXPECT_DOUBLE_EQ(b, 2.0);
    EXPECT_THROW(yIgual.CalcularCorrelacao(), EMathError);

    // Empty input throws instead of dividing by zero.
    EXPECT_THROW(TEstatistica::CalcularMedia({}), EMathError);
    EXPECT_THROW(TEstatistica::CalcularVariancia({}), EMathError);
}

TEST(TEstatisticaAreaDrenagem, OutOfRangeAccessorsAndEstimate)
{
    auto b1 = Serie("1", {1, 2, 3});
    auto b2 = Serie("2", {10, 20, 30});
    TEstatisticaAreaDrenagem e;
    e.DefinirQuantidade(2);
    e.AtribuirSequencia(0, b1.get());
    e.AtribuirSequencia(1, b2.get());
    e.AtribuirCoeficiente(0, 2.0);
    e.AtribuirCoeficiente(1, 0.5);
    // Out-of-range indices give 0 for a coefficient and null for a series instead of throwing.
    EXPECT_EQ(e.ObterCoeficiente(-1), 0.0);
    EXPECT_EQ(e.ObterSequencia(e.Quantidade), nullptr);
    // The estimate for month 1 sums coefficient × that month's value of each base: 2 × 2 + 0.5 ×
    // 20 = 14.
    EXPECT_DOUBLE_EQ(e.Estimar(1), 2 * 2 + 0.5 * 20);
    // Month 3 lies past the three cells of each base and throws.
    EXPECT_THROW(e.Estimar(3), Exception);
}

TEST(TEstatisticaAreaDrenagem, MultipleCorrelation)
{
    // y = 2*x exactly on the valid months: R = 1.
    auto alvo = Serie("Y", {2, 4, 6, 8, 100});
    auto base = Serie("X", {1, 2, 3, 4, 5});
    // The last month becomes estimated, so only the first four months count as valid.
    alvo->AtribuirCelula(4, ocEstimado, 100);  // not used
    TEstatisticaAreaDrenagem e;
    // Without a target, and then without bases, the result is 0 rather than an exception.
    EXPECT_EQ(e.CalcularCorrelacaoMultipla(), 0.0);  // no target
    e.Alvo = alvo.get();
    EXPECT_EQ(e.CalcularCorrelacaoMultipla(), 0.0);  // no base
    e.DefinirQuantidade(1);
    e.AtribuirSequencia(0, base.get());
    e.AtribuirCoeficiente(0, 2.0);
    // On the valid months Y is exactly 2 × X, so R is 1.
    EXPECT_NEAR(e.CalcularCorrelacaoMultipla(), 1.0, 1e-12);
    EXPECT_EQ(e.MesesValidos, (std::vector<bool>{true, true, true, true, false}));
    double syy = 0, c = 0;
    // syy is the target's sum of squares over the valid months, 4 + 16 + 36 + 64 = 120; c is (sum
    // of y)² / n = 20² / 4 = 100.
    e.CalcularSomas(syy, c);
    EXPECT_DOUBLE_EQ(syy, 4 + 16 + 36 + 64);
    EXPECT_DOUBLE_EQ(c, 20.0 * 20.0 / 4);
}

TEST(TEstatisticaAreaDrenagem, DegenerateCorrelationRaises)
{
    auto alvo = Serie("Y", {1, 2, 3});
    auto base = Serie("X", {1, 2, 3});
    TEstatisticaAreaDrenagem e;
    e.Alvo = alvo.get();
    e.DefinirQuantidade(1);
    e.AtribuirSequencia(0, base.get());
    e.AtribuirCoeficiente(0, 1.0);

    // No month usable in both.
    for (int i = 0; i < 3; ++i)
        base->AtribuirCelula(i, ocAusente, -1);
    // With every base month missing no month is usable in both series, so the correlation throws.
    EXPECT_THROW(e.CalcularCorrelacaoMultipla(), EMathError);

    // A target that never varies.
    auto base2 = Serie("X", {1, 2, 3});
    // A constant target has zero spread and throws.
    auto plano = Serie("Y", {5, 5, 5});
    e.Alvo = plano.get();
    e.AtribuirSequencia(0, base2.get());
    EXPECT_THROW(e.CalcularCorrelacaoMultipla(), EMathError);

    // A base shorter than the target.
    auto curta = Serie("C", {1, 2});
    e.Alvo = alvo.get();
    e.AtribuirSequencia(0, curta.get());
    // A base with two cells against a three-month target throws a general Exception.
    EXPECT_THROW(e.CalcularCorrelacaoMultipla(), Exception);
}

TEST(TEstacaoDrenagem, KindLabelsAndList)
{
    EXPECT_EQ(RotuloTipoPonto(tpPosto), "Posto");
    EXPECT_EQ(RotuloTipoPonto(tpPoco), "Poço");
    EXPECT_EQ(RotuloTipoPonto(tpAmostraAgua), "Amostra de Água");
    // The list owns p and frees it; index 1 is past its single item and throws.
    TEstacaoDrenagemList l;
    auto* p = new TEstacaoDrenagem;
    p->Id = 7;
    l.Adicionar(p);
    EXPECT_EQ(l.ObterItem(0)->Id, 7);
    EXPECT_THROW(l.ObterItem(1), EListError);
}
