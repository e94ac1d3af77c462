/*
 * Keeps a process-wide registry of server kinds, each a name with a server class, an editor class
 * and a factory for each, and builds two Qt views on top of it. TListaServidor owns the TServidor
 * objects it holds and reports each addition, deletion or extraction through AoMudarLista.
 * TServidoresXML keeps such a list and points every added server's reply, connection-state and
 * error callbacks at its own callbacks. TServidoresConfigurar is a list, kind box and two buttons
 * that find a sibling TServidoresXML and TServidorPanelConfiguracao under their common parent. It
 * creates servers through the registry's factories and removes them, while the panel swaps in the
 * editor that belongs to the selected server's kind.
 */
#include "pexlor/ServidoresXML.h"

#include "halvium/DialogoSelecao.h"
#include "halvium/DlgProgresso.h"
#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/util.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <memory>

// Index 0 holds the text for false and index 1 the text for true, so int(flag) selects the word.
const std::array<QString, 2> STRBOOLEAN = {QStringLiteral("não"), QStringLiteral("sim")};

// ---------------------------------------------------------------------------
// Registry of kinds

namespace {
// The function-local static is built on the first call, so the two built-in kinds exist before any
// register or lookup function reads the list, whatever the order of static initialisation. It
// returns a mutable reference that all functions below share.
QList<TRefServidorConfiguracao>& Registro()
{
    // The two kinds of the library are there from the first use on.
    static QList<TRefServidorConfiguracao> registro = [] {
        QList<TRefServidorConfiguracao> r;
        // Each entry gives the kind name, the server and editor meta-objects, a factory that makes
        // a server and a factory that makes an editor under a given parent. The casts make each
        // lambda return the base pointer type.
        r.append({QStringLiteral("Socket"), &TServidorTCP::staticMetaObject, &TFrmServidorTCP::staticMetaObject,
                  [] { return static_cast<TServidor*>(new TServidorTCP()); },
                  [](QWidget* pai) { return static_cast<TFrmServidor*>(new TFrmServidorTCP(pai)); }});
        r.append({QStringLiteral("Arquivo"), &TServidorArquivo::staticMetaObject,
                  &TFrmServidorArquivo::staticMetaObject,
                  [] { return static_cast<TServidor*>(new TServidorArquivo()); },
                  [](QWidget* pai) { return static_cast<TFrmServidor*>(new TFrmServidorArquivo(pai)); }});
        return r;
    }();
    return registro;
}
}  // namespace

// Names are unique regardless of case: registering "socket" throws because "Socket" is already
// there.
void RegistrarConfigurador(const TRefServidorConfiguracao& ref)
{
    TRefServidorConfiguracao existente;
    if (ObterConfigurador(ref.Nome, existente))
        throw Exception(QStringLiteral("O configurador ") + ref.Nome + QStringLiteral(" já foi registrado!"));
    Registro().append(ref);
}

// Linear search; the first case-insensitive match wins, and on a miss `ref` is left as it was.
bool ObterConfigurador(const QString& nome, TRefServidorConfiguracao& ref)
{
    for (const TRefServidorConfiguracao& r : Registro())
        if (r.Nome.compare(nome, Qt::CaseInsensitive) == 0) {
            ref = r;
            return true;
        }
    return false;
}

// Matches only the exact meta-object pointer, so a subclass of a registered server class finds no
// entry unless it is registered itself.
bool ObterConfigurador(const QMetaObject* classe, TRefServidorConfiguracao& ref)
{
    for (const TRefServidorConfiguracao& r : Registro())
        if (r.ClasseServidor == classe) {
            ref = r;
            return true;
        }
    return false;
}

// Removes only the first matching entry; an unknown name does nothing.
void RemoverRegistroConfigurador(const QString& nome)
{
    QList<TRefServidorConfiguracao>& r = Registro();
    for (qsizetype i = 0; i < r.size(); ++i)
        if (r[i].Nome.compare(nome, Qt::CaseInsensitive) == 0) {
            r.removeAt(i);
            return;
        }
}

