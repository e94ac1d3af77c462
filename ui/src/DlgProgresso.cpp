#include "halvium/DlgProgresso.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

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
    pgb->setRange(min, max);
}

void TDlgProgresso::Atualizar(uint16_t posicao, const QString& texto)
{
    pgb->setValue(posicao);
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
    // Centred on the main window (the parent's window), else on the screen.
    const QWidget* pai = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area = pai ? pai->frameGeometry()
                     : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) {
        QRect r = frameGeometry();
        r.moveCenter(area.center());
        move(r.topLeft());
    }
}
