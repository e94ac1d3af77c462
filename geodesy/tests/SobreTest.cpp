/*
 * Drives the about form (TFrmSobre), its TSobre front end and the message box helpers
 * (CreateMessageDialog, MessageDlg, Mensagem) through real Qt widgets. A modal call blocks in its
 * own event loop, so each such test first arms a polling timer with QuandoModal or Roteiro and
 * then makes the blocking call. The timer fires inside that loop, finds the active modal widget
 * and clicks, types into or closes it. Clicar sends synthetic mouse events, and Botao finds a
 * message box button by its text. Values captured inside the callbacks are checked after the
 * blocking call returns.
 */
#include "merrowin/Alertas.h"
#include "merrowin/Sobre.h"
#include "merrowin/util.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Sends a left press and then a release straight to the widget, so handlers that act on either
// press or release both see one full click.
void Clicar(QWidget* w)
{
    // Centre in local coordinates, e.g. a 100x40 widget gives (50, 20); the global position is
    // mapped from that same point.
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Runs `acao` on the modal widget once it is shown.
void QuandoModal(std::function<void(QWidget*)> acao)
{
    // The timer has no parent and is started before the caller's blocking call, so it fires inside
    // the modal loop; polling every 10 ms waits until the dialog has actually become the active
    // modal widget.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, acao] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopping and scheduling deletion before acao runs makes the action run exactly once,
            // even if acao closes the box or processes events itself.
            timer->stop();
            timer->deleteLater();
            acao(w);
        }
    });
    timer->start();
}

// Runs the steps in order, each on the first modal widget its test accepts
// (a message box is recognised by its text).
struct TPasso {
    // Exact text the active message box must show before this step's action runs; a box with any
    // other text is left alone.
    QString texto;
    std::function<void(QMessageBox*)> acao;
};
void Roteiro(std::vector<TPasso> passos)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The lambda is not mutable, so the step index lives behind a shared pointer that each timeout
    // can increment; passos is copied into the lambda and lives as long as the connection.
    auto proximo = std::make_shared<size_t>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, passos, proximo] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Any other modal widget, or a box whose text belongs to another step, makes this tick do
        // nothing. This is how a second box opened by a step (e.g. the help notice) is told apart
        // from the first box, which is still open underneath it.
        if (caixa == nullptr || caixa->text() != passos.at(*proximo).texto)
            return;
        // The index advances before the action runs, so if the action opens a nested box, the next
        // tick already looks for the next step's text.
        passos.at((*proximo)++).acao(caixa);
        // After the last step the timer stops, so passos.at is never asked for an index past the
        // end.
        if (*proximo == passos.size()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Returns the first button whose text, ampersand included, equals texto, or nullptr when none
// does; callers click the result directly, so the text must match one of the box's buttons.
QAbstractButton* Botao(QMessageBox* caixa, const QString& texto)
{
    for (QAbstractButton* b : caixa->buttons())
        if (b->text() == texto)
            return b;
    return nullptr;
}

}  // namespace

// Expected sizes are 485 x 250 when collapsed and 435 high with the extended group shown; each
// click on the icon flips between the two.
TEST(Sobre, ClickOnTheIconTogglesTheExtendedGroup)
{
    TFrmSobre frm;
    frm.show();
    EXPECT_EQ(frm.width(), 485);
    EXPECT_EQ(frm.height(), 250);
    EXPECT_FALSE(frm.ExtendidoVisivel());

    Clicar(frm.imgIcone);
    EXPECT_EQ(frm.height(), 435);
    EXPECT_TRUE(frm.gbxExtendido->isVisible());

    Clicar(frm.imgIcone);
    EXPECT_EQ(frm.height(), 250);
    EXPECT_FALSE(frm.gbxExtendido->isVisible());

    // Showing again starts with the group hidden.
    Clicar(frm.imgIcone);
    // The form is hidden while expanded and shown again; it must come back collapsed at 250, so
    // the state is reset on show rather than kept from the last click.
    frm.hide();
    frm.show();
    EXPECT_EQ(frm.height(), 250);
    EXPECT_FALSE(frm.ExtendidoVisivel());
}

