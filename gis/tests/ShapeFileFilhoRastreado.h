#pragma once
// Runs an action in a child process that is traced call by call: the
// calls of a chosen kind are counted, and the child can be killed just
// before one of them. Only on x86-64 (the registers read are its own).
#include <functional>

#include <cerrno>
#include <csignal>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shapefile_teste {

struct TFimDoFilho {
    int chamadas = 0;     // calls of the kind made before the end
    bool morto = false;   // killed (else it ended by itself)
    int status = 0;       // its exit status when it ended by itself
    bool semRastreio = false;
};

// Runs `acao` in a child (exit status 2 when it throws) and counts its
// calls for which `conta` is true; the child is killed just before the
// `alvo`-th of them (counted from 0).
inline TFimDoFilho RastrearNoFilho(const std::function<void()>& acao, bool (*conta)(long), int alvo)
{
    TFimDoFilho fim;
#if !defined(__x86_64__)
    (void)acao;
    (void)conta;
    (void)alvo;
    fim.semRastreio = true;
    return fim;
#else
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
        if (entrada && conta(static_cast<long>(r.orig_rax)) && fim.chamadas++ == alvo) {
            kill(filho, SIGKILL);
            waitpid(filho, &estado, 0);
            fim.morto = true;
            return fim;
        }
    }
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
