/*
 * Tests the engine that fills a target series' missing months from base series, using linear
 * regression, a drainage-area ratio, or multiple correlation with fixed coefficients, and it tests
 * the dialog that drives the engine. A test puts series in a TSeqList handed to the engine, and
 * names the base and target through CodigoX and CodigoY or adds bases with InserirBase. It then
 * calls AtualizarFormula to compute the coefficients and the Log text, and Preencher to write the
 * estimates and count them in a TResultadoEstimativa. Text checks run under both decimal
 * separators, and the dialog tests replace Mostrar and Mensagem so that no window waits for a
 * user.
 */
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "torvelin/CFGEstimativas.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>

#include <map>

namespace {

// A series of observed months from January 2000; a negative value is a
// missing month.
TSequencia* Serie(const QString& nome, const std::vector<double>& valores)
{
    // Months run from January 2000 to n - 1 months later, so 4 values end in April 2000. A
    // negative value is still stored but is marked absent.
    const QDate inicio(2000, 1, 1);
    auto* s = new TSequencia(nome, DateToSerial(inicio),
                             DateToSerial(inicio.addMonths(int(valores.size()) - 1)));
    for (int i = 0; i < int(valores.size()); ++i)
        s->AtribuirCelula(i, valores[size_t(i)] < 0 ? ocAusente : ocObservado, valores[size_t(i)]);
    return s;
}

// Eleven pairs whose fit, checked below, is about Y = 3.0001 + 0.50009 X, with R of about 0.81642.
const std::vector<double> AnscombeX = {10, 8, 13, 9, 11, 14, 6, 4, 12, 7, 5};
const std::vector<double> AnscombeY = {8.04, 6.95, 7.58, 8.81, 8.33, 9.96, 7.24, 4.26, 10.84, 4.82, 5.68};

// lista is declared before motor, so the engine, which is given a pointer to it, is destroyed
// first.
struct Cenario {
    TSeqList lista;
    TEstimativas motor;
    std::map<int, double> areas;

    Cenario()
    {
        motor.AtribuirSequencias(&lista);
        // The area lookup for the engine: a station not in areas gives -1, which the area tests
        // treat as no usable area.
        motor.ObterAreaDrenagem = [this](int id) {
            auto it = areas.find(id);
            return it == areas.end() ? -1.0 : it->second;
        };
    }
    TSequencia* Adicionar(const QString& nome, const std::vector<double>& valores)
    {
        TSequencia* s = Serie(nome, valores);
        lista.Adicionar(s);
        return s;
    }
};

}  // namespace

class RegressaoTest : public ::testing::TestWithParam<char> {};

TEST_P(RegressaoTest, AnscombeLogAndFilling)
{
    // Sets the separator under test and passes the other of '.' and ',' as the second argument; s
    // is the separator expected in the text.
    TSeparadorDecimalTemporario sep(QChar(GetParam()), GetParam() == ',' ? QChar('.') : QChar(','));
    const QString s(GetParam());
    Cenario c;
    std::vector<double> x = AnscombeX, y = AnscombeY;
    // The appended twelfth month, with base 20 and the target missing, is the one month to fill:
    // 0.5000909 x 20 + 3.0000909 is about 13.0019.
    x.push_back(20);  // base observed where the target is missing
    y.push_back(-1);
    c.Adicionar("10", x);
    TSequencia* alvo = c.Adicionar("20", y);
    c.motor.CodigoX = "10";
    c.motor.CodigoY = "20";
    c.motor.AtualizarFormula();

    EXPECT_NEAR(c.motor.A, 0.5000909, 1e-7);
    EXPECT_NEAR(c.motor.B, 3.0000909, 1e-7);
    EXPECT_NEAR(c.motor.R, 0.8164205, 1e-7);
    // Coefficients are printed with five significant digits, so 3.0000909 gives 3.0001, 0.5000909
    // gives 0.50009 and 0.8164205 gives 0.81642.
    const QStringList esperado = {"Fórmula da Regressão:",
                                  "X =10",
                                  "Y =20",
                                  "",
                                  "A Reta Interpolante é: ",
                                  "Y = 3" + s + "0001 + 0" + s + "50009 X",
                                  "",
                                  "Coeficiente de Correlação (R): 0" + s + "81642"};
    EXPECT_EQ(c.motor.Log, esperado);
    // The area text stays empty for regression.
    EXPECT_TRUE(c.motor.TextoArea1.isEmpty());

    TResultadoEstimativa r;
    ASSERT_TRUE(c.motor.Preencher(r));
    EXPECT_EQ(r.Preenchidos, 1);
    EXPECT_EQ(r.Indeterminados, 0);
    // Consolidados counts the target's 11 observed months, which are left as they were.
    EXPECT_EQ(r.Consolidados, 11);
    EXPECT_EQ(alvo->ObterOrigem(11), ocEstimado);
    EXPECT_NEAR(alvo->ObterValor(11), 0.5000909 * 20 + 3.0000909, 1e-6);
    // The result lines are joined with a carriage return.
    EXPECT_EQ(r.Texto(), "1 Valores preenchidos e/ou estendidos\r0 Valores indeterminados\r"
                         "11 Valores Consolidados");
}

