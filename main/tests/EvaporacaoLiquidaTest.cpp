// The net-evaporation engine and window on a real SQLite database in a
// temporary folder: station years computed from the stored climate series,
// the point interpolation and the indexing of every station's results.
#include "torvelin/BalancoHidrico.h"
#include "torvelin/Crae.h"
#include "torvelin/Crle.h"
#include "torvelin/ETo.h"
#include "torvelin/EvaporacaoLiquida.h"
#include "torvelin/Funcoes.h"
#include "torvelin/Kohler.h"
#include "torvelin/Linacre.h"
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Planilha.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Tolerance is one part in 1e9 of the expected value plus 1e-12, so an expected 0 still gets a
// tiny margin; for an expected 100 the band is about ±1e-7.
#define EXPECT_REL(valor, esperado)                                                                            \
    EXPECT_NEAR(static_cast<double>(valor), static_cast<double>(esperado),                                     \
                1e-9 * std::fabs(static_cast<double>(esperado)) + 1e-12)

// A plausible tropical climate, varying by month.
struct Clima {
    // One month's inputs; Ano stores each field under its own type code in tb_climaestacao, and
    // the engine tests rebuild their expected values from the same struct.
    double T, Tmax, Tmin, vento, tanque, P, n, UR;
};

// Every field follows s = sin(m·0.5236), except P, which follows the cosine; deslocamento shifts
// only the three temperatures, so two stations can differ by a fixed number of degrees.
Clima ClimaDoMes(int m, double deslocamento = 0)
{
    const double s = std::sin(m * 0.5236);
    // Worked case: for m = 3, s ≈ 1 and the cosine ≈ 0, giving T 25, Tmax 31, Tmin 19, wind 2.8,
    // pan 180, P ≈ 120, n 8 and UR 62.
    return {22 + 3 * s + deslocamento, 28 + 3 * s + deslocamento, 16 + 3 * s + deslocamento,
            2.5 + 0.3 * s, 150 + 30 * s, 120 + 110 * std::cos(m * 0.5236), 7 + s, 70 - 8 * s};
}

// Each test gets its own temporary folder and a DAO pointed at a database file inside it, so no
// rows carry over between tests; dir is declared before dao, so the folder exists before the DAO
// and outlives it on destruction.
class EvaporacaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT ends the test here if the temporary folder could not be made, before any path
        // reaches the DAO.
        ASSERT_TRUE(dir.isValid());
        dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
    }

    TBancoDeDados& db() { return dao.Conexao(); }

    // Inserts a station that is not marked removed, named "EST <id>"; the window's station list
    // and the positions used below come from these rows.
    void Estacao(int id, double lat, double lon, double alt)
    {
        db().ExecutarComando("INSERT INTO tb_estacao (Removido, id_Estacao, Nom_Nome, ptf_Latitude,"
                             " ptf_Longitude, ptf_Altitude) VALUES (0, ?, ?, ?, ?, ?)",
                             {id, QStringLiteral("EST %1").arg(id), lat, lon, alt});
    }

    // Each value is dated on the first of its month in ISO form, e.g. (1995, 5) becomes
    // "1995-05-01".
    void Valor(int id, int tipo, int ano, int mes, double v)
    {
        db().ExecutarComando("INSERT INTO tb_climaestacao (id_estacao, num_tipo, dat_data, val_valor)"
                             " VALUES (?, ?, ?, ?)",
                             {id, tipo, QDate(ano, mes, 1).toString(Qt::ISODate), v});
    }

    // Every variable of every month; `semMes`/`semTipo` leave one value out.
    void Ano(int id, int ano, double deslocamento = 0, int semTipo = 0, int semMes = 0)
    {
        // All 96 inserts of a year (12 months × 8 types) go through one transaction, confirmed
        // once after the loop.
        TTransacao t(db());
        for (int m = 1; m <= 12; ++m) {
            const Clima c = ClimaDoMes(m, deslocamento);
            const std::pair<int, double> valores[] = {{10, c.T},     {11, c.Tmax}, {12, c.Tmin}, {40, c.vento},
                                                      {60, c.tanque}, {70, c.P},    {80, c.n},    {90, c.UR}};
            // Skips only the pair that matches both semTipo and semMes; with the defaults of 0
            // nothing matches, since every code is non-zero and months start at 1. E.g. Ano(101,
            // 1995, 0, 90, 5) stores 95 rows, without May's UR.
            for (auto [tipo, v] : valores)
                if (!(tipo == semTipo && m == semMes))
                    Valor(id, tipo, ano, m, v);
        }
        t.Confirmar();
    }

    // Runs a query that yields one value and reads it as an integer; the tests use it for row
    // counts of precipitacaoestacao.
    qint64 Contar(const QString& sql, const QVariantList& v = {})
    {
        return LerInteiro(db().ValorUnico(sql, v));
    }

    QTemporaryDir dir;
    TdtmDAO dao;
};

