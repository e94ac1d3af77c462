/*
 * Builds and runs Qt message boxes from a message type and a set of buttons. CreateMessageDialog
 * turns each requested button, through a fixed table, into a QPushButton that carries its modal
 * result as a property. MessageDlg runs the box and returns the result of the button clicked. A
 * help button is marked on the box by another property and never closes it: it shows a note and
 * the box runs again.
 */
#include "merrowin/Alertas.h"
#include "merrowin/Constantes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace {

// Each row holds the button flag asked for, its caption, the role Qt gives it and the result
// MessageDlg returns for it.
struct TBotao {
    TMsgDlgBtn botao;
    QString (*texto)();
    QMessageBox::ButtonRole papel;
    TModalResult resultado;
};

// Buttons are added in table order, and that order decides which one is first when no preferred
// default is present.
const TBotao kBotoes[] = {
    {mbYes, SMsgDlgYes, QMessageBox::YesRole, mrYes},
    {mbNo, SMsgDlgNo, QMessageBox::NoRole, mrNo},
    {mbOK, SMsgDlgOK, QMessageBox::AcceptRole, mrOk},
    {mbCancel, SMsgDlgCancel, QMessageBox::RejectRole, mrCancel},
    {mbAbort, SMsgDlgAbort, QMessageBox::RejectRole, mrAbort},
    {mbRetry, SMsgDlgRetry, QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, SMsgDlgIgnore, QMessageBox::AcceptRole, mrIgnore},
    {mbAll, SMsgDlgAll, QMessageBox::YesRole, mrAll},
    {mbNoToAll, SMsgDlgNoToAll, QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, SMsgDlgYesToAll, QMessageBox::YesRole, mrYesToAll},
    {mbHelp, SMsgDlgHelp, QMessageBox::HelpRole, mrNone},
};

// Property names: the result stored on each button, and the help button stored on the box.
const char kResultado[] = "ModalResult";
const char kBotaoAjuda[] = "BotaoAjuda";

}  // namespace

QMessageBox* CreateMessageDialog(const QString& mensagem, TMsgDlgType tipo, TMsgDlgButtons botoes)
{
    auto* caixa = new QMessageBox(QApplication::activeWindow());
    // Messages carry texts from files and databases: shown as they are, never
    // as markup (line breaks stay line breaks).
    caixa->setTextFormat(Qt::PlainText);
    caixa->setText(mensagem);
    switch (tipo) {
    case mtWarning:
        caixa->setWindowTitle(SMsgDlgWarning());
        caixa->setIcon(QMessageBox::Warning);
        break;
    case mtError:
        caixa->setWindowTitle(SMsgDlgError());
        caixa->setIcon(QMessageBox::Critical);
        break;
    case mtInformation:
        caixa->setWindowTitle(SMsgDlgInformation());
        caixa->setIcon(QMessageBox::Information);
        break;
    case mtConfirmation:
        caixa->setWindowTitle(SMsgDlgConfirm());
        caixa->setIcon(QMessageBox::Question);
        break;
    case mtCustom:
        caixa->setWindowTitle(QGuiApplication::applicationDisplayName());
        caixa->setIcon(QMessageBox::NoIcon);
        break;
    }

    QPushButton* padrao = nullptr;
    QPushButton* escape = nullptr;
    QPushButton* primeiro = nullptr;
    // The array is indexed by the button value, so every button in the table must be no larger
    // than mbHelp.
    QPushButton* porBotao[mbHelp + 1] = {};
    if (botoes.Vazio())
        botoes = mbOK;  // a dialog always has a button to close it
    for (const TBotao& b : kBotoes) {
        if (!botoes.Contem(b.botao))
            continue;
        QPushButton* p = caixa->addButton(b.texto(), b.papel);
        p->setProperty(kResultado, int(b.resultado));
        if (b.botao == mbHelp)
            caixa->setProperty(kBotaoAjuda, QVariant::fromValue<QObject*>(p));
        porBotao[b.botao] = p;
        if (!primeiro)
            primeiro = p;
    }
    // The default is OK, else Yes, else Retry, else the first button added. For Yes, No and Cancel
    // this gives Yes as the default and Cancel for Escape.
    padrao = porBotao[mbOK]    ? porBotao[mbOK]
             : porBotao[mbYes] ? porBotao[mbYes]
             : porBotao[mbRetry] ? porBotao[mbRetry]
                                 : primeiro;
    // Escape goes to Cancel, else No, else OK. With only Abort and Ignore, no escape button is
    // set.
    escape = porBotao[mbCancel] ? porBotao[mbCancel] : porBotao[mbNo] ? porBotao[mbNo] : porBotao[mbOK];
    if (padrao)
        caixa->setDefaultButton(padrao);
    if (escape)
        caixa->setEscapeButton(escape);
    return caixa;
}

int MessageDlg(const QString& mensagem, TMsgDlgType tipo, TMsgDlgButtons botoes, int /*contextoAjuda*/)
{
    // The box is owned here and deleted on every return.
    std::unique_ptr<QMessageBox> caixa(CreateMessageDialog(mensagem, tipo, botoes));
    QObject* ajuda = caixa->property(kBotaoAjuda).value<QObject*>();
    for (;;) {
        caixa->exec();
        QAbstractButton* clicado = caixa->clickedButton();
        // If the box closes without any button clicked, the call returns mrCancel.
        if (clicado == nullptr)
            return mrCancel;
        if (ajuda != nullptr && clicado == ajuda) {
            // There is no help file: say so and keep the dialog.
            QMessageBox aviso(QMessageBox::Information, SMsgDlgHelpHelp(), SMsgDlgHelpNone(),
                              QMessageBox::Ok, caixa.get());
            aviso.setTextFormat(Qt::PlainText);
            aviso.button(QMessageBox::Ok)->setText(SMsgDlgOK());
            aviso.exec();
            continue;
        }
        // The help button's stored mrNone is never returned, because the help branch always loops.
        return clicado->property(kResultado).toInt();
    }
}
