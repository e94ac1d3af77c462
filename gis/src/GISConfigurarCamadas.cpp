/*
 * Shows the map's layers in a list above a column of buttons that move, recolour, insert, remove,
 * import and export the selected layer. Atualizar rebuilds the list from the map's layers, with
 * the top row showing the last layer. Each row keeps its layer's pointer and a check box for the
 * layer's visibility. Every button goes through Clicar to one action. Each action asks permission
 * through a Do... method that emits a signal with a flag, then changes the map, rebuilds the list
 * and redraws. Dialogs and handlers can run events, so the actions read m_gis again after them and
 * check that the layer is still in the map.
 */
#include "telvarn/GISConfigurarCamadas.h"

#include "merrowin/Excecoes.h"
#include "merrowin/util.h"
#include "telvarn/GIS.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>

// Builds a TCursorEspera for the shape and lets pending non-input events run, so a repaint can
// happen before the long work that follows. The caller owns the returned object.
std::unique_ptr<TCursorEspera> MudarCursor(Qt::CursorShape cursor)
{
    auto guarda = std::make_unique<TCursorEspera>(cursor);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return guarda;
}

namespace {

// Caption and tooltip of one panel button.
struct TBotaoDoPainel {
    const char* Legenda;
    const char* Hint;
};

// Indexed by button number. Entry i labels the button whose click reaches Clicar(i), so the order
// must follow the bt... values that Clicar switches on.
const TBotaoDoPainel BOTOES[TGISConfigurarCamadas::TOTAL_BOTOES] = {
    {"Enviar Para Trás", "Move uma posição para trás a camada selecionada"},
    {"Trazer Para Frente", "Move uma posição para frente a camada selecionada"},
    {"Alterar Cor", "Altera a cor da camada selecionada"},
    {"Inserir", "Insere uma nova camada"},
    {"Remover", "Remove a camada selecionada"},
    {"Importar", "Importar arquivo para a camada selecionada"},
    {"Exportar", "Exporta a camada selecionada"},
};

// Window title of every box opened by Perguntar.
const QString ATENCAO = QStringLiteral("Atenção");

}  // namespace

// ---------------------------------------------------------------------------
// Creation and layout

TGISConfigurarCamadas::TGISConfigurarCamadas(QWidget* parent) : QFrame(parent)
{
    // Starting size only. AtualizarPosicoes lays the children out again on every resize.
    resize(250, 300);
    m_lista = new QListWidget(this);
    m_lista->setFrameShape(QFrame::NoFrame);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setAutoFillBackground(false);
    m_lista->viewport()->setAutoFillBackground(false);
    m_lista->setGeometry(0, 0, width(), height() - TOTAL_BOTOES * ALTURA_BOTAO);
    // itemChanged also fires while Atualizar adds items and sets their check states; AoMarcar
    // ignores those through m_atualizando.
    connect(m_lista, &QListWidget::itemChanged, this, &TGISConfigurarCamadas::AoMarcar);
    // Made from last to first, the same order AtualizarPosicoes stacks them upward from the
    // bottom, so button 0 ends up on top.
    for (int i = TOTAL_BOTOES - 1; i >= 0; --i) {
        auto* botao = new QPushButton(QString::fromUtf8(BOTOES[i].Legenda), this);
        botao->setToolTip(QString::fromUtf8(BOTOES[i].Hint));
        // The button's index, kept as a property.
        botao->setProperty("Tag", i);
        // The index is captured by value, so each button reports its own number.
        connect(botao, &QPushButton::clicked, this, [this, i] { Clicar(i); });
        m_botoes[i] = botao;
    }
    AtualizarPosicoes();
    Atualizar();
}

TGISConfigurarCamadas::~TGISConfigurarCamadas() = default;

QPushButton* TGISConfigurarCamadas::Botao(int indice) const
{
    // Null for an index outside 0..TOTAL_BOTOES-1, so callers can pass any int.
    return indice >= 0 && indice < TOTAL_BOTOES ? m_botoes[indice] : nullptr;
}

