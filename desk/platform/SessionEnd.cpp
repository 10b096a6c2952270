#include "platform/SessionEnd.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace desk {

namespace {

// The write end of the self-pipe, read by the signal handler; -1 when no
// watcher exists.
std::atomic<int> gWriteFd{-1};
int gReadFd = -1;

constexpr int kWatchedSignals[] = {SIGTERM, SIGHUP, SIGINT};
struct sigaction gPrevious[std::size(kWatchedSignals)];

extern "C" void OnEndSignal(int signo)
{
    const int savedErrno = errno;
    const int fd = gWriteFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = static_cast<char>(signo);
        // Async-signal-safe; a full pipe already holds a pending request.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

SessionEndWatcher::SessionEndWatcher(QObject* parent) : QObject(parent)
{
    Q_ASSERT_X(gWriteFd.load() < 0, "SessionEndWatcher", "one watcher per process");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("SessionEndWatcher: no self-pipe (%s); SIGTERM, SIGHUP and SIGINT keep their default",
                 qPrintable(qt_error_string(errno)));
    } else {
        gReadFd = fds[0];
        gWriteFd.store(fds[1]);
        notifier_ = new QSocketNotifier(gReadFd, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &SessionEndWatcher::OnSignalPipe);

        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kWatchedSignals); ++i)
            ::sigaction(kWatchedSignals[i], &action, &gPrevious[i]);
    }

    // The session manager asks on the UI thread and waits for the answer, so
    // the close (prompts included) runs before the session goes on.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
#if QT_CONFIG(sessionmanager)
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { RequestEnd(); });
#else
        Q_UNUSED(app);
#endif
    }
}

SessionEndWatcher::~SessionEndWatcher()
{
    if (gReadFd < 0) return;
    for (std::size_t i = 0; i < std::size(kWatchedSignals); ++i)
        ::sigaction(kWatchedSignals[i], &gPrevious[i], nullptr);
    const int writeFd = gWriteFd.exchange(-1);
    ::close(writeFd);
    delete notifier_;
    notifier_ = nullptr;
    ::close(gReadFd);
    gReadFd = -1;
}

bool SessionEndWatcher::DrainSignals()
{
    if (gReadFd < 0) return false;
    char buffer[64];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(gReadFd, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    return any;
}

void SessionEndWatcher::OnSignalPipe()
{
    // Signals that arrived together are one request: the close runs once.
    if (DrainSignals()) RequestEnd();
}

void SessionEndWatcher::RequestEnd()
{
    if (handling_) return;
    handling_ = true;
    emit endRequested();
    // Signals that came while the request was handled belong to it.
    DrainSignals();
    handling_ = false;
}

} // namespace desk
