#pragma once
// The frame of a TCP peer that a test runs on a thread of its own: it
// listens on 127.0.0.1 on a port the system chooses and takes connections
// within a deadline, until the test ends it. Every wait is bounded.
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <memory>

class TParTeste : public QThread {
public:
    quint16 Porta() const { return FPorta; }

protected:
    // Starts the thread and waits until it listens (or failed to). Called
    // by the derived peer's constructor, once its members are made.
    void Iniciar()
    {
        start();
        FPronto.tryAcquire(1, 30000);
    }
    // Ends the thread. Called by the derived peer's destructor, before its
    // members go.
    void Parar()
    {
        FParar = true;
        wait(60000);
    }
    // From run(): listens and lets Iniciar return. False when it cannot.
    bool Escutar(QTcpServer& servidor)
    {
        const bool ok = servidor.listen(QHostAddress::LocalHost, 0);
        if (ok)
            FPorta = servidor.serverPort();
        FPronto.release();
        return ok;
    }
    // From run(): the next connection, or none by `prazo` or once stopped.
    std::unique_ptr<QTcpSocket> Aceitar(QTcpServer& servidor, const QDeadlineTimer& prazo)
    {
        while (!servidor.hasPendingConnections() && !FParar && !prazo.hasExpired())
            servidor.waitForNewConnection(100);
        if (!servidor.hasPendingConnections())
            return nullptr;
        std::unique_ptr<QTcpSocket> s(servidor.nextPendingConnection());
        s->setParent(nullptr);
        return s;
    }

    std::atomic<bool> FParar{false};

private:
    QSemaphore FPronto;
    quint16 FPorta = 0;
};