// Under Morton each month's EwELa and ETR are the daily CRLE and CRAE of the 15th times the
// month's days, and EL is their difference; the classical choices are then checked against the
// same functions called directly.
TEST_F(EvaporacaoTest, StationYearEqualsTheModelsTimesTheDays)
{
    Estacao(101, -20.5, -44.25, 750);
    Ano(101, 1995);
    TEvaporacaoLiquida motor(&dao);
    // phi is the latitude in radians for the ETo functions; the Morton functions take the latitude
    // in degrees.
    const long double lat = -20.5L, alt = 750, phi = UnFuncoes::GrausParaRadianos(lat);
    // PA, the sum of the twelve monthly P, is CRAE's last argument, so every month's ETR depends
    // on the whole year's rain.
    long double PA = 0;
    for (int m = 1; m <= 12; ++m)
        PA += ClimaDoMes(m).P;

    // The last two arguments choose the ETo and ELa methods; Morton does not use them, so 0 is
    // passed.
    ASSERT_TRUE(motor.CalcularVariaveis(101, 1995, alt, lat, meMorton, 0, 0));
    for (int m = 1; m <= 12; ++m) {
        const QDate d(1995, m, 15);
        const Clima c = ClimaDoMes(m);
        // The 15th fixes the day of year: for July 1995, J = 196 and the factor is 31 days.
        const long double ew = UnCrle::CalcularCRLE(m, d.dayOfYear(), alt, c.UR, c.T, c.n, lat) * d.daysInMonth();
        const long double etr =
            UnCrae::CalcularCRAE(m, d.dayOfYear(), alt, c.UR, c.T, c.n, lat, PA) * d.daysInMonth();
        EXPECT_REL(motor.EwELa[m - 1], ew);
        EXPECT_REL(motor.ETR[m - 1], etr);
        EXPECT_REL(motor.EL[m - 1], ew - etr);
        EXPECT_REL(motor.P[m - 1], c.P);
    }

    // Classical: Penman-Monteith with Kohler, then the water balance.
    ASSERT_TRUE(motor.CalcularVariaveis(101, 1995, alt, lat, meClassico, etoPenmanMonteith, elaKohler));
    std::array<long double, 12> eto{}, p{};
    for (int m = 1; m <= 12; ++m) {
        const QDate d(1995, m, 15);
        const Clima c = ClimaDoMes(m), anterior = ClimaDoMes(m == 1 ? 1 : m - 1);  // January follows itself
        const int J = d.dayOfYear();
        // Rs comes from the sunshine hours, phi and J; the same Rs feeds Penman-Monteith and,
        // scaled by 100, Kohler.
        const long double Rs = UnETo::RadiacaoSolar(c.n, phi, J, 0.082L);
        // The stored wind is brought from 10 m to 2 m before any model takes it.
        const long double u2 = UnETo::VelocidadeVento2m(c.vento, 10);
        eto[m - 1] = UnETo::CalcularEToPenmanMonteith(c.Tmax, c.Tmin, c.n, c.UR, u2, phi, alt, J, Rs, anterior.Tmax,
                                                      anterior.Tmin, 0.082L, 0.23L)
                     * d.daysInMonth();
        p[m - 1] = c.P;
        EXPECT_REL(motor.ETo[m - 1], eto[m - 1]);
        EXPECT_REL(motor.EwELa[m - 1],
                   UnKohler::CalcularEvaporacaoKohler(c.T, c.Tmax, c.Tmin, c.UR, u2, 100 * Rs, alt) * d.daysInMonth());
    }
    std::array<long double, 12> etr{}, nac{}, arm{}, exc{}, def{};
    // The expected ETR and ARM come from the water balance over this year's ETo and P with a
    // capacity of 100, which the engine's results match here.
    ASSERT_TRUE(UnBalancoHidrico::CalcularBalancoHidrico(etr, nac, arm, exc, def, eto, p, 100));
    for (int k = 0; k < 12; ++k) {
        EXPECT_REL(motor.ETR[k], etr[k]);
        // EL is still EwELa minus ETR when ETR comes from the balance.
        EXPECT_REL(motor.EL[k], motor.EwELa[k] - etr[k]);
        EXPECT_REL(motor.ARM[k], arm[k]);
    }

    // Linacre and the Class A pan (a monthly value, not times the days).
    ASSERT_TRUE(motor.CalcularVariaveis(101, 1995, alt, lat, meClassico, etoHargreavesSamani, elaLinacre));
    const Clima jul = ClimaDoMes(7);
    // Linacre takes the month's P and the 2 m wind; its daily value times July's 31 days.
    EXPECT_REL(motor.EwELa[6], UnLinacre::CalcularEvaporacaoLinacre(QDate(1995, 7, 15).dayOfYear(), jul.T, jul.Tmax,
                                                                    jul.Tmin, jul.UR, alt, jul.P,
                                                                    UnETo::VelocidadeVento2m(jul.vento, 10), lat)
                                      * 31);
    // Set before CalcularVariaveis, because the pan method reads it during the computation.
    motor.CoeficienteTanque = 0.75L;
    ASSERT_TRUE(motor.CalcularVariaveis(101, 1995, alt, lat, meClassico, etoBlaneyCriddle, elaTanqueClasseA));
    // July's s ≈ -0.5 gives a pan value of 135, so EwELa[6] = 0.75 × 135 = 101.25, with no days
    // factor.
    EXPECT_REL(motor.EwELa[6], 0.75L * (long double)jul.tanque);
}