INSTANTIATE_TEST_SUITE_P(Separadores, RegressaoTest, ::testing::Values('.', ','));

TEST(Estimativas, RegressionReestimatesEveryNonObservedMonth)
{
    Cenario c;
    c.Adicionar("1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    TSequencia* alvo = c.Adicionar("2", {2, 4, 6, 8, 10, 12, 14, 16, -1, -1, 22, 24});
    // Months 10 and 11 become typed rather than observed, while keeping values on the line Y = 2X.
    alvo->AtribuirCelula(10, ocDigitado, 22);
    alvo->AtribuirCelula(11, ocDigitado, 24);
    c.motor.CodigoX = "1";
    c.motor.CodigoY = "2";
    c.motor.AtualizarFormula();
    EXPECT_NEAR(c.motor.A, 2.0, 1e-12);  // typed months are used in the fit
    TResultadoEstimativa r;
    ASSERT_TRUE(c.motor.Preencher(r));
    // Every month that is not observed is re-estimated: the two absent months 8 and 9 and the two
    // typed months 10 and 11. That gives 4 filled, with the 8 observed months consolidated.
    EXPECT_EQ(r.Preenchidos, 4);
    EXPECT_EQ(r.Indeterminados, 0);
    EXPECT_EQ(r.Consolidados, 8);
    for (int i = 8; i < 12; ++i) {
        EXPECT_EQ(alvo->ObterOrigem(i), ocEstimado);
        EXPECT_NEAR(alvo->ObterValor(i), 2.0 * (i + 1), 1e-9);
    }
}

TEST(Estimativas, RegressionRefusesTooFewCommonMonthsOrAFlatBase)
{
    struct Caso {
        std::vector<double> base, alvo;
        bool naoCoincidente;
        int indeterminados;  // the target's missing months, none filled
    } casos[] = {
        {{1, 2, -1, -1}, {-1, -1, 3, 4}, true, 2},   // nothing in common
        {{1, 2, 3, -1}, {-1, -1, 3, -1}, true, 3},   // one common month
        {{5, 5, 5, 5}, {1, 2, 3, -1}, false, 1},     // the base never varies
    };
    // Case 2 shares only month 2, as the pair (3, 3), and leaves the target with three absent
    // months. Case 3's constant base has no variance, so the fit fails without the non-coincident
    // message.
    for (const Caso& k : casos) {
        Cenario c;
        c.Adicionar("1", k.base);
        TSequencia* alvo = c.Adicionar("2", k.alvo);
        c.motor.CodigoX = "1";
        c.motor.CodigoY = "2";
        c.motor.AtualizarFormula();
        EXPECT_FALSE(c.motor.RegressaoDeterminada);
        // An undetermined fit leaves five log lines.
        ASSERT_EQ(c.motor.Log.size(), 5);
        if (k.naoCoincidente)
            EXPECT_EQ(c.motor.Log.last(), "Postos com período não coincidente");
        else
            EXPECT_NE(c.motor.Log.last(), "Postos com período não coincidente");

        TResultadoEstimativa r;
        ASSERT_TRUE(c.motor.Preencher(r));
        EXPECT_EQ(r.Preenchidos, 0);
        int ausentes = 0;
        for (int i = 0; i < alvo->Quantidade(); ++i) {
            EXPECT_NE(alvo->ObterOrigem(i), ocEstimado);
            ausentes += alvo->ObterOrigem(i) == ocAusente;
        }
        // Nothing is filled, so every absent month of the target is indeterminate.
        EXPECT_EQ(ausentes, k.indeterminados);
        EXPECT_EQ(r.Indeterminados, k.indeterminados);
    }
}

TEST(Estimativas, RegressionSumsFurtherBasesAndSkipsTheirMissingMonths)
{
    Cenario c;
    c.Adicionar("1", {1, 1, 2, 3, 1, 2});
    c.Adicionar("3", {0, 1, 1, 1, 2, -1});
    c.Adicionar("4", {1, 0, 1, -1, 0, 1});
    TSequencia* alvo = c.Adicionar("2", {4, 4, 8, 10, -1, -1});
    // Further bases in regression take no coefficient, hence the empty text.
    ASSERT_TRUE(c.motor.InserirBase("3", ""));
    ASSERT_TRUE(c.motor.InserirBase("4", ""));
    c.motor.CodigoX = "1";
    c.motor.CodigoY = "2";
    c.motor.AtualizarFormula();
    EXPECT_EQ(c.motor.Log[1], "X =1 + 3 + 4");
    // X is the per-month sum of bases 1, 3 and 4, valid only where all three have a value. Month 4
    // is 1 + 2 + 0 = 3, month 3 lacks base 4, and month 5 lacks base 3.
    EXPECT_EQ(c.motor.ValoresX[4], 3.0);
    EXPECT_EQ(c.motor.ValidosX, (std::vector<bool>{true, true, true, false, true, false}));
    ASSERT_EQ(c.motor.Estatistica.N, 3);  // months 0, 1, 2; month 3 misses a base
    // The common valid months give the pairs (2, 4), (2, 4) and (4, 8), so Y = 2X exactly.
    EXPECT_NEAR(c.motor.A, 2.0, 1e-12);
    EXPECT_NEAR(c.motor.B, 0.0, 1e-12);
    TResultadoEstimativa r;
    ASSERT_TRUE(c.motor.Preencher(r));
    EXPECT_EQ(r.Preenchidos, 1);
    EXPECT_EQ(r.Indeterminados, 1);
    // Month 4 gets 2 x 3 = 6. Month 5 has no valid X, so it stays absent as the one indeterminate
    // month.
    EXPECT_NEAR(alvo->ObterValor(4), 6.0, 1e-9);
    EXPECT_EQ(alvo->ObterOrigem(5), ocAusente);
}

TEST(Estimativas, ZeroCorrelationIsReportedAsNonCoincidentPeriods)
{
    // X 1, 2, 3 against Y 1, 2, 1: a flat line (a = 0, b = 4/3) with r = 0.
    Cenario c;
    c.Adicionar("1", {1, 2, 3, 4});
    TSequencia* alvo = c.Adicionar("2", {1, 2, 1, -1});
    c.motor.CodigoX = "1";
    c.motor.CodigoY = "2";
    c.motor.AtualizarFormula();
    // Y's deviations -1/3, 2/3, -1/3 against X's -1, 0, 1 sum to zero, which gives R of exactly 0.
    EXPECT_EQ(c.motor.R, 0.0);
    EXPECT_EQ(c.motor.Log, (QStringList{"Fórmula da Regressão:", "X =1", "Y =2", "",
                                        "Postos com período não coincidente"}));
    // The line is still the one the filling uses.
    TResultadoEstimativa r;
    ASSERT_TRUE(c.motor.Preencher(r));
    EXPECT_EQ(r.Preenchidos, 1);
    // Month 3, with base 4, gets b = 4/3 because a is 0.
    EXPECT_NEAR(alvo->ObterValor(3), 4.0 / 3.0, 1e-12);
}

TEST(Estimativas, MissingSeriesIsReported)
{
    Cenario c;
    c.Adicionar("1", {1, 2});
    c.motor.CodigoY = "9";
    c.motor.CodigoX = "1";
    TResultadoEstimativa r;
    // A target code that is not in the list makes Preencher return false.
    EXPECT_FALSE(c.motor.Preencher(r));
    c.motor.CodigoY = "1";
    c.motor.CodigoX = "";
    // So does an empty base code under the regression method.
    EXPECT_FALSE(c.motor.Preencher(r));
}

class AreaTest : public ::testing::TestWithParam<char> {};

TEST_P(AreaTest, DrainageAreaRatio)
{
    TSeparadorDecimalTemporario sep(QChar(GetParam()), GetParam() == ',' ? QChar('.') : QChar(','));
    const QString s(GetParam());
    Cenario c;
    // Areas of 100 for the base and 200 for the target give the coefficient 200 / 100 = 2, printed
    // with two decimals.
    c.areas = {{1, 100.0}, {2, 200.0}};
    c.Adicionar("1", {3, 4, 5, -1});
    TSequencia* alvo = c.Adicionar("2", {-1, 9, 11, -1});
    c.motor.Metodo = TMetodoEstimativa::AreaDrenagem;
    c.motor.CodigoX = "1";
    c.motor.CodigoY = "2";
    c.motor.AtualizarFormula();
    EXPECT_EQ(c.motor.TextoArea1, "100 Km2");
    EXPECT_EQ(c.motor.TextoArea2, "200 Km2");
    ASSERT_EQ(c.motor.Log.size(), 5);
    EXPECT_EQ(c.motor.Log[0], "Fórmula da Área de Drenagem:");
    EXPECT_EQ(c.motor.Log[2], "Y = 2" + s + "00 Q(1)");
    // Worked by hand from the common months (4, 9) and (5, 11) with the fixed
    // coefficient 2: sum of products 2 x (36 + 55) = 182, sum of squares 202,
    // correction 20^2 / 2 = 200, R = sqrt(|182 - 200| / |202 - 200|) = 3.
    EXPECT_EQ(c.motor.Log[4], "Coeficiente de Correlação: 3");

    TResultadoEstimativa r;
    ASSERT_TRUE(c.motor.Preencher(r));
    EXPECT_EQ(alvo->ObterOrigem(0), ocEstimado);
    // Month 0 has base 3, so it gets 2 x 3 = 6. Month 3 lacks the base and stays indeterminate,
    // and months 1 and 2 are the 2 consolidated.
    EXPECT_DOUBLE_EQ(alvo->ObterValor(0), 6.0);
    EXPECT_EQ(r.Preenchidos, 1);
    EXPECT_EQ(r.Indeterminados, 1);
    EXPECT_EQ(r.Consolidados, 2);
}

INSTANTIATE_TEST_SUITE_P(Separadores, AreaTest, ::testing::Values('.', ','));

TEST(Estimativas, AreaRatioNeedsTwoPositiveAreas)
{
    const std::map<int, double> casos[] = {
        {{1, 0.0}, {2, 200.0}}, {{1, 100.0}, {2, 0.0}}, {{2, 200.0}}, {{1, 100.0}, {2, 200.0}, {3, -1.0}}};
    for (const auto& areas : casos) {
        Cenario c;
        c.areas = areas;
        c.Adicionar("1", {3, 4});
        c.Adicionar("3", {1, 1});
        TSequencia* alvo = c.Adicionar("2", {-1, -1});
        // Station 3 is added as a base only in the case that gives it an area.
        if (areas.count(3))
            c.motor.InserirBase("3", "");
        c.motor.Metodo = TMetodoEstimativa::AreaDrenagem;
        c.motor.CodigoX = "1";
        c.motor.CodigoY = "2";
        c.motor.Log = QStringList{"antes"};
        c.motor.AtualizarFormula();
        EXPECT_EQ(c.motor.Log, QStringList{"antes"});  // the refresh stopped quietly
        TResultadoEstimativa r;
        ASSERT_TRUE(c.motor.Preencher(r));
        EXPECT_EQ(r.Preenchidos, 0);
        // With no prepared ratio, both target months stay indeterminate, yet Preencher still
        // reports success.
        EXPECT_EQ(r.Indeterminados, 2);
        EXPECT_EQ(alvo->ObterOrigem(0), ocAusente);
    }
}

TEST(Estimativas, FailedAreaRefreshDropsTheEarlierPreparation)
{
    Cenario c;
    c.areas = {{1, 100.0}, {2, 200.0}};
    c.Adicionar("1", {3, 4});
    c.Adicionar("Rio", {5, 6});
    TSequencia* alvo = c.Adicionar("2", {-1, 8});
    c.motor.Metodo = TMetodoEstimativa::AreaDrenagem;
    c.motor.CodigoX = "1";
    c.motor.CodigoY = "2";
    c.motor.AtualizarFormula();
    ASSERT_EQ(c.motor.EstatisticaArea.Quantidade, 1);
    // A base whose name is not a station number: its area cannot be asked
    // for, and the earlier base must not be used in its place.
    c.motor.CodigoX = "Rio";
    c.motor.AtualizarFormula();
    TResultadoEstimativa r;
    ASSERT_TRUE(c.motor.Preencher(r));
    // Had the earlier preparation been kept, month 0 would have become 2 x 3 = 6.
    EXPECT_EQ(r.Preenchidos, 0);
    EXPECT_EQ(alvo->ObterOrigem(0), ocAusente);
}

TEST(Estimativas, AreaMethodWithoutBaseFillsNothing)
{
    Cenario c;
    c.areas = {{1, 100.0}, {2, 200.0}};
    c.Adicionar("1", {3, 4});
    TSequencia* alvo = c.Adicionar("2", {-1, 8});
    c.motor.Metodo = TMetodoEstimativa::AreaDrenagem;
    c.motor.CodigoX = "1";
    c.motor.CodigoY = "2";
    c.motor.AtualizarFormula();
    c.motor.CodigoX = "";
    c.motor.AtualizarFormula();
    // An empty base leaves a formula with no terms, shown as Y = 0.
    EXPECT_EQ(c.motor.Log[2], "Y = 0");
    TResultadoEstimativa r;
    ASSERT_TRUE(c.motor.Preencher(r));
    EXPECT_EQ(r.Preenchidos, 0);
    EXPECT_EQ(alvo->ObterOrigem(0), ocAusente);
}

TEST(Estimativas, MultipleCorrelationCoefficients)
{
    TSeparadorDecimalTemporario sep(QLatin1Char(','), QLatin1Char('.'));
    Cenario c;
    c.motor.Metodo = TMetodoEstimativa::CorrelacaoMultipla;
    c.Adicionar("1", {2, 4, 6, 8});
    c.Adicionar("3", {1, 1, 2, 2});
    TSequencia* alvo = c.Adicionar("2", {1, 2, 3, -1});
    // With ',' as the separator, "0.5" and "abc" are refused and the list stays empty.
    EXPECT_FALSE(c.motor.InserirBase("1", "0.5"));
    EXPECT_FALSE(c.motor.InserirBase("1", "abc"));
    EXPECT_TRUE(c.motor.BasesAdicionais.empty());
    ASSERT_TRUE(c.motor.InserirBase("1", "0,5"));
    // Coefficients are kept as integer thousandths, so 0,5 is stored as 500.
    EXPECT_EQ(c.motor.BasesAdicionais[0].Coeficiente1000, 500);
    EXPECT_EQ(c.motor.ColunasGrade(), 2);
    // Column 1 of row 0 shows the coefficient back as "0,5".
    EXPECT_EQ(c.motor.TextoGrade(1, 0), "0,5");

    c.motor.CodigoY = "2";
    // No CodigoX is set: the bases come from BasesAdicionais.
    c.motor.AtualizarFormula();
    ASSERT_EQ(c.motor.Log.size(), 5);
    EXPECT_EQ(c.motor.Log[0], "Fórmula de Correlação Múltipla:");
    EXPECT_EQ(c.motor.Log[2], "Y = 0,50 Q(1)");
    // The target's 1, 2, 3 are exactly half of the base's 2, 4, 6, so R is 1 and month 3 gets 0.5
    // x 8 = 4.
    EXPECT_EQ(c.motor.Log[4], "Coeficiente de Correlação: 1");
    TResultadoEstimativa r;
    ASSERT_TRUE(c.motor.Preencher(r));
    EXPECT_EQ(r.Preenchidos, 1);
    EXPECT_DOUBLE_EQ(alvo->ObterValor(3), 4.0);

    // A second base with a coefficient that makes R² exceed 1.
    ASSERT_TRUE(c.motor.InserirBase("3", "10"));
    c.motor.AtualizarFormula();
    EXPECT_EQ(c.motor.Log[2], "Y = 0,50 Q(1) + 10,00 Q(3)");
    EXPECT_EQ(c.motor.Log[4], "Impossível Determinar Coeficiente de Correlação. Tente outro(s) "
                              "valor(es) de coef.(s)");

    // Changing a base's code resets its coefficient to 0.
    c.motor.AtualizarBase(1, "1");
    EXPECT_EQ(c.motor.BasesAdicionais[1].Codigo, "1");
    EXPECT_EQ(c.motor.BasesAdicionais[1].Coeficiente1000, 0);
    c.motor.RemoverBase(0);
    // An index past the end is ignored, so only the first removal counts.
    c.motor.RemoverBase(5);
    EXPECT_EQ(c.motor.BasesAdicionais.size(), 1u);
}

TEST(frmCFGEstimativas, ExecutarShowsTheFormulaAndReportsResults)
{
    TSeqList lista;
    lista.Adicionar(Serie("1", {1, 2, 3, 4}));
    lista.Adicionar(Serie("2", {2, 4, 6, -1}));
    TfrmCFGEstimativas f;
    QStringList mensagens;
    // Mensagem and Mostrar are replaced, so messages are collected and the dialog is driven from
    // the lambda instead of waiting for a user.
    f.Mensagem = [&](const QString& titulo, const QString& texto) { mensagens << titulo + "|" + texto; };
    f.Mostrar = [&] {
        EXPECT_EQ(f.cbxRioY->count(), 2);
        // The target list starts with no selection and the log starts empty.
        EXPECT_EQ(f.cbxRioY->currentIndex(), -1);
        EXPECT_TRUE(f.fLog->toPlainText().isEmpty());
        f.cbxRioX->setCurrentIndex(0);
        f.cbxRioY->setCurrentIndex(1);
        EXPECT_TRUE(f.fLog->toPlainText().contains("Y = 0 + 2 X"));
        // Running with base 1 and target 2 fills month 3 with 2 x 4 = 8. Executar returns false
        // here, but the fill stays in the list.
        f.BitBtn1Click();
        return int(QDialog::Rejected);
    };
    TSeparadorDecimalTemporario sep(QLatin1Char('.'));
    EXPECT_FALSE(f.Executar(&lista));
    // Executar leaves ',' as the separator even though '.' was set before the call.
    EXPECT_EQ(SeparadorDecimal(), QLatin1Char(','));
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0], "Resultados|1 Valores preenchidos e/ou estendidos\r0 Valores indeterminados\r"
                            "3 Valores Consolidados");
    EXPECT_EQ(lista.ObterItem(1)->ObterValor(3), 8.0);

    // Multiple correlation: an invalid coefficient is refused with a message.
    f.RadioButton3->setChecked(true);
    // The third method shows the coefficient box and hides the single base list.
    EXPECT_FALSE(f.edtAreaDrenagem->isHidden());
    EXPECT_TRUE(f.cbxRioX->isHidden());
    f.cbxRiosX->setCurrentIndex(0);
    // "0.5" is refused because ',' is now the separator.
    f.edtAreaDrenagem->setText("0.5");
    f.btnInserirClick();
    EXPECT_EQ(mensagens.last(), "Informação|a Área de drenagem com valor inválido!!!");
    f.edtAreaDrenagem->setText("0,5");
    f.btnInserirClick();
    ASSERT_EQ(f.sgdRiosX->columnCount(), 2);
    EXPECT_EQ(f.sgdRiosX->item(0, 1)->text(), "0,5");

    // A row is always selected: Remover without a click takes the first
    // station, and the grid keeps one empty row.
    f.btnRemoverClick();
    EXPECT_TRUE(f.Motor().BasesAdicionais.empty());
    EXPECT_EQ(f.sgdRiosX->rowCount(), 1);
    EXPECT_EQ(f.sgdRiosX->currentRow(), 0);
}

