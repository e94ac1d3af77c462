#pragma once
// LocalizarArquivo keeps the listing of a folder only when the folder had
// not changed for 2 s when the listing began. A test that counts the
// listings of a whole open waits, after making its folders, until none of
// them changed in the last 2 s (a little more, for the coarse clock of the
// file times).
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <time.h>

inline void EsperarPastasAssentarem(const QStringList& pastas)
{
    auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    qint64 ultima = 0;
    for (const QString& p : pastas) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) == 0)
            ultima = std::max({ultima, ns(st.st_mtim), ns(st.st_ctim)});
    }
    const qint64 pronto = ultima + 2100000000;
    for (;;) {
        timespec agora{};
        clock_gettime(CLOCK_REALTIME, &agora);
        if (ns(agora) >= pronto)
            return;
        std::this_thread::sleep_for(std::chrono::nanoseconds(pronto - ns(agora)));
    }
}
