#pragma once
// The project's three small dialogs: project selection, the list of saved
// arrangements and the choice of simulator.
#include <QDialog>
#include <QString>

class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class TProjeto;

// "Seleção de Projeto": the ".fxh" files of "Dados" beside the program.
class TfrmSelecaoProjeto : public QDialog {
    Q_OBJECT
public:
    // `pastaPrograma` empty: the program's folder.
    explicit TfrmSelecaoProjeto(QWidget* dono = nullptr, const QString& pastaPrograma = QString());
    // Lists the projects of another program folder and preselects the
    // first, as on creation.
    void AtribuirPastaPrograma(const QString& pastaPrograma);
    void ListarProjetos();
    void SelecionarProjeto();
    // Program folder + "Dados/" + trimmed combo text + ".fxh"; "" when empty.
    QString Selecionar() const;

    QString ArquivoSelecionado;
    QComboBox* cbxProjetos = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancelar = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString Pasta() const;
    void ListarEPreSelecionar();
    QString m_pasta;
};

// The instance of the program's form list.
extern TfrmSelecaoProjeto* frmSelecaoProjeto;

// "Recuperar Arranjo de Estações e Reservatórios".
class TTelaArranjos : public QDialog {
    Q_OBJECT
public:
    TTelaArranjos(QWidget* dono, TProjeto* projeto);
    // Fills the list with the project's arrangements and shows the dialog;
    // true when it closed with OK.
    bool Executar();
    // Refills the list without showing the dialog.
    void Preencher();
    void ObterArranjo(QString& nome) const;

    QListWidget* lbxArranjos = nullptr;

private:
    TProjeto* m_projeto;
};

// "Farnel": which simulator to start.
class TfrmFarnel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFarnel(QWidget* dono = nullptr);
    // 0 flood routing, 1 flow regulation, -1 cancelled.
    int Executar();
    int ItemSelecionado() const;

    QRadioButton* rbKestwin = nullptr;
    QRadioButton* rbDolmir = nullptr;
};
