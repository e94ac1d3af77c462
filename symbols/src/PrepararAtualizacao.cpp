/*
 * Updates a TTreeViewXML from XML text on a worker thread. The constructor parses the text and
 * checks its depth, and Create queues the update and starts its thread. Execute first waits until
 * its state is at the head of the global queue, so updates run one at a time in start order. Every
 * step that touches the tree is posted to the GUI thread through NaInterface, which blocks the
 * worker until that step has run. PrepararAtualizacao matches each XML element to an existing node
 * and records an inclusion, alteration or exclusion, and Atualizar then applies them. A cancel
 * flag in the shared state stops the worker, and the object is freed on the GUI thread once the
 * worker has ended.
 */
#include "sondrik/PrepararAtualizacao.h"

#include "merrowin/Alertas.h"
#include "merrowin/DataHora.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "merrowin/util.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

// Held by shared_ptr in the queued calls as well as in the object, so a call popped after its
// update was freed still finds its state.
struct TPreparaAtualizacao::TEstado {
    // Guarded by the process-wide mutex below.
    bool cancelado = false;
    bool executando = false;  // a queued call is running on the GUI thread
    // Together with executando, this lets NaInterface tell a call that has ended from a cancelled
    // one that is no longer running.
    bool feito = false;       // the last queued call ended or was discarded
    bool terminou = false;    // the worker has left Execute
    std::exception_ptr erro;
};

namespace {

// Process-wide state of the updates: the queue of updates in start order (its
// head is the one running) and the updates alive. Never destroyed, so a
// thread still ending at exit finds it.
struct TGlobal {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<TPreparaAtualizacao::TEstado*> fila;
    // Each live update paired with its tree, which lets Cancelar pick out the updates of one tree.
    std::vector<std::pair<TPreparaAtualizacao*, const TTreeViewXML*>> vivas;
    // Calls waiting for the GUI thread, and updates whose worker has ended,
    // handed over under the mutex (not inside the toolkit's queued events).
    std::deque<std::pair<std::shared_ptr<TPreparaAtualizacao::TEstado>, std::function<void()>>> chamadas;
    std::vector<TPreparaAtualizacao*> encerradas;
};
TGlobal& Global()
{
    static auto* g = new TGlobal;
    return *g;
}

// Raised and lowered by TContador's constructor and destructor; Instancias reads it.
std::atomic<int> g_instancias{0};

// Thrown on the worker when its update was cancelled; never reaches a caller.
struct TParada {};

const QString ESTADO_INVALIDO = QStringLiteral("XML em formato inválido!");

}  // namespace

QString TPreparaAtualizacao::PastaDeErros;

TPreparaAtualizacao::TContador::TContador() { ++g_instancias; }
TPreparaAtualizacao::TContador::~TContador() { --g_instancias; }

int TPreparaAtualizacao::Instancias() { return g_instancias.load(); }

// Runs on the caller's thread. A parse error is replaced by the generic invalid-XML message, which
// drops its position. The update is registered as alive only after both checks pass, so a
// constructor that throws leaves no entry behind.
TPreparaAtualizacao::TPreparaAtualizacao(TTreeViewXML* arvore, const QString& xml, const QString& raiz,
                                         TEventoProgresso progresso, TConfigurarOperacao operacao,
                                         QObject* solicitante)
    : m_estado(std::make_shared<TEstado>()), m_arvore(arvore), m_arvoreBruta(arvore), m_solicitante(solicitante),
      m_xml(xml), m_raiz(raiz), m_progresso(std::move(progresso)), m_operacao(std::move(operacao))
{
    try {
        m_documento.Carregar(xml);
    } catch (const Exception&) {
        throw Exception(ESTADO_INVALIDO);
    }
    // The preparation walks the elements depth first, and the nodes made
    // from them nest as deep: a hostile text must not exhaust the stack.
    if (m_documento.Profundidade() > PROFUNDIDADE_MAXIMA)
        throw EAninhamentoProfundo(QStringLiteral("XML com aninhamento mais profundo que o limite de %1 níveis!")
                                       .arg(PROFUNDIDADE_MAXIMA));
    {
        std::lock_guard l(Global().mutex);
        Global().vivas.emplace_back(this, arvore);
    }
    m_estadoTexto = QStringLiteral("Abertura");
    // Reports "Abertura" five times, at positions 0 to 4 of 4.
    for (int i = 0; i <= 4; ++i)
        Progresso(i, 4);
}

