// Helpers of the tests that start the real sealdesk as a process of its own.
#pragma once

#include "TestFiles.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>

namespace desktest {

// True once the process catches the signal (its handler is installed).
inline bool CatchesSignal(qint64 pid, int signal)
{
    const QByteArray status = ReadAll(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (1ULL << (signal - 1))) != 0;
        }
    }
    return false;
}

// CPU time (user + system, in clock ticks) the process has used, -1 when
// it cannot be read.
inline qint64 CpuTicks(qint64 pid)
{
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    // The fields after the command's closing parenthesis, from field 3 on.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// Waits until the process has used no CPU for a while (at most a minute):
// it waits in its event loop, e.g. on a prompt. True once it does.
inline bool WaitUntilIdle(qint64 pid)
{
    QElapsedTimer timer;
    timer.start();
    qint64 last = -1;
    int quiet = 0;
    while (timer.elapsed() < 60000) {
        const qint64 now = CpuTicks(pid);
        if (now < 0) return false;
        quiet = now == last ? quiet + 1 : 0;
        if (quiet >= 4) return true;
        last = now;
        QThread::msleep(150);
    }
    return false;
}

} // namespace desktest