// The built-in kinds are cleared too and do not come back, because the static initialiser has
// already run.
void RemoverTodosOsRegistros()
{
    Registro().clear();
}

// Names come out in registration order, built-ins first.
void ObterNomeServidoresRegistrados(QStringList& nomes)
{
    nomes.clear();
    for (const TRefServidorConfiguracao& r : Registro())
        nomes.append(r.Nome);
}

// ---------------------------------------------------------------------------
// TListaServidor

TListaServidor::~TListaServidor()
{
    // The list owns its servers: each is deleted here, with an lnDeleted notification.
    Clear();
}

void TListaServidor::Verificar(int indice) const
{
    // Valid indices are 0 to size-1; anything else throws EListError.
    if (indice < 0 || indice >= FItens.size())
        throw EListError(QStringLiteral("Índice de lista fora dos limites (%1)").arg(indice));
}

int TListaServidor::Add(TServidor* s)
{
    // The notification comes after the append, so handlers already see the server in the list. The
    // return value is its new index.
    FItens.append(s);
    Notify(s, lnAdded);
    return int(FItens.size()) - 1;
}

void TListaServidor::Insert(int indice, TServidor* s)
{
    // Unlike Verificar, this allows indice == size, which appends.
    if (indice < 0 || indice > FItens.size())
        throw EListError(QStringLiteral("Índice de lista fora dos limites (%1)").arg(indice));
    FItens.insert(indice, s);
    Notify(s, lnAdded);
}

int TListaServidor::Remove(TServidor* s)
{
    // Remove frees the server, not just the slot; it returns the former index, or -1 if the
    // pointer is not held.
    const int i = IndexOf(s);
    if (i >= 0)
        Delete(i);
    return i;
}

void TListaServidor::Delete(int indice)
{
    Verificar(indice);
    // The item is taken out before the notification and deleted after it. Handlers therefore see
    // the list without it while the object is still alive.
    TServidor* s = FItens.takeAt(indice);
    Notify(s, lnDeleted);
    delete s;
}

// The opposite of Remove: the server leaves the list undeleted and the caller takes ownership;
// nullptr when the pointer is not held.
TServidor* TListaServidor::Extract(TServidor* s)
{
    const int i = IndexOf(s);
    if (i < 0)
        return nullptr;
    FItens.removeAt(i);
    Notify(s, lnExtracted);
    return s;
}

void TListaServidor::Clear()
{
    // Deletes from the end, so each call is a cheap take from the back and every server gets its
    // own lnDeleted.
    while (!FItens.isEmpty())
        Delete(int(FItens.size()) - 1);
}

TServidor* TListaServidor::First() const
{
    return FItens.isEmpty() ? nullptr : FItens.constFirst();
}

TServidor* TListaServidor::Last() const
{
    return FItens.isEmpty() ? nullptr : FItens.constLast();
}

TServidor* TListaServidor::ObterServidor(int indice) const
{
    Verificar(indice);
    return FItens[indice];
}

// Replacing a slot deletes the old server. Assigning the same pointer returns at once, so it is
// never deleted. A null `s` leaves an empty slot and sends no lnAdded.
void TListaServidor::AtribuirServidor(int indice, TServidor* s)
{
    Verificar(indice);
    TServidor* antigo = FItens[indice];
    if (antigo == s)
        return;
    FItens[indice] = s;
    Notify(antigo, lnDeleted);
    delete antigo;
    if (s)
        Notify(s, lnAdded);
}