// A failing computation must leave the earlier results in the arrays untouched.
TEST_F(EvaporacaoTest, MissingMonthReturnsFalseAndKeepsTheArrays)
{
    Estacao(101, -20.5, -44.25, 750);
    // Type 90 carries UR in Ano, so May lacks humidity; 1996 lacks only March's type 60, the pan
    // value.
    Ano(101, 1995, 0, 90, 5);  // no humidity in May
    Ano(101, 1996, 0, 60, 3);  // no pan evaporation in March
    TEvaporacaoLiquida motor(&dao);
    // 42 marks the arrays so the test can see that the failing calls wrote nothing.
    motor.ETR.fill(42);
    motor.EL.fill(42);
    EXPECT_FALSE(motor.CalcularVariaveis(101, 1995, 750, -20.5L, meMorton, 0, 0));
    // The missing humidity fails the classical path as well as Morton.
    EXPECT_FALSE(motor.CalcularVariaveis(101, 1995, 750, -20.5L, meClassico, 0, 0));
    EXPECT_FALSE(motor.CalcularVariaveis(101, 1994, 750, -20.5L, meMorton, 0, 0));  // no row at all
    EXPECT_EQ(double(motor.ETR[4]), 42.0);
    EXPECT_EQ(double(motor.EL[0]), 42.0);
    // The pan series is needed by the pan method only.
    EXPECT_TRUE(motor.CalcularVariaveis(101, 1996, 750, -20.5L, meClassico, 0, elaKohler));
    // The same year fails once the pan method is chosen, since March lacks its pan value.
    EXPECT_FALSE(motor.CalcularVariaveis(101, 1996, 750, -20.5L, meClassico, 0, elaTanqueClasseA));
}

TEST_F(EvaporacaoTest, InterpolationWeighsByInverseSquaredDistance)
{
    Estacao(101, -20, -45, 700);
    Estacao(102, -21, -44, 800);
    TEvaporacaoLiquida motor(&dao);
    std::vector<TEstacaoValorAnual> r(2);
    r[0].Estacao = "101";
    r[0].Valores.fill(10);
    r[1].Estacao = "102";
    r[1].Valores.fill(20);
    r[1].Valores[3] = -1;  // no value: left out
    // Point (-20.25, -44.5): squared distances 0.3125 to 101 and 0.8125 to 102, weights in the
    // ratio 2.6 : 1, so (2.6·10 + 1·20) / 3.6 = 115/9 ≈ 12.78.
    auto v = motor.InterpolarEstacoes(r, -20.25L, -44.5L);
    EXPECT_NEAR(double(v[0]), 115.0 / 9.0, 1e-12);
    // In April 102 carries -1, so only 101 weighs and the point gets its 10.
    EXPECT_NEAR(double(v[3]), 10.0, 1e-12);
    // A station at the point gives its own value.
    v = motor.InterpolarEstacoes(r, -21, -44);
    EXPECT_EQ(double(v[0]), 20.0);
    // No station weighs: -1, not 0/0.
    std::vector<TEstacaoValorAnual> ninguem(1);
    // Station 999 has no row in tb_estacao, so it has no position and no weight, and each month is
    // -1.
    ninguem[0].Estacao = "999";
    ninguem[0].Valores.fill(5);
    v = motor.InterpolarEstacoes(ninguem, -20, -44);
    EXPECT_EQ(double(v[0]), -1.0);
    // An empty station list also gives -1, here checked in December.
    EXPECT_EQ(double(motor.InterpolarEstacoes({}, -20, -44)[11]), -1.0);
}

