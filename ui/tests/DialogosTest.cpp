/*
 * Drives the program's dialogs under a live Qt application: the progress dialog, the wait cursor,
 * the selection dialog and the position entry form. The selection tests queue a zero-delay timer
 * before calling the modal Executar. That callback then runs inside the dialog's own event loop,
 * inspects the form and closes it. The position tests use a fixture that collects error messages
 * through MostrarErro instead of showing a box. It also restores the global UNIDADE_POSICAO after
 * each test.
 */
#include "halvium/CursorEspera.h"
#include "halvium/DialogoSelecao.h"
#include "halvium/DlgProgresso.h"
#include "halvium/InputLatLong.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// U+00BA rather than U+00B0; the edits' texts are compared against strings built from it, so the
// masks must use the same character.
const QString G = QString(QChar(0x00BA));  // º

// "DDºMM'SS''H" from "DDMMSSH" (and DDD for longitudes).
QString Grau(const QString& d, const QString& m, const QString& s, QChar h)
{
    // For example, Grau("23","45","10",'S') gives 23º45'10''S, 11 characters; a three-digit degree
    // gives 12.
    return d + G + m + QLatin1Char('\'') + s + QStringLiteral("''") + h;
}
}  // namespace

TEST(DlgProgresso, BarAndButtonFollowTheLimitsAndTheCancelFlag)
{
    // With limits 0 to 1 and no cancel, neither the bar nor the button is shown; only the label
    // is.
    TDlgProgresso sem(0, 1, QStringLiteral("Aguarde"), false);
    EXPECT_TRUE(sem.pgb->isHidden());
    EXPECT_TRUE(sem.btnCancelar->isHidden());
    EXPECT_EQ(sem.lblTexto->text(), QStringLiteral("Aguarde"));

    TDlgProgresso com(0, 2, QStringLiteral("Lendo"), true);
    EXPECT_FALSE(com.pgb->isHidden());
    EXPECT_FALSE(com.btnCancelar->isHidden());
    EXPECT_EQ(com.btnCancelar->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(com.pgb->minimum(), 0);
    EXPECT_EQ(com.pgb->maximum(), 2);
    EXPECT_EQ(com.pgb->value(), 0);
    // Nothing else of the program takes input while it is up.
    EXPECT_EQ(com.windowModality(), Qt::ApplicationModal);

    // Limits as large as 65535 are kept, and the start argument becomes the bar's position.
    TDlgProgresso grande(100, 65535, QStringLiteral("x"), false);
    EXPECT_EQ(grande.pgb->maximum(), 65535);
    EXPECT_EQ(grande.pgb->value(), 100);

    // Shown so that key and click events reach it.
    com.show();
    com.Atualizar(1, QStringLiteral("Passo 1"));
    EXPECT_EQ(com.pgb->value(), 1);
    EXPECT_EQ(com.lblTexto->text(), QStringLiteral("Passo 1"));
    // Without a text argument the label keeps its previous text.
    com.Atualizar(2);
    EXPECT_EQ(com.pgb->value(), 2);
    EXPECT_EQ(com.lblTexto->text(), QStringLiteral("Passo 1"));
    // New limits keep a position that still fits inside them.
    com.Configurar(0, 10);
    EXPECT_EQ(com.pgb->maximum(), 10);
    EXPECT_EQ(com.pgb->value(), 2);
    // Positions outside the limits show the nearest end, as new limits do.
    com.Atualizar(20);
    EXPECT_EQ(com.pgb->value(), 10);
    com.Configurar(0, 5);
    EXPECT_EQ(com.pgb->value(), 5);
    // Raising the minimum above the position moves the position up to 8.
    com.Configurar(8, 12);
    EXPECT_EQ(com.pgb->value(), 8);

    EXPECT_FALSE(com.Cancelado);
    QTest::keyClick(&com, Qt::Key_Escape);  // does not end the task's dialog
    // Escape would reject a plain QDialog; this one stays visible, so only the button can set
    // Cancelado.
    EXPECT_TRUE(com.isVisible());
    com.btnCancelar->click();
    EXPECT_TRUE(com.Cancelado);
}

TEST(DlgProgresso, CentredOnTheMainWindowWithoutAParent)
{
    // The dialog has no parent, yet it centres on the shown main window; two pixels allow for
    // rounding of frame sizes.
    QMainWindow principal;
    principal.setGeometry(40, 60, 600, 400);
    principal.show();
    TDlgProgresso dlg(0, 10, QStringLiteral("Aguarde"), true);
    dlg.show();
    const QPoint delta = dlg.frameGeometry().center() - principal.frameGeometry().center();
    EXPECT_LE(delta.manhattanLength(), 2) << delta.x() << "," << delta.y();
}

TEST(CursorEspera, RestoresThePreviousCursor)
{
    // No override cursor at the start, so the last check can tell that the previous state, none,
    // came back.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        // Construction pushes a wait cursor, and leaving the block must pop it.
        TCursorEspera espera;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- selection -------------------------------------------------------------

namespace {
// Runs Executar and, once the form is up, records the check states and
// closes it with `fechar`.
bool Executar(TDialogSelecao& d, TTipoValorSelecao inicial, std::function<void(TfrmSelecionar*)> fechar,
              QList<Qt::CheckState>* estados = nullptr, QString* titulo = nullptr)
{
    // Executar runs its own modal loop and returns only when the form closes, so the inspection is
    // queued on a zero timer that fires inside that loop. The lambda captures d and the out
    // pointers by reference; they outlive it because Executar returns only after fechar has closed
    // the form.
    QTimer::singleShot(0, [&] {
        // Formulario gives the form that Executar built for this run.
        TfrmSelecionar* f = d.Formulario();
        if (estados)
            for (int i = 0; i < f->clbItems->count(); ++i)
                *estados << f->clbItems->item(i)->checkState();
        if (titulo)
            *titulo = f->windowTitle();
        // fechar must end the modal loop, or Executar never returns.
        fechar(f);
    });
    return d.Executar(inicial);
}

void MarcarEConfirmar(TfrmSelecionar* f)
{
    // Checks the third item, C in every list used here, before accepting.
    f->clbItems->item(2)->setCheckState(Qt::Checked);
    f->btnOK->click();
}
}  // namespace

TEST(DialogSelecao, InitialStatesByKind)
{
    TDialogSelecao d;
    d.Disponiveis = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    d.Selecionados = {QStringLiteral("b"), QStringLiteral("Z")};
    const auto C = Qt::Checked, U = Qt::Unchecked, P = Qt::PartiallyChecked;
    struct Caso {
        TTipoValorSelecao inicial;
        QList<Qt::CheckState> estados;
    };
    const Caso casos[] = {
        // "b" matches "B" without case; "Z" is not offered and changes nothing.
        {tvsAutomatico, {U, C, U}},
        {tvsChecado, {C, C, C}},
        {tvsNaoChecado, {U, U, U}},
        {tvsDesconhecido, {P, P, P}},
    };
    // The same dialog is reused for every kind. Rejecting keeps Selecionados, so each run starts
    // from b and Z.
    for (const Caso& c : casos) {
        QList<Qt::CheckState> estados;
        QString titulo;
        // Rejecting makes Executar return false; the default title shows because Titulo is unset.
        EXPECT_FALSE(Executar(d, c.inicial, [](TfrmSelecionar* f) { f->reject(); }, &estados, &titulo));
        EXPECT_EQ(estados, c.estados) << int(c.inicial);
        EXPECT_EQ(titulo, QStringLiteral("Selecionar Itens"));
    }
}

TEST(DialogSelecao, OkReturnsTheCheckedItemsInListOrder)
{
    TDialogSelecao d;
    d.Titulo = QStringLiteral("Servidores");
    d.Disponiveis = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    d.Selecionados = {QStringLiteral("B")};
    QString titulo;
    // Starting with B checked and adding C, OK writes back B then C in the list's order, not the
    // order of checking.
    EXPECT_TRUE(Executar(d, tvsAutomatico, MarcarEConfirmar, nullptr, &titulo));
    EXPECT_EQ(titulo, QStringLiteral("Servidores"));
    EXPECT_EQ(d.Selecionados, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));

    // Grey items are not checked ones.
    EXPECT_TRUE(Executar(d, tvsDesconhecido, MarcarEConfirmar));
    EXPECT_EQ(d.Selecionados, QStringList{QStringLiteral("C")});
}

TEST(DialogSelecao, CancelTwiceLeavesTheSelectionUnchanged)
{
    TDialogSelecao d;
    d.Disponiveis = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    d.Selecionados = {QStringLiteral("A")};
    // Both ways of cancelling first change a check, so that any leak of the change into
    // Selecionados would show.
    auto cancelarComBotao = [](TfrmSelecionar* f) {
        f->clbItems->item(2)->setCheckState(Qt::Checked);
        f->BitBtn1->click();
    };
    auto cancelarComEscape = [](TfrmSelecionar* f) {
        f->clbItems->item(1)->setCheckState(Qt::Checked);
        QTest::keyClick(f, Qt::Key_Escape);
    };
    EXPECT_FALSE(Executar(d, tvsChecado, cancelarComBotao));
    EXPECT_FALSE(Executar(d, tvsChecado, cancelarComEscape));
    EXPECT_EQ(d.Selecionados, QStringList{QStringLiteral("A")});
    // With every item starting unchecked, checking C and confirming gives just C, replacing A.
    EXPECT_TRUE(Executar(d, tvsNaoChecado, MarcarEConfirmar));
    EXPECT_EQ(d.Selecionados, QStringList{QStringLiteral("C")});
}

TEST(DialogSelecao, GreyStateIsOfferedToTheUserOnlyWhenAllowed)
{
    TDialogSelecao d;
    d.Disponiveis = {QStringLiteral("A")};
    // Filled by lerFlags during each run.
    Qt::ItemFlags flags;
    auto lerFlags = [&flags](TfrmSelecionar* f) {
        flags = f->clbItems->item(0)->flags();
        f->reject();
    };
    Executar(d, tvsAutomatico, lerFlags);
    EXPECT_TRUE(flags & Qt::ItemIsUserCheckable);
    // By default the user can only toggle between checked and unchecked.
    EXPECT_FALSE(flags & Qt::ItemIsUserTristate);
    // tsPermiteCinza lets the user move items through the partial state too.
    d.AtribuirSelecao(tsPermiteCinza);
    Executar(d, tvsAutomatico, lerFlags);
    EXPECT_TRUE(flags & Qt::ItemIsUserTristate);
}

// ---- position entry --------------------------------------------------------

TEST(InputLatLong, LatitudeCorrections)
{
    struct Caso {
        QString entrada, saida;
        bool erro;
    };
    // Each case gives the entry, the corrected text and whether an error was reported. Degrees
    // above 90, or 90 with any minutes or seconds, clamp to 90º00'00'' and keep the hemisphere. A
    // tens digit above 5 in minutes or seconds drops to 5, so 75 becomes 55 and 86 becomes 56. A
    // letter other than N or S becomes S, and a lower-case n is raised with no error.
    const Caso casos[] = {
        {Grau("23", "45", "10", 'S'), Grau("23", "45", "10", 'S'), false},
        {Grau("05", "59", "59", 'N'), Grau("05", "59", "59", 'N'), false},
        {Grau("90", "00", "00", 'N'), Grau("90", "00", "00", 'N'), false},
        {Grau("95", "30", "00", 'N'), Grau("90", "00", "00", 'N'), true},
        {Grau("90", "00", "01", 'S'), Grau("90", "00", "00", 'S'), true},
        {Grau("23", "75", "10", 'X'), Grau("23", "55", "10", 'S'), true},
        {Grau("12", "34", "86", 'N'), Grau("12", "34", "56", 'N'), true},
        {Grau("12", "34", "56", 'n'), Grau("12", "34", "56", 'N'), false},
        // An incomplete entry: blank digits become 0 and count as an error.
        {Grau("1_", "3_", "__", 'N'), Grau("10", "30", "00", 'N'), true},
    };
    for (const Caso& c : casos) {
        QString t = c.entrada;
        // The text is corrected in place; the result is true only for wrong entries, not for a
        // mere change of case.
        EXPECT_EQ(TfrmInputLatLong::CorrigirLatitude(t), c.erro) << c.entrada.toStdString();
        EXPECT_EQ(t, c.saida) << c.entrada.toStdString();
    }
}

TEST(InputLatLong, LongitudeCorrections)
{
    struct Caso {
        QString entrada, saida;
        bool erro;
    };
    // Longitudes clamp to 180º00'00'' and keep the hemisphere, for 181 as much as for 250. Any
    // seconds at 180 degrees are cleared. Minutes or seconds with a tens digit of 6 or 7 drop to
    // 5, and a letter other than E or W, such as S, becomes W.
    const Caso casos[] = {
        {Grau("038", "30", "00", 'W'), Grau("038", "30", "00", 'W'), false},
        {Grau("179", "59", "59", 'E'), Grau("179", "59", "59", 'E'), false},
        {Grau("180", "00", "00", 'E'), Grau("180", "00", "00", 'E'), false},
        {Grau("250", "00", "00", 'E'), Grau("180", "00", "00", 'E'), true},
        {Grau("195", "00", "00", 'E'), Grau("180", "00", "00", 'E'), true},
        {Grau("181", "00", "00", 'W'), Grau("180", "00", "00", 'W'), true},
        {Grau("180", "00", "10", 'E'), Grau("180", "00", "00", 'E'), true},
        {Grau("045", "60", "70", 'W'), Grau("045", "50", "50", 'W'), true},
        {Grau("123", "45", "00", 'S'), Grau("123", "45", "00", 'W'), true},
    };
    for (const Caso& c : casos) {
        QString t = c.entrada;
        EXPECT_EQ(TfrmInputLatLong::CorrigirLongitude(t), c.erro) << c.entrada.toStdString();
        EXPECT_EQ(t, c.saida) << c.entrada.toStdString();
    }
}

TEST(InputLatLong, UtmChecks)
{
    struct Caso {
        const char* texto;
        bool valido;
    };
    const Caso casos[] = {
        {"24M 00500000 09500000", true},  {"01C 00000000 00000000", true},
        {"60X 99999999 99999999", true},  {"22k 00712345 07654321", true},
        {"00N 00000000 00000000", false}, {"61N 00500000 09500000", false},
        {"24I 00500000 09500000", false}, {"24O 00500000 09500000", false},
        {"24B 00500000 09500000", false}, {"24Y 00500000 09500000", false},
        {"24M 005_0000 09500000", false}, {"24M 00500000 0950000", false},
        {"2_M 00500000 09500000", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TfrmInputLatLong::UTMValido(QString::fromLatin1(c.texto)), c.valido) << c.texto;
}

namespace {
// Swapping MostrarErro for a collector lets tests count messages without a modal box.
// UNIDADE_POSICAO is global, so SetUp saves it and TearDown puts it back, keeping the tests
// independent.
class InputLatLongFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        anterior = UNIDADE_POSICAO;
        f.MostrarErro = [this](QWidget*, const QString& texto) { erros << texto; };
    }
    void TearDown() override { UNIDADE_POSICAO = anterior; }

    // Sends a focus-out as if the user had tabbed away, which is when the form corrects an edit;
    // the edit need not really hold focus.
    void Sair(QLineEdit* edit)
    {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &e);
    }

    TUnidadePosicao anterior = uGraus;
    TfrmInputLatLong f;
    QStringList erros;
};
}  // namespace

