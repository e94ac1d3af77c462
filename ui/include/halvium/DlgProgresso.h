#pragma once
// A small dialog with a text and a progress bar for a long task, with an
// optional button that asks for cancellation. The caller shows it, works in
// steps, calls Atualizar, lets events run and reads Cancelado between steps.
// The dialog is application-modal: while it is up no other window of the
// program takes input.
#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class TDlgProgresso : public QDialog {
    Q_OBJECT
public:
    // The bar goes from min to max, at min; it is shown only when
    // min + 1 < max. The cancel button is shown only when cancelavel.
    TDlgProgresso(uint16_t min, uint16_t max, const QString& texto, bool cancelavel,
                  QWidget* parent = nullptr);

    // New limits of the bar.
    void Configurar(uint16_t min, uint16_t max);
    // Sets the position; a non-empty texto replaces the label. Repaints at once.
    void Atualizar(uint16_t posicao, const QString& texto = QString());

    // Becomes true when the cancel button is clicked.
    bool Cancelado = false;

    QLabel* lblTexto = nullptr;
    QProgressBar* pgb = nullptr;
    QWidget* pnlBotoes = nullptr;
    QPushButton* btnCancelar = nullptr;

public slots:
    // Escape and the window's close request do not end the task's dialog;
    // the caller frees it when the task is over.
    void reject() override;

protected:
    void showEvent(QShowEvent* evento) override;
};