TEST_F(EvaporacaoTest, IndexingStoresEveryMethodAndRollsBackOnError)
{
    Estacao(101, -20, -45, 700);
    Estacao(102, -21, -44, 800);
    for (int ano : {1990, 1991}) {
        Ano(101, ano);
        // 102 runs 1.5 degrees warmer, so the two stations store different results.
        Ano(102, ano, 1.5);
    }
    TEvaporacaoLiquida motor(&dao);
    motor.Indexar({"101", "102"}, {1990, 1991});
    // Each listed method code gets 48 rows (2 stations × 2 years × 12 months); the ten codes make
    // 480, and code 8 gets none.
    for (int codigo : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10})
        EXPECT_EQ(Contar("SELECT COUNT(*) FROM precipitacaoestacao WHERE num_metodo = ?", {codigo}), 48) << codigo;
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM precipitacaoestacao"), 480);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM precipitacaoestacao WHERE num_metodo = 8"), 0);
    // Stored values are the station's own computation.
    ASSERT_TRUE(motor.CalcularVariaveis(102, 1991, 800, -21, meMorton, 0, 0));
    TValoresMensais v{};
    // Code 6 read back at 102's own position gives 102's Morton EwELa, as a station at the point
    // gives its own value.
    dao.ConsultarPrecipitacaoMetodo(1991, 6, v, -21, -44);
    EXPECT_NEAR(v[6], double(motor.EwELa[6]), 1e-9 * v[6]);

    // A station whose climate breaks a model midway: the old rows stay.
    Estacao(103, -22, -43, 900);
    Ano(103, 1991, -95);  // -73 °C
    // The EMathError from 103's cold year reaches the caller, and the unchanged count shows the
    // run's writes were undone, keeping the first run's 480 rows.
    EXPECT_THROW(motor.Indexar({"101", "102", "103"}, {1990, 1991}), EMathError);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM precipitacaoestacao"), 480);

    // A station-year with a missing month stores nothing; others are kept.
    db().ExecutarComando("DELETE FROM tb_climaestacao WHERE id_estacao = 103");
    // 103 now has only 1990, with December's type 80 (n in Ano) missing, and no rows for 1991.
    Ano(103, 1990, 0, 80, 12);
    motor.Indexar({"101", "102", "103"}, {1990, 1991});
    // 103 stores nothing for either year, while 101 and 102 keep their 480 rows.
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM precipitacaoestacao WHERE id_estacao = 103"), 0);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM precipitacaoestacao"), 480);
}

TEST_F(EvaporacaoTest, PointWithoutStoredResultsLeavesEmptyMonths)
{
    Estacao(101, -20, -45, 700);
    Ano(101, 1990);
    TEvaporacaoLiquida motor(&dao);
    motor.Indexar({"101"}, {1990});
    // CalcularPonto takes the year, the point, the method choices and the stations to interpolate,
    // and reads what Indexar stored.
    motor.CalcularPonto(1990, -20.5L, -44.5L, meMorton, 0, 0, {"101"});
    EXPECT_GT(double(motor.EwELa[0]), 0.0);
    EXPECT_REL(motor.EL[0], motor.EwELa[0] - motor.ETR[0]);
    // Nothing stored for 1991: every value, EL included, is "no value".
    motor.CalcularPonto(1991, -20.5L, -44.5L, meMorton, 0, 0, {"101"});
    EXPECT_EQ(double(motor.ETR[0]), -1.0);
    EXPECT_EQ(double(motor.EL[0]), -1.0);
    // Classical: the point keeps the interpolated ETo, not the last station's.
    motor.CalcularPonto(1990, -20.5L, -44.5L, meClassico, etoBlaneyCriddle, elaLinacre, {"101"});
    TValoresMensais eto{};
    // Code 1 read back at the point gives the interpolated ETo the point must keep, and code 9 its
    // ETR.
    dao.ConsultarPrecipitacaoMetodo(1990, 1, eto, -20.5, -44.5);
    EXPECT_NEAR(double(motor.ETo[5]), eto[5], 1e-9 * eto[5]);
    TValoresMensais etr{};
    dao.ConsultarPrecipitacaoMetodo(1990, 9, etr, -20.5, -44.5);
    EXPECT_NEAR(double(motor.ETR[5]), etr[5], 1e-9 * etr[5]);
}

// ------------------------------------------------------------- window

class Form3Test : public EvaporacaoTest {
protected:
    // The dialogs are replaced by callbacks: Mostrar returns 0 without opening the window,
    // Informar and MostrarErro collect texts into mensagens and erros, and Confirmar always
    // answers yes.
    void SetUp() override
    {
        EvaporacaoTest::SetUp();
        form = std::make_unique<TForm3>(nullptr, &dao);
        form->Mostrar = [] { return 0; };
        form->Informar = [this](const QString& t) { mensagens << t; };
        form->MostrarErro = [this](const QString& t) { erros << t; };
        form->Confirmar = [](const QString&) { return true; };
    }
    // findText gives -1 for a missing text, and index -1 leaves the combo without a choice.
    void Selecionar(QComboBox* c, const QString& texto) { c->setCurrentIndex(c->findText(texto)); }
    // The save dialog answers with this file of the test folder, counted in `escolhas`.
    QString EscolherSempre(const QString& nome)
    {
        const QString arquivo = dir.filePath(nome);
        // The lambda keeps its own copy of arquivo, so the path outlives this call.
        form->EscolherArquivo = [this, arquivo] {
            ++escolhas;
            return arquivo;
        };
        return arquivo;
    }

    // Numbers are written with a comma while the fixture lives; texts checked below, such as
    // "-20,25" and "1234,5", rely on it.
    TSeparadorDecimalTemporario separador{QLatin1Char(',')};
    std::unique_ptr<TForm3> form;
    QStringList mensagens, erros;
    int escolhas = 0;
};

