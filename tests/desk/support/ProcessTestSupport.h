// Helpers of the tests that start the real sealdesk as a process of its own.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace desktest {

// A file's bytes, or "<missing>" when it cannot be read.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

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

} // namespace desktest
