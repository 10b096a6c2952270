// Small POSIX helpers shared by the work-file routines and the scrubber:
// an owning descriptor, creation with mode 0600, and whole writes that
// survive short writes and EINTR.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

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
    // Closes now; returns the errno of a failed close (0 when it worked).
    int Close();

private:
    int fd_ = -1;
};

// open(2) with O_CLOEXEC, retried on EINTR; -1 and errno on failure.
int OpenFile(const QString& path, int flags);
// Creates or truncates for writing. A new file gets mode 0600 (the umask can
// only narrow it); an existing file keeps its mode.
int CreateOrTruncate(const QString& path);

// Writes all size bytes; returns 0 or the errno of the failure.
int WriteAll(int fd, const char* data, std::size_t size);

} // namespace desk::fileio