TEST(Sobre, EnteringATextHandsTheFocusToOK)
{
    TFrmSobre frm;
    frm.show();
    // Focus checks only work in an active window; platforms that refuse activation (an offscreen
    // run, for example) skip instead of failing.
    QApplication::setActiveWindow(&frm);
    if (!frm.isActiveWindow())
        GTEST_SKIP() << "the window cannot be activated here";
    for (QTextEdit* t : {frm.redAutores, frm.redOutros, frm.redCurriculo}) {
        // Each of the three text boxes refuses focus and passes it to btnOK, so the loop checks
        // both that the edit lost focus and that OK gained it.
        t->setFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(t->hasFocus());
        EXPECT_TRUE(frm.btnOK->hasFocus());
    }
}

TEST(Sobre, ListsLoseTrailingBlankLines)
{
    TSobre sobre;
    QStringList autores{QStringLiteral("Ana"), QString(), QStringLiteral("Beto"), QStringLiteral("  "),
                        QString()};
    // AtribuirAutores trims the caller's list in place. Blank or whitespace-only entries at the
    // end are removed, while the empty entry between Ana and Beto stays because a non-blank entry
    // follows it.
    sobre.AtribuirAutores(autores);
    const QStringList esperado{QStringLiteral("Ana"), QString(), QStringLiteral("Beto")};
    EXPECT_EQ(sobre.Autores(), esperado);
    EXPECT_EQ(autores, esperado);  // the caller's list too
    // A list made only of whitespace entries trims down to empty.
    sobre.AtribuirCurrriculo(QStringList{QStringLiteral(" "), QStringLiteral("\t")});
    EXPECT_TRUE(sobre.Currriculo().isEmpty());
    sobre.AtribuirOutros(QStringList{QStringLiteral("contato")});
    EXPECT_EQ(sobre.Outros(), QStringList{QStringLiteral("contato")});
}

TEST(Sobre, ExecuteFillsTheFormAndShowsItModally)
{
    QMainWindow principal;
    principal.setWindowTitle(QStringLiteral("Torvelin"));
    // The form title comes from the parent window: the expected text is the parent's title
    // followed by " - Sobre ", trailing space included.
    TSobre sobre(&principal);
    sobre.Aplicativo = QStringLiteral("Programa");
    sobre.Versao = QStringLiteral("2.1");
    sobre.AtribuirAutores(QStringList{QStringLiteral("Ana"), QStringLiteral("Beto")});
    sobre.AtribuirOutros(QStringList{QStringLiteral("contato@x")});
    sobre.AtribuirCurrriculo(QStringList{QStringLiteral("Engenheira")});
    QPixmap figura(10, 10);
    figura.fill(Qt::blue);
    sobre.AtribuirAutor(figura);

    bool visto = false;
    // Armed before Execute, which blocks until the form closes; the callback checks the filled
    // form, then presses OK to end the modal loop.
    QuandoModal([&](QWidget* w) {
        auto* frm = qobject_cast<TFrmSobre*>(w);
        // ASSERT_NE only leaves the lambda; in that case visto stays false and the check after
        // Execute fails.
        ASSERT_NE(frm, nullptr);
        visto = true;
        EXPECT_EQ(frm->windowTitle(), QStringLiteral("Torvelin - Sobre "));
        EXPECT_EQ(frm->lblAplicativo->text(), QStringLiteral("Programa"));
        // The version label is "Versão " plus Versao, the lists are joined with line breaks, the
        // pixmap is the one given, and the form opens collapsed at 250.
        EXPECT_EQ(frm->lblVersao->text(), QStringLiteral("Versão 2.1"));
        EXPECT_EQ(frm->redAutores->toPlainText(), QStringLiteral("Ana\nBeto"));
        EXPECT_EQ(frm->redOutros->toPlainText(), QStringLiteral("contato@x"));
        EXPECT_EQ(frm->redCurriculo->toPlainText(), QStringLiteral("Engenheira"));
        EXPECT_EQ(frm->imgAutor->pixmap().size(), QSize(10, 10));
        EXPECT_EQ(frm->height(), 250);
        frm->btnOK->click();
    });
    sobre.Execute();
    EXPECT_TRUE(visto);
}

