/*
 * Starts a private Xvfb that picks a free display number itself and reports it through a pipe.
 * Start returns Started only after that number has been read, so clients can connect at once. The
 * process belongs to this object, and the destructor ends it.
 */
#include "XvfbServer.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace desktest {

namespace {

// The descriptor on which Xvfb writes its display number once it is ready.
constexpr int kDisplayFd = 3;
// This limits each wait for data, not the start as a whole.
constexpr int kStartTimeoutMs = 30000;

} // namespace

XvfbServer::~XvfbServer()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Waiting collects the child so that no zombie is left; a signal merely restarts the wait.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

XvfbServer::Outcome XvfbServer::Start()
{
    const QString path = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (path.isEmpty()) return Outcome::Missing;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Outcome::Failed;
    // dup2 onto a different number clears close-on-exec for the child's copy.
    if (fds[1] == kDisplayFd) {
        // dup2 of a descriptor onto itself leaves close-on-exec set, and Xvfb would find its
        // descriptor closed. The write end therefore moves to 4 or above.
        const int moved = ::fcntl(fds[1], F_DUPFD_CLOEXEC, kDisplayFd + 1);
        ::close(fds[1]);
        fds[1] = moved;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const QByteArray program = QFile::encodeName(path);
    const QByteArray fd = QByteArray::number(kDisplayFd);
    const char* argv[] = {program.constData(), "-displayfd", fd.constData(), "-screen",  "0",
                          "1280x1024x24",      "-nolisten",  "tcp",          "-noreset", nullptr};
    const int spawned =
        ::posix_spawn(&pid_, program.constData(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        // After a failed spawn the pid is unspecified; -1 keeps the destructor from signalling
        // some other process.
        pid_ = -1;
        ::close(fds[0]);
        return Outcome::Failed;
    }

    // The number comes as a line once the server listens.
    QByteArray line;
    pollfd ready{fds[0], POLLIN, 0};
    // This process has closed its write end, so an Xvfb that dies early shows as end of file
    // instead of a full timeout.
    while (!line.endsWith('\n') && ::poll(&ready, 1, kStartTimeoutMs) > 0) {
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, n);
    }
    ::close(fds[0]);
    bool ok = false;
    const int number = line.trimmed().toInt(&ok);
    // Timeout and early exit also end here, since an empty line is no number. A server still
    // running is stopped by the destructor.
    if (!ok || number < 0) return Outcome::Failed;
    display_ = ':' + QByteArray::number(number);
    return Outcome::Started;
}

} // namespace desktest
