// Points of interest, the locate dialog and the regional equations: the
// rules as functions and the forms over a real SQLite file.
#include "torvelin/PontosInteresse.h"
#include "torvelin/dtmPersistencia.h"

#include "halvium/Seta.h"
#include "merrowin/Numeros.h"
#include "telvarn/GIS.h"
#include "telvarn/GISElementos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Collects the messages a form would show, so a test can count them and check their kind and text.
// The closure from Gancho captures this, so the Mensagens object must still exist whenever the
// form calls it.
struct Mensagens {
    QList<QPair<TMsgDlgType, QString>> lista;
    TMostrarMensagem Gancho()
    {
        return [this](TMsgDlgType t, const QString& s) { lista.append({t, s}); };
    }
};

// Gives each test its own temporary folder, with the four database paths of the DAO pointing
// inside it, so no test sees rows stored by another.
class ComBanco : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the test stops here, before any database path
        // is set.
        ASSERT_TRUE(dir.isValid());
        dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
        dao.AtribuirCaminhoBancoVimbrel(dir.filePath("vimbrel.mdb"));
        dao.AtribuirCaminhoBancoKestwin(dir.filePath("kestwin.mdb"));
        dao.AtribuirCaminhoBancoDolmir(dir.filePath("dolmir.mdb"));
    }
    // Reads the single value a counting query returns and converts it to an integer.
    qint64 Contar(TBancoDeDados& b, const QString& sql) { return LerInteiro(b.ValorUnico(sql)); }
    // Adds a regional equation Q = a·A^b with its r², binding the values to the placeholders in
    // order.
    void Equacao(const QString& nome, double a, double b, double r2)
    {
        dao.Conexao().ExecutarComando("INSERT INTO VazaoCaracteristica (nome, a, b, r2) VALUES (?, ?, ?, ?)",
                                      {nome, a, b, r2});
    }

    // Members are destroyed in reverse order, so the DAO goes before the folder that holds its
    // files is removed.
    QTemporaryDir dir;
    TdtmDAO dao;
    // Kept for the whole test, so the texts compared below use a comma, as in "100,00".
    TSeparadorDecimalTemporario sep{QChar(',')};
};

}  // namespace

TEST(FaixaArea, BoundsOnTheNumber)
{
    struct Caso {
        double area;
        TFaixaArea esperado;
    };
    // Both limits are inclusive: 25 and 597 are inside. 24.999 and 597.001 fall outside, so the
    // area is not rounded to two places first. NaN compares false with both limits and is expected
    // below.
    const Caso casos[] = {{24.99, TFaixaArea::Abaixo},   {25.00, TFaixaArea::Dentro},
                          {597.00, TFaixaArea::Dentro},  {597.01, TFaixaArea::Acima},
                          {24.999, TFaixaArea::Abaixo},  {597.001, TFaixaArea::Acima},
                          {std::nan(""), TFaixaArea::Abaixo}, {0.0, TFaixaArea::Abaixo}};
    for (const Caso& c : casos)
        EXPECT_EQ(VerificarFaixaArea(c.area), c.esperado) << c.area;
    // The message writes the area with the separator in force: 24.99 becomes "24,99".
    TSeparadorDecimalTemporario sep(QChar(','));
    EXPECT_EQ(MensagemFaixaArea(24.99), "Ponto com área de drenagem 24,99 Km2, abaixo do limite inferior para "
                                        "cálculo das vazões características que é de 25 km2");
    EXPECT_EQ(MensagemFaixaArea(597.01), "Ponto com área de drenagem 597,01 Km2, acima do limite superior para "
                                         "cálculo das vazões características que é de 597 km2");
    EXPECT_TRUE(MensagemFaixaArea(100).isEmpty());
}

