/*
 * Turns the raw descriptor calls into operations that hide EINTR and short transfers from callers.
 * OpenFile and ReadSome keep the system's convention of -1 with errno set, while ReadFull and
 * WriteAll return the errno itself. A descriptor travels as a plain int between functions and is
 * held by a UniqueFd wherever an exception could otherwise leak it.
 */
#include "base/FileIo.h"

#include "base/DeskError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace desk::fileio {

UniqueFd::~UniqueFd()
{
    Close();
}

int UniqueFd::Close()
{
    // Makes Close repeatable: after an earlier Close or Release the destructor finds -1 and does
    // nothing.
    if (fd_ < 0) return 0;
    // Linux releases the descriptor even when close reports EINTR: no retry.
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 || errno == EINTR ? 0 : errno;
}

int OpenFile(const QString& path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int OpenToRead(const QString& path, struct stat* st)
{
    UniqueFd fd(OpenFile(path, O_RDONLY));
    if (!fd.IsOpen()) throw FileError("open", path, errno);
    // A throw from here on closes the descriptor through fd; only Release passes it to the caller.
    if (::fstat(fd.Get(), st) != 0) throw FileError("read", path, errno);
    if (S_ISDIR(st->st_mode)) throw FileError("open", path, EISDIR);
    return fd.Release();
}

QString FollowLinks(const QString& path)
{
    QString name = QFileInfo(path).absoluteFilePath();
    // The bound ends a cycle such as a -> b -> a after 40 hops.
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(name);
        if (!info.isSymLink()) break;
        name = info.symLinkTarget();
    }
    return name;
}

ssize_t ReadSome(int fd, void* buffer, std::size_t size)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

int ReadFull(int fd, void* buffer, std::size_t size, std::size_t* got)
{
    auto* bytes = static_cast<char*>(buffer);
    *got = 0;
    // With size 10 and a file of 6 bytes, *got ends at 6 and the result is still 0, so callers
    // that need every byte compare *got with size.
    while (*got < size) {
        const ssize_t n = ReadSome(fd, bytes + *got, size - *got);
        if (n < 0) return errno;
        if (n == 0) break;
        *got += static_cast<std::size_t>(n);
    }
    return 0;
}

int WriteAll(int fd, const void* buffer, std::size_t size)
{
    const auto* data = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace desk::fileio
