/*
 * Wraps POSIX reads and writes so that callers need not retry them after EINTR, and cleans paths
 * purely as text. ReadWholeFile builds on ReadOnce, growing its buffer until a read returns
 * nothing. Functions returning Status name the failed call and what it worked on; those returning
 * long leave the reason in errno. The functions share no state.
 */
#include "Files.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sealtool {

std::string CleanPath(std::string_view path)
{
    if (path.empty()) return ".";
    const bool rooted = path[0] == '/';
    std::vector<std::string_view> parts;
    size_t dotdotFloor = 0; // leading ".." elements of a relative path stay
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        const std::string_view element = path.substr(i, j - i);
        i = j + 1;
        if (element.empty() || element == ".") continue;
        if (element == "..") {
            // Only a real name can be cancelled, never a kept "..". For "a/../../b" the first ".."
            // removes a, the second is kept and raises the floor to 1, and the result is "../b".
            // In a rooted path a surplus ".." is dropped, so "/../b" gives "/b".
            if (parts.size() > dotdotFloor) {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back(element);
                dotdotFloor = parts.size();
            }
            continue;
        }
        parts.push_back(element);
    }
    std::string out = rooted ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += '/';
        out += parts[k];
    }
    return out.empty() ? "." : out;
}

long ReadOnce(int fd, void* data, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, data, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

long ReadVOnce(int fd, struct iovec* parts, int count)
{
    for (;;) {
        const ssize_t n = ::readv(fd, parts, count);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

long PReadFull(int fd, void* data, size_t size, uint64_t at)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n =
            ::pread(fd, static_cast<uint8_t*>(data) + got, size - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        // An error discards the count of what had already arrived, though those bytes stay in
        // data.
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<long>(got);
}

bool AwaitInput(int fd, int stopFd)
{
    // poll ignores a negative descriptor and leaves its revents 0, so a stopFd of -1 never ends
    // the wait.
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return true; // the read will tell what is wrong
        }
        // Checked first, so the stop wins when input is ready too.
        if (fds[1].revents != 0) return false;
        if (fds[0].revents != 0) return true;
    }
}

bool IsRegularFile(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

Status ReadWholeFile(const std::string& path, SecretBuffer& out, size_t maxSize)
{
    out.Release();
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) return SysError("open", path, errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<uint64_t>(st.st_size) > maxSize) return SysError("read", path, EFBIG);
        // The extra byte leaves room for the read that finds the end, so a file of the stated size
        // needs no growth.
        out.Reserve(static_cast<size_t>(st.st_size) + 1);
    } else {
        // A size of 0 proves nothing: pipes and some pseudo-files report it and still deliver
        // data.
        out.Reserve(512);
    }
    for (;;) {
        // A full buffer would make the next read ask for zero bytes, and its 0 would pass for the
        // end of the file.
        if (out.size() == out.Capacity()) out.Reserve(out.Capacity() * 2);
        const size_t before = out.size();
        out.Resize(out.Capacity());
        const long n = ReadOnce(fd.Get(), out.data() + before, out.size() - before);
        if (n < 0) {
            // Saved before Resize, which could change errno.
            const int err = errno;
            out.Resize(before);
            return SysError("read", path, err);
        }
        out.Resize(before + static_cast<size_t>(n));
        // Needed even after the check on st_size, since the file may have grown or had no known
        // size.
        if (out.size() > maxSize) {
            out.Release();
            return SysError("read", path, EFBIG);
        }
        if (n == 0) break;
    }
    return Status::Ok();
}

Status MakeDirs(const std::string& path, unsigned mode)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Status::Ok();
        return SysError("mkdir", path, ENOTDIR);
    }
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        // Parents come first: for "a/b/c" with only a present, the calls go down to a, then a/b
        // and a/b/c are made. The slash > 0 test ends the descent below the root.
        if (Status st2 = MakeDirs(path.substr(0, slash), mode); !st2) return st2;
    }
    // EEXIST is accepted because another process may create the directory after the stat, and
    // because for "a/b/" the recursion has just made "a/b".
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return SysError("mkdir", path, errno);
    return Status::Ok();
}

Status WriteAll(int fd, const void* data, size_t size, std::string_view name)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SysError("write", name, errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return Status::Ok();
}

} // namespace sealtool

namespace sealtool {

Status WriteAllV(int fd, struct iovec* parts, int count, std::string_view name)
{
    while (count > 0) {
        if (parts->iov_len == 0) {
            ++parts, --count;
            continue;
        }
        ssize_t n = ::writev(fd, parts, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SysError("write", name, errno);
        }
        // Drops the parts written in full, then trims the one cut short. With parts of 4 and 6
        // bytes and 5 written, the first goes, n falls to 1, and the second moves on by 1 with 5
        // bytes left.
        while (count > 0 && static_cast<size_t>(n) >= parts->iov_len) {
            n -= static_cast<ssize_t>(parts->iov_len);
            ++parts, --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + n;
            parts->iov_len -= static_cast<size_t>(n);
        }
    }
    return Status::Ok();
}

} // namespace sealtool
