// The POSIX file layer of the front end: an owning descriptor, opening a
// file to read, links followed to their end, and the read and write loops
// every file step uses.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

namespace desk::fileio {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Owns fd from now on; one held before is closed (unchecked).
    void Reset(int fd)
    {
        Close();
        fd_ = fd;
    }
    // Closes now; returns the errno of a failed close (0 when it worked).
    int Close();
    // Gives the descriptor up, for another owner.
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// open(2) with O_CLOEXEC, retried on EINTR; -1 and errno on failure.
int OpenFile(const QString& path, int flags);

// Opens a file to read, a link followed; a folder is refused (EISDIR). *st
// receives its status. Throws DeskError naming the file.
int OpenToRead(const QString& path, struct stat* st);

// Links followed to the name they end at, whether or not it exists, as an
// absolute path; a chain too long for a real one stops where it is.
QString FollowLinks(const QString& path);

// The one read loop and the one write loop of the front end's files. Each
// survives short transfers and EINTR.
// read(2) once, retried on EINTR; the bytes read, 0 at the end, -1 and errno.
ssize_t ReadSome(int fd, void* buffer, std::size_t size);
// Fills the buffer unless the file ends first; *got receives the bytes
// read. Returns 0 or the errno of the failure.
int ReadFull(int fd, void* buffer, std::size_t size, std::size_t* got);
// Writes all size bytes; returns 0 or the errno of the failure.
int WriteAll(int fd, const void* data, std::size_t size);

} // namespace desk::fileio