TEST_F(InputLatLongFixture, LatLongMasksTakeDigitsAndAnUpperCaseLetter)
{
    UNIDADE_POSICAO = uGraus;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Posicionar Tela"));
    ASSERT_NE(f.screen(), nullptr);
    // Unlike the progress dialog, this form centres on the available area of its screen.
    const QPoint delta = f.frameGeometry().center() - f.screen()->availableGeometry().center();
    EXPECT_LE(delta.manhattanLength(), 2) << delta.x() << "," << delta.y();
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Latitude"));
    EXPECT_FALSE(f.edtLongitude->isHidden());
    EXPECT_EQ(f.edtLatitude->text(), Grau("00", "00", "00", 'S'));
    EXPECT_EQ(f.edtLongitude->text(), Grau("000", "00", "00", 'W'));

    // Clearing the edit and putting the cursor at 0 lets typed characters fill the mask from its
    // start. The mask skips the fixed sign and quotes and raises the letter to upper case.
    f.edtLatitude->clear();
    f.edtLatitude->setCursorPosition(0);
    QTest::keyClicks(f.edtLatitude, QStringLiteral("234512n"));
    EXPECT_EQ(f.edtLatitude->text(), Grau("23", "45", "12", 'N'));
    EXPECT_TRUE(f.btnOK->isEnabled());

    f.edtLongitude->clear();
    f.edtLongitude->setCursorPosition(0);
    QTest::keyClicks(f.edtLongitude, QStringLiteral("0383000e"));
    EXPECT_EQ(f.edtLongitude->text(), Grau("038", "30", "00", 'E'));

    // OK is enabled only while the latitude ends in N or S.
    f.edtLatitude->setText(Grau("23", "45", "12", 'W'));
    EXPECT_FALSE(f.btnOK->isEnabled());
    f.edtLatitude->setText(Grau("23", "45", "12", 'S'));
    EXPECT_TRUE(f.btnOK->isEnabled());
}

