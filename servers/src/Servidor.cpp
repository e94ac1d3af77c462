/*
 * Runs a polling client on its own QThread. The worker waits for the update period, performs one
 * exchange through the virtual ExecutarComunicacao under SecaoComunicacao, stores the reply and
 * its DataHora, and reports states, replies and failures to the thread that owns the object.
 * Settings and dates are shared with the interface under the FCampos mutex, and FAcordar wakes the
 * worker's timed waits when activation, the rate or termination changes. The worker holds
 * SecaoExecucao for its whole run so that Terminar can wait for it. TSecaoCritica keeps the
 * interface thread processing events while it waits, which lets blocking deliveries from the
 * worker complete.
 */
#include "pexlor/Servidor.h"

#include "merrowin/DataHora.h"
#include "merrowin/Texto.h"
#include "merrowin/util.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QtGlobal>
#include <exception>

const std::array<QString, 8> ESTADOS = {
    QStringLiteral("Parado"),     QStringLiteral("Conectando"),  QStringLiteral("Conectado"),
    QStringLiteral("Enviando"),   QStringLiteral("Recebendo"),   QStringLiteral("Com Dados"),
    QStringLiteral("Sem Conexao"), QStringLiteral("Desativado")};

// ---------------------------------------------------------------------------
// TSecaoCritica

namespace {
bool NaLinhaDaInterface()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
}  // namespace

void TSecaoCritica::Acquire()
{
    // Fast path: a free lock is taken without touching events.
    if (FMutex.tryLock())
        return;
    const bool interface = NaLinhaDaInterface();
    // On the interface thread the wait is cut into 100 ms tries with events processed between
    // them: a worker blocked in Sincronizar may hold this lock while waiting for this thread to
    // run its call, and a plain lock would never let it finish.
    for (;;) {
        if (interface)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (FMutex.tryLock(100))
            return;
    }
}

bool TSecaoCritica::TryAcquire(int ms)
{
    return FMutex.tryLock(ms);
}

void TSecaoCritica::Release()
{
    FMutex.unlock();
}

// ---------------------------------------------------------------------------
// TServidor

TServidor::TServidor(QObject* parent)
    : QThread(parent)
    , FInicioUltimaComunicacao(QDateTime::currentDateTime())
{
}

TServidor::~TServidor()
{
    // Stops the worker before the members it uses are destroyed; subclasses also call Terminar in
    // their own destructors, while their overrides still exist.
    Terminar();
}

QDateTime TServidor::InicioUltimaComunicacao() const
{
    QMutexLocker l(&FCampos);
    return FInicioUltimaComunicacao;
}

QDateTime TServidor::DataUltimaAtualizacao() const
{
    QMutexLocker l(&FCampos);
    return FDataUltimaAtualizacao;
}

int32_t TServidor::TaxaAtualizacao() const
{
    QMutexLocker l(&FCampos);
    return FTaxaAtualizacao;
}

void TServidor::AtribuirTaxaAtualizacao(int32_t segundos)
{
    QMutexLocker l(&FCampos);
    FTaxaAtualizacao = segundos;
    // Wakes Espera so it re-checks activation and termination at once.
    FAcordar.wakeAll();
}

int32_t TServidor::Timeout() const
{
    QMutexLocker l(&FCampos);
    return FTimeout;
}

void TServidor::AtribuirTimeout(int32_t segundos)
{
    QMutexLocker l(&FCampos);
    FTimeout = segundos;
}

int64_t TServidor::TimeoutMs() const
{
    // Never below one second: a time-out of 0 or -5 gives 1000 ms, and one of 30 gives 30000.
    return int64_t(qMax<int32_t>(1, Timeout())) * 1000;
}

QString TServidor::Nome() const
{
    QMutexLocker l(&FCampos);
    return FNome;
}

void TServidor::AtribuirNome(const QString& nome)
{
    QMutexLocker l(&FCampos);
    FNome = nome;
}

QString TServidor::Resposta() const
{
    QMutexLocker l(&FCampos);
    return FResposta;
}

void TServidor::AtribuirResposta(const QString& resposta)
{
    QMutexLocker l(&FCampos);
    FResposta = resposta;
}

tEstadoConexao TServidor::EstadoConexao() const
{
    return FEstado.load();
}

bool TServidor::ObterAtivo() const
{
    QMutexLocker l(&FCampos);
    return FAtivo;
}