TEST_F(Form3Test, VisualizarFillsOneBlockPerYear)
{
    Estacao(101, -20.5, -44.25, 750);
    for (int ano : {1990, 1992})
        Ano(101, ano);
    form->Executar();
    // The first item is "Nenhuma", then one per station, so a single station gives a count of 2.
    EXPECT_EQ(form->CBestacao->itemText(0), "Nenhuma");
    ASSERT_EQ(form->CBestacao->count(), 2);
    form->CBestacao->setCurrentIndex(1);
    form->CBestacaoChange();
    // Choosing a station fills in its altitude and locks the box.
    EXPECT_TRUE(form->EDalt->isReadOnly());
    EXPECT_EQ(form->EDalt->text(), "750");
    Selecionar(form->CBanoInicio, "1990");
    Selecionar(form->CBAnoFim, "1992");
    form->BitBtn1Click();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(" ").toStdString();
    QTableWidget* g = form->StringGrid1;
    // One header row plus 12 rows per year from 1990 to 1992: 1 + 3 × 12 = 37.
    ASSERT_EQ(g->rowCount(), 37);
    EXPECT_EQ(g->columnCount(), 4);
    EXPECT_EQ(g->item(0, 1)->text(), "Ew");
    EXPECT_EQ(g->item(0, 3)->text(), "EL");
    EXPECT_EQ(g->item(1, 0)->text(), "1/1990");
    EXPECT_EQ(g->item(36, 0)->text(), "12/1992");
    // 1991 has no data: labels only.
    EXPECT_EQ(g->item(13, 0)->text(), "1/1991");
    EXPECT_TRUE(g->item(13, 1)->text().isEmpty());
    // Values with one decimal and the comma.
    ASSERT_TRUE(form->Motor().CalcularVariaveis(101, 1992, 750, -20.5L, meMorton, 0, 0));
    // Row 25 is 1/1992 (1 + 2 × 12); its text is the engine's value with one decimal.
    EXPECT_EQ(g->item(25, 1)->text(), FloatToStrF(form->Motor().EwELa[0], TFloatFormat::ffNumber, 5, 1));
    EXPECT_TRUE(g->item(25, 1)->text().contains(','));

    // An end year before the start year: the header only, and an error that
    // names both years.
    Selecionar(form->CBanoInicio, "1992");
    Selecionar(form->CBAnoFim, "1990");
    form->BitBtn1Click();
    EXPECT_EQ(g->rowCount(), 1);
    EXPECT_TRUE(mensagens.isEmpty());
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains("começa em 1992, depois do seu fim em 1990")) << erros[0].toStdString();
    // No period chosen.
    form->CBAnoFim->setCurrentIndex(-1);
    form->BitBtn1Click();
    EXPECT_EQ(mensagens, QStringList{"Selecione o período para cálculo"});
}

TEST_F(Form3Test, StationPositionShowsItsBeginningInNarrowBoxes)
{
    Estacao(101, -14.216666666667, -45.638888888889, 500);
    form->Executar();
    // The window is shown so the boxes get their real widths for the font-metrics check, and it is
    // hidden again at the end.
    form->show();
    form->CBestacao->setCurrentIndex(1);
    form->CBestacaoChange();
    for (QLineEdit* e : {form->EDlat, form->EDlong}) {
        ASSERT_GT(e->fontMetrics().horizontalAdvance(e->text()), e->width()) << "the box holds the whole text";
        // The sign and the degrees are in sight, not the last decimals.
        EXPECT_EQ(e->cursorPosition(), 0) << e->text().toStdString();
    }
    // -14.216666... appears as "-14,21..." under the comma separator.
    EXPECT_TRUE(form->EDlat->text().startsWith("-14,21"));
    form->hide();
}

TEST_F(Form3Test, PointComputationKeepsTheTypedPosition)
{
    Estacao(101, -20, -45, 700);
    Estacao(102, -21, -44, 800);
    Ano(101, 1990);
    Ano(102, 1990, 1);
    form->Executar();
    form->BitBtn3Click();  // Indexar: leaves the window on the classical methods
    ASSERT_TRUE(erros.isEmpty()) << erros.join(" ").toStdString();
    // and says what it stored.
    ASSERT_EQ(mensagens.size(), 1);
    // Each station has one year, 1990, so two station-years are stored.
    EXPECT_EQ(mensagens[0], "Indexação concluída: 2 estação(ões) climatológica(s), 1 ano(s) entre 1990 e 1990, "
                            "2 ano(s)-estação com resultados gravados.");
    EXPECT_EQ(form->RGmetodo->ItemIndex(), meClassico);
    EXPECT_EQ(form->RGETLa->ItemIndex(), elaLinacre);
    // 10 method codes × 2 stations × 12 months = 240 rows.
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM precipitacaoestacao"), 240);

    // "Nenhuma" turns the window to a typed point, so the position boxes stay editable.
    form->CBestacao->setCurrentIndex(0);
    form->CBestacaoChange();
    form->EDlat->setText("-20,25");
    form->EDlong->setText("-44,5");
    form->EDalt->setText("1234,5");
    Selecionar(form->CBanoInicio, "1990");
    Selecionar(form->CBAnoFim, "1990");
    form->BitBtn1Click();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(" ").toStdString();
    EXPECT_EQ(form->EDalt->text(), "1234,5");
    EXPECT_EQ(form->EDlat->text(), "-20,25");
    EXPECT_EQ(form->CBestacao->currentIndex(), 0);
    EXPECT_FALSE(form->EDlat->isReadOnly());
    QTableWidget* g = form->StringGrid1;
    // One year gives a header and 12 rows; the classical layout adds ETo, so EL moves to the fifth
    // column.
    ASSERT_EQ(g->rowCount(), 13);
    EXPECT_EQ(g->item(0, 1)->text(), "ETo");
    EXPECT_EQ(g->item(0, 4)->text(), "EL");
    EXPECT_FALSE(g->item(1, 4)->text().isEmpty());
    // The method line follows the choices that Indexar left.
    EXPECT_EQ(form->LinhaMetodo(), "Método: Clássico ETo: Penman - Montheith (FAO) ETR: Balanço Hídrico ELa: Linacre");
}