void TGISConfigurarCamadas::AtualizarPosicoes()
{
    // Visible buttons are stacked upward from the bottom of the contents rectangle, the highest
    // index lowest, and hidden buttons take no room. The list gets the height that is left, never
    // negative.
    const QRect cliente = contentsRect();
    int k = 0;
    for (int i = TOTAL_BOTOES - 1; i >= 0; --i) {
        QPushButton* botao = m_botoes[i];
        if (botao->isHidden())
            continue;
        ++k;
        // QRect::bottom() is top + height - 1, hence the +1. The k-th visible button's top is
        // bottom + 1 - k * ALTURA_BOTAO, so with three visible buttons the list ends 3 *
        // ALTURA_BOTAO above the bottom.
        botao->setGeometry(cliente.left(), cliente.bottom() + 1 - k * ALTURA_BOTAO, cliente.width(), ALTURA_BOTAO);
    }
    m_lista->setGeometry(cliente.left(), cliente.top(), cliente.width(),
                         std::max(0, cliente.height() - k * ALTURA_BOTAO));
}

void TGISConfigurarCamadas::AtribuirVisibilidade(int indice, bool visivel)
{
    // An out-of-range index changes nothing.
    if (QPushButton* botao = Botao(indice)) {
        botao->setVisible(visivel);
        AtualizarPosicoes();
    }
}

bool TGISConfigurarCamadas::ObterVisibilidade(int indice) const
{
    const QPushButton* botao = Botao(indice);
    // isHidden reports the button's own setting even while the panel itself is not shown, where
    // isVisible would say false.
    return botao && !botao->isHidden();
}

void TGISConfigurarCamadas::resizeEvent(QResizeEvent* evento)
{
    QFrame::resizeEvent(evento);
    // Buttons and list follow the new size.
    AtualizarPosicoes();
}

// ---------------------------------------------------------------------------
// The list

void TGISConfigurarCamadas::AtribuirGIS(TGis* gis)
{
    m_gis = gis;
    // The list is rebuilt at once for the new map, or emptied when the map is null.
    Atualizar();
}

void TGISConfigurarCamadas::Atualizar()
{
    // Guards against a call made before the list exists.
    if (!m_lista)
        return;
    // The current row is kept so the selection survives the rebuild where it can.
    const int indice = m_lista->currentRow();
    // Keeps AoMarcar from treating the rebuild's own check-state changes as user clicks.
    m_atualizando = true;
    m_lista->clear();
    if (TGis* gis = m_gis.data()) {
        const TGISCamadaList& camadas = gis->Camadas();
        const int n = camadas.Count();
        for (int k = 0; k < n; ++k) {
            // Rows run opposite to the map's order: row k shows layer n-1-k with the number n-i.
            // With three layers, row 0 shows layer 2 as 1 and row 2 shows layer 0 as 3.
            const int i = n - 1 - k;
            TGISCamada* camada = camadas[i];
            auto* item = new QListWidgetItem(StrZero(n - i, 2) + QStringLiteral(" - ") + camada->Nome);
            // The layer's address as an integer. CamadaSelecionada checks it against the map
            // before using it.
            item->setData(Qt::UserRole, QVariant::fromValue(quintptr(camada)));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(camada->Visivel ? Qt::Checked : Qt::Unchecked);
            m_lista->addItem(item);
        }
    }
    // The old row when it still exists, else the last row. On an empty list this gives -1, which
    // means no selection, and so does an old row of -1.
    if (m_lista->count() > indice)
        m_lista->setCurrentRow(indice);
    else
        m_lista->setCurrentRow(m_lista->count() - 1);
    m_atualizando = false;
}

bool TGISConfigurarCamadas::TemSelecao() const
{
    // currentRow is -1 when nothing is selected.
    const int i = m_lista->currentRow();
    return i >= 0 && i < m_lista->count();
}

TGISCamada* TGISConfigurarCamadas::CamadaSelecionada() const
{
    TGis* gis = m_gis.data();
    if (!gis || !TemSelecao())
        return nullptr;
    // Reads back the address stored by Atualizar.
    auto* camada = reinterpret_cast<TGISCamada*>(m_lista->currentItem()->data(Qt::UserRole).value<quintptr>());
    // Only a layer the map still holds.
    return gis->Camadas().IndexOf(camada) >= 0 ? camada : nullptr;
}

