/*
 * Builds the login dialog entirely in code, with fixed pixel geometry, and derives the
 * password-change dialog from it by adding one more row of edits. The subclass reuses the base
 * edits: the login edit holds the current password and the password edit holds the new one. Each
 * edit's textChanged signal calls the virtual AtualizarBotoes, so each dialog applies its own
 * rules for enabling its controls. The OK and Cancel buttons close the dialog through accept and
 * reject, and the caller reads the edits after exec returns.
 */
#include "gandrel/FrmLogin.h"

#include "merrowin/DataHora.h"

#include <QApplication>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {
// The decorative picture: a padlock.
QPixmap Cadeado()
{
    // Draws on a 48x48 transparent pixmap with antialiasing: a dark shackle (an arc and two legs),
    // a gold rounded body, and a dark keyhole made of a circle and a bar.
    QPixmap p(48, 48);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(90, 90, 100), 5));
    g.setBrush(Qt::NoBrush);
    // Qt measures arc angles in sixteenths of a degree, so 0 to 180*16 draws the upper half of the
    // ellipse.
    g.drawArc(QRectF(13, 4, 22, 26), 0, 180 * 16);
    g.drawLine(QPointF(13, 17), QPointF(13, 22));
    g.drawLine(QPointF(35, 17), QPointF(35, 22));
    g.setPen(QPen(QColor(120, 90, 20), 1.5));
    g.setBrush(QColor(222, 178, 60));
    g.drawRoundedRect(QRectF(7, 21, 34, 24), 4, 4);
    g.setBrush(QColor(60, 45, 10));
    g.setPen(Qt::NoPen);
    g.drawEllipse(QPointF(24, 31), 3.5, 3.5);
    g.drawRect(QRectF(22.5, 32, 3, 8));
    return p;
}

constexpr int LARGURA = 371;
constexpr int ALTURA = 240;
// The dialog, the group box and the button panel each grow by this much for every extra row.
constexpr int ALTURA_LINHA = 44;  // a label and its edit
}  // namespace

TFrmLogin::TFrmLogin(QWidget* parent)
    : QDialog(parent)
{
    Montar(QStringLiteral(" - Login"), 0);
}

TFrmLogin::TFrmLogin(QWidget* parent, const QString& legenda, int linhasExtras)
    : QDialog(parent)
{
    Montar(legenda, linhasExtras);
}

void TFrmLogin::Montar(const QString& legenda, int linhasExtras)
{
    // For the change dialog (one extra row), extra is 44: the dialog is 284 high, the group box
    // 172, and the button panel starts at y 232.
    const int extra = linhasExtras * ALTURA_LINHA;
    // The caption is the application's display name followed by legenda, for example " - Login".
    setWindowTitle(QGuiApplication::applicationDisplayName() + legenda);
    setFixedSize(LARGURA, ALTURA + extra);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    pnlTopo = new QWidget(this);
    pnlTopo->setGeometry(0, 0, LARGURA, 48);
    pnlTopo->setAutoFillBackground(true);
    // The top panel is filled with the palette's Base colour, which needs autoFillBackground so
    // the colour is actually painted.
    QPalette p = pnlTopo->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    pnlTopo->setPalette(p);
    lblTitulo = new QLabel(QStringLiteral("Login do Usuário"), pnlTopo);
    QFont fonte = lblTitulo->font();
    fonte.setPixelSize(20);
    fonte.setBold(true);
    lblTitulo->setFont(fonte);
    lblTitulo->setGeometry(8, 2, 250, 26);
    lblSubtitulo = new QLabel(QStringLiteral("Digite o login e a senha para ter acesso ao sistema ..."), pnlTopo);
    lblSubtitulo->setGeometry(16, 28, LARGURA - 24, 16);
    lblData = new QLabel(DateToStr(QDate::currentDate()), pnlTopo);
    lblData->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblData->setGeometry(LARGURA - 108, 6, 100, 16);

    gbxDados = new QGroupBox(this);
    gbxDados->setGeometry(8, 54, LARGURA - 16, 128 + extra);
    imgFigura = new QLabel(gbxDados);
    imgFigura->setPixmap(Cadeado());
    imgFigura->setGeometry(14, 22, 48, 48);
    lblLogin = new QLabel(QStringLiteral("Login"), gbxDados);
    lblLogin->setGeometry(80, 14, 200, 16);
    EdtLogin = new QLineEdit(gbxDados);
    EdtLogin->setGeometry(80, 32, 250, 23);
    lblSenha = new QLabel(QStringLiteral("Senha"), gbxDados);
    // The second row sits one ALTURA_LINHA below the first, and the subclass places its third row
    // at twice that.
    lblSenha->setGeometry(80, 14 + ALTURA_LINHA, 200, 16);
    EdtSenha = new QLineEdit(gbxDados);
    EdtSenha->setEchoMode(QLineEdit::Password);
    EdtSenha->setGeometry(80, 32 + ALTURA_LINHA, 250, 23);
    lblLogin->setBuddy(EdtLogin);
    lblSenha->setBuddy(EdtSenha);

    pnlBotoes = new QWidget(this);
    pnlBotoes->setGeometry(0, ALTURA + extra - 52, LARGURA, 52);
    btnOk = new QPushButton(QStringLiteral("OK"), pnlBotoes);
    btnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btnOk->setGeometry(LARGURA - 180, 14, 80, 27);
    btnOk->setDefault(true);
    // OK starts disabled, and only AtualizarBotoes enables it.
    btnOk->setEnabled(false);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), pnlBotoes);
    btnCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    btnCancelar->setGeometry(LARGURA - 92, 14, 80, 27);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The lambdas call AtualizarBotoes virtually, so once construction is complete a
    // TFrmTrocarSenha applies its own override.
    connect(EdtLogin, &QLineEdit::textChanged, this, [this] { AtualizarBotoes(); });
    connect(EdtSenha, &QLineEdit::textChanged, this, [this] { AtualizarBotoes(); });
    EdtLogin->setFocus();
}