void TServidor::AtribuirAtivo(bool ativo)
{
    // Repeating the current value does nothing, so there is no second start or extra stop.
    if (ativo == ObterAtivo())
        return;
    if (ativo) {
        // A terminated server is never reactivated.
        if (Terminado())
            return;
        // Holding the section makes activation wait for any exchange in progress, including one
        // started through Comunicar.
        TBloqueioSecao secao(SecaoComunicacao);
        {
            QMutexLocker l(&FCampos);
            FAtivo = true;
            FAcordar.wakeAll();
        }
        FEstado = ecParado;
        // The thread is started only once and a finished thread is not restarted, so reactivation
        // relies on the worker still looping in Espera.
        if (!isRunning() && !isFinished()) {
            // The first period is counted from the start of the worker loop.
            QMutexLocker l(&FCampos);
            FInicioUltimaComunicacao = QDateTime::currentDateTime();
            start();
        }
    } else {
        // Parar returns only after the running exchange, if any, has left SecaoComunicacao.
        Parar();
        FEstado = ecDesativado;
    }
}

void TServidor::Parar()
{
    {
        QMutexLocker l(&FCampos);
        if (!FAtivo)
            return;
        // The worker's running exchange sees this at its next wait slice
        // and stops: deactivation never waits for a slow peer.
        FAtivo = false;
        FAcordar.wakeAll();
    }
    // Taken and dropped at once: this only waits until the current exchange releases the section.
    TBloqueioSecao secao(SecaoComunicacao);
}

void TServidor::Terminar()
{
    // On the owning thread the reply handler is cleared, so no further reply is delivered to it.
    if (QThread::currentThread() == thread())
        AoReceberResposta = nullptr;
    FTerminado = true;
    FCancelado = true;
    requestInterruption();
    {
        QMutexLocker l(&FCampos);
        FAcordar.wakeAll();
    }
    if (QThread::currentThread() == this)
        return;  // a handler on the worker itself: the loop ends by itself
    if (isRunning()) {
        // The worker may be delivering to this thread: SecaoExecucao lets
        // the interface thread process its events while it waits.
        SecaoExecucao.Acquire();
        SecaoExecucao.Release();
    }
    // Returns at once if the thread never started.
    wait();
}

void TServidor::Inicializar()
{
    TBloqueioSecao secao(SecaoComunicacao);
    QMutexLocker l(&FCampos);
    // Invalid dates make Espera start the next exchange at once and make the TCP request omit
    // DataInicio.
    FInicioUltimaComunicacao = QDateTime();
    FDataUltimaAtualizacao = QDateTime();
    FAcordar.wakeAll();
}

void TServidor::AtribuirEstadoConexao(tEstadoConexao estado)
{
    // FEstado is atomic and set at once, so EstadoConexao already reads the new state before any
    // queued event runs.
    FEstado = estado;
    if (QThread::currentThread() == thread()) {
        if (AoTrocarEstadoConexao)
            AoTrocarEstadoConexao(this, estado);
        return;
    }
    // Widgets may only be touched on the interface thread: queue the event
    // there with the state it reports. A server destroyed before the event
    // runs drops it.
    QMetaObject::invokeMethod(
        this,
        [this, estado] {
            if (AoTrocarEstadoConexao)
                AoTrocarEstadoConexao(this, estado);
        },
        Qt::QueuedConnection);
}

void TServidor::AtualizarDataUltimaAtualizacao(const QString& resposta)
{
    // Reads the DataHora attribute of the first element after the XML declaration: for <?xml
    // ...?><Dados DataHora="v"> marca is Dados DataHora="v" and v is decoded; any missing piece
    // leaves the date unchanged.
    const qsizetype fimDeclaracao = resposta.indexOf(QLatin1String("?>"));
    if (fimDeclaracao < 0)
        return;
    const qsizetype abre = resposta.indexOf(QLatin1Char('<'), fimDeclaracao + 2);
    if (abre < 0)
        return;
    const qsizetype fecha = resposta.indexOf(QLatin1Char('>'), abre);
    if (fecha < 0)
        return;
    const QString marca = resposta.mid(abre + 1, fecha - abre - 1);
    const qsizetype p = marca.indexOf(QLatin1String("DataHora"));
    if (p < 0)
        return;
    const qsizetype a1 = marca.indexOf(QLatin1Char('"'), p);
    if (a1 < 0)
        return;
    const qsizetype a2 = marca.indexOf(QLatin1Char('"'), a1 + 1);
    if (a2 < 0)
        return;
    try {
        AtualizarDataUltimaAtualizacaoServidor(DecodeDateTimeXML(marca.mid(a1 + 1, a2 - a1 - 1)));
    } catch (const EConvertError&) {
        // a value that is no date leaves the date as it was
    }
}

