#pragma once
// The resident memory of this process, from /proc/self/status, for the
// tests and benchmarks that measure how much a piece of work made it grow.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <algorithm>
#include <cstdio>
#include <cstring>

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in bytes, 0 when absent.
inline qint64 CampoStatus(const char* campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(qsizetype(std::strlen(campo))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Starts the peak again from what the process holds now, and gives that.
inline qint64 ZerarPico()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return CampoStatus("VmRSS:");
}

// How far the peak rose above `antes` (what ZerarPico gave).
inline qint64 CrescimentoDoPico(qint64 antes)
{
    return std::max(CampoStatus("VmHWM:"), CampoStatus("VmRSS:")) - antes;
}