TEST_F(InputLatLongFixture, LeavingAnEditCorrectsItWithTheErrorBox)
{
    UNIDADE_POSICAO = uGraus;
    f.show();
    // Leaving the latitude applies the same correction as CorrigirLatitude, shows the message once
    // and selects the whole corrected text.
    f.edtLatitude->setText(Grau("95", "30", "00", 'N'));
    Sair(f.edtLatitude);
    EXPECT_EQ(f.edtLatitude->text(), Grau("90", "00", "00", 'N'));
    EXPECT_EQ(erros, QStringList{QStringLiteral(
                         "Erro de operação, A máscara será refeita para atingir o padrão correto!")});
    EXPECT_EQ(f.edtLatitude->selectedText(), f.edtLatitude->text());

    erros.clear();
    f.edtLongitude->setText(Grau("250", "00", "00", 'E'));
    Sair(f.edtLongitude);
    EXPECT_EQ(f.edtLongitude->text(), Grau("180", "00", "00", 'E'));
    EXPECT_EQ(erros.size(), 1);

    // A correct entry gives no message; OK then closes the form.
    erros.clear();
    f.edtLatitude->setText(Grau("03", "45", "00", 'S'));
    f.edtLongitude->setText(Grau("038", "30", "00", 'W'));
    // Both texts are already correct, so neither leaving the latitude nor OK has anything to
    // report.
    Sair(f.edtLatitude);
    EXPECT_TRUE(erros.isEmpty());
    f.btnOK->click();
    EXPECT_TRUE(erros.isEmpty());
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(InputLatLongFixture, OkCorrectsAnEntryThatWasNotLeft)
{
    UNIDADE_POSICAO = uGraus;
    f.show();
    // The longitude was never left, so no correction has run yet. accept() corrects it and reports
    // once, then keeps the form open instead of accepting.
    f.edtLongitude->setText(Grau("045", "70", "00", 'W'));
    f.accept();
    EXPECT_EQ(erros.size(), 1);
    EXPECT_EQ(f.edtLongitude->text(), Grau("045", "50", "00", 'W'));
    EXPECT_TRUE(f.isVisible());
}

TEST_F(InputLatLongFixture, UtmEntryIsCheckedOnOk)
{
    // Setting the global before show makes the form start in UTM mode, with one edit and its mask.
    UNIDADE_POSICAO = uUTM;
    f.show();
    EXPECT_TRUE(f.rbUTM->isChecked());
    EXPECT_EQ(f.ObterTipoEntradaPosicao(), uUTM);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("UTM"));
    EXPECT_TRUE(f.edtLongitude->isHidden());
    EXPECT_TRUE(f.Label2->isHidden());
    EXPECT_EQ(f.edtLatitude->text(), QStringLiteral("00N 00000000 00000000"));

    // Leaving the edit checks nothing; OK refuses the zone 00.
    Sair(f.edtLatitude);
    EXPECT_TRUE(erros.isEmpty());
    f.edtLatitude->clear();
    f.edtLatitude->setCursorPosition(0);
    // The mask raises the band letter and puts in the spaces. O passes the mask, so only the check
    // on OK catches it.
    QTest::keyClicks(f.edtLatitude, QStringLiteral("24o0050000009500000"));
    EXPECT_EQ(f.edtLatitude->text(), QStringLiteral("24O 00500000 09500000"));
    EXPECT_TRUE(f.btnOK->isEnabled());
    // The error keeps the form open.
    f.btnOK->click();
    EXPECT_EQ(erros.size(), 1);
    EXPECT_TRUE(f.isVisible());

    // A valid entry closes the form as accepted, with no new message.
    f.edtLatitude->setText(QStringLiteral("24M 00500000 09500000"));
    EXPECT_TRUE(f.btnOK->isEnabled());
    f.btnOK->click();
    EXPECT_EQ(erros.size(), 1);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(InputLatLongFixture, SwitchingTheKindRebuildsTheEdits)
{
    UNIDADE_POSICAO = uGraus;
    f.show();
    // Clicking the radio button rebuilds the edit with the UTM mask and its zero text.
    f.rbUTM->click();
    EXPECT_EQ(f.ObterTipoEntradaPosicao(), uUTM);
    EXPECT_EQ(f.edtLatitude->text(), QStringLiteral("00N 00000000 00000000"));
    EXPECT_TRUE(f.edtLongitude->isHidden());
    // Setting the kind from code moves the radio buttons as well as rebuilding the edits.
    f.AtribuirTipoEntradaPosicao(uGraus);
    EXPECT_TRUE(f.rbLatLong->isChecked());
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Latitude"));
    EXPECT_EQ(f.edtLatitude->text(), Grau("00", "00", "00", 'S'));
    EXPECT_FALSE(f.edtLongitude->isHidden());
}