TEST_F(Form3Test, DecliningIndexingChangesNothing)
{
    Estacao(101, -20, -45, 700);
    Ano(101, 1990);
    // A row stored before, which declining must not delete.
    db().ExecutarComando("INSERT INTO precipitacaoestacao (id_estacao, dat_data, num_metodo, val_valor)"
                         " VALUES (101, '1990-01-01', 6, 1.5)");
    // Checks the start of the prompt and answers no.
    form->Confirmar = [](const QString& t) {
        EXPECT_TRUE(t.startsWith("Este processo pode demorar"));
        return false;
    };
    form->Executar();
    form->BitBtn3Click();
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM precipitacaoestacao"), 1);
    // Still Morton, unlike after an accepted Indexar, which leaves the window on the classical
    // methods.
    EXPECT_EQ(form->RGmetodo->ItemIndex(), meMorton);
}

TEST_F(Form3Test, ExportClosesTheWindowEvenWhenCancelled)
{
    Estacao(101, -20, -45, 700);
    Ano(101, 1990);
    form->Executar();
    form->CBestacao->setCurrentIndex(1);
    form->CBestacaoChange();
    Selecionar(form->CBanoInicio, "1990");
    Selecionar(form->CBAnoFim, "1990");
    form->BitBtn1Click();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(" ").toStdString();
    // An empty name stands for a cancelled save dialog: no file and no message, yet the window
    // closes with 8.
    form->EscolherArquivo = [] { return QString(); };
    // Reset to 0 so the 8 seen after the click can only come from this export.
    form->setResult(0);
    form->BitBtn4Click();
    EXPECT_EQ(form->result(), 8);
    EXPECT_TRUE(mensagens.isEmpty());
    EXPECT_TRUE(erros.isEmpty());

    const QString arquivo = dir.filePath("relatorio.xlsx");
    // Captured by reference; arquivo lives until the end of the test.
    form->EscolherArquivo = [&] { return arquivo; };
    form->setResult(0);
    form->BitBtn4Click();
    EXPECT_EQ(form->result(), 8);
    EXPECT_EQ(mensagens, QStringList{"Arquivo exportado"});
    EXPECT_TRUE(QFile::exists(arquivo));
}

// The window as the user runs it (modal, its buttons clicked): an export
// refused because the grid is empty or was computed for another station
// leaves the window open, so "Visualizar" can be pressed as the message
// says; the export that follows writes the file and closes the window.
TEST_F(Form3Test, RefusedExportKeepsTheWindowOpen)
{
    Estacao(101, -20, -45, 700);
    Estacao(102, -21, -44, 800);
    Ano(101, 1990);
    Ano(102, 1990, 1);
    const QString arquivo = EscolherSempre("clima.xlsx");
    // After each export click, TPasso records how many errors were shown and whether the window
    // was still open.
    struct TPasso {
        int erros;
        bool aberta;
    };
    QList<TPasso> passos;
    auto exportar = [&] {
        form->BitBtn4->click();
        passos << TPasso{int(erros.size()), form->isVisible()};
    };
    // Mostrar now runs the window modally; the script is queued with a zero timer so it runs
    // inside exec's event loop, and Executar returns what exec returns.
    form->Mostrar = [&] {
        QTimer::singleShot(0, form.get(), [&] {
            exportar();  // nothing computed yet
            Selecionar(form->CBestacao, "101");
            form->CBestacaoChange();
            Selecionar(form->CBanoInicio, "1990");
            Selecionar(form->CBAnoFim, "1990");
            form->BitBtn1->click();
            Selecionar(form->CBestacao, "102");  // another station after Visualizar
            form->CBestacaoChange();
            exportar();
            form->BitBtn1->click();  // computed for 102
            exportar();
            if (form->isVisible())
                form->reject();  // guard: never leave the modal loop running
        });
        return form->exec();
    };
    // The third export closes the window with result 8, which Executar passes on.
    EXPECT_EQ(form->Executar(), 8);
    ASSERT_EQ(passos.size(), 3);
    EXPECT_EQ(passos[0].erros, 1);
    EXPECT_TRUE(passos[0].aberta) << "an export refused for an empty grid closed the window";
    EXPECT_EQ(passos[1].erros, 2);
    EXPECT_TRUE(passos[1].aberta) << "an export refused for another station's grid closed the window";
    EXPECT_EQ(passos[2].erros, 2);
    EXPECT_FALSE(passos[2].aberta);
    // Only the accepted export asked for a file; both refused ones stopped before the dialog.
    EXPECT_EQ(escolhas, 1);
    EXPECT_EQ(mensagens, QStringList{"Arquivo exportado"});
    EXPECT_TRUE(QFile::exists(arquivo));
    for (const QString& e : erros)
        EXPECT_TRUE(e.contains("Pressione \"Visualizar\"")) << e.toStdString();
}