QString TFrmLogin::ObterLogin() const
{
    return EdtLogin->text();
}

QString TFrmLogin::ObterSenha() const
{
    return EdtSenha->text();
}

void TFrmLogin::AtualizarBotoes()
{
    // Example: login "ana" with an empty password keeps OK disabled until one character is typed
    // in the password edit.
    btnOk->setEnabled(!EdtLogin->text().isEmpty() && !EdtSenha->text().isEmpty());
}

// ---------------------------------------------------------------------------

TFrmTrocarSenha::TFrmTrocarSenha(QWidget* parent)
    : TFrmLogin(parent, QStringLiteral(" - Alterar Senha"), 1)
{
    // The base is built with one extra row, and its labels are then renamed for the change dialog.
    lblTitulo->setText(QStringLiteral("Alterar Senha"));
    lblSubtitulo->setText(QStringLiteral("Digite a senha antiga e a nova para efetuar a alteração..."));
    lblLogin->setText(QStringLiteral("Senha Atual"));
    // The first edit now holds a password, so its text is masked.
    EdtLogin->setEchoMode(QLineEdit::Password);
    lblSenha->setText(QStringLiteral("Nova Senha"));
    lblConfirma = new QLabel(QStringLiteral("Confirmação da nova senha"), gbxDados);
    lblConfirma->setGeometry(80, 14 + 2 * ALTURA_LINHA, 250, 16);
    EdtConfirma = new QLineEdit(gbxDados);
    EdtConfirma->setEchoMode(QLineEdit::Password);
    EdtConfirma->setGeometry(80, 32 + 2 * ALTURA_LINHA, 250, 23);
    lblConfirma->setBuddy(EdtConfirma);
    connect(EdtConfirma, &QLineEdit::textChanged, this, [this] { AtualizarBotoes(); });
    // Applies the chained rules once, so the new-password and confirmation edits start disabled.
    AtualizarBotoes();
}

QString TFrmTrocarSenha::ObterSenha() const
{
    return EdtLogin->text();
}

QString TFrmTrocarSenha::ObterSenhaNova() const
{
    return EdtSenha->text();
}

void TFrmTrocarSenha::AtualizarBotoes()
{
    if (!EdtConfirma)
        return;  // still being built
    // The rules form a chain: the new password needs a current one, the confirmation needs a new
    // one, and OK needs the confirmation to equal the new one. Example: with current "a", new "b"
    // and confirmation "b", OK is enabled. Clearing the current password then disables all three
    // controls, even though their text stays.
    EdtSenha->setEnabled(!EdtLogin->text().isEmpty());
    EdtConfirma->setEnabled(EdtSenha->isEnabled() && !EdtSenha->text().isEmpty());
    btnOk->setEnabled(EdtConfirma->isEnabled() && EdtConfirma->text() == EdtSenha->text());
}