TEST(frmCFGEstimativas, ReopenedWindowFillsNothingUntilAStationIsChosen)
{
    TSeqList lista;
    lista.Adicionar(Serie("1", {1, 2, 3, 4}));
    lista.Adicionar(Serie("2", {2, 4, 6, -1}));
    TfrmCFGEstimativas f;
    QStringList mensagens;
    f.Mensagem = [&](const QString& titulo, const QString& texto) { mensagens << titulo + "|" + texto; };
    TSeparadorDecimalTemporario sep(QLatin1Char(','));

    // First opening: "2" is filled from "1".
    f.Mostrar = [&] {
        f.cbxRioX->setCurrentIndex(0);
        f.cbxRioY->setCurrentIndex(1);
        return int(QDialog::Rejected);
    };
    f.Executar(&lista);

    // Second opening: the lists show no station, so running fills nothing.
    lista.ObterItem(1)->AtribuirCelula(3, ocAusente, -1.0);
    // Month 3 was set back to absent, so any fill would show. The reopened lists start with no
    // station chosen, and running only warns.
    f.Mostrar = [&] {
        EXPECT_EQ(f.cbxRioY->currentText(), "");
        f.BitBtn1Click();
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(f.Executar(&lista));
    EXPECT_EQ(mensagens, QStringList{"Informação|Selecione o posto a ser preenchido ou estendido"});
    EXPECT_EQ(lista.ObterItem(1)->ObterOrigem(3), ocAusente);
}