void TServidor::AtualizarDataUltimaAtualizacaoServidor(const QDateTime& dataHora)
{
    QMutexLocker l(&FCampos);
    FDataUltimaAtualizacao = dataHora;
}

bool TServidor::Dormir(int ms)
{
    QMutexLocker l(&FCampos);
    if (Terminado())
        return false;
    // At most 100 ms per call whatever ms asks: Dormir(500) still returns after 100 ms, or sooner
    // on a wake.
    FAcordar.wait(&FCampos, qBound(1, ms, 100));
    return !Terminado();
}

bool TServidor::Espera(int32_t segundos)
{
    QMutexLocker l(&FCampos);
    // While inactive it keeps waiting. Once active, it returns when the period since the last
    // exchange started has passed: with a rate of 5 s and the last start 3 s ago, it waits about 2
    // s more in 100 ms slices.
    for (;;) {
        if (Terminado())
            return false;
        if (FAtivo) {
            if (!FInicioUltimaComunicacao.isValid())
                return true;
            const int64_t passou = FInicioUltimaComunicacao.msecsTo(QDateTime::currentDateTime());
            if (passou >= int64_t(segundos) * 1000)
                return true;
        }
        FAcordar.wait(&FCampos, 100);
    }
}

void TServidor::run()
{
    // Held for the whole loop, so Terminar's acquire succeeds only after the worker has left.
    SecaoExecucao.Acquire();
    while (!Terminado()) {
        if (!Espera(TaxaAtualizacao()))
            break;
        SecaoComunicacao.Acquire();
        bool trocou = false;
        bool falhou = false;
        if (ObterAtivo() && !Terminado()) {
            trocou = true;
            {
                QMutexLocker l(&FCampos);
                // Stamped before the exchange, so periods run from start to start rather than from
                // the end of a slow exchange.
                FInicioUltimaComunicacao = QDateTime::currentDateTime();
            }
            // Nothing may leave the thread: any error is a failed exchange.
            try {
                falhou = !ComunicarSemSecao();
            } catch (...) {
                falhou = true;
                AtribuirEstadoConexao(ecSemConexao);
            }
        }
        // Released before the error handler runs, so a handler that starts another exchange or
        // changes activation finds the section free.
        SecaoComunicacao.Release();
        // An exchange cut short by deactivation or termination is no failure.
        if (trocou && falhou && !Terminado() && ObterAtivo())
            Sincronizar([this] { DoErroConexao(); });
    }
    SecaoExecucao.Release();
}

bool TServidor::Comunicar()
{
    // A synchronous exchange on the calling thread, kept apart from the worker's exchanges by the
    // same section.
    TBloqueioSecao secao(SecaoComunicacao);
    try {
        return ComunicarSemSecao();
    } catch (const std::exception&) {
        AtribuirEstadoConexao(ecSemConexao);
        return false;
    }
}

bool TServidor::ComunicarSemSecao()
{
    // Resets the state and any earlier cancellation so each exchange starts from ecParado, the
    // state TServidorTCP::EnviarMensagem requires among its few accepted ones.
    FEstado = ecParado;
    FCancelado = false;
    if (Terminado())
        return false;
    QString resposta;
    if (!ExecutarComunicacao(resposta) || Terminado())
        return false;
    AtribuirResposta(resposta);
    AtualizarDataUltimaAtualizacao(resposta);
    AtribuirEstadoConexao(ecComDados);
    // Blocks the worker until the owning thread has run the reply handler.
    Sincronizar([this] { DoReceberResposta(); });
    return true;
}

void TServidor::DoReceberResposta()
{
    if (AoReceberResposta)
        AoReceberResposta(this);
}

void TServidor::DoErroConexao()
{
    if (AoDarErroConexao)
        AoDarErroConexao(this);
}

void TServidor::Sincronizar(const std::function<void()>& f)
{
    // On the owning thread, for example through Comunicar, the function runs directly.
    if (QThread::currentThread() == thread()) {
        f();
        return;
    }
    if (Terminado())
        return;
    // BlockingQueuedConnection makes the worker wait until the owning thread has run the call,
    // which also keeps the reference to f valid; only std::exception is caught.
    QMetaObject::invokeMethod(
        this,
        [&f] {
            // A handler's error must not cross the event loop.
            try {
                f();
            } catch (const std::exception& e) {
                qWarning("Erro no tratamento de um evento do servidor: %s", e.what());
            }
        },
        Qt::BlockingQueuedConnection);
}