void TGISConfigurarCamadas::SelecionarUltimo()
{
    // The last row is layer 0 of the map, where Inserir puts a new layer.
    m_lista->setCurrentRow(m_lista->count() - 1);
}

void TGISConfigurarCamadas::AoMarcar(QListWidgetItem* item)
{
    // Changes made by Atualizar itself, and null items, are ignored.
    if (m_atualizando || !item)
        return;
    // Makes the toggled row current so CamadaSelecionada reads this item.
    m_lista->setCurrentItem(item);
    TGis* gis = m_gis.data();
    TGISCamada* camada = CamadaSelecionada();
    if (!gis || !camada)
        return;
    camada->Visivel = item->checkState() == Qt::Checked;
    // The list is rebuilt once the check box has finished with its item.
    QMetaObject::invokeMethod(this, &TGISConfigurarCamadas::Atualizar, Qt::QueuedConnection);
    // Redraws at once. The list rebuild waits for the queued call.
    gis->Desenhar();
}

// ---------------------------------------------------------------------------
// Buttons

void TGISConfigurarCamadas::Clicar(int indice)
{
    // Only Inserir and Importar pass without a selected row, and Importar still returns when no
    // layer is selected.
    if (indice != btInserir && indice != btImportar && !TemSelecao())
        return;
    // An Exception raised by an action becomes a message box. Other exception types pass on to the
    // caller.
    try {
        switch (indice) {
        case btEnviarParaTras: EnviarParaTras(); break;
        case btTrazerParaFrente: TrazerParaFrente(); break;
        case btAlterarCor: AlterarCor(); break;
        case btInserir: Inserir(); break;
        case btRemover: Remover(); break;
        case btImportar: Importar(); break;
        case btExportar: Exportar(); break;
        default: break;
        }
    } catch (const Exception& e) {
        MostrarErro(e.Mensagem());
    }
}

void TGISConfigurarCamadas::EnviarParaTras()
{
    TGis* gis = m_gis.data();
    TGISCamada* camada = CamadaSelecionada();
    const int indice = m_lista->currentRow();
    // The last row cannot go further down.
    if (!gis || !camada || indice >= m_lista->count() - 1)
        return;
    if (!DoEnviarParaTras(camada->Nome))
        return;
    // The map moves the layer by name.
    gis->MoverParaTras(camada->Nome);
    Atualizar();
    // After the rebuild, the selection follows the layer one row down.
    m_lista->setCurrentRow(indice + 1);
    gis->Desenhar();
}

void TGISConfigurarCamadas::TrazerParaFrente()
{
    TGis* gis = m_gis.data();
    TGISCamada* camada = CamadaSelecionada();
    const int indice = m_lista->currentRow();
    // The top row cannot go further up.
    if (!gis || !camada || indice < 1)
        return;
    if (!DoTrazerParaFrente(camada->Nome))
        return;
    gis->MoverParaFrente(camada->Nome);
    Atualizar();
    // The selection follows the layer one row up.
    m_lista->setCurrentRow(indice - 1);
    gis->Desenhar();
}

void TGISConfigurarCamadas::AlterarCor()
{
    TGis* gis = m_gis.data();
    TGISCamada* camada = CamadaSelecionada();
    if (!gis || !camada)
        return;
    // The name is copied before the dialog opens, which may let the layer go.
    const QString nome = camada->Nome;
    // Only written by EscolherCor when it returns true.
    TColor cor = 0;
    if (!EscolherCor(camada->TemCor(), camada->Cor(), cor))
        return;
    // The dialog let events through: look the layer up again.
    if (!(gis = m_gis.data()) || gis->Camadas().IndexOf(camada) < 0)
        return;
    if (!DoAlterarCorCamada(nome, cor))
        return;
    camada->AtribuirCor(cor);
    gis->Desenhar();
}