int TListaServidor::ObterIndiceServidor(const QString& nome) const
{
    // Null slots are skipped; the first case-insensitive name match wins.
    for (int i = 0; i < FItens.size(); ++i)
        if (FItens[i] && FItens[i]->Nome().compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Virtual hook; TServidoresXML::TLista overrides it to wire new servers before this forwards to
// AoMudarLista.
void TListaServidor::Notify(TServidor* s, TAcaoLista acao)
{
    if (AoMudarLista)
        AoMudarLista(this, s, acao);
}

// ---------------------------------------------------------------------------
// TServidoresXML

class TServidoresXML::TLista : public TListaServidor {
public:
    explicit TLista(TServidoresXML* dono) : FDono(dono) {}

protected:
    // Each server that arrives through Add, Insert or AtribuirServidor is wired to the owner
    // before outside listeners hear of it.
    void Notify(TServidor* s, TAcaoLista acao) override
    {
        if (acao == lnAdded && s)
            FDono->Ligar(s);
        TListaServidor::Notify(s, acao);
    }

private:
    TServidoresXML* FDono;
};

TServidoresXML::TServidoresXML(QObject* parent)
    : QObject(parent)
    , FLista(new TLista(this))
{
}

// The outward callbacks are cleared before the list deletes the servers, so any event a dying
// server raises stops at the Do* forwarders.
TServidoresXML::~TServidoresXML()
{
    AoReceberResposta = nullptr;
    AoTrocarEstadoConexao = nullptr;
    AoDarErroConexao = nullptr;
    delete FLista;
}

// Overwrites any callbacks the server had. It captures the raw owner pointer, and the new
// connection state is dropped because DoTrocouEstadoConexao passes on only the server.
void TServidoresXML::Ligar(TServidor* s)
{
    s->AoReceberResposta = [this](TServidor* quem) { DoRecebeuResposta(quem); };
    s->AoTrocarEstadoConexao = [this](TServidor* quem, tEstadoConexao) { DoTrocouEstadoConexao(quem); };
    s->AoDarErroConexao = [this](TServidor* quem) { DoErroConexao(quem); };
}

// A null server is ignored; otherwise the list takes ownership, and every held server is then
// wired again.
void TServidoresXML::IncluirServidor(TServidor* s)
{
    if (!s)
        return;
    FLista->Add(s);
    ConfigurarEventos();
}

void TServidoresXML::ConfigurarEventos()
{
    for (int i = 0; i < FLista->Count(); ++i)
        Ligar(FLista->ObterServidor(i));
}

void TServidoresXML::AtivarTodos(bool ativo)
{
    for (int i = 0; i < FLista->Count(); ++i)
        FLista->ObterServidor(i)->AtribuirAtivo(ativo);
}

TServidor* TServidoresXML::ObterServidorPeloNome(const QString& nome) const
{
    const int i = FLista->ObterIndiceServidor(nome);
    return i < 0 ? nullptr : FLista->ObterServidor(i);
}

// A single forward pass that needs `escolhidos` in list order and compares names exactly, case
// included. For list A, B, C and choices [C, A], the walk matches C, j becomes 1, the list ends,
// and the result is [C] alone.
QList<TServidor*> TServidoresXML::ServidoresEscolhidos(const TListaServidor& lista, const QStringList& escolhidos)
{
    QList<TServidor*> r;
    qsizetype j = 0;
    for (int i = 0; i < lista.Count() && j < escolhidos.size(); ++i) {
        TServidor* s = lista.ObterServidor(i);
        if (s->Nome() == escolhidos[j]) {
            r.append(s);
            ++j;
        }
    }
    return r;
}

void TServidoresXML::SolicitarDados()
{
    // QPointer entries turn null if a server is deleted while events are processed below.
    QList<QPointer<TServidor>> escolhidos;
    {
        // The dialog lives in this block only, so it is gone before any server is asked. Active
        // servers start preselected.
        TDialogSelecao dlg;
        dlg.Titulo = QStringLiteral("Servidores");
        for (int i = 0; i < FLista->Count(); ++i) {
            TServidor* s = FLista->ObterServidor(i);
            dlg.Disponiveis.append(s->Nome());
            if (s->ObterAtivo())
                dlg.Selecionados.append(s->Nome());
        }
        if (!dlg.Executar(tvsAutomatico))
            return;
        for (TServidor* s : ServidoresEscolhidos(*FLista, dlg.Selecionados))
            escolhidos.append(s);
    }
    // A single choice is asked directly, with no progress dialog; no choice ends here.
    if (escolhidos.size() == 1) {
        if (escolhidos[0])
            escolhidos[0]->Comunicar();
        return;
    }
    if (escolhidos.size() < 2)
        return;
    const QString texto = QStringLiteral("Solicitando dados dos servidores");
    // One step per server plus a final one, clamped to uint16_t: 3 servers give a total of 4, with
    // steps 1 to 3 during the loop and 4 at the end.
    const auto total = uint16_t(qMin<qsizetype>(escolhidos.size() + 1, 65535));
    auto progresso = std::make_unique<TDlgProgresso>(0, total, texto, true);
    progresso->setWindowTitle(texto);
    progresso->show();
    for (qsizetype j = 0; j < escolhidos.size() && !progresso->Cancelado; ++j) {
        // A server removed while an earlier one was asked is skipped.
        TServidor* s = escolhidos[j].data();
        if (!s)
            continue;
        const QString nome = s->Nome();
        progresso->Atualizar(uint16_t(qMin<qsizetype>(j + 1, 65535)),
                             QStringLiteral("Solicitando dados do servidor: ") + nome);
        // Lets the progress dialog repaint and take a cancel click before each call to Comunicar,
        // which is also when a server may be deleted.
        QCoreApplication::processEvents();
        // A failure is reported and the loop goes on with the next server.
        if (!s->Comunicar())
            Mensagem(QStringLiteral("Não foi possível realizar a comunição com o servidor: ") + nome);
    }
    progresso->Atualizar(total, QStringLiteral("Solicitação terminada"));
}

void TServidoresXML::DoRecebeuResposta(TServidor* s)
{
    if (AoReceberResposta)
        AoReceberResposta(this, s);
}

void TServidoresXML::DoTrocouEstadoConexao(TServidor* s)
{
    if (AoTrocarEstadoConexao)
        AoTrocarEstadoConexao(this, s);
}

void TServidoresXML::DoErroConexao(TServidor* s)
{
    if (AoDarErroConexao)
        AoDarErroConexao(this, s);
}

// ---------------------------------------------------------------------------
// TServidorPanelConfiguracao

TServidorPanelConfiguracao::TServidorPanelConfiguracao(QWidget* parent)
    : QFrame(parent)
{
    // Fills the frame with the palette's dark colour so the area behind the editor stands out.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Dark));
    setPalette(p);
    auto* l = new QVBoxLayout(this);
    // The editor is added to this margin-less layout later, by Atualizar.
    l->setContentsMargins(0, 0, 0, 0);
}

void TServidorPanelConfiguracao::Atualizar(TServidor* servidor)
{
    // The panel stays disabled during the switch; the guard's destructor re-enables it on every
    // exit, exceptions included.
    setEnabled(false);
    struct Reabilitar {
        QWidget* w;
        ~Reabilitar() { w->setEnabled(true); }
    } reabilitar{this};

    // Work is done when the server changes, or when null is passed while an editor is still shown.
    if (servidor != FServidorAtual.data() || (!servidor && FEditor)) {
        // The previous server may be gone: then there is nothing to apply.
        if (FServidorAtual && FEditor && FEditor->ObterServidor()) {
            // Pending edits are written to the previous server, and the change is reported, before
            // the editor is pointed elsewhere.
            FEditor->AtualizarServidor();
            DoAlterar();
        }
        FServidorAtual = servidor;
        TRefServidorConfiguracao ref;
        if (servidor && ObterConfigurador(servidor->metaObject(), ref) && ref.CriarEditor) {
            // An editor is reused only if its class name equals the registered editor class; with
            // no registered class it is always rebuilt. Deleting through the QPointer leaves
            // FEditor null, so the next branch creates a fresh one.
            if (FEditor && (!ref.ClasseEditor ||
                            qstrcmp(FEditor->metaObject()->className(), ref.ClasseEditor->className()) != 0))
                delete FEditor.data();
            if (!FEditor) {
                FEditor = ref.CriarEditor(this);
                layout()->addWidget(FEditor);
                FEditor->show();
            }
            FEditor->AtribuirServidor(servidor);
            // Rebound on every switch so edits in the editor reach this panel's AoAlterar.
            FEditor->AoAlterar = [this](TFrmServidor*) { Alterar(); };
        } else {
            // A null server, an unregistered kind or a kind without an editor factory leaves the
            // panel empty.
            delete FEditor.data();
        }
    }
    // The editor screen is refreshed even when the same server is passed again.
    if (servidor && FEditor)
        FEditor->AtualizarTela();
}

void TServidorPanelConfiguracao::Alterar()
{
    DoAlterar();
}

void TServidorPanelConfiguracao::DoAlterar()
{
    if (AoAlterar)
        AoAlterar(this);
}

// ---------------------------------------------------------------------------
// TServidoresConfigurar

TServidoresConfigurar::TServidoresConfigurar(QWidget* parent)
    : QFrame(parent)
{
    // Default size; Dispor lays out the children from whatever size the frame has.
    resize(250, 300);
    clbServidores = new QListWidget(this);
    clbServidores->setFrameShape(QFrame::NoFrame);
    clbServidores->setAutoFillBackground(false);
    clbServidores->viewport()->setAutoFillBackground(false);
    cmbTipos = new QComboBox(this);
    btnInserir = new QPushButton(QStringLiteral("Inserir"), this);
    btnInserir->setToolTip(QStringLiteral("Insere um novo servidor"));
    btnRemover = new QPushButton(QStringLiteral("Remover"), this);
    btnRemover->setToolTip(QStringLiteral("Remove o servidor selecionado"));
    connect(clbServidores, &QListWidget::itemClicked, this, &TServidoresConfigurar::ItemClicado);
    connect(clbServidores, &QListWidget::itemChanged, this, &TServidoresConfigurar::ItemMudou);
    connect(btnInserir, &QPushButton::clicked, this, &TServidoresConfigurar::Inserir);
    connect(btnRemover, &QPushButton::clicked, this, &TServidoresConfigurar::Remover);
    Dispor();
}

void TServidoresConfigurar::Dispor()
{
    const int w = width();
    const int h = height();
    const int alturaCombo = cmbTipos->sizeHint().height();
    // The list takes what is left above the kind box and the two 25-pixel buttons. For a height of
    // 300 and a box of 22, the list is 228 high, the box starts at 228, Inserir at 250 and Remover
    // at 275. qMax keeps the height at zero when the frame is shorter than that.
    const int alturaLista = qMax(0, h - alturaCombo - 50);
    clbServidores->setGeometry(0, 0, w, alturaLista);
    cmbTipos->setGeometry(0, alturaLista, w, alturaCombo);
    btnInserir->setGeometry(0, h - 50, w, 25);
    btnRemover->setGeometry(0, h - 25, w, 25);
}

void TServidoresConfigurar::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    Dispor();
}

void TServidoresConfigurar::showEvent(QShowEvent* e)
{
    // Links are looked up and the views refilled on each show, because the siblings may only exist
    // once the parent is complete.
    QFrame::showEvent(e);
    ProcurarLigacoes();
    Atualizar();
}

void TServidoresConfigurar::ProcurarLigacoes()
{
    // Only direct children of the parent, that is siblings of this frame, are searched. A link
    // that is already set is kept.
    QObject* dono = parent();
    if (!dono)
        return;
    if (!ServidoresXML)
        ServidoresXML = dono->findChild<TServidoresXML*>(QString(), Qt::FindDirectChildrenOnly);
    if (!ServidorPanelCFG)
        ServidorPanelCFG = dono->findChild<TServidorPanelConfiguracao*>(QString(), Qt::FindDirectChildrenOnly);
}

TServidor* TServidoresConfigurar::ServidorDaLinha(int linha) const
{
    // Rows map one-to-one to list indices because AtualizarChkList adds items in list order.
    if (!ServidoresXML || linha < 0 || linha >= ServidoresXML->ListaServidores()->Count())
        return nullptr;
    return ServidoresXML->ListaServidores()->ObterServidor(linha);
}

void TServidoresConfigurar::AtualizarChkList()
{
    // Set while refilling so that itemChanged, fired by setCheckState, does not turn back into
    // AtribuirAtivo calls.
    FPreenchendo = true;
    clbServidores->clear();
    if (ServidoresXML) {
        const TListaServidor* lista = ServidoresXML->ListaServidores();
        for (int i = 0; i < lista->Count(); ++i) {
            TServidor* s = lista->ObterServidor(i);
            auto* item = new QListWidgetItem(s->Nome(), clbServidores);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(s->ObterAtivo() ? Qt::Checked : Qt::Unchecked);
            if (s == FServidorAtual.data())
                clbServidores->setCurrentItem(item);
        }
    }
    FPreenchendo = false;
}

void TServidoresConfigurar::Atualizar()
{
    ProcurarLigacoes();
    AtualizarChkList();
    // The chosen kind is kept by name across the refill; if it is gone, the first kind is used, or
    // none when the registry is empty.
    const QString escolhido = cmbTipos->currentText();
    QStringList tipos;
    ObterNomeServidoresRegistrados(tipos);
    // Signals are blocked so that clearing and refilling do not report spurious selection changes.
    cmbTipos->blockSignals(true);
    cmbTipos->clear();
    cmbTipos->addItems(tipos);
    const int i = int(tipos.indexOf(escolhido));
    cmbTipos->setCurrentIndex(i >= 0 ? i : (tipos.isEmpty() ? -1 : 0));
    cmbTipos->blockSignals(false);
    // With only one kind, or none, the box is hidden and the choice is implicit.
    cmbTipos->setVisible(tipos.size() > 1);
}

void TServidoresConfigurar::ItemClicado(QListWidgetItem* item)
{
    if (FPreenchendo || !item)
        return;
    try {
        Selecionar(ServidorDaLinha(clbServidores->row(item)));
    } catch (const Exception& e) {
        MessageDlg(e.Mensagem(), mtError, {mbOK}, 0);
    }
}

void TServidoresConfigurar::ItemMudou(QListWidgetItem* item)
{
    if (FPreenchendo || !item)
        return;
    try {
        // Toggling a check box sets that server's active flag. The current server, not the toggled
        // one, is then reselected so the panel and list refresh.
        if (TServidor* s = ServidorDaLinha(clbServidores->row(item)))
            s->AtribuirAtivo(item->checkState() == Qt::Checked);
        Selecionar(FServidorAtual.data());
    } catch (const Exception& e) {
        MessageDlg(e.Mensagem(), mtError, {mbOK}, 0);
    }
}

void TServidoresConfigurar::Selecionar(TServidor* servidor)
{
    if (ServidorPanelCFG) {
        // The panel first applies pending edits to the previous server, then shows the new one.
        ServidorPanelCFG->Atualizar(servidor);
        // The panel's AoAlterar may fire after this frame is destroyed; the QPointer makes that a
        // no-op.
        QPointer<TServidoresConfigurar> eu(this);
        ServidorPanelCFG->AoAlterar = [eu](QObject*) {
            if (eu)
                eu->AtualizarChkList();
        };
    }
    // Set after the panel update and before Atualizar, so the rebuilt list highlights the new
    // server.
    FServidorAtual = servidor;
    DoSelecionarServidor(servidor);
    Atualizar();
}

void TServidoresConfigurar::Inserir()
{
    if (cmbTipos->currentIndex() < 0)
        return;
    bool ok = false;
    const QString nome = QInputDialog::getText(this, QStringLiteral("Nome"), QStringLiteral("Entre com o nome do Servidor"),
                                               QLineEdit::Normal, QString(), &ok);
    // Cancelling the name prompt ends the insertion.
    if (!ok)
        return;
    try {
        InserirServidor(nome);
    } catch (const Exception& e) {
        MessageDlg(e.Mensagem(), mtError, {mbOK}, 0);
    }
}

void TServidoresConfigurar::InserirServidor(const QString& nome)
{
    if (cmbTipos->currentIndex() < 0)
        return;
    // Names made only of blanks are rejected; nothing is created.
    if (nome.trimmed().isEmpty()) {
        std::unique_ptr<QMessageBox> caixa(
            CreateMessageDialog(QStringLiteral("Digite um nome válido para o servidor!"), mtError, {mbOK}));
        caixa->setWindowTitle(QStringLiteral("Nome Inválido!"));
        caixa->exec();
        return;
    }
    TRefServidorConfiguracao tipo;
    if (!ObterConfigurador(cmbTipos->currentText(), tipo) || !tipo.CriarServidor)
        return;
    bool permite = true;
    // The handler can veto by clearing `permite` and receives `tipo` by reference, so it can
    // change the kind; the factory is checked again below for that reason.
    DoInserirServidor(nome, tipo, permite);
    ProcurarLigacoes();
    if (!permite || !ServidoresXML || !tipo.CriarServidor)
        return;
    // The list takes ownership in IncluirServidor; selecting the new server then shows its editor.
    TServidor* s = tipo.CriarServidor();
    s->AtribuirNome(nome);
    ServidoresXML->IncluirServidor(s);
    Selecionar(s);
    DoAfterInserirServidor(s);
}

void TServidoresConfigurar::Remover()
{
    if (!ServidoresXML || clbServidores->currentRow() < 0)
        return;
    std::unique_ptr<QMessageBox> caixa(CreateMessageDialog(
        QStringLiteral("Deseja realmente excluir o servidor selecionado?"), mtConfirmation, {mbYes, mbNo}));
    caixa->setWindowTitle(QStringLiteral("Excluir Servidor"));
    for (QAbstractButton* b : caixa->buttons())
        if (b->property("ModalResult").toInt() == mrNo)
            caixa->setDefaultButton(qobject_cast<QPushButton*>(b));
    caixa->exec();
    QAbstractButton* clicado = caixa->clickedButton();
    // Closing the box without pressing a button leaves clickedButton null, which counts as "no".
    if (!clicado || clicado->property("ModalResult").toInt() != mrYes)
        return;
    try {
        RemoverServidorSelecionado();
    } catch (const Exception& e) {
        MessageDlg(e.Mensagem(), mtError, {mbOK}, 0);
    }
}

void TServidoresConfigurar::RemoverServidorSelecionado()
{
    const int linha = clbServidores->currentRow();
    if (!ServidoresXML || linha < 0)
        return;
    TServidor* s = ServidorDaLinha(linha);
    if (!s)
        return;
    bool permite = true;
    DoRemoverServidor(s->Nome(), permite);
    if (!permite)
        return;
    // The QPointer shows whether the server still exists after Selecionar, which runs handlers and
    // can delete it.
    QPointer<TServidor> alvo(s);
    const int total = ServidoresXML->ListaServidores()->Count();
    // Selection moves to the next row, or to the previous one when the last row is removed, or to
    // none. With 3 servers, removing row 2 selects row 1, and removing row 0 selects row 1. The
    // move happens before the removal, so the panel writes its edits to the leaving server while
    // it still exists.
    TServidor* proximo = linha < total - 1 ? ServidorDaLinha(linha + 1) : (linha > 0 ? ServidorDaLinha(linha - 1) : nullptr);
    Selecionar(proximo);
    if (alvo && ServidoresXML)
        ServidoresXML->ListaServidores()->Remove(alvo.data());
    Atualizar();
    DoAfterRemoverServidor();
}

void TServidoresConfigurar::DoInserirServidor(const QString& nome, TRefServidorConfiguracao& tipo, bool& permite)
{
    // `permite` starts true; a handler clears it to veto the insertion.
    if (OnInserirServidor)
        OnInserirServidor(this, nome, tipo, permite);
}

void TServidoresConfigurar::DoRemoverServidor(const QString& nome, bool& permite)
{
    // Same veto rule as for insertion, keyed by the server's name.
    if (OnRemoverServidor)
        OnRemoverServidor(this, nome, permite);
}

void TServidoresConfigurar::DoSelecionarServidor(TServidor* s)
{
    if (OnSelecionarServidor)
        OnSelecionarServidor(this, s);
}

void TServidoresConfigurar::DoAfterInserirServidor(TServidor* s)
{
    if (AfterInserirServidor)
        AfterInserirServidor(this, s);
}

void TServidoresConfigurar::DoAfterRemoverServidor()
{
    if (AfterRemoverServidor)
        AfterRemoverServidor(this);
}
