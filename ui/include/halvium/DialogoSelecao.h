#pragma once
// A check-list of available items from which the user picks some; the
// checked items are returned in Selecionados after OK.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

enum TTipoSelecao : uint8_t { tsNormal, tsPermiteCinza };
enum TTipoValorSelecao : uint8_t { tvsAutomatico, tvsChecado, tvsNaoChecado, tvsDesconhecido };

// The form of the selection: the list clbItems of checkable items.
class TfrmSelecionar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelecionar(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QListWidget* clbItems = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

class TDialogSelecao : public QObject {
    Q_OBJECT
public:
    // The form is created with the component (as a child window of
    // `janelaPai` when given) and freed with it.
    explicit TDialogSelecao(QWidget* janelaPai = nullptr);
    ~TDialogSelecao() override;

    QStringList Selecionados;  // the checked items after a confirmed run
    QStringList Disponiveis;   // the items offered
    QString Titulo = QStringLiteral("Selecionar Itens");

    TfrmSelecionar* Formulario() const { return FFormulario; }

    // tsPermiteCinza lets the user put items in the grey (third) state.
    void AtribuirSelecao(TTipoSelecao tipo);
    TTipoSelecao ObterSelecao() const { return FTipoSelecao; }

    // Fills the list from Disponiveis with the initial states, shows the
    // form modally and, on OK, replaces Selecionados by the checked items in
    // list order and returns true. Any other result returns false and leaves
    // Selecionados as it was.
    bool Executar(TTipoValorSelecao inicial = tvsAutomatico);

private:
    QPointer<TfrmSelecionar> FFormulario;
    TTipoSelecao FTipoSelecao = tsNormal;
};