QString TGISConfigurarCamadas::NomeProposto(const QString& arquivo) const
{
    // The file name up to its first dot, so "rios.tar.gz" proposes "rios".
    QString nome = QFileInfo(arquivo).fileName();
    const int ponto = nome.indexOf(QLatin1Char('.'));
    if (ponto >= 0)
        nome.truncate(ponto);
    TGis* gis = m_gis.data();
    if (!gis || !gis->ObterCamada(nome))
        return nome;
    // A taken name gets the first free number appended: with "rios" taken and "rios1" free, the
    // result is "rios1".
    for (int i = 1;; ++i) {
        const QString candidato = nome + QString::number(i);
        if (!gis->ObterCamada(candidato))
            return candidato;
    }
}

void TGISConfigurarCamadas::Inserir()
{
    QString arquivo;
    if (!EscolherArquivoParaAbrir(TGISObjetoList::ObterFiltroCompletoDeLeitura(), arquivo))
        return;
    // The dialog's answer is checked against the disk before any question is asked.
    if (!QFileInfo::exists(arquivo)) {
        Perguntar(QStringLiteral("Arquivo não encontrado!"), mtWarning, mbOK);
        return;
    }
    TGis* gis = m_gis.data();
    if (!gis)
        return;
    QString nome = NomeProposto(arquivo);
    const int resposta = Perguntar(QStringLiteral("O nome padrão para a camada será ") + nome +
                                       QStringLiteral(". Gostaria de manter este nome padrão?"),
                                   mtConfirmation, {mbYes, mbNo});
    // Any answer but Yes, including closing the box (mrCancel), leads to the name prompt.
    if (resposta != mrYes) {
        // Asks again while the typed name belongs to an existing layer. A cancelled or empty
        // answer leaves nome empty, which ends both the loop and the insertion.
        do {
            nome.clear();
            if (!PedirTexto(QStringLiteral("Novo Nome"), QStringLiteral("Entre com o novo nome da camada"), nome))
                nome.clear();
            // The map is read again after each dialog.
            gis = m_gis.data();
        } while (gis && !nome.isEmpty() && gis->ObterCamada(nome));
    }
    if (nome.isEmpty() || !(gis = m_gis.data()))
        return;

    // Rebuilds the list on every way out from here on, including a refusal and a thrown exception.
    struct TAoSair {
        TGISConfigurarCamadas* Painel;
        ~TAoSair() { Painel->Atualizar(); }
    } aoSair{this};
    if (!DoInserirCamada(nome, arquivo))
        return;
    // The wait cursor's object lives until this method returns.
    std::unique_ptr<TCursorEspera> cursor = MudarCursor(Qt::WaitCursor);
    auto* camada = new TGISCamada(nome);
    // Inserted at index 0, which is the last row of the list, then selected.
    gis->Camadas().Insert(0, camada);
    Atualizar();
    SelecionarUltimo();
    try {
        // The reader is picked from the file's extension. If reading throws, the layer leaves the
        // map again and the exception goes on to Clicar.
        const QString tipo = TGISObjetoList::ObterTipoPelaExtencao(QFileInfo(arquivo).suffix(), true);
        camada->Objetos.Ler(arquivo, tipo);
    } catch (...) {
        if (TGis* g = m_gis.data())
            g->Camadas().Remove(camada);
        throw;
    }
    gis->AtualizarRotulos();
    camada->Visibilidade(true, false);
    if (isVisible())
        SelecionarUltimo();
    gis->Desenhar();
    // Lets the drawing show before the after-insert handlers run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    DoAfterInserirCamada();
    // A handler may have taken the layer out already, or the map may be gone.
    gis = m_gis.data();
    // A file that gave no objects leaves no empty layer behind, unless a handler already removed
    // it.
    if (gis && gis->Camadas().IndexOf(camada) >= 0 && camada->Objetos.isEmpty()) {
        gis->Camadas().Remove(camada);
        Atualizar();
    }
}

