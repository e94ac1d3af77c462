/*
 * Lets the user tick items from a list of texts in a modal dialog. TfrmSelecionar lays out the
 * list with OK and Cancel buttons. TDialogSelecao creates that form and, in Executar, refills it
 * from Disponiveis with starting check states, then runs it. On OK it writes the fully checked
 * texts back to Selecionados. AtribuirSelecao decides whether items can also take a third, partial
 * state.
 */
#include "halvium/DialogoSelecao.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelecionar::TfrmSelecionar(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Selecionar Itens"));
    Label1 = new QLabel(QStringLiteral("Itens"), this);
    clbItems = new QListWidget(this);
    clbItems->setObjectName(QStringLiteral("clbItems"));
    Label1->setBuddy(clbItems);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(clbItems);
    layout->addLayout(botoes);

    // Escape closes the form with Cancel (QDialog's own key handling).
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

TDialogSelecao::TDialogSelecao(QWidget* janelaPai)
    : QObject(janelaPai), FFormulario(new TfrmSelecionar(janelaPai))
{
}

TDialogSelecao::~TDialogSelecao()
{
    // If the pointer is already null, the delete does nothing.
    delete FFormulario.data();
}

void TDialogSelecao::AtribuirSelecao(TTipoSelecao tipo)
{
    // The type is stored even when there is no form, so the next Executar uses it; items already
    // in the list have their tristate flag switched here.
    FTipoSelecao = tipo;
    if (!FFormulario)
        return;
    QListWidget* lista = FFormulario->clbItems;
    for (int i = 0; i < lista->count(); ++i) {
        QListWidgetItem* item = lista->item(i);
        item->setFlags(tipo == tsPermiteCinza ? item->flags() | Qt::ItemIsUserTristate
                                              : item->flags() & ~Qt::ItemIsUserTristate);
    }
}

bool TDialogSelecao::Executar(TTipoValorSelecao inicial)
{
    if (!FFormulario)
        return false;
    QListWidget* lista = FFormulario->clbItems;
    // The list is rebuilt on every call from Disponiveis, so checks from an earlier run are not
    // kept.
    lista->clear();
    for (const QString& texto : Disponiveis) {
        auto* item = new QListWidgetItem(texto, lista);
        Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
        if (FTipoSelecao == tsPermiteCinza)
            flags |= Qt::ItemIsUserTristate;
        item->setFlags(flags);
        Qt::CheckState estado = Qt::Unchecked;
        switch (inicial) {
        // For example, with Selecionados holding "abc", an item "ABC" starts checked.
        case tvsAutomatico:
            // Items are matched as string lists match them: without case.
            estado = Selecionados.contains(texto, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked;
            break;
        case tvsChecado:
            estado = Qt::Checked;
            break;
        case tvsNaoChecado:
            estado = Qt::Unchecked;
            break;
        case tvsDesconhecido:
            // Items that start partially checked are not returned unless the user checks them
            // fully.
            estado = Qt::PartiallyChecked;
            break;
        }
        item->setCheckState(estado);
    }

    FFormulario->setWindowTitle(Titulo);
    if (FFormulario->exec() != QDialog::Accepted)
        return false;

    // The form may have gone with its parent while it was up.
    if (!FFormulario)
        return false;
    // Only fully checked items are collected. Selecionados is replaced only on OK; Cancel leaves
    // it untouched.
    QStringList marcados;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->checkState() == Qt::Checked)
            marcados << lista->item(i)->text();
    Selecionados = marcados;
    return true;
}
