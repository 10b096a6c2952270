/*
 * Reads, writes and copies files directly through Qt and POSIX calls, makes chosen steps of the
 * file layer fail, and runs code in a forked child. The fault and umask objects change
 * process-wide state in their constructors and undo it in their destructors, so their scope bounds
 * the effect.
 */
#include "FlowsTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace flowstest {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

ScopedFault::ScopedFault(desk::durable::Step step, const QString& part, int error, int times)
{
    // The hook counts in this object through the captured pointer, so the destructor must clear it
    // before hits_ goes away.
    desk::durable::detail::SetFaultHook([=, this](desk::durable::Step at, const QString& path) {
        // Returning 0 lets the step go through. With times 2 the third match passes; with -1 hits_
        // never equals it, so each match fails.
        if (at != step || !path.contains(part) || hits_ == times) return 0;
        ++hits_;
        return error;
    });
}

ScopedFault::~ScopedFault()
{
    desk::durable::detail::SetFaultHook({});
}

ScopedUmask::ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
ScopedUmask::~ScopedUmask()
{
    ::umask(old_);
}

void CopyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // With from "/a" and to "/b", "/a/x/y" becomes "/b/x/y".
        const QString target = to + path.mid(from.size());
        if (info.isSymLink()) {
            ASSERT_EQ(::symlink(QFile::encodeName(info.symLinkTarget()).constData(),
                                QFile::encodeName(target).constData()),
                      0)
                << target.toStdString();
        } else if (info.isDir()) {
            ASSERT_TRUE(QDir().mkpath(target));
            ::chmod(QFile::encodeName(target).constData(), ModeOf(path));
        } else {
            WriteBytes(target, ReadBytes(path));
            ::chmod(QFile::encodeName(target).constData(), ModeOf(path));
        }
    }
}

QByteArray InChild(const std::function<QByteArray()>& fn)
{
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    // Output still buffered at the fork would be in both processes and could appear twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray bytes = fn();
        [[maybe_unused]] const ssize_t written = ::write(fds[1], bytes.constData(), bytes.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray bytes;
    char buffer[4096];
    // Reading to the end comes before waitpid: a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return bytes;
}

} // namespace flowstest
