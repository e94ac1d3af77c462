#pragma once
// Child processes of the shapefile tests: one that holds a set's lock, and
// one that runs an action traced call by call (the calls of a chosen kind
// are counted, and the child can be killed just before one of them; only on
// x86-64, whose registers are read).
#include <QLockFile>
#include <QString>
#include <functional>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <csignal>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shapefile_teste {

// The lock file `nome` held by a live child process until Soltar (or the
// end of the object).
class TTravaDeOutroProcesso {
public:
    explicit TTravaDeOutroProcesso(const QString& nome)
    {
        int canal[2];
        if (pipe(canal) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            QLockFile trava(nome);
            const char ok = trava.tryLock(0) ? '1' : '0';
            (void)!write(canal[1], &ok, 1);
            pause();
            _exit(0);
        }
        char ok = 0;
        m_travada = m_pid > 0 && read(canal[0], &ok, 1) == 1 && ok == '1';
        close(canal[0]);
        close(canal[1]);
    }
    ~TTravaDeOutroProcesso() { Soltar(); }
    TTravaDeOutroProcesso(const TTravaDeOutroProcesso&) = delete;
    TTravaDeOutroProcesso& operator=(const TTravaDeOutroProcesso&) = delete;

    bool Travada() const { return m_travada; }
    pid_t Processo() const { return m_pid; }
    // The holder dies (its lock file stays).
    void Soltar()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_travada = false;
};

// Everything the descriptor `fd` gives until its end; closes it.
inline std::string LerAteOFim(int fd)
{
    std::string r;
    char b[1024];
    for (ssize_t n; (n = ::read(fd, b, sizeof b)) > 0;)
        r.append(b, size_t(n));
    ::close(fd);
    return r;
}

// Runs `acao` in a child process that may use `espaco` bytes of address
// space (outside the sanitizers' trees, whose shadow memory the limit would
// not hold), 30 s of processor time and `segundos` in all; what `acao`
// returned, or how the child ended.
inline std::string NoFilhoLimitado(const std::function<std::string()>& acao, rlim_t espaco, unsigned segundos)
{
    int canal[2];
    if (pipe(canal) != 0)
        return "no pipe";
    const pid_t filho = fork();
    if (filho == 0) {
        close(canal[0]);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlimit memoria{espaco, espaco};
        setrlimit(RLIMIT_AS, &memoria);
#else
        (void)espaco;
#endif
        const rlimit cpu{30, 30};
        setrlimit(RLIMIT_CPU, &cpu);
        alarm(segundos);  // a read that waits for ever
        std::string r;
        try {
            r = acao();
        } catch (const std::exception& e) {
            r = std::string("foreign exception: ") + e.what();
        }
        (void)!write(canal[1], r.data(), r.size());
        _exit(0);
    }
    close(canal[1]);
    const std::string r = LerAteOFim(canal[0]);
    int estado = 0;
    waitpid(filho, &estado, 0);
    if (WIFSIGNALED(estado))
        return "the read ended by signal " + std::to_string(WTERMSIG(estado));
    return r;
}

struct TFimDoFilho {
    int chamadas = 0;     // calls of the kind made before the end
    bool morto = false;   // killed (else it ended by itself)
    int status = 0;       // its exit status when it ended by itself
    bool semRastreio = false;
    bool parou = false;   // stopped where it was asked to
};

