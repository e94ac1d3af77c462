#pragma once
// Puts something else in a file's place exactly between a reader's look at
// the path and its open of it (through TAntesDeAbrir): a pipe with no writer,
// a link to a device or a socket. Only the first open of that path is
// swapped.
//
// Ler() runs a read in a thread of its own. A reader that opens the pipe
// waiting for a writer would wait for ever; after a generous 20 s (a hang
// detector only: a sound read takes microseconds) a writer comes and goes
// so that the read ends, and the wait is reported.
#include "merrowin/AntesDeAbrir.h"
#include "merrowin/Excecoes.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class TTrocaNaAbertura {
public:
    enum class TPor { Fifo, Dispositivo, Socket };

    TTrocaNaAbertura(const QString& caminho, TPor por) : m_gancho(&Trocar)
    {
        Estado() = {caminho, por, 0};
    }
    ~TTrocaNaAbertura() { Estado() = {}; }
    TTrocaNaAbertura(const TTrocaNaAbertura&) = delete;
    TTrocaNaAbertura& operator=(const TTrocaNaAbertura&) = delete;

    // How many times the path was swapped.
    int Trocas() const { return Estado().trocas; }

    // Each swap with the words that name what took the file's place.
    struct TCaso {
        TPor por;
        const char* tipo;
    };
    static constexpr TCaso Casos[] = {{TPor::Fifo, "é um pipe nomeado (FIFO), não um arquivo comum"},
                                      {TPor::Dispositivo, "é um dispositivo, não um arquivo comum"},
                                      {TPor::Socket, "é um socket, não um arquivo comum"}};

    struct TResultado {
        bool esperou = false;  // the read waited on the pipe
        bool falhou = false;   // it threw one of our exceptions
        QString mensagem;      // its message
    };

    // Runs `leitura`; `fifo` is the path the pipe took.
    static TResultado Ler(const QString& fifo, const std::function<void()>& leitura)
    {
        auto fim = std::async(std::launch::async, [&leitura] { return Executar(leitura); });
        const bool esperou = Destravar(fifo, fim);
        TResultado r = fim.get();
        r.esperou = esperou;
        return r;
    }

    // The same for a read that must run in the calling thread (a window is
    // made in the GUI thread): a watcher thread plays the writer instead.
    static TResultado LerAqui(const QString& fifo, const std::function<void()>& leitura)
    {
        std::promise<void> terminou;
        std::future<void> fim = terminou.get_future();
        auto vigia = std::async(std::launch::async, [&fim, fifo] { return Destravar(fifo, fim); });
        TResultado r = Executar(leitura);
        terminou.set_value();
        r.esperou = vigia.get();
        return r;
    }

private:
    static TResultado Executar(const std::function<void()>& leitura)
    {
        TResultado r;
        try {
            leitura();
        } catch (const Exception& e) {
            r.falhou = true;
            r.mensagem = e.Mensagem();
        }
        return r;
    }

    // Waits for `fim`; after 20 s a writer comes and goes on the pipe until
    // the read ends. True when it had to.
    template <class TFuturo>
    static bool Destravar(const QString& fifo, const TFuturo& fim)
    {
        if (fim.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
            return false;
        const QByteArray nome = QFile::encodeName(fifo);
        while (fim.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            const int fd = ::open(nome.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        return true;
    }

    struct TEstado {
        QString caminho;
        TPor por = TPor::Fifo;
        int trocas = 0;
    };
    static TEstado& Estado()
    {
        static TEstado estado;
        return estado;
    }
    static void Trocar(const QString& caminho)
    {
        TEstado& e = Estado();
        if (caminho != e.caminho || e.trocas > 0)
            return;
        ++e.trocas;
        const QByteArray nome = QFile::encodeName(caminho);
        ::unlink(nome.constData());
        if (e.por == TPor::Fifo) {
            ::mkfifo(nome.constData(), 0600);
        } else if (e.por == TPor::Dispositivo) {
            ::symlink("/dev/zero", nome.constData());
        } else {
            // A bound socket stays in the folder after it is closed.
            sockaddr_un endereco{};
            endereco.sun_family = AF_UNIX;
            if (size_t(nome.size()) >= sizeof endereco.sun_path)
                return;
            std::memcpy(endereco.sun_path, nome.constData(), size_t(nome.size()));
            const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (s >= 0) {
                ::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
                ::close(s);
            }
        }
    }

    TAntesDeAbrir m_gancho;
};