TEST(VazaoCaracteristica, FlowTextTable)
{
    TSeparadorDecimalTemporario sep(QChar(','));
    // Q = a·A^b, never (a·A)^b (which gives 4,26, 2,89 and 7,07 for the
    // first three rows).
    struct Caso {
        double a, b, area;
        const char* esperado;
    };
    // Worked case: 100^0.9 ≈ 63.096, and 0.05 × 63.096 ≈ 3.155, shown as "3,15". 25^0.5 = 5 and 2
    // × 5 gives "10,00". A zero a, b or area gives "0" with no decimals, even for b = 0, where
    // a·A^0 would be 0.05. 500^1000 overflows to infinity.
    const Caso casos[] = {
        {0.05, 0.9, 100.0, "3,15"},
        {0.0123, 0.75, 334.93, "0,96"},
        {2.0, 0.5, 25.0, "10,00"},
        {0.05, 0.0, 100.0, "0"},
        {0.0, 0.9, 100.0, "0"},
        {0.05, 0.9, 0.0, "0"},
        // A negative or endless flow: an empty cell, never "nan" or "inf".
        {-0.05, 0.9, 100.0, ""},
        {0.05, 0.9, -100.0, ""},
        {10.0, 1000.0, 500.0, ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TextoVazaoCaracteristica(c.a, c.b, c.area), c.esperado) << c.a << " " << c.b << " " << c.area;
    // The text overload reads a and b with the comma separator; an unreadable text gives an empty
    // cell.
    EXPECT_EQ(TextoVazaoCaracteristica("0,05", "0,9", 100.0), "3,15");
    EXPECT_EQ(TextoVazaoCaracteristica("x", "0,9", 100.0), "");
}

TEST(PosicaoDigitada, NumbersAndRanges)
{
    // Zero-initialised, so no field keeps an old value between calls.
    TGISPosicao p{};
    QString erro;
    // A comma and a dot are both read as the decimal mark.
    ASSERT_TRUE(LerPosicaoDigitada("-22,7583", "-44.5", p, erro));
    EXPECT_EQ(p.Lat, RoundInt(-22.7583 * 3600));
    // Positions are held in seconds of arc: -44.5 × 3600 = -160200.
    EXPECT_EQ(p.Long, -160200);
    // In turn: a non-number, an empty longitude, a latitude past 90, a longitude past -180, and
    // the text "nan". Each case must fail and leave a message in erro.
    for (auto [lat, lon] : {std::pair{"abc", "1"}, {"1", ""}, {"90.5", "0"}, {"0", "-180.01"}, {"nan", "0"}}) {
        // Cleared for each case, so a non-empty erro comes from that case alone.
        erro.clear();
        EXPECT_FALSE(LerPosicaoDigitada(lat, lon, p, erro)) << lat << " " << lon;
        EXPECT_FALSE(erro.isEmpty());
    }
}

TEST_F(ComBanco, NewPointWithBadTextStaysOpenAndStoresNothing)
{
    TNovoPontoInteresse dlg(nullptr, &dao);
    Mensagens msgs;
    dlg.Mensagem = msgs.Gancho();
    int cliques = 0;
    // Stands in for the modal run of the dialog. The lambda plays the user: it types, clicks OK,
    // and returns the result the accepted click left on the dialog.
    dlg.Mostrar = [&] {
        dlg.EdCodigo->setText("77");
        dlg.EdNome->setText("Nova");
        dlg.EdArea->setText("12,x");
        dlg.EdLat->setText("-13,5");
        dlg.EdLong->setText("-44");
        dlg.EdAlt->setText("500");
        EXPECT_FALSE(dlg.BitBtn1Click());  // bad area: message, still open
        ++cliques;
        dlg.EdArea->setText("12,5");
        EXPECT_TRUE(dlg.BitBtn1Click());
        return dlg.result();
    };
    // Incluir is true only when the dialog was accepted and the station stored.
    EXPECT_TRUE(dlg.Incluir());
    EXPECT_EQ(cliques, 1);
    ASSERT_EQ(msgs.lista.size(), 1);
    EXPECT_EQ(msgs.lista[0].first, mtError);
    TEstacaoDrenagem lido;
    // Station 77 is stored with the area "12,5" read as 12.5.
    ASSERT_TRUE(dao.LocalizarEstacao(77, &lido));
    EXPECT_DOUBLE_EQ(lido.AreaDrenagem, 12.5);

    // A bad code: nothing stored when the dialog is then cancelled.
    dlg.Mostrar = [&] {
        dlg.EdCodigo->setText("7x");
        EXPECT_FALSE(dlg.BitBtn1Click());
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(dlg.Incluir());
    EXPECT_EQ(Contar(dao.Conexao(), "SELECT COUNT(*) FROM Estacao"), 1);
}

TEST_F(ComBanco, AlterReadsOnlyStationAndDamRowsAndNeverFreesTheCallersPoint)
{
    // A station with a start date and no end date; the lambda is called at once to build it.
    dao.InserirPonto([] {
        TEstacaoDrenagem p;
        p.Id = 5;
        p.Nome = "Posto 5";
        p.AreaDrenagem = 100;
        p.Tipo = tpPosto;
        p.PeriodoEscalaInicio = DateToSerial(QDate(1990, 1, 1));
        return p;
    }());
    dao.Conexao().ExecutarComando(
        "INSERT INTO tb_pontos (RegistroID, Removido, id_Estacao, Nom_Nome, tipo) VALUES (1, 0, 5, 'Amostra', 1)");
    TNovoPontoInteresse dlg(nullptr, &dao);
    TformAreaDrenagem form(nullptr, &dao);
    // The grid's alter command opens this dialog on the selected row.
    form.Entrada = &dlg;
    Mensagens msgs;
    form.Mensagem = msgs.Gancho();
    form.FormShow();
    ASSERT_GE(form.StringGrid1->rowCount(), 2);
    EXPECT_EQ(form.StringGrid1->item(0, 8)->text(), "Desativação");
    // The station row has no end date: its cell stays unwritten.
    int linhaPosto = -1, linhaPoco = -1;
    // Row 0 is the header; column 2 holds the type's name.
    for (int r = 1; r < form.StringGrid1->rowCount(); ++r) {
        if (form.StringGrid1->item(r, 2)->text() == "Posto")
            linhaPosto = r;
        if (form.StringGrid1->item(r, 2)->text() == "Amostra de Água")
            linhaPoco = r;
    }
    ASSERT_GT(linhaPosto, 0);
    EXPECT_EQ(form.StringGrid1->item(linhaPosto, 8), nullptr);

    int aberturas = 0;
    dlg.Mostrar = [&] {
        ++aberturas;
        EXPECT_EQ(dlg.windowTitle(), "Alterar Ponto de Interesse");
        EXPECT_FALSE(dlg.EdCodigo->isEnabled());
        dlg.EdNome->setText("Posto Cinco");
        EXPECT_TRUE(dlg.BitBtn1Click());
        return dlg.result();
    };
    // The sample row is checked only when the grid lists it.
    if (linhaPoco > 0) {
        form.StringGrid1->setCurrentCell(linhaPoco, 0);
        form.btnAlterarClick();
        EXPECT_EQ(aberturas, 0);  // a water sample is not rewritten as a reservoir
        EXPECT_EQ(msgs.lista.size(), 1);
    }
    form.StringGrid1->setCurrentCell(linhaPosto, 0);
    form.btnAlterarClick();
    EXPECT_EQ(aberturas, 1);
    TEstacaoDrenagem lido;
    ASSERT_TRUE(dao.LocalizarEstacao(5, &lido));
    EXPECT_EQ(lido.Nome, "Posto Cinco");
    // Renaming the station writes no dam row.
    EXPECT_EQ(Contar(dao.ConexaoKestwin(), "SELECT COUNT(*) FROM reservatorios"), 0);

    // Alterar keeps a point it was given; Incluir then makes its own and
    // leaves the given one alone.
    TEstacaoDrenagem meu;
    meu.Id = 9;
    // Rejecting ends both Alterar and Incluir without storing anything.
    dlg.Mostrar = [] { return int(QDialog::Rejected); };
    dlg.Alterar(&meu);
    EXPECT_EQ(dlg.Ponto(), &meu);
    dlg.Incluir();
    EXPECT_NE(dlg.Ponto(), &meu);
    EXPECT_EQ(meu.Id, 9);
}

TEST_F(ComBanco, EquationWindowAndRegister)
{
    // The negative a of "Neg" makes its flow an empty cell in the window.
    Equacao("Q95", 0.05, 0.9, 0.8);
    Equacao("Q7,10", 0.02, 0.0, 0.7);
    Equacao("Neg", -0.05, 0.9, 0.7);
    TfrmEquacoes eq(nullptr, &dao);
    Mensagens msgs;
    eq.Mensagem = msgs.Gancho();
    int aberturas = 0;
    eq.Mostrar = [&] {
        eq.FormActivate();
        return ++aberturas;
    };
    // With no area the point is off the drainage network. 24.99 and 597.01 are out of range. Each
    // case gives one message and opens no window.
    eq.VerificarArea(TPoint{1, 2}, std::nullopt);
    eq.VerificarArea(TPoint{1, 2}, 24.99);
    eq.VerificarArea(TPoint{1, 2}, 597.01);
    EXPECT_EQ(aberturas, 0);
    ASSERT_EQ(msgs.lista.size(), 3);
    EXPECT_EQ(msgs.lista[0].second, "Ponto localizado fora da hidrografia");
    // 25 is the inclusive lower limit, so both of these open the window. Mostrar calls
    // FormActivate the way a modal run would.
    eq.VerificarArea(TPoint{1, 2}, 25.0);
    eq.VerificarArea(TPoint{1, 2}, 100.0);
    EXPECT_EQ(aberturas, 2);
    EXPECT_EQ(eq.edArea->text(), "100,00");
    // One label column plus one column per equation.
    ASSERT_EQ(eq.StringGrid1->columnCount(), 4);
    EXPECT_EQ(eq.StringGrid1->item(1, 0)->text(), "Vazão (m3/s)");
    EXPECT_EQ(eq.StringGrid1->item(0, 1)->text(), "Q95");
    // 0.05 × 100^0.9 gives "3,15"; "Q7,10" has b = 0 and gives "0"; "Neg" gives "".
    EXPECT_EQ(eq.StringGrid1->item(1, 1)->text(), "3,15");
    EXPECT_EQ(eq.StringGrid1->item(1, 2)->text(), "0");
    EXPECT_EQ(eq.StringGrid1->item(1, 3)->text(), "");

    TfrmCadastroEquacoes cad(nullptr, &dao);
    cad.Mensagem = msgs.Gancho();
    cad.FormActivate();
    // A header row and the three equations; the first equation is selected on activation.
    ASSERT_EQ(cad.StringGrid1->rowCount(), 4);
    EXPECT_EQ(cad.edNome->text(), "Q95");
    cad.edA->setText("0,06");
    // Writes the fields into the selected grid row only. The database is written by BitBtn1Click,
    // as the reads of column a show.
    cad.btnAlterarClick();
    // A bad text in a later row: nothing is written, not even the first row.
    cad.StringGrid1->setCurrentCell(3, 0);
    cad.edB->setText("abc");
    cad.btnAlterarClick();
    msgs.lista.clear();
    // The bad b fails the whole save, so the 0.06 entered for Q95 is not stored either.
    EXPECT_FALSE(cad.BitBtn1Click());
    EXPECT_EQ(msgs.lista.size(), 1);
    EXPECT_DOUBLE_EQ(LerReal(dao.Conexao().ValorUnico("SELECT a FROM VazaoCaracteristica WHERE nome = 'Q95'")), 0.05);
    cad.edB->setText("0,5");
    cad.btnAlterarClick();
    EXPECT_TRUE(cad.BitBtn1Click());
    EXPECT_DOUBLE_EQ(LerReal(dao.Conexao().ValorUnico("SELECT a FROM VazaoCaracteristica WHERE nome = 'Q95'")), 0.06);
    EXPECT_DOUBLE_EQ(LerReal(dao.Conexao().ValorUnico("SELECT b FROM VazaoCaracteristica WHERE nome = 'Neg'")), 0.5);
}

// A map of one river, along the parallel of 10 degrees south from 45 to 44
// degrees west, fitted and drawn; the layer holding it.
TGISCamada* MapaDeUmRio(TGis& gis)
{
    // Sized before FitToWindow, so the fit uses 400 × 300.
    gis.resize(400, 300);
    auto* camada = new TGISCamada("Hidrografia");
    auto* linha = new TGISLinha;
    linha->Informacoes.Adicionar("Nome", "Rio");
    linha->Pen.Largura = 3;
    // In seconds of arc: -36000 is 10° S, -162000 is 45° W and -158400 is 44° W.
    linha->Partes.Add(new TGISPosicaoList(QVector<TGISPosicao>{{-36000, -162000}, {-36000, -158400}}));
    linha->CalcularLimites();
    camada->Objetos.Add(linha);
    gis.Camadas().Add(camada);
    gis.FitToWindow();
    gis.Desenhar();
    return camada;
}

TEST_F(ComBanco, FlowStationGridShowsEveryMonthUnderItsHeading)
{
    // Station 40 starts in March 2001 with a row of the 15th and misses May;
    // station 41 holds only December 2002.
    auto vazao = [&](int id, int estacao, const QDate& data, double media) {
        // The date goes through the connection's date parameter, so it matches the column's stored
        // form.
        dao.Conexao().ExecutarComando("INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Data, Media,"
                                      " OrigemInformacao, Removido) VALUES (?, ?, ?, ?, 0, 0)",
                                      {id, estacao, dao.Conexao().ParametroData(data), media});
    };
    vazao(1, 40, QDate(2001, 3, 15), 3.5);
    vazao(2, 40, QDate(2001, 4, 1), 4.5);
    vazao(3, 40, QDate(2001, 6, 30), 6.5);
    vazao(4, 41, QDate(2002, 12, 1), 12.5);
    TTelaEstacoesFluviometricas tela(nullptr, &dao);
    tela.cbxAnoInicio->setCurrentText("2001");
    tela.cbxAnoTermino->setCurrentText("2002");
    tela.btnAtualizarClick();
    QTableWidget* g = tela.StringGrid1;
    // The header row plus one row per station.
    ASSERT_EQ(g->rowCount(), 3);
    // March 2001 to December 2002 is 22 months, in columns 3 to 24, giving 25 columns in all. The
    // months begin at the first month with data, not in January.
    ASSERT_EQ(g->columnCount(), 25);
    // A cell that was never written reads as empty text.
    auto texto = [&](int l, int c) { return g->item(l, c) ? g->item(l, c)->text() : QString(); };
    EXPECT_TRUE(texto(0, 3).endsWith(" - 2001"));
    EXPECT_TRUE(texto(0, 24).endsWith(" - 2002"));
    EXPECT_EQ(texto(1, 0), "40");
    EXPECT_EQ(texto(1, 1), "");
    // The row of the 15th still lands in the March column.
    EXPECT_EQ(texto(1, 3), "3,50");  // March 2001
    EXPECT_EQ(texto(1, 4), "4,50");
    EXPECT_EQ(texto(1, 5), "");      // May missing
    EXPECT_EQ(texto(1, 6), "6,50");
    EXPECT_EQ(texto(2, 0), "41");
    EXPECT_EQ(texto(2, 1), "");
    EXPECT_EQ(texto(2, 24), "12,50");  // December 2002
    // The station's name keeps the grid's own colour.
    EXPECT_EQ(g->item(1, 0)->foreground(), QTableWidgetItem().foreground());
}

TEST(LocalizarTrecho, MarkerLeavesItsLayerUnfreed)
{
    TGis gis;
    TGISCamada* camada = MapaDeUmRio(gis);

    TLocalizarTrecho dlg;
    Mensagens msgs;
    dlg.Mensagem = msgs.Gancho();
    dlg.AtribuirGis(&gis);
    dlg.edLat->setText("-10");
    // OK stays disabled while the longitude is empty.
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    dlg.EdLong->setText("abc");
    // Any text enables OK; whether it is a number is checked on the click.
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    EXPECT_FALSE(dlg.btnOkClick());
    EXPECT_EQ(msgs.lista.size(), 1);
    dlg.EdLong->setText("-44,5");
    EXPECT_TRUE(dlg.btnOkClick());
    EXPECT_TRUE(dlg.btnOkClick());  // a second OK does not insert the marker twice
    int vezes = 0;
    // Counts the marker by pointer identity among the layer's objects.
    for (TGISObjeto* o : camada->Objetos)
        vezes += o == dlg.Marcador();
    EXPECT_LE(vezes, 1);
    // Closing takes the marker off the layer and hides the arrow.
    dlg.FormClose();
    for (TGISObjeto* o : camada->Objetos)
        EXPECT_NE(o, dlg.Marcador());
    EXPECT_FALSE(gis.Seta()->Visivel());
}

// Counts the paintings of a widget.
class ContadorPinturas : public QObject {
public:
    int Pinturas = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Counts only. Returning false lets every event, paints included, reach the map.
        Pinturas += e->type() == QEvent::Paint;
        return false;
    }
};

// Closing the locate dialog with "Cancelar" or with Escape hides the arrow
// and repaints the map at once: the picture on the screen holds neither the
// arrow nor the marker, as a fresh drawing of the map would.
TEST(LocalizarTrecho, ClosingRepaintsTheMapWithoutTheArrow)
{
    // Each way of closing runs on its own fresh map and dialog.
    const std::pair<const char*, std::function<void(TLocalizarTrecho&)>> fechamentos[] = {
        {"Cancelar", [](TLocalizarTrecho& d) { QTest::mouseClick(d.btnCancelar, Qt::LeftButton); }},
        {"Escape", [](TLocalizarTrecho& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const auto& [nome, fechar] : fechamentos) {
        SCOPED_TRACE(nome);
        TGis gis;
        TGISCamada* camada = MapaDeUmRio(gis);
        // The white background is what the arrow's centre must show after closing.
        gis.AtribuirCor(0xFFFFFF);
        // The main window's arrow.
        gis.Seta()->AtribuirRaio(25);
        gis.Seta()->AtribuirBrush(QBrush(Qt::red));
        gis.Seta()->AtribuirVisivel(false);
        gis.Rotulos.append("Nome");  // the hit test takes labelled objects
        gis.show();
        // Waits until the map is on screen, so the grabs below hold a painted picture.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&gis));

        TLocalizarTrecho dlg;
        Mensagens msgs;
        dlg.Mensagem = msgs.Gancho();
        dlg.AtribuirGis(&gis);
        dlg.show();
        dlg.edLat->setText("-10");
        dlg.EdLong->setText("-44,5");
        ASSERT_TRUE(dlg.btnOkClick());
        ASSERT_TRUE(gis.Seta()->Visivel());
        ASSERT_TRUE(camada->Objetos.IndexOf(dlg.Marcador()) >= 0) << "the marker is not on the map";
        // The arrow's centre in map pixels, read before closing hides the arrow.
        const QPoint centroSeta(gis.Seta()->Centro().X, gis.Seta()->Centro().Y);
        const QImage comSeta = gis.grab().toImage();
        ASSERT_EQ(comSeta.pixelColor(centroSeta), QColor(Qt::red)) << "the arrow is not drawn";

        ContadorPinturas contador;
        // The filter spans only the close, so the paints it counts come from closing.
        gis.installEventFilter(&contador);
        fechar(dlg);
        gis.removeEventFilter(&contador);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_FALSE(gis.Seta()->Visivel());
        EXPECT_LT(camada->Objetos.IndexOf(dlg.Marcador()), 0);
        EXPECT_GE(contador.Pinturas, 1) << "the map was not repainted";
        const QImage aoFechar = gis.grab().toImage();
        EXPECT_EQ(aoFechar.pixelColor(centroSeta), QColor(Qt::white)) << "the arrow stays on the map";
        // What the screen shows is the map drawn afresh.
        gis.Desenhar();
        // Equal only if the picture shown after closing is as current as a fresh drawing.
        EXPECT_TRUE(aoFechar == gis.grab().toImage()) << "the map shows an old picture";
        // Guards against both pictures being empty or alike for another reason.
        EXPECT_FALSE(comSeta == aoFechar);
        EXPECT_TRUE(msgs.lista.isEmpty());
    }
}