TPreparaAtualizacao* TPreparaAtualizacao::Create(TTreeViewXML* arvore, const QString& xml, const QString& raiz,
                                                 TEventoProgresso progresso, TConfigurarOperacao operacao,
                                                 QObject* solicitante)
{
    // Results are posted to the application object, so one must exist.
    if (!QCoreApplication::instance())
        throw Exception(ESTADO_INVALIDO);
    // The static is initialised only once, so the aboutToQuit hook is connected on the first
    // Create and never again.
    static const bool ligado = [] {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         QCoreApplication::instance(), [] { CancelarTodas(); });
        return true;
    }();
    (void)ligado;
    auto* t = new TPreparaAtualizacao(arvore, xml, raiz, std::move(progresso), std::move(operacao), solicitante);
    std::shared_ptr<TEstado> est = t->m_estado;
    {
        std::lock_guard l(Global().mutex);
        // The update is queued before its thread starts, which makes queue order the creation
        // order.
        Global().fila.push_back(est.get());
    }
    // The state is captured by value, so it outlives the object if the object is deleted elsewhere
    // first.
    t->m_thread = std::thread([t, est] {
        t->Execute();
        // The object is freed on the GUI thread, after its last report.
        std::lock_guard l(Global().mutex);
        est->terminou = true;
        Global().encerradas.push_back(t);
        Global().cv.notify_all();
        QMetaObject::invokeMethod(QCoreApplication::instance(), &TPreparaAtualizacao::ApagarEncerradas,
                                  Qt::QueuedConnection);
    });
    return t;
}

// Deletes outside the lock because each destructor takes the same non-recursive mutex.
void TPreparaAtualizacao::ApagarEncerradas()
{
    std::vector<TPreparaAtualizacao*> encerradas;
    {
        std::lock_guard l(Global().mutex);
        encerradas.swap(Global().encerradas);
    }
    for (TPreparaAtualizacao* t : encerradas)
        delete t;
}

