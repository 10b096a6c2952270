#include "platform/SingleInstance.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desk {

namespace {

int OpenFolder(const QByteArray& path, int extraFlags)
{
    int fd;
    do {
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The runtime folder's descriptor when it counts (see the header), else -1.
int OpenRuntimeFolder()
{
    // The bytes as they are: the lock needs no text, so any name works.
    const QByteArray path = qgetenv("XDG_RUNTIME_DIR");
    if (!path.startsWith('/')) return -1;
    const int fd = OpenFolder(path, O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The folder the lock lies in, as its path and, when it can be opened, its
// descriptor (else -1 with the errno in error).
struct LockFolder {
    QByteArray path;
    int fd = -1;
    int error = 0;
};

LockFolder ChooseFolder(const QString& fallbackDir)
{
    LockFolder folder;
    folder.fd = OpenRuntimeFolder();
    if (folder.fd >= 0) {
        folder.path = qgetenv("XDG_RUNTIME_DIR");
        return folder;
    }
    if (fallbackDir.isEmpty()) {
        folder.error = ENOENT;
        return folder;
    }
    folder.path = QFile::encodeName(fallbackDir);
    folder.fd = OpenFolder(folder.path, 0);
    if (folder.fd < 0) folder.error = errno;
    return folder;
}

QByteArray LockName(const QString& title)
{
    return QFile::encodeName(title) + ".lock";
}

QString Joined(const QByteArray& folder, const QString& title)
{
    if (folder.isEmpty()) return QString();
    return QFile::decodeName(folder.endsWith('/') ? folder : folder + '/') + title + QStringLiteral(".lock");
}

} // namespace

SingleInstanceLock::~SingleInstanceLock()
{
    if (fd_ >= 0) ::close(fd_);
}

QString SingleInstanceLock::LockPath(const QString& title, const QString& fallbackDir)
{
    const LockFolder folder = ChooseFolder(fallbackDir);
    if (folder.fd >= 0) ::close(folder.fd);
    return Joined(folder.path, title);
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire(const QString& title, const QString& fallbackDir)
{
    if (fd_ >= 0) return Outcome::Acquired;
    const LockFolder folder = ChooseFolder(fallbackDir);
    if (folder.fd < 0) {
        error_ = folder.error;
        return Outcome::Unavailable;
    }
    const QByteArray name = LockName(title);
    // Opened in the folder that was checked. O_CLOEXEC: a child that
    // outlives this process (the help viewer) must not keep the lock.
    // O_NOFOLLOW: a link in the lock's place is never followed.
    int fd;
    do {
        fd = ::openat(folder.fd, name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                      0600);
    } while (fd < 0 && errno == EINTR);
    const int openError = errno;
    ::close(folder.fd);
    if (fd < 0) {
        error_ = openError;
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
    path_ = Joined(folder.path, title);
    return Outcome::Acquired;
}

} // namespace desk