// Indexing leaves the window on its last station and year; the grid, which
// holds the values of the station and years the user had computed, is
// emptied, and a grid is exported only under the choices it was computed
// for, so the report never puts one station's position over another's values.
TEST_F(Form3Test, IndexingEmptiesTheGridAndExportTakesOnlyTheGridOfTheChoicesShown)
{
    Estacao(101, -20.5, -44.25, 750);
    Estacao(104, -14.25, -45.5, 600);
    Ano(101, 1981);
    Ano(104, 2004, 2);
    form->Executar();
    Selecionar(form->CBestacao, "101");
    form->CBestacaoChange();
    Selecionar(form->CBanoInicio, "1981");
    form->BitBtn1Click();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(" ").toStdString();
    QTableWidget* g = form->StringGrid1;
    // From 1981 to the default end year 2004: 24 years, so 24 × 12 + 1 = 289 rows.
    ASSERT_EQ(g->rowCount(), 24 * 12 + 1);
    ASSERT_FALSE(g->item(1, 1)->text().isEmpty());

    form->BitBtn3Click();  // Indexar, Sim
    ASSERT_TRUE(erros.isEmpty()) << erros.join(" ").toStdString();
    // Indexar ends on the last station and year it processed, 104 in 2004, and shows 104's
    // latitude.
    EXPECT_EQ(form->CBestacao->currentText(), "104");
    EXPECT_EQ(form->EDlat->text(), "-14,25");
    EXPECT_EQ(form->CBanoInicio->currentText(), "2004");
    EXPECT_EQ(form->CBAnoFim->currentText(), "2004");
    // Counts non-empty value cells, skipping the header row and the label column.
    int valores = 0;
    for (int l = 1; l < g->rowCount(); ++l)
        for (int c = 1; c < g->columnCount(); ++c)
            valores += g->item(l, c) && !g->item(l, c)->text().isEmpty();
    EXPECT_EQ(valores, 0) << "the grid still holds values computed for 101 from 1981";

    // Nothing computed for 104 and 2004: nothing is written.
    const QString arquivo = EscolherSempre("clima.xlsx");
    mensagens.clear();
    form->BitBtn4Click();
    EXPECT_FALSE(QFile::exists(arquivo));
    // escolhas stays 0 because the export is refused before the file dialog.
    EXPECT_EQ(escolhas, 0);
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains("Visualizar")) << erros[0].toStdString();
    EXPECT_TRUE(mensagens.isEmpty());
    erros.clear();

    // Computed for what the window shows, the report holds 104's position
    // and 104's values.
    form->BitBtn1Click();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(" ").toStdString();
    ASSERT_EQ(g->rowCount(), 13);
    form->BitBtn4Click();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(" ").toStdString();
    EXPECT_EQ(mensagens, QStringList{"Arquivo exportado"});
    // The expected values use the choices Indexar left (classical, Penman-Monteith, Linacre) and a
    // capacity of 100.
    TEvaporacaoLiquida esperado(&dao);
    esperado.CAD = 100;
    ASSERT_TRUE(esperado.CalcularVariaveis(104, 2004, 600, -14.25L, meClassico, etoPenmanMonteith, elaLinacre));
    const TPlanilha p(arquivo);
    // Row 2 holds the position: latitude in column 6, longitude in 8, altitude in 10.
    EXPECT_DOUBLE_EQ(p.Celula(2, 6).Valor, -14.25);
    EXPECT_DOUBLE_EQ(p.Celula(2, 8).Valor, -45.5);
    EXPECT_DOUBLE_EQ(p.Celula(2, 10).Valor, 600);
    EXPECT_EQ(p.Celula(5, 2).Texto, form->LinhaMetodo());
    EXPECT_EQ(p.Celula(6, 2).Texto, "ETo");
    for (int mes = 1; mes <= 12; ++mes) {
        EXPECT_EQ(p.Celula(6 + mes, 1).Texto, QDate(2004, mes, 1).toString(Qt::ISODate));  // a date cell
        // A tolerance of 0.051 lets the exported values differ from the full ones by a one-decimal
        // rounding.
        EXPECT_NEAR(p.Celula(6 + mes, 2).Valor, double(esperado.ETo[mes - 1]), 0.051) << mes;
        EXPECT_NEAR(p.Celula(6 + mes, 5).Valor, double(esperado.EL[mes - 1]), 0.051) << mes;
    }

    // Another station chosen after the computation: its position is shown,
    // the grid is still 104's, and the export refuses it.
    QFile::remove(arquivo);
    mensagens.clear();
    Selecionar(form->CBestacao, "101");
    form->CBestacaoChange();
    form->BitBtn4Click();
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(erros.size(), 1);
    EXPECT_TRUE(mensagens.isEmpty());
}

