#pragma once
// A scripted TCP peer for the server tests: it listens on 127.0.0.1 on a
// port the system chooses, takes one connection per script step, reads the
// framed request and answers as the step says. Every wait is bounded.
#include "ParTeste.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <memory>

struct TPassoPar {
    // Gotejar: sends `resposta`, then one byte every `intervaloMs` until
    // the client goes away (at most 20 s). Jorrar: sends `resposta` with the
    // first block of a body, then more blocks without a pause, as fast as
    // the client takes them, until the client goes away (at most 20 s).
    enum Acao { Responder, Silencio, Fechar, ParcialEEsperar, Gotejar, Jorrar };
    Acao acao = Responder;
    QByteArray resposta;  // raw bytes sent after the request (framing included)
    int intervaloMs = 0;
};

// A reply body with its length line.
inline QByteArray Quadro(const QByteArray& corpo)
{
    return QByteArray::number(corpo.size()) + "\r\n" + corpo;
}

class TParTCP : public TParTeste {
public:
    explicit TParTCP(QList<TPassoPar> roteiro) : FRoteiro(std::move(roteiro)) { Iniciar(); }
    ~TParTCP() override { Parar(); }

    QList<QByteArray> Pedidos() const
    {
        QMutexLocker l(&FMutex);
        return FPedidos;
    }
    // Released once per request read.
    QSemaphore RecebeuPedido;
    // Released when a partial reply has been sent.
    QSemaphore EnviouParcial;
    // Set when a second connection was already waiting while a reply was
    // being sent (two exchanges at once).
    std::atomic<bool> Sobreposicao{false};
    // Milliseconds a step waits before answering.
    std::atomic<int> Atraso{0};

protected:
    void run() override
    {
        QTcpServer servidor;
        if (!Escutar(servidor))
            return;
        for (const TPassoPar& passo : FRoteiro) {
            QDeadlineTimer prazo(30000);
            std::unique_ptr<QTcpSocket> s = Aceitar(servidor, prazo);
            if (!s)
                return;
            const QByteArray pedido = LerPedido(*s, prazo);
            {
                QMutexLocker l(&FMutex);
                FPedidos.append(pedido);
            }
            RecebeuPedido.release();
            if (Atraso > 0)
                QThread::msleep(Atraso);  // the peer's own pace, not a synchronisation
            switch (passo.acao) {
            case TPassoPar::Responder:
                servidor.waitForNewConnection(0);
                if (servidor.hasPendingConnections())
                    Sobreposicao = true;
                Enviar(*s, passo.resposta);
                EsperarFechar(*s, 5000);
                break;
            case TPassoPar::Silencio:
                EsperarFechar(*s, 30000);
                break;
            case TPassoPar::Fechar:
                s->close();
                break;
            case TPassoPar::ParcialEEsperar:
                Enviar(*s, passo.resposta);
                EnviouParcial.release();
                EsperarFechar(*s, 30000);
                break;
            case TPassoPar::Gotejar: {
                Enviar(*s, passo.resposta);
                EnviouParcial.release();
                QDeadlineTimer fim(20000);
                while (!fim.hasExpired() && !FParar) {
                    EsperarFechar(*s, passo.intervaloMs, false);
                    if (s->state() != QAbstractSocket::ConnectedState)
                        break;
                    Enviar(*s, "x");
                }
                s->abort();
                break;
            }
            case TPassoPar::Jorrar: {
                const QByteArray bloco(256 * 1024, 'j');
                s->write(passo.resposta + bloco);
                EnviouParcial.release();
                QDeadlineTimer fim(20000);
                while (!fim.hasExpired() && !FParar && s->state() == QAbstractSocket::ConnectedState) {
                    if (s->bytesToWrite() < bloco.size())
                        s->write(bloco);
                    s->waitForBytesWritten(100);
                    s->readAll();
                }
                s->abort();
                break;
            }
            }
        }
    }

private:
    QByteArray LerPedido(QTcpSocket& s, const QDeadlineTimer& prazo)
    {
        QByteArray dados;
        qint64 esperado = -1;
        while (!FParar && !prazo.hasExpired()) {
            if (s.bytesAvailable() == 0 && !s.waitForReadyRead(100)) {
                if (s.state() != QAbstractSocket::ConnectedState)
                    break;
                continue;
            }
            dados += s.readAll();
            const qsizetype fim = dados.indexOf("\r\n");
            if (esperado < 0 && fim >= 0)
                esperado = fim + 2 + dados.left(fim).toLongLong();
            if (esperado >= 0 && dados.size() >= esperado)
                break;
        }
        return dados;
    }
    void Enviar(QTcpSocket& s, const QByteArray& bytes)
    {
        s.write(bytes);
        QDeadlineTimer prazo(10000);
        while (s.bytesToWrite() > 0 && s.state() == QAbstractSocket::ConnectedState && !prazo.hasExpired() && !FParar)
            s.waitForBytesWritten(100);
    }
    // Waits at most `ms` for the client to close (then, with `abortar`,
    // closes the connection).
    void EsperarFechar(QTcpSocket& s, int ms, bool abortar = true)
    {
        QDeadlineTimer prazo(ms);
        while (s.state() == QAbstractSocket::ConnectedState && !prazo.hasExpired() && !FParar) {
            s.waitForReadyRead(int(qBound<qint64>(qint64(1), prazo.remainingTime(), qint64(100))));
            s.readAll();
        }
        if (abortar)
            s.abort();
    }

    QList<TPassoPar> FRoteiro;
    mutable QMutex FMutex;
    QList<QByteArray> FPedidos;
};
