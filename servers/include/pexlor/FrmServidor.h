#pragma once
// Settings editors of the servers: a frame per kind that shows a server's
// settings and applies the edited values to it.
#include "pexlor/Servidor.h"

#include <QFrame>
#include <QPointer>
#include <functional>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QTcpSocket;

// The interface of a settings editor.
class IServidorConfiguracao {
public:
    virtual ~IServidorConfiguracao() = default;
    // Shows the server's settings.
    virtual void AtualizarTela() = 0;
    // Applies the edited settings to the server.
    virtual void AtualizarServidor() = 0;
    virtual void AtribuirServidor(TServidor* servidor) = 0;
    virtual TServidor* ObterServidor() const = 0;
};

class TFrmServidor : public QFrame, public IServidorConfiguracao {
    Q_OBJECT
public:
    explicit TFrmServidor(QWidget* parent = nullptr);

    // Raised after the server was updated.
    std::function<void(TFrmServidor* sender)> AoAlterar;

    // Shows name, activity, time-out and rate; when that fails the rate edit
    // is selected and "Digite um valor válido para a taxa de atualização!"
    // is shown.
    void AtualizarTela() override;
    // Converts every field first (EConvertError for a rate or time-out that
    // is not a whole number, and nothing changes), then stores them, applies
    // the activity and raises AoAlterar. A server already destroyed is
    // skipped.
    void AtualizarServidor() override;
    void AtribuirServidor(TServidor* servidor) override;
    TServidor* ObterServidor() const override { return FServidor.data(); }

    QLineEdit* edtNome = nullptr;
    QCheckBox* chkAtivo = nullptr;
    QLineEdit* edtTaxa = nullptr;
    QLineEdit* edtTimeout = nullptr;
    QPushButton* btnAplicar = nullptr;
    QPushButton* btnDesfazer = nullptr;

protected:
    virtual void DoAlterar();
    // The kind's own fields: shown after the common ones; checked (throwing
    // our exceptions) before anything is stored; applied after them.
    virtual void MostrarCampos(TServidor* servidor) {}
    virtual void ValidarCampos() {}
    virtual void AplicarCampos(TServidor* servidor) {}

    QFormLayout* FCampos = nullptr;  // rows of the fields; kinds add theirs

private slots:
    void Aplicar();
    void Desfazer();

private:
    QPointer<TServidor> FServidor;
};

class TFrmServidorTCP : public TFrmServidor {
    Q_OBJECT
public:
    explicit TFrmServidorTCP(QWidget* parent = nullptr);
    ~TFrmServidorTCP() override;

    QLineEdit* edtServidor = nullptr;
    QLineEdit* edtIP = nullptr;
    QLineEdit* edtPorta = nullptr;
    QPushButton* btnTestar = nullptr;

protected:
    void MostrarCampos(TServidor* servidor) override;
    void ValidarCampos() override;
    void AplicarCampos(TServidor* servidor) override;

private slots:
    void TestarConexao();

private:
    QTcpSocket* FCliente = nullptr;  // the frame's own client for the test
};

class TFrmServidorArquivo : public TFrmServidor {
    Q_OBJECT
public:
    explicit TFrmServidorArquivo(QWidget* parent = nullptr);

    QLineEdit* edtArquivo = nullptr;
    QPushButton* btnProcurar = nullptr;

protected:
    void MostrarCampos(TServidor* servidor) override;
    void AplicarCampos(TServidor* servidor) override;

private slots:
    void Procurar();
};