// Whatever leaves the grid without a value, "Exportar" writes nothing, does
// not say "Arquivo exportado" and leaves the window open: a period that
// starts after its end (as "Indexar" leaves it when the end year chosen was
// before the last year), a station's years without their series, a point
// without stored results.
TEST_F(Form3Test, ExportRefusesAnInvertedPeriodAndAGridWithoutValues)
{
    Estacao(101, -20, -45, 700);
    Ano(101, 1990);
    const QString arquivo = EscolherSempre("clima.xlsx");
    // Each case builds the grid its own way, gives how many errors computing it should show, and
    // gives the text the refusal must contain.
    const struct {
        const char* caso;
        std::function<void()> calcular;
        int errosDoCalculo;
        const char* motivo;
    } casos[] = {
        {"Indexar after an end year before the last",
         [&] {
             // End year 1982 before Indexar; Indexar moves the start to 2004 and keeps the end, so
             // Visualizar reports the inverted period once.
             Selecionar(form->CBAnoFim, "1982");
             form->BitBtn3Click();
             EXPECT_EQ(form->CBanoInicio->currentText(), "2004");
             EXPECT_EQ(form->CBAnoFim->currentText(), "1982");
             form->BitBtn1Click();
         },
         1, "começa em 2004, depois do seu fim em 1982"},
        {"station years without series",
         [&] {
             // 101 has climate rows only for 1990, so 1991 and 1992 compute without error but
             // leave every cell empty.
             Selecionar(form->CBestacao, "101");
             form->CBestacaoChange();
             Selecionar(form->CBanoInicio, "1991");
             Selecionar(form->CBAnoFim, "1992");
             form->BitBtn1Click();
         },
         0, "Nenhum valor foi calculado"},
        {"a point without stored results",
         [&] {
             // No climate rows exist for 1995, so there is nothing stored to interpolate for the
             // typed point.
             form->EDlat->setText("-20,5");
             form->EDlong->setText("-44,5");
             Selecionar(form->CBanoInicio, "1995");
             Selecionar(form->CBAnoFim, "1995");
             form->BitBtn1Click();
         },
         0, "Nenhum valor foi calculado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Executar resets the choices each time, so each case starts from the opening state.
        form->Executar();
        mensagens.clear();
        erros.clear();
        c.calcular();
        ASSERT_EQ(erros.size(), c.errosDoCalculo) << erros.join(" ").toStdString();
        // 0 before the click, so an 8 afterwards could only come from this export.
        form->setResult(0);
        form->BitBtn4Click();
        EXPECT_NE(form->result(), 8) << "a refused export closed the window";
        EXPECT_EQ(erros.size(), c.errosDoCalculo + 1);
        EXPECT_TRUE(!erros.isEmpty() && erros.last().contains(QString::fromUtf8(c.motivo)))
            << erros.join(" ").toStdString();
        EXPECT_FALSE(mensagens.contains("Arquivo exportado"));
        EXPECT_EQ(escolhas, 0);
        EXPECT_FALSE(QFile::exists(arquivo));
    }
}

TEST_F(Form3Test, MethodChoicesStayHiddenAndOpeningResetsThem)
{
    // isVisibleTo(painel) asks whether a box would show inside its panel, whether or not the
    // window itself is shown.
    QWidget* painel = form->EdCAD->parentWidget();
    form->RGmetodo->DefinirItemIndex(meClassico);
    form->RGETLa->DefinirItemIndex(elaTanqueClasseA);
    // Classical with the pan method shows both the capacity and the coefficient boxes.
    form->RGmetodoClick();
    EXPECT_TRUE(form->EdCAD->isVisibleTo(painel));
    EXPECT_TRUE(form->EDcoef->isVisibleTo(painel));
    // Opening resets the choices to Morton, Kohler and Penman-Monteith and hides both boxes again.
    form->Executar();
    EXPECT_EQ(form->RGmetodo->ItemIndex(), meMorton);
    EXPECT_EQ(form->RGETLa->ItemIndex(), elaKohler);
    EXPECT_EQ(form->RGETo->ItemIndex(), etoPenmanMonteith);
    EXPECT_FALSE(form->EdCAD->isVisibleTo(painel));
    EXPECT_FALSE(form->EDcoef->isVisibleTo(painel));
    form->show();
    EXPECT_FALSE(form->RGmetodo->isVisible());  // the user never sees them
    // The year combos open on 1950 and 2004, and the empty grid has a header and twelve month rows
    // ending at "Dez".
    EXPECT_EQ(form->CBanoInicio->currentText(), "1950");
    EXPECT_EQ(form->CBAnoFim->currentText(), "2004");
    EXPECT_EQ(form->StringGrid1->rowCount(), 13);
    EXPECT_EQ(form->StringGrid1->item(12, 0)->text(), "Dez");
}

}  // namespace