TEST(Alertas, PortugueseCaptionsAndButtons)
{
    // The dialog is created but not shown, and the unique_ptr owns it. Button texts are sorted
    // before comparing, so only the set of buttons is checked, not their layout order.
    std::unique_ptr<QMessageBox> caixa(CreateMessageDialog(QStringLiteral("Apagar?"), mtConfirmation,
                                                           {mbHelp, mbCancel, mbNo, mbYes}));
    EXPECT_EQ(caixa->windowTitle(), QStringLiteral("Confirmação"));
    EXPECT_EQ(caixa->text(), QStringLiteral("Apagar?"));
    QStringList textos;
    for (QAbstractButton* b : caixa->buttons())
        textos << b->text();
    textos.sort();
    EXPECT_EQ(textos, QStringList({QStringLiteral("&Ajuda"), QStringLiteral("&Não"), QStringLiteral("&Sim"),
                                   QStringLiteral("Cancelar")}));
    // With Yes present it is the default for Enter, and Cancel answers Escape.
    EXPECT_EQ(caixa->defaultButton()->text(), QStringLiteral("&Sim"));
    EXPECT_EQ(caixa->escapeButton()->text(), QStringLiteral("Cancelar"));

    // Abort, retry, ignore: Enter retries.
    std::unique_ptr<QMessageBox> ari(CreateMessageDialog(QStringLiteral("Falhou."), mtError, mbAbortRetryIgnore));
    EXPECT_EQ(ari->defaultButton()->text(), QStringLiteral("&Repetir"));

    // Each type has its own caption, and a single mbOK gives exactly one OK button.
    struct { TMsgDlgType tipo; const char* titulo; } tipos[] = {
        {mtWarning, "Cuidado"}, {mtError, "Erro"}, {mtInformation, "Informação"}};
    for (auto t : tipos) {
        std::unique_ptr<QMessageBox> c(CreateMessageDialog(QStringLiteral("x"), t.tipo, mbOK));
        EXPECT_EQ(c->windowTitle(), QString::fromUtf8(t.titulo));
        ASSERT_EQ(c->buttons().size(), 1);
        EXPECT_EQ(c->buttons().at(0)->text(), QStringLiteral("OK"));
    }
}

TEST(Alertas, MessageDlgReturnsTheButtonPressed)
{
    // Clicks the button labelled "&Não"; MessageDlg must then return mrNo.
    QuandoModal([](QWidget* w) {
        for (QAbstractButton* b : static_cast<QMessageBox*>(w)->buttons())
            if (b->text() == QStringLiteral("&Não"))
                b->click();
    });
    EXPECT_EQ(MessageDlg(QStringLiteral("Continuar?"), mtConfirmation, mbYesNoCancel, 0), mrNo);

    // Escape presses Cancel, else No, else OK; closing otherwise gives Cancel.
    QuandoModal([](QWidget* w) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
    });
    // Only OK exists here, so Escape gives mrOk.
    EXPECT_EQ(MessageDlg(QStringLiteral("Login e Senha Incompatíveis!"), mtError, mbOK, 0), mrOk);
    QuandoModal([](QWidget* w) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
    });
    // Yes and No without Cancel, so Escape falls to No.
    EXPECT_EQ(MessageDlg(QStringLiteral("Gravar?"), mtWarning, {mbYes, mbNo}, 0), mrNo);
    QuandoModal([](QWidget* w) { static_cast<QMessageBox*>(w)->reject(); });
    // reject() on a box with only OK gives mrCancel, not mrOk.
    EXPECT_EQ(MessageDlg(QStringLiteral("Senha incorreta!"), mtWarning, mbOK, 0), mrCancel);
}

TEST(Alertas, AnEmptyButtonSetGivesOK)
{
    // An empty button set still gets one OK button, tagged with a ModalResult property of mrOk,
    // and mtCustom shows no icon.
    std::unique_ptr<QMessageBox> caixa(CreateMessageDialog(QStringLiteral("x"), mtCustom, TMsgDlgButtons()));
    ASSERT_EQ(caixa->buttons().size(), 1);
    EXPECT_EQ(caixa->buttons().at(0)->text(), QStringLiteral("OK"));
    EXPECT_EQ(caixa->buttons().at(0)->property("ModalResult").toInt(), int(mrOk));
    EXPECT_EQ(caixa->icon(), QMessageBox::NoIcon);
}