void TGISConfigurarCamadas::Importar()
{
    TGISCamada* camada = CamadaSelecionada();
    if (!camada)
        return;
    const QString nome = camada->Nome;
    QString arquivo;
    // The layer is checked against the map again after the file dialog.
    if (!EscolherArquivoParaAbrir(TGISObjetoList::ObterFiltroCompletoDeLeitura(), arquivo))
        return;
    TGis* gis = m_gis.data();
    if (!gis || gis->Camadas().IndexOf(camada) < 0)
        return;
    if (!DoImportarCamada(nome, arquivo))
        return;
    {
        // Reading into a separate list first means a read that throws leaves the layer as it was.
        TGISObjetoList temporaria;
        const QString tipo = TGISObjetoList::ObterTipoPelaExtencao(QFileInfo(arquivo).suffix(), true);
        temporaria.Ler(arquivo, tipo);
        // Each object is taken out of the temporary list before it is added to the layer, so the
        // list is empty when it goes out of scope.
        while (!temporaria.isEmpty()) {
            TGISObjeto* objeto = temporaria.First();
            temporaria.Extract(objeto);
            camada->Objetos.Add(objeto);
        }
    }
    Atualizar();
    gis->AtualizarRotulos();
    camada->Visibilidade(true, false);
    if (isVisible())
        SelecionarUltimo();
    gis->Desenhar();
}

void TGISConfigurarCamadas::Remover()
{
    TGis* gis = m_gis.data();
    TGISCamada* camada = CamadaSelecionada();
    if (!gis || !camada)
        return;
    if (!DoRemoverCamada(camada->Nome))
        return;
    // Handlers of the remove signal may have changed the map or the layer list.
    if (!(gis = m_gis.data()) || gis->Camadas().IndexOf(camada) < 0)
        return;
    // Only matters when the map's selected object lies in the layer being removed.
    if (TGISObjeto* selecionado = gis->ObjetoSelecionado(); selecionado && camada->ObterIndiceObjeto(selecionado) > -1) {
        gis->SelecionarObjeto(nullptr);
        // A handler may refuse the deselection; the object is about to be
        // freed, so the map forgets it anyway.
        gis->EsquecerObjetoSelecionado(selecionado);
    }
    // The layer leaves the map only after its selected object has been dealt with.
    gis->Camadas().Remove(camada);
    Atualizar();
    gis->Desenhar();
    // After-remove handlers see the list already rebuilt and the map redrawn.
    DoAfterRemoverCamada();
}

void TGISConfigurarCamadas::Exportar()
{
    TGISCamada* camada = CamadaSelecionada();
    if (!camada)
        return;
    const QString nome = camada->Nome;
    QString arquivo, filtroEscolhido;
    // The layer's name is offered as the default file name.
    if (!EscolherArquivoParaSalvar(TGISObjetoList::ObterFiltroCompletoDeEscrita(), nome, arquivo, filtroEscolhido))
        return;
    TGis* gis = m_gis.data();
    if (!gis || gis->Camadas().IndexOf(camada) < 0)
        return;
    if (!DoExportarCamada(nome, arquivo))
        return;
    // The type the user chose, else the one whose writing filter holds the
    // file's extension.
    QString tipo;
    if (!filtroEscolhido.isEmpty())
        tipo = TGISObjetoList::ObterTipoPeloFiltro(filtroEscolhido, false);
    if (tipo.isEmpty())
        tipo = TGISObjetoList::ObterTipoPelaExtencao(QFileInfo(arquivo).suffix(), false);
    // An unknown type and a failed write both end in EInOutError, which Clicar shows.
    if (tipo.isEmpty() || !camada->Objetos.Gravar(arquivo, tipo))
        throw EInOutError(QStringLiteral("Não há como gravar arquivos do tipo de ") + QFileInfo(arquivo).fileName() +
                          QStringLiteral("!"));
}

// ---------------------------------------------------------------------------
// Events

bool TGISConfigurarCamadas::DoInserirCamada(const QString& nome, const QString& arquivo)
{
    // Starts true, so with no handler attached the insertion goes ahead.
    bool permite = true;
    emit OnInserirCamada(this, nome, arquivo, permite);
    return permite;
}

