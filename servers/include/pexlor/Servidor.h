#pragma once
// Data-source servers: a worker thread that, at a fixed rate, fetches the
// current data of one source and hands the reply to the interface thread.
//
// Threads: the server object lives on the thread that made it (the interface
// thread); its worker loop runs on its own thread. Replies and failures are
// delivered on the interface thread (a direct call when already there, else
// a blocking queued call); state changes are queued to the interface thread
// and carry the new state. Every wait of the worker is cut into 100 ms slices
// and ends when the server is terminated.
#include "pexlor/LeitorQuadro.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class QDeadlineTimer;
class QTcpSocket;

enum tEstadoConexao : uint8_t {
    ecParado = 0,
    ecConectando = 1,
    ecConectado = 2,
    ecEnviando = 3,
    ecRecebendo = 4,
    ecComDados = 5,
    ecSemConexao = 6,
    ecDesativado = 7
};

// The captions of the states, by value.
extern const std::array<QString, 8> ESTADOS;

// A lock that a waiter takes in 100 ms steps. On the interface thread the
// application processes its pending events between the steps, so that a
// worker blocked on delivering to that thread can go on. Not re-entrant: a
// thread that acquires it twice waits for ever.
class TSecaoCritica {
public:
    void Acquire();
    void Release();
    // One attempt of at most `ms` milliseconds.
    bool TryAcquire(int ms);

private:
    QMutex FMutex;
};

// Holds a TSecaoCritica for a scope.
class TBloqueioSecao {
public:
    explicit TBloqueioSecao(TSecaoCritica& s) : FSecao(s) { FSecao.Acquire(); }
    ~TBloqueioSecao() { FSecao.Release(); }
    TBloqueioSecao(const TBloqueioSecao&) = delete;
    TBloqueioSecao& operator=(const TBloqueioSecao&) = delete;

private:
    TSecaoCritica& FSecao;
};

class TServidor;
using TEventoServidor = std::function<void(TServidor* sender)>;
using TEventoEstadoServidor = std::function<void(TServidor* sender, tEstadoConexao estado)>;

class TServidor : public QThread {
    Q_OBJECT
public:
    // Created inactive (state 7); the worker thread starts on the first
    // activation. A derived class calls Terminar() first in its destructor,
    // so the worker never runs code of a class already destroyed.
    explicit TServidor(QObject* parent = nullptr);
    ~TServidor() override;

    // Events; set and raised on the interface thread only. A handler must
    // not destroy its own server (the worker waits for the handler to
    // return); it may call deleteLater.
    TEventoServidor AoReceberResposta;
    TEventoEstadoServidor AoTrocarEstadoConexao;
    TEventoServidor AoDarErroConexao;

    QDateTime InicioUltimaComunicacao() const;
    // The date-time announced by the last reply; a null QDateTime = none.
    QDateTime DataUltimaAtualizacao() const;
    int32_t TaxaAtualizacao() const;
    void AtribuirTaxaAtualizacao(int32_t segundos);
    int32_t Timeout() const;
    void AtribuirTimeout(int32_t segundos);
    // The time-out in milliseconds, at least one second, computed in 64 bits.
    int64_t TimeoutMs() const;
    QString Nome() const;
    void AtribuirNome(const QString& nome);
    QString Resposta() const;
    tEstadoConexao EstadoConexao() const;

    bool ObterAtivo() const;
    // Activation and deactivation (under SecaoComunicacao). Deactivation
    // first cancels the worker's running exchange, then waits for it to end
    // (one wait slice); a cancelled exchange raises no event. They set states
    // 0 and 7 without the event.
    virtual void AtribuirAtivo(bool ativo);
    void Parar();
    // Ends the worker loop and waits for it (idempotent).
    void Terminar();
    bool Terminado() const { return FTerminado.load(); }
    // The next exchange starts at once and asks for all data.
    void Inicializar();

    // Stores the state and raises AoTrocarEstadoConexao on the interface
    // thread (queued when called from the worker).
    void AtribuirEstadoConexao(tEstadoConexao estado);
    void AtribuirResposta(const QString& resposta);
    // Reads DataHora of the reply's first element; a reply without it, or
    // whose value is no date, leaves the date unchanged.
    void AtualizarDataUltimaAtualizacao(const QString& resposta);
    void AtualizarDataUltimaAtualizacaoServidor(const QDateTime& dataHora);

    // One exchange now, on the calling thread, under SecaoComunicacao.
    bool Comunicar();

    // Stops a running exchange of this server as soon as its current wait
    // slice ends.
    virtual void Cancelar() = 0;

    TSecaoCritica SecaoComunicacao;
    TSecaoCritica SecaoExecucao;

protected:
    void run() override;  // the worker loop (Execute)

