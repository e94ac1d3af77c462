#pragma once
// The login dialog and the password-change dialog.
#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TFrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget* parent = nullptr);

    virtual QString ObterLogin() const;
    virtual QString ObterSenha() const;

    QWidget* pnlTopo = nullptr;
    QLabel* lblTitulo = nullptr;
    QLabel* lblSubtitulo = nullptr;
    QLabel* lblData = nullptr;
    QGroupBox* gbxDados = nullptr;
    QLabel* lblLogin = nullptr;
    QLabel* lblSenha = nullptr;
    QLabel* imgFigura = nullptr;
    QLineEdit* EdtLogin = nullptr;
    QLineEdit* EdtSenha = nullptr;
    QWidget* pnlBotoes = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancelar = nullptr;

protected:
    // `legenda` follows the application's title in the window caption;
    // `linhasExtras` rows of edits are added below the two of the login.
    TFrmLogin(QWidget* parent, const QString& legenda, int linhasExtras);
    // Enables the buttons and edits after every change of an edit.
    virtual void AtualizarBotoes();

private:
    void Montar(const QString& legenda, int linhasExtras);
};

class TFrmTrocarSenha : public TFrmLogin {
    Q_OBJECT
public:
    explicit TFrmTrocarSenha(QWidget* parent = nullptr);

    // The current password (first edit) and the new one (second edit).
    QString ObterSenha() const override;
    QString ObterSenhaNova() const;

    QLabel* lblConfirma = nullptr;
    QLineEdit* EdtConfirma = nullptr;

protected:
    void AtualizarBotoes() override;
};