bool TGISConfigurarCamadas::DoImportarCamada(const QString& nome, const QString& arquivo)
{
    bool permite = true;
    emit OnImportarCamada(this, nome, arquivo, permite);
    return permite;
}

bool TGISConfigurarCamadas::DoExportarCamada(const QString& nome, const QString& arquivo)
{
    bool permite = true;
    emit OnExportar(this, nome, arquivo, permite);
    return permite;
}

bool TGISConfigurarCamadas::DoRemoverCamada(const QString& nome)
{
    bool permite = true;
    emit OnRemoverCamada(this, nome, permite);
    return permite;
}

bool TGISConfigurarCamadas::DoAlterarCorCamada(const QString& nome, TColor cor)
{
    bool permite = true;
    emit OnAlterarCorCamada(this, nome, cor, permite);
    return permite;
}

void TGISConfigurarCamadas::DoAfterInserirCamada()
{
    // Only a notice; it carries no flag.
    emit AfterInserirCamada(this);
}

void TGISConfigurarCamadas::DoAfterRemoverCamada()
{
    emit AfterRemoverCamada(this);
}

bool TGISConfigurarCamadas::DoEnviarParaTras(const QString& nome)
{
    bool permite = true;
    emit OnEnviarParaTras(this, nome, permite);
    return permite;
}

bool TGISConfigurarCamadas::DoTrazerParaFrente(const QString& nome)
{
    bool permite = true;
    emit OnTrazerParaFrente(this, nome, permite);
    return permite;
}

// ---------------------------------------------------------------------------
// Dialogs

bool TGISConfigurarCamadas::EscolherArquivoParaAbrir(const QString& filtro, QString& arquivo)
{
    // An empty answer means the dialog was cancelled.
    arquivo = QFileDialog::getOpenFileName(this, QString(), QString(), FiltroParaQFileDialog(filtro));
    return !arquivo.isEmpty();
}

bool TGISConfigurarCamadas::EscolherArquivoParaSalvar(const QString& filtro, const QString& nome, QString& arquivo,
                                                      QString& filtroEscolhido)
{
    QString selecionado;
    arquivo = QFileDialog::getSaveFileName(this, QString(), nome, FiltroParaQFileDialog(filtro), &selecionado);
    // Maps the filter the user picked back to an entry of the panel's own filter list.
    filtroEscolhido = FiltroDoQFileDialog(filtro, selecionado);
    return !arquivo.isEmpty();
}

bool TGISConfigurarCamadas::EscolherCor(bool temInicial, TColor inicial, TColor& cor)
{
    // Starts from the layer's colour when it has one, else black. An invalid result means the
    // dialog was cancelled.
    const QColor escolhida =
        QColorDialog::getColor(temInicial ? CorParaQColor(inicial) : QColor(Qt::black), this);
    if (!escolhida.isValid())
        return false;
    cor = QColorParaCor(escolhida);
    return true;
}

int TGISConfigurarCamadas::Perguntar(const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botoes)
{
    std::unique_ptr<QMessageBox> caixa(CreateMessageDialog(texto, tipo, botoes));
    caixa->setWindowTitle(ATENCAO);
    QWidget* janela = QApplication::activeWindow();
    // setParent alone would reset the box's window flags, so the current ones are passed along and
    // the box stays a dialog over the active window.
    if (janela)
        caixa->setParent(janela, caixa->windowFlags());
    caixa->exec();
    const QAbstractButton* clicado = caixa->clickedButton();
    // The clicked button's ModalResult property, or mrCancel when the box closed without a click.
    return clicado ? clicado->property("ModalResult").toInt() : int(mrCancel);
}

bool TGISConfigurarCamadas::PedirTexto(const QString& titulo, const QString& pergunta, QString& texto)
{
    bool ok = false;
    // ok is false when the dialog is cancelled.
    texto = QInputDialog::getText(this, titulo, pergunta, QLineEdit::Normal, QString(), &ok);
    return ok;
}

void TGISConfigurarCamadas::MostrarErro(const QString& texto)
{
    // Errors from the button actions end here.
    Mensagem(texto);
}