TEST(Alertas, HelpSaysThereIsNoneAndKeepsTheDialog)
{
    QString tituloAviso;
    // Three steps: press Ajuda on "Ler?", record the title of the notice that appears and close
    // it, then find "Ler?" still open and press OK. MessageDlg returns mrOk only if the help
    // button did not end the dialog.
    Roteiro({{QStringLiteral("Ler?"), [](QMessageBox* c) { Botao(c, QStringLiteral("&Ajuda"))->click(); }},
             {QStringLiteral("Nenhuma ajuda encontrada"),
              [&](QMessageBox* c) {
                  tituloAviso = c->windowTitle();
                  c->buttons().at(0)->click();
              }},
             {QStringLiteral("Ler?"), [](QMessageBox* c) { Botao(c, QStringLiteral("OK"))->click(); }}});
    EXPECT_EQ(MessageDlg(QStringLiteral("Ler?"), mtInformation, {mbOK, mbHelp}, 0), mrOk);
    EXPECT_EQ(tituloAviso, QStringLiteral("Ajuda"));
}

TEST(Mensagem, PlainBoxWithTheApplicationTitle)
{
    // The display name is process-wide state: it is saved, set for this test and restored as soon
    // as Mensagem returns.
    const QString antigo = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Torvelin"));
    QString titulo, botoes;
    // Starts at Critical so the NoIcon check proves the callback ran and read the box.
    QMessageBox::Icon icone = QMessageBox::Critical;
    Roteiro({{QStringLiteral("Projeto gravado."), [&](QMessageBox* c) {
                  titulo = c->windowTitle();
                  icone = c->icon();
                  for (QAbstractButton* b : c->buttons())
                      botoes += b->text() + QLatin1Char(';');
                  c->buttons().at(0)->click();
              }}});
    Mensagem(QStringLiteral("Projeto gravado."));
    QGuiApplication::setApplicationDisplayName(antigo);
    EXPECT_EQ(titulo, QStringLiteral("Torvelin"));
    EXPECT_EQ(icone, QMessageBox::NoIcon);
    EXPECT_EQ(botoes, QStringLiteral("OK;"));
}

TEST(Alertas, EveryBoxShowsItsTextAsPlainText)
{
    // Texts from files and databases (reader messages, table names) may hold
    // markup and line breaks: each way a message reaches a box shows them
    // literally, the line breaks as line breaks.
    const QString texto = QStringLiteral("<b>x</b> & <i>tabela\"</i>\nlinha <br>2");
    // Four ways to get a box. For each one, the callback records the text format and text of the
    // box and of its inner label, then rejects the box so the call returns.
    const std::pair<const char*, std::function<void()>> caminhos[] = {
        {"MessageDlg", [&] { MessageDlg(texto, mtError, mbOK, 0); }},
        {"MessageDlg with a choice", [&] { MessageDlg(texto, mtConfirmation, mbYesNoCancel, 0); }},
        {"Mensagem", [&] { Mensagem(texto); }},
        {"CreateMessageDialog", [&] {
             std::unique_ptr<QMessageBox> caixa(CreateMessageDialog(texto, mtCustom, mbOK));
             caixa->exec();
         }},
    };
    for (const auto& [nome, mostrar] : caminhos) {
        SCOPED_TRACE(nome);
        // AutoText start values make the checks fail if the callback never ran or the label was
        // not found.
        Qt::TextFormat formato = Qt::AutoText, formatoRotulo = Qt::AutoText;
        QString mostrado, rotulo;
        QuandoModal([&](QWidget* w) {
            auto* caixa = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(caixa, nullptr);
            formato = caixa->textFormat();
            mostrado = caixa->text();
            // The label that draws it.
            if (auto* l = caixa->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                formatoRotulo = l->textFormat();
                rotulo = l->text();
            }
            caixa->reject();
        });
        mostrar();
        EXPECT_EQ(formato, Qt::PlainText);
        EXPECT_EQ(mostrado, texto);
        EXPECT_EQ(formatoRotulo, Qt::PlainText);
        EXPECT_EQ(rotulo, texto);
    }
}
