/*
 * Three modal Qt dialogs. The first lists the project files in the Dados subfolder of a program
 * folder and returns the chosen file's full path. The second lists the arrangement names held by a
 * TProjeto. The third offers two radio options and reports the choice as 0 or 1. The project
 * dialog keeps the last chosen path in ArquivoSelecionado and reselects that entry each time its
 * list is rebuilt: on construction, on a folder change and whenever it is shown.
 */
#include "torvelin/ProjetoDialogos.h"

#include "torvelin/Projeto.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Global instance pointer, null until something assigns it.
TfrmSelecaoProjeto* frmSelecaoProjeto = nullptr;

TfrmSelecaoProjeto::TfrmSelecaoProjeto(QWidget* dono, const QString& pastaPrograma)
    : QDialog(dono), m_pasta(pastaPrograma)
{
    setWindowTitle(QStringLiteral("Seleção de Projeto"));
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(QStringLiteral("<b>Projeto Torvelin</b><br>Versão: 1.0"), this);
    banner->setStyleSheet(QStringLiteral("background:#1f4e79; color:white; padding:12px;"));
    layout->addWidget(banner);
    layout->addWidget(new QLabel(QStringLiteral("Projeto"), this));
    cbxProjetos = new QComboBox(this);
    layout->addWidget(cbxProjetos);
    auto* botoes = new QDialogButtonBox(this);
    btnOk = botoes->addButton(QDialogButtonBox::Ok);
    btnCancelar = botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    // OK starts disabled, and the index handler below enables it only while some entry is
    // selected, so OK cannot be pressed with nothing chosen.
    btnOk->setEnabled(false);
    layout->addWidget(botoes);
    connect(cbxProjetos, &QComboBox::currentIndexChanged, this,
            [this](int i) { btnOk->setEnabled(i >= 0); });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // The path is captured before accept(), so a caller reading ArquivoSelecionado after
        // exec() returns sees the entry selected when OK was pressed.
        ArquivoSelecionado = Selecionar();
        accept();
    });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    ListarEPreSelecionar();
}

void TfrmSelecaoProjeto::ListarEPreSelecionar()
{
    // Clearing the stored path first makes ListarProjetos leave nothing reselected, so the first
    // entry of the sorted list becomes the preselection; an empty folder leaves index -1 and OK
    // disabled.
    ArquivoSelecionado.clear();
    ListarProjetos();
    if (cbxProjetos->count() > 0)
        cbxProjetos->setCurrentIndex(0);
}

void TfrmSelecaoProjeto::AtribuirPastaPrograma(const QString& pastaPrograma)
{
    m_pasta = pastaPrograma;
    ListarEPreSelecionar();
}

QString TfrmSelecaoProjeto::Pasta() const
{
    // An empty folder falls back to the executable's directory, so projects are then looked up in
    // <exe dir>/Dados.
    return m_pasta.isEmpty() ? QCoreApplication::applicationDirPath() : m_pasta;
}

void TfrmSelecaoProjeto::showEvent(QShowEvent* e)
{
    // Rebuilding here picks up project files added or removed since the last showing;
    // SelecionarProjeto then restores ArquivoSelecionado, or leaves no entry selected when it is
    // empty.
    ListarProjetos();
    QDialog::showEvent(e);
}

void TfrmSelecaoProjeto::ListarProjetos()
{
    cbxProjetos->clear();
    QStringList arquivos;
    // Only *.fxh files in <folder>/Dados are listed, shown without their last extension
    // ("Rio.Alto.fxh" becomes "Rio.Alto") and sorted case-insensitively.
    TProjeto::ListarArquivos(QDir(Pasta()).filePath(QStringLiteral("Dados")), arquivos, QStringLiteral("*.fxh"));
    QStringList nomes;
    for (const QString& a : arquivos)
        nomes << QFileInfo(a).completeBaseName();
    nomes.sort(Qt::CaseInsensitive);
    cbxProjetos->addItems(nomes);
    SelecionarProjeto();
}

void TfrmSelecaoProjeto::SelecionarProjeto()
{
    // Forcing -1 first means a stored path whose name is no longer listed ends with no selection
    // (findText yields -1), rather than keeping whatever entry addItems selected.
    cbxProjetos->setCurrentIndex(-1);
    if (ArquivoSelecionado.isEmpty())
        return;
    cbxProjetos->setCurrentIndex(cbxProjetos->findText(QFileInfo(ArquivoSelecionado).completeBaseName()));
}

QString TfrmSelecaoProjeto::Selecionar() const
{
    // Rebuilds the path from the visible name, the reverse of ListarProjetos: folder "/opt/app"
    // and entry "Rio" give "/opt/app/Dados/Rio.fxh"; no entry gives an empty string.
    const QString t = cbxProjetos->currentText().trimmed();
    if (t.isEmpty())
        return QString();
    return QDir(Pasta()).filePath(QStringLiteral("Dados/") + t + QStringLiteral(".fxh"));
}

TTelaArranjos::TTelaArranjos(QWidget* dono, TProjeto* projeto) : QDialog(dono), m_projeto(projeto)
{
    setWindowTitle(QStringLiteral("Recuperar Arranjo de Estações e Reservatórios"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selecione o Arranjo"), this));
    lbxArranjos = new QListWidget(this);
    layout->addWidget(lbxArranjos);
    auto* botoes = new QDialogButtonBox(this);
    botoes->addButton(QDialogButtonBox::Ok);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(botoes);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double-clicking a row accepts the dialog just as OK does.
    connect(lbxArranjos, &QListWidget::itemDoubleClicked, this, [this] {
        if (lbxArranjos->currentRow() >= 0)
            accept();
    });
}

void TTelaArranjos::Preencher()
{
    lbxArranjos->clear();
    if (m_projeto)
        lbxArranjos->addItems(m_projeto->Arranjos);
}

bool TTelaArranjos::Executar()
{
    // Refilling on each run shows the project's current arrangements; with no project the list
    // stays empty.
    Preencher();
    return exec() == QDialog::Accepted;
}

void TTelaArranjos::ObterArranjo(QString& nome) const
{
    // nome is left untouched when no row is selected, so the caller's prior value survives.
    if (lbxArranjos->currentItem() && lbxArranjos->currentRow() >= 0)
        nome = lbxArranjos->currentItem()->text();
}

TfrmFarnel::TfrmFarnel(QWidget* dono) : QDialog(dono)
{
    setWindowTitle(QStringLiteral("Farnel"));
    auto* layout = new QVBoxLayout(this);
    auto* grupo = new QGroupBox(QStringLiteral("Funcionalidades"), this);
    auto* lg = new QVBoxLayout(grupo);
    rbKestwin = new QRadioButton(QStringLiteral("Kestwin - Simulação de Propagação de Cheias"), grupo);
    rbDolmir = new QRadioButton(QStringLiteral("Dolmir - Simulação de Regularização de Vazões"), grupo);
    rbKestwin->setChecked(true);
    lg->addWidget(rbKestwin);
    lg->addWidget(rbDolmir);
    layout->addWidget(grupo);
    auto* botoes = new QDialogButtonBox(this);
    botoes->addButton(QDialogButtonBox::Ok);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(botoes);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int TfrmFarnel::ItemSelecionado() const
{
    // 0 for Kestwin, 1 for Dolmir, -1 only if neither is checked.
    return rbKestwin->isChecked() ? 0 : (rbDolmir->isChecked() ? 1 : -1);
}

int TfrmFarnel::Executar()
{
    // Cancel also yields -1, the same value as no choice.
    return exec() == QDialog::Accepted ? ItemSelecionado() : -1;
}