    // Waits until `segundos` have passed since InicioUltimaComunicacao, the
    // server is terminated or (while inactive) activated again and the time
    // has passed. Returns false when terminated.
    bool Espera(int32_t segundos);
    // Sleeps at most `ms` (a slice of at most 100 ms); returns false when
    // terminated.
    bool Dormir(int ms);

    virtual void DoReceberResposta();
    virtual void DoErroConexao();
    // Runs `f` on the interface thread and returns when it has run (or at
    // once, without running it, when the server is being destroyed).
    void Sincronizar(const std::function<void()>& f);

    // The exchange itself; `resposta` receives the reply. False = failed.
    virtual bool ExecutarComunicacao(QString& resposta) = 0;
    virtual bool EnviarMensagem(const QString& mensagem, QString& resposta) = 0;

    // Comunicar without taking SecaoComunicacao (the caller holds it).
    bool ComunicarSemSecao();
    // True when the running exchange must stop: cancelled, terminated, or
    // (for the worker's own exchange) the server was deactivated.
    bool Cancelado() const
    {
        return FCancelado.load() || FTerminado.load() || (!FAtivo.load() && QThread::currentThread() == this);
    }

    std::atomic<bool> FCancelado{false};

private:
    mutable QMutex FCampos;  // guards the fields below
    QWaitCondition FAcordar;
    QDateTime FInicioUltimaComunicacao;
    QDateTime FDataUltimaAtualizacao;
    int32_t FTaxaAtualizacao = 3000;
    int32_t FTimeout = 100;
    QString FNome;
    QString FResposta;
    std::atomic<tEstadoConexao> FEstado{ecDesativado};
    std::atomic<bool> FAtivo{false};  // written under FCampos
    std::atomic<bool> FTerminado{false};
};

// Polls over TCP: a request with a length line, a reply framed the same way.
class TServidorTCP : public TServidor {
    Q_OBJECT
public:
    explicit TServidorTCP(QObject* parent = nullptr);
    ~TServidorTCP() override;

    QString ObterNomeServidor() const;
    void AtribuirNomeServidor(const QString& nome);
    QString ObterPorta() const;
    void AtribuirPorta(const QString& porta);
    // An IP text: normalised by AjustarIP; unless it is empty or all zeros,
    // the host name found for it by a reverse lookup becomes the host.
    void AtribuirIP(const QString& ip);
    // The address of the host, normalised by AjustarIP (all zeros when not
    // found).
    QString ObterIP() const;
    // The first IPv4 address of `host` as the resolver gives it ("" when
    // none). A literal address and "localhost" are answered without a
    // lookup.
    static QString EnderecoIPv4(const QString& host);
    double TaxaTransferencia() const;

    // A test connection on the calling thread: opens it and returns whether
    // it connected; DisconectaFTP closes it and returns whether it is closed.
    bool ConectaFTP();
    bool DisconectaFTP();

    void Cancelar() override;

    // The request of the current state: the XML declaration, CR LF and
    // <ObterDados/> or <ObterDados DataInicio="yyyy-mm-dd hh:nn:ss"/>.
    QString MensagemPedido() const;
    // The pieces a message of `bytes` is sent in (at most 1024 bytes each).
    static QList<QByteArray> Pedacos(const QByteArray& bytes);

protected:
    bool ExecutarComunicacao(QString& resposta) override;
    bool EnviarMensagem(const QString& mensagem, QString& resposta) override;
    // Why the last exchange failed ("" after one that did not fail). Not
    // shown to the user; subclasses may log it.
    QString UltimoErro() const;
    // Called after each piece of the reply has been taken in, with the
    // bytes of the body received so far and the exchange's deadline. Does
    // nothing here; a subclass may watch the exchange's pace with it.
    virtual void PedacoRecebido(int64_t recebidos, const QDeadlineTimer& prazo);

private:
    void EsperarEscrita(QTcpSocket& s, const QDeadlineTimer& prazo);
    mutable QMutex FDadosTCP;
    QString FHost = QStringLiteral("localhost");
    QString FPorta = QStringLiteral("9091");
    double FTaxaTransferencia = 0;
    QString FUltimoErro;
    QTcpSocket* FClienteTeste = nullptr;
};

// Polls through files: drops a request file beside the data file, waits for
// the reply flag file, then reads the data file.
class TServidorArquivo : public TServidor {
    Q_OBJECT
public:
    explicit TServidorArquivo(QObject* parent = nullptr);
    ~TServidorArquivo() override;

    QString Arquivo() const;
    void AtribuirArquivo(const QString& arquivo);
    // `arquivo` with its extension replaced by `extensao` (".pedido").
    static QString ArquivoComExtensao(const QString& arquivo, const QString& extensao);

    void Cancelar() override;

protected:
    bool ExecutarComunicacao(QString& resposta) override;
    bool EnviarMensagem(const QString& mensagem, QString& resposta) override;

private:
    mutable QMutex FDadosArquivo;
    QString FArquivo;
};
