#include "platform/SingleInstance.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace desk {

SingleInstanceLock::~SingleInstanceLock()
{
    if (fd_ >= 0) ::close(fd_);
}

QString SingleInstanceLock::LockPath(const QString& title)
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty()) return runtimeDir + u'/' + title + QStringLiteral(".lock");
    return QStringLiteral("/tmp/%1-%2.lock").arg(title).arg(::getuid());
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire(const QString& title)
{
    if (fd_ >= 0) return Outcome::Acquired;
    const QByteArray path = QFile::encodeName(LockPath(title));
    // O_CLOEXEC: a child that outlives this process (the help viewer) must
    // not keep the lock. O_NOFOLLOW: in /tmp the name could be a planted link.
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_ = errno;
        return Outcome::Unavailable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        // Only a lock held by another process means another instance.
        if (error == EWOULDBLOCK) return Outcome::HeldElsewhere;
        error_ = error;
        return Outcome::Unavailable;
    }
    fd_ = fd;
    return Outcome::Acquired;
}

} // namespace desk
