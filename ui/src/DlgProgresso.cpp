#include "halvium/DlgProgresso.h"

#include <QApplication>
#include <QMainWindow>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The program's main window: its visible top-level main window.
const QWidget* JanelaPrincipal(const QWidget* exceto)
{
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != exceto && w->isVisible() && qobject_cast<const QMainWindow*>(w))
            return w;
    return nullptr;
}

}  // namespace

TDlgProgresso::TDlgProgresso(uint16_t min, uint16_t max, const QString& texto, bool cancelavel,
                             QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setWindowModality(Qt::ApplicationModal);

    lblTexto = new QLabel(texto, this);
    lblTexto->setObjectName(QStringLiteral("lblTexto"));
    lblTexto->setWordWrap(true);

    pgb = new QProgressBar(this);
    pgb->setObjectName(QStringLiteral("pgb"));
    pgb->setTextVisible(false);

    pnlBotoes = new QWidget(this);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), pnlBotoes);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);
    auto* botoes = new QHBoxLayout(pnlBotoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    botoes->addStretch();
    botoes->addWidget(btnCancelar);
    botoes->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTexto);
    layout->addWidget(pgb);
    layout->addWidget(pnlBotoes);
    setMinimumWidth(320);

    connect(btnCancelar, &QPushButton::clicked, this, [this] { Cancelado = true; });

    Configurar(min, max);
    pgb->setValue(min);
    pgb->setVisible(int(min) + 1 < int(max));
    btnCancelar->setVisible(cancelavel);
    pnlBotoes->setVisible(cancelavel);
}

void TDlgProgresso::Configurar(uint16_t min, uint16_t max)
{
    // The position stays, brought inside the new limits.
    const int posicao = pgb->value();
    pgb->setRange(min, max);
    pgb->setValue(std::clamp(posicao, pgb->minimum(), pgb->maximum()));
}

void TDlgProgresso::Atualizar(uint16_t posicao, const QString& texto)
{
    // A position outside the limits shows the nearest end of the bar.
    pgb->setValue(std::clamp(int(posicao), pgb->minimum(), pgb->maximum()));
    if (!texto.isEmpty())
        lblTexto->setText(texto);
    if (isVisible())
        repaint();
}

void TDlgProgresso::reject()
{
    // The task decides when the dialog goes away; the user cancels with the
    // button when the task allows it.
}

void TDlgProgresso::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // Centred on the main window (the parent's window, or the program's main
    // window when there is no parent), else on the screen.
    const QWidget* pai = parentWidget() ? parentWidget()->window() : JanelaPrincipal(this);
    QRect area = pai ? pai->frameGeometry()
                     : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) {
        QRect r = frameGeometry();
        r.moveCenter(area.center());
        move(r.topLeft());
    }
}
