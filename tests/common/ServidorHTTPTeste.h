#pragma once
// A small HTTP server for tests: it listens on 127.0.0.1 at a port the system
// chooses, records the request line of every request and answers each from a
// function of the test, well or in one of the broken ways a real server or
// network may answer. It runs on the thread that made it, so a client that
// waits in a local event loop on that thread is served.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

struct TRespostaTeste {
    enum TModo {
        Normal,            // status, headers with Content-Length, body, close
        SemTamanho,        // the whole body without Content-Length, ended by closing
        Silencio,          // reads the request, never answers
        CorteTamanho,      // Content-Length of the whole body, half of it sent, close
        CorteFechamento,   // no Content-Length, half the body, close
        CorteChunk,        // chunked, the first half as one chunk, close without the last chunk
        Gotejar,           // headers, then one byte of the body every 300 ms
    };
    TModo Modo = Normal;
    int Status = 200;
    QByteArray Corpo;
    QByteArray TipoConteudo = "text/xml; charset=utf-8";
};

class TServidorHTTPTeste {
public:
    using TResponder = std::function<TRespostaTeste(const QByteArray& linhaPedido)>;

    explicit TServidorHTTPTeste(TResponder responder) : m_responder(std::move(responder))
    {
        m_servidor.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_servidor, &QTcpServer::newConnection, &m_servidor, [this] { Aceitar(); });
    }
    ~TServidorHTTPTeste()
    {
        m_servidor.close();
        for (const QPointer<QTcpSocket>& s : m_sockets)
            if (s)
                s->abort();
    }

    bool Escutando() const { return m_servidor.isListening(); }
    quint16 Porta() const { return m_servidor.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(Porta()); }
    // Every request line received ("GET /path?query HTTP/1.1"), in order.
    QList<QByteArray> Pedidos;

    void AtribuirResponder(TResponder r) { m_responder = std::move(r); }

private:
    void Aceitar()
    {
        while (QTcpSocket* s = m_servidor.nextPendingConnection()) {
            m_sockets.append(s);
            auto buffer = std::make_shared<QByteArray>();
            auto respondido = std::make_shared<bool>(false);
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer, respondido] {
                *buffer += s->readAll();
                const qsizetype fim = buffer->indexOf("\r\n\r\n");
                if (*respondido || fim < 0)
                    return;
                *respondido = true;
                const QByteArray linha = buffer->left(buffer->indexOf("\r\n"));
                Pedidos.append(linha);
                Responder(s, m_responder ? m_responder(linha) : TRespostaTeste{});
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    static QByteArray Cabecalho(const TRespostaTeste& r, bool comTamanho, bool chunked)
    {
        QByteArray h = "HTTP/1.1 " + QByteArray::number(r.Status) + " X\r\n";
        h += "Content-Type: " + r.TipoConteudo + "\r\n";
        if (comTamanho)
            h += "Content-Length: " + QByteArray::number(r.Corpo.size()) + "\r\n";
        if (chunked)
            h += "Transfer-Encoding: chunked\r\n";
        h += "Connection: close\r\n\r\n";
        return h;
    }

    static void Fechar(QTcpSocket* s)
    {
        s->flush();
        s->disconnectFromHost();
    }

    void Responder(QTcpSocket* s, const TRespostaTeste& r)
    {
        const QByteArray metade = r.Corpo.left(r.Corpo.size() / 2);
        switch (r.Modo) {
        case TRespostaTeste::Normal:
            s->write(Cabecalho(r, true, false) + r.Corpo);
            Fechar(s);
            break;
        case TRespostaTeste::SemTamanho:
            s->write(Cabecalho(r, false, false) + r.Corpo);
            Fechar(s);
            break;
        case TRespostaTeste::Silencio:
            break;
        case TRespostaTeste::CorteTamanho:
            s->write(Cabecalho(r, true, false) + metade);
            Fechar(s);
            break;
        case TRespostaTeste::CorteFechamento:
            s->write(Cabecalho(r, false, false) + metade);
            Fechar(s);
            break;
        case TRespostaTeste::CorteChunk:
            s->write(Cabecalho(r, false, true) + QByteArray::number(metade.size(), 16) + "\r\n" + metade + "\r\n");
            Fechar(s);
            break;
        case TRespostaTeste::Gotejar: {
            s->write(Cabecalho(r, true, false));
            auto* timer = new QTimer(s);
            auto posicao = std::make_shared<qsizetype>(0);
            const QByteArray corpo = r.Corpo;
            QObject::connect(timer, &QTimer::timeout, s, [s, timer, posicao, corpo] {
                if (*posicao >= corpo.size()) {
                    timer->stop();
                    Fechar(s);
                    return;
                }
                s->write(corpo.mid(*posicao, 1));
                s->flush();
                ++*posicao;
            });
            timer->start(300);
            break;
        }
        }
    }

    QTcpServer m_servidor;
    QList<QPointer<QTcpSocket>> m_sockets;
    TResponder m_responder;
};