#if defined(__x86_64__)
// Runs `acao` in a traced child (exit status 2 when it throws); `naEntrada`
// sees each call as it starts (the child's id and registers) and returns
// true to kill the child there.
inline TFimDoFilho RastrearChamadas(const std::function<void()>& acao,
                                    const std::function<bool(pid_t, const user_regs_struct&)>& naEntrada)
{
    TFimDoFilho fim;
    const pid_t filho = fork();
    if (filho < 0)
        return fim;
    if (filho == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        raise(SIGSTOP);
        try {
            acao();
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int estado = 0;
    waitpid(filho, &estado, 0);
    if (WIFEXITED(estado)) {
        fim.semRastreio = true;
        return fim;
    }
    ptrace(PTRACE_SETOPTIONS, filho, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int sinal = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, filho, nullptr, sinal);
        sinal = 0;
        if (waitpid(filho, &estado, 0) != filho || WIFSIGNALED(estado)) {
            fim.morto = true;
            return fim;
        }
        if (WIFEXITED(estado)) {
            fim.status = WEXITSTATUS(estado);
            return fim;
        }
        if (WSTOPSIG(estado) != (SIGTRAP | 0x80)) {
            sinal = WSTOPSIG(estado);  // a signal of its own goes on to it
            continue;
        }
        user_regs_struct r{};
        ptrace(PTRACE_GETREGS, filho, nullptr, &r);
        const bool entrada = static_cast<long>(r.rax) == -ENOSYS;
        if (entrada && naEntrada(filho, r)) {
            kill(filho, SIGKILL);
            waitpid(filho, &estado, 0);
            fim.morto = true;
            return fim;
        }
    }
}

// The text at `endereco` in the memory of `filho` (up to 4 kB).
inline std::string TextoNoFilho(pid_t filho, unsigned long long endereco)
{
    const std::string mem = "/proc/" + std::to_string(filho) + "/mem";
    const int fd = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char b[4096] = {};
    const ssize_t n = ::pread(fd, b, sizeof b - 1, static_cast<off_t>(endereco));
    ::close(fd);
    return n > 0 ? std::string(b) : std::string();
}

// The name of the file a call of `filho` that is starting opens (empty:
// not an opening call).
inline std::string NomeAberto(pid_t filho, const user_regs_struct& r)
{
    if (static_cast<long>(r.orig_rax) == SYS_openat)
        return TextoNoFilho(filho, r.rsi);
    if (static_cast<long>(r.orig_rax) == SYS_open)
        return TextoNoFilho(filho, r.rdi);
    return std::string();
}

// The new name a renaming call of `filho` that is starting gives (empty:
// not a renaming call).
inline std::string NomeRenomeado(pid_t filho, const user_regs_struct& r)
{
    switch (static_cast<long>(r.orig_rax)) {
    case SYS_rename:
        return TextoNoFilho(filho, r.rsi);
    case SYS_renameat:
    case SYS_renameat2:
        return TextoNoFilho(filho, r.r10);
    default:
        return std::string();
    }
}

// The file the descriptor `fd` of `filho` is open on.
inline std::string ArquivoDoDescritor(pid_t filho, int fd)
{
    const std::string link = "/proc/" + std::to_string(filho) + "/fd/" + std::to_string(fd);
    char b[4096];
    const ssize_t n = ::readlink(link.c_str(), b, sizeof b);
    return n > 0 ? std::string(b, size_t(n)) : std::string();
}
#endif

// Runs `acao` in a child (exit status 2 when it throws) and counts its
// calls for which `conta` is true; the child is killed just before the
// `alvo`-th of them (counted from 0).
inline TFimDoFilho RastrearNoFilho(const std::function<void()>& acao, bool (*conta)(long), int alvo)
{
#if !defined(__x86_64__)
    (void)acao;
    (void)conta;
    (void)alvo;
    TFimDoFilho fim;
    fim.semRastreio = true;
    return fim;
#else
    int chamadas = 0;
    TFimDoFilho fim = RastrearChamadas(acao, [&](pid_t, const user_regs_struct& r) {
        return conta(static_cast<long>(r.orig_rax)) && chamadas++ == alvo;
    });
    fim.chamadas = chamadas;
    return fim;
#endif
}

// Runs `acao` in a child (exit status 2 when it throws), stops it just
// before it first opens a file whose name ends in `sufixo`, runs
// `enquantoParado` and lets the child go on; counts the calls for which
// `conta` is true that the child makes after that stop.
inline TFimDoFilho PararAoAbrir(const std::function<void()>& acao, const std::string& sufixo,
                                const std::function<void()>& enquantoParado, bool (*conta)(long))
{
#if !defined(__x86_64__)
    (void)acao;
    (void)sufixo;
    (void)enquantoParado;
    (void)conta;
    TFimDoFilho fim;
    fim.semRastreio = true;
    return fim;
#else
    int chamadas = 0;
    bool parou = false;
    TFimDoFilho fim = RastrearChamadas(acao, [&](pid_t filho, const user_regs_struct& r) {
        if (parou) {
            chamadas += conta(static_cast<long>(r.orig_rax)) ? 1 : 0;
            return false;
        }
        const std::string nome = NomeAberto(filho, r);
        if (nome.size() >= sufixo.size() && nome.compare(nome.size() - sufixo.size(), sufixo.size(), sufixo) == 0) {
            parou = true;
            enquantoParado();
        }
        return false;
    });
    fim.chamadas = chamadas;
    fim.parou = parou;
    return fim;
#endif
}

#if defined(__x86_64__)
// The calls by which a program changes files.
inline bool ChamadaDeArquivo(long numero)
{
    switch (numero) {
    case SYS_open: case SYS_openat: case SYS_creat: case SYS_write: case SYS_pwrite64: case SYS_writev:
    case SYS_pwritev: case SYS_rename: case SYS_renameat: case SYS_renameat2: case SYS_link: case SYS_linkat:
    case SYS_symlink: case SYS_unlink: case SYS_unlinkat: case SYS_fsync: case SYS_fdatasync: case SYS_ftruncate:
    case SYS_truncate: case SYS_close: case SYS_flock:
        return true;
    default:
        return false;
    }
}

// The calls by which a program waits for a while.
inline bool ChamadaDeEspera(long numero)
{
    return numero == SYS_nanosleep || numero == SYS_clock_nanosleep || numero == SYS_select ||
           numero == SYS_pselect6 || numero == SYS_poll || numero == SYS_ppoll;
}
#else
inline bool ChamadaDeArquivo(long) { return false; }
inline bool ChamadaDeEspera(long) { return false; }
#endif

}  // namespace shapefile_teste
