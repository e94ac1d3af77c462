#pragma once
// A port on 127.0.0.1 that refuses every connection while the object lives:
// a TCP socket bound to it that never listens. A port that was listened on
// and then closed may be given at once to another test program running at
// the same time, whose server would then take the connection; a bound port
// is given to nobody else.
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TPortaRecusada {
public:
    TPortaRecusada()
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_socket < 0)
            return;
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof endereco;
        if (bind(m_socket, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&endereco), &tamanho) == 0)
            m_porta = ntohs(endereco.sin_port);
    }
    ~TPortaRecusada()
    {
        if (m_socket >= 0)
            close(m_socket);
    }
    TPortaRecusada(const TPortaRecusada&) = delete;
    TPortaRecusada& operator=(const TPortaRecusada&) = delete;

    // The port, 0 when none could be bound.
    quint16 Porta() const { return m_porta; }

private:
    int m_socket = -1;
    quint16 m_porta = 0;
};