// std::thread forbids joining from the thread itself, so a destructor that runs on the worker
// detaches instead.
void TPreparaAtualizacao::Juntar()
{
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

// Cancels and wakes the waiters first, so a worker that is blocked waiting for its turn or in
// NaInterface can leave before the join. The last step removes this object from encerradas, so
// ApagarEncerradas cannot delete it a second time.
TPreparaAtualizacao::~TPreparaAtualizacao()
{
    {
        std::lock_guard l(Global().mutex);
        m_estado->cancelado = true;
        auto& v = Global().vivas;
        v.erase(std::remove_if(v.begin(), v.end(), [this](const auto& p) { return p.first == this; }), v.end());
        Global().cv.notify_all();
    }
    Juntar();
    std::lock_guard l(Global().mutex);
    auto& e = Global().encerradas;
    e.erase(std::remove(e.begin(), e.end(), this), e.end());
}

// Only marks the updates of the given tree; it does not wait for them.
void TPreparaAtualizacao::Cancelar(const TTreeViewXML* arvore)
{
    std::lock_guard l(Global().mutex);
    for (auto& [t, a] : Global().vivas)
        if (a == arvore)
            t->m_estado->cancelado = true;
    Global().cv.notify_all();
}

void TPreparaAtualizacao::CancelarTodas()
{
    std::vector<TPreparaAtualizacao*> vivas;
    {
        std::lock_guard l(Global().mutex);
        for (auto& [t, a] : Global().vivas) {
            t->m_estado->cancelado = true;
            vivas.push_back(t);
        }
        Global().cv.notify_all();
    }
    // A cancelled worker needs nothing more from the GUI thread, so it ends
    // on its own; the program may go on to exit once they have. The objects
    // are freed by the event loop, when one runs again.
    std::unique_lock l(Global().mutex);
    for (TPreparaAtualizacao* t : vivas) {
        std::shared_ptr<TEstado> est = t->m_estado;
        Global().cv.wait_for(l, std::chrono::seconds(10), [&] { return est->terminou; });
    }
}

bool TPreparaAtualizacao::Cancelado() const
{
    std::lock_guard l(Global().mutex);
    return m_estado->cancelado;
}

// Queues exactly one call and posts one ExecutarChamada, which pops one entry. If the update is
// already cancelled, it throws TParada before queuing anything.
void TPreparaAtualizacao::NaInterface(const std::function<void()>& f)
{
    std::shared_ptr<TEstado> est = m_estado;
    {
        std::lock_guard l(Global().mutex);
        if (est->cancelado)
            throw TParada{};
        est->feito = false;
        est->executando = false;
        est->erro = nullptr;
    }
    {
        std::lock_guard l(Global().mutex);
        Global().chamadas.emplace_back(est, f);
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &TPreparaAtualizacao::ExecutarChamada,
                              Qt::QueuedConnection);
    std::unique_lock l(Global().mutex);
    // A call that is already running is still waited for even when cancelled, because it uses this
    // object.
    Global().cv.wait(l, [&] { return est->feito || (est->cancelado && !est->executando); });
    if (est->cancelado)
        throw TParada{};
    // The exception from f is rethrown on the worker after the mutex is released.
    if (std::exception_ptr erro = std::exchange(est->erro, nullptr)) {
        l.unlock();
        std::rethrow_exception(erro);
    }
}

// Runs on the GUI thread. A cancelled call is marked as done without being run.
void TPreparaAtualizacao::ExecutarChamada()
{
    std::shared_ptr<TEstado> est;
    std::function<void()> f;
    {
        std::lock_guard l(Global().mutex);
        if (Global().chamadas.empty())
            return;
        est = std::move(Global().chamadas.front().first);
        f = std::move(Global().chamadas.front().second);
        Global().chamadas.pop_front();
        if (est->cancelado) {
            est->feito = true;
            Global().cv.notify_all();
            return;
        }
        est->executando = true;
    }
    std::exception_ptr erro;
    try {
        // Runs without the lock, because f can reach Cancelado, which locks the same mutex.
        f();
    } catch (...) {
        erro = std::current_exception();
    }
    std::lock_guard l(Global().mutex);
    est->executando = false;
    est->feito = true;
    est->erro = erro;
    Global().cv.notify_all();
}

void TPreparaAtualizacao::Progresso(int posicao, int total)
{
    m_posicao = posicao;
    m_total = total;
    DoProgresso();
}

void TPreparaAtualizacao::DoProgresso()
{
    // The progress callback is skipped once the update is cancelled.
    if (m_progresso && m_arvore && !Cancelado())
        m_progresso(this);
}

void TPreparaAtualizacao::DoConfiguraOperacao(TAtualizacao& atualizacao)
{
    if (m_operacao)
        m_operacao(this, atualizacao);
}

void TPreparaAtualizacao::Execute()
{
    std::shared_ptr<TEstado> est = m_estado;
    {
        // Wait for this update's turn.
        std::unique_lock l(Global().mutex);
        // A cancelled update stops waiting at once instead of waiting for its turn.
        Global().cv.wait(l, [&] { return est->cancelado || (!Global().fila.empty() && Global().fila.front() == est.get()); });
    }
    try {
        if (!Cancelado()) {
            QString mensagem;
            bool falhou = false;
            try {
                NaInterface([this] {
                    // Numbers of the XML are read with a point, also by the
                    // temporary nodes that matching binds.
                    AtribuirSeparadorDecimal(QLatin1Char('.'));
                    m_estadoTexto = QStringLiteral("Preparação");
                    Progresso(0, 0);
                });
                bool ok = false;
                try {
                    ok = PrepararAtualizacao();
                } catch (const Exception&) {
                    ok = false;
                }
                // A false result and an Exception from the preparation both become the generic
                // invalid-XML error.
                if (!ok)
                    throw Exception(ESTADO_INVALIDO);
                NaInterface([this] {
                    m_estadoTexto = QStringLiteral("Atualização");
                    Progresso(0, int(m_lista.size()));
                });
                NaInterface([this] { Atualizar(); });
            } catch (const Exception& e) {
                falhou = true;
                mensagem = e.Mensagem();
            } catch (const std::exception& e) {
                falhou = true;
                mensagem = QString::fromLocal8Bit(e.what());
            }
            // Capturing locals by reference works because NaInterface returns only after the call
            // has ended or has been discarded unrun.
            NaInterface([&] {
                m_estadoTexto = falhou ? ESTADO_INVALIDO : QStringLiteral("Terminado");
                if (falhou)
                    GravarErro(mensagem);
                Progresso(0, 0);
            });
        }
    } catch (const TParada&) {
    }
    // Leaving the queue and notifying lets the next update's Execute go ahead; this also happens
    // after a cancel.
    m_lista.clear();
    std::lock_guard l(Global().mutex);
    auto& fila = Global().fila;
    fila.erase(std::remove(fila.begin(), fila.end(), est.get()), fila.end());
    Global().cv.notify_all();
}

void TPreparaAtualizacao::GravarErro(const QString& mensagem)
{
    // Writes into PastaDeErros, or into the application's folder when PastaDeErros is empty; the
    // file holds the message as an XML comment followed by the whole text.
    const QString pasta = PastaDeErros.isEmpty() ? QCoreApplication::applicationDirPath() : PastaDeErros;
    const QString nome = QDir(pasta).filePath(QStringLiteral("Erro") +
                                              FormatDateTime(QStringLiteral("yyyymmdd_hhnnss"),
                                                             QDateTime::currentDateTime()) +
                                              QStringLiteral(".xml"));
    try {
        GravarArquivoLatin1(nome, QStringLiteral("<!--Erro gerado:") + mensagem + QStringLiteral(" -->") + PULALINHA +
                                      m_xml + PULALINHA);
    } catch (const Exception&) {
        // A dump that cannot be written is not reported.
    }
}

// Returns true with nothing recorded when there is no root or when the root's name differs from a
// non-empty expected name.
bool TPreparaAtualizacao::PrepararAtualizacao()
{
    const TNoXML* raiz = m_documento.Raiz();
    if (!raiz)
        return true;
    if (!m_raiz.isEmpty() && raiz->Nome() != m_raiz)
        return true;
    if (raiz->TemAtributo(QStringLiteral("DataHora"))) {
        const QDateTime dataHora = DecodeDateTimeXML(raiz->Atributo(QStringLiteral("DataHora")));
        NaInterface([&] {
            if (m_arvore)
                m_arvore->DataHora = dataHora;
        });
    }
    for (const TNoXML* filho : raiz->Elementos())
        if (!PrepararTratamento(nullptr, 0, *filho))
            return false;
    return true;
}

// Returns false only when the user chooses to stop, which aborts the whole preparation. A tag with
// no registered class is skipped along with everything under it.
bool TPreparaAtualizacao::PrepararTratamento(TAtualizacao* pai, quint64 noPai, const TNoXML& e)
{
    TClasseNoXML classe;
    if (!TTreeViewXML::ObterRefClassPeloTag(e.Nome(), classe))
        return true;
    if (!classe) {
        // A transparent container: its children belong to the enclosing node.
        for (const TNoXML* filho : e.Elementos())
            if (!PrepararTratamento(pai, noPai, *filho))
                return false;
        return true;
    }

    bool mantem;
    if (e.TemAtributo(QStringLiteral("Visivel"))) {
        mantem = e.Atributo(QStringLiteral("Visivel")).toUpper() == QLatin1String("S");
    } else {
        bool temIdentificadores = false;
        for (const TNoXML* f : e.Filhos())
            if (f->EhElemento() && f->Nome() == _IDENTIFICADORES_)
                temIdentificadores = true;
        // Without a Visivel attribute, the element counts as a removal when it has fewer than two
        // attributes, no link attribute, at most three child nodes (text nodes included) and an
        // identifiers child. For example, one attribute plus an identifiers child alone gives an
        // exclusion.
        const bool remover = e.Atributos().size() < 2 && !e.TemAtributo(_LINK_) && e.Filhos().size() <= 3 &&
                             temIdentificadores;
        mantem = !remover;
    }

    TAtualizacao* feita = nullptr;
    try {
        NaInterface([&] {
            TTreeViewXML* arvore = m_arvore;
            if (!arvore)
                return;
            // The parent is passed as a serial number, not a pointer, so a node freed in the
            // meantime is detected here.
            TTreeNodeXML* noDoPai = TTreeNodeXML::PeloSerial(noPai);
            if (noPai != 0 && !noDoPai)
                return;  // the parent node was freed meanwhile: nothing below it
            // A child of a new element is new as well; it is never matched
            // among the nodes of another parent.
            TTreeNodeXML* no =
                (pai && noPai == 0) ? nullptr : arvore->ObterNoPeloXML(noDoPai, e, classe, &m_indice);
            auto a = std::make_unique<TAtualizacao>();
            a->AtribuirNoPai(noDoPai);
            a->Pai = pai;
            a->AtribuirNo(no);
            a->XML = &e;
            a->Classe = classe;
            // Not kept gives exclusao. Otherwise a matched node gives alteracao, and no match
            // gives inclusao.
            a->Operacao = !mantem ? exclusao : (no ? alteracao : inclusao);
            DoConfiguraOperacao(*a);
            m_lista.push_back(std::move(a));
            feita = m_lista.back().get();
        });
    } catch (const Exception&) {
        bool continuar = false;
        // Answering No returns false, which ends the preparation as invalid.
        NaInterface([&] {
            continuar = MessageDlg(QStringLiteral("Erro ao tratar o xml de resposta") + PULALINHA +
                                       QStringLiteral("Deseja continuar?"),
                                   mtError, {mbYes, mbNo}, 0) == mrYes;
        });
        return continuar;
    }
    if (!feita)
        return true;

    // The children of an excluded element are never visited.
    if (feita->Operacao == exclusao) {
        // The removal replaces what was recorded before for the same node; a
        // removal that matched no node replaces nothing.
        if (feita->TemNo()) {
            const quint64 serial = feita->SerialNo();
            // Walks backwards from the entry before the removal, so erasing at i leaves the lower
            // indices valid. Entries are moved to m_descartadas rather than destroyed, so Pai
            // pointers held by later entries still point at live objects.
            for (int i = int(m_lista.size()) - 2; i >= 0; --i)
                if (m_lista[i]->SerialNo() == serial && m_lista[i]->Operacao != exclusao) {
                    m_descartadas.push_back(std::move(m_lista[i]));
                    m_lista.erase(m_lista.begin() + i);
                }
        }
        return true;
    }
    for (const TNoXML* filho : e.Elementos())
        if (!PrepararTratamento(feita, feita->SerialNo(), *filho))
            return false;
    return true;
}

// Runs on the GUI thread. Entries are applied in list order, and a parent is always recorded
// before its children. Only inclusions and alterations advance the progress count.
void TPreparaAtualizacao::Atualizar()
{
    AtribuirSeparadorDecimal(QLatin1Char('.'));
    const int t = int(m_lista.size());
    int n = 0;
    for (auto& u : m_lista) {
        if (Cancelado() || !m_arvore)
            return;
        TAtualizacao& a = *u;
        switch (a.Operacao) {
        case inclusao: {
            QTreeWidgetItem* pai = nullptr;
            if (a.Pai && a.Pai->Operacao == exclusao)
                break;  // the enclosing node refused its element
            if (a.TemNoPai()) {
                pai = a.NoPai();
                if (!pai)
                    break;  // freed earlier in this update
            } else if (a.Pai) {
                pai = a.Pai->No();
                if (!pai)
                    break;  // the enclosing new node was refused or freed
            }
            if (!a.Classe)
                break;
            // The node joins the tree before it reads its XML. If it refuses or throws, it is
            // deleted, and deleting a QTreeWidgetItem takes it out of its tree.
            TTreeNodeXML* novo = a.Classe();
            if (!novo)
                break;
            if (pai)
                pai->addChild(novo);
            else
                m_arvore->addTopLevelItem(novo);
            a.AtribuirNo(novo);
            bool aceita = false;
            try {
                aceita = novo->AtribuirNoXML(*a.XML);
            } catch (...) {
                a.AtribuirNo(nullptr);
                delete novo;
                throw;
            }
            if (!aceita) {
                a.AtribuirNo(nullptr);
                delete novo;
            } else {
                novo->setExpanded(true);
            }
            Progresso(++n, t);
            break;
        }
        case alteracao: {
            TTreeNodeXML* no = a.No();
            if (!no)
                break;  // freed earlier in this update
            // A refused alteration keeps its node, but the new children recorded under it are then
            // skipped as belonging to an exclusion.
            if (!no->AtribuirNoXML(*a.XML))
                a.Operacao = exclusao;
            Progresso(++n, t);
            break;
        }
        case exclusao:
            // An exclusion that matched no node removes by identification instead.
            if (a.TemNo())
                delete a.No();  // nothing when it was freed already
            else
                ExcluirTodosOsNos(*a.XML);
            break;
        }
    }
}

// Nodes that any entry of this update holds are spared. The serials are collected first and each
// one is looked up again before deletion, since deleting one node can free others found in the
// same search.
void TPreparaAtualizacao::ExcluirTodosOsNos(const TNoXML& e)
{
    QStringList ident;
    ObterIdentificacao(e, ident);
    QList<TTreeNodeXML*> nos;
    m_arvore->ObterNos(nos, ident);
    QSet<quint64> emUso;
    for (const auto& u : m_lista)
        if (u->TemNo())
            emUso.insert(u->SerialNo());
    QList<quint64> seriais;
    for (TTreeNodeXML* no : nos)
        if (!emUso.contains(no->Serial()))
            seriais.append(no->Serial());
    for (quint64 s : seriais) {
        if (Cancelado() || !m_arvore)
            return;
        if (TTreeNodeXML* no = TTreeNodeXML::PeloSerial(s))
            m_arvore->Excluir(no);
    }
}
