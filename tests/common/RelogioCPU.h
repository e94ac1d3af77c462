#pragma once
// A clock of processor time, for bounds that must hold on a busy machine.
#include <QtGlobal>
#include <time.h>

// The CPU time the calling thread has spent since start(), with the calls
// of QElapsedTimer. A reader's work runs on the test's thread, and other
// programs on a busy machine do not add to it, as they add to the clock on
// the wall. Given CLOCK_PROCESS_CPUTIME_ID it counts every thread of the
// process, for work that runs on threads of its own.
class TRelogioCPU {
public:
    explicit TRelogioCPU(clockid_t relogio = CLOCK_THREAD_CPUTIME_ID) : FRelogio(relogio), FInicio(Agora()) {}
    void start() { FInicio = Agora(); }
    qint64 nsecsElapsed() const { return Agora() - FInicio; }
    qint64 elapsed() const { return nsecsElapsed() / 1000000; }

private:
    qint64 Agora() const
    {
        timespec t{};
        clock_gettime(FRelogio, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    clockid_t FRelogio;
    qint64 FInicio;
};
