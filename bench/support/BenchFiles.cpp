/*
 * Wraps POSIX file calls so that most failures end the benchmark: the message is built from errno
 * and handed to Broken(), which exits with status 1. ReadText and FindOnPath answer with an empty
 * string instead and leave the decision to the caller. Descriptors opened here are held by Fd, so
 * they are closed on return and also when a callback throws.
 */
#include "BenchFiles.h"

#include "BenchSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

namespace {

[[noreturn]] void BrokenErrno(const std::string& what)
{
    Broken(what + ": " + std::strerror(errno));
}

} // namespace

Fd::~Fd()
{
    if (fd_ >= 0) ::close(fd_);
}

TempDir::TempDir(const std::string& parent, const std::string& prefix)
{
    // mkdtemp writes the final name over the six X, so it needs a writable buffer. An absolute
    // path lets the removal find the directory even after a change of the working directory.
    std::string tmpl =
        std::filesystem::absolute(parent).lexically_normal().string() + "/" + prefix + ".XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) BrokenErrno("mkdtemp in " + parent);
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // The error_code form reports a failed removal here instead of throwing out of a destructor;
    // the result is ignored.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void WriteAll(int fd, const uint8_t* p, size_t n, const std::string& name)
{
    while (n > 0) {
        // write may take less than asked: with n = 10 and w = 4, the next turn writes the 6 bytes
        // left from p + 4.
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            BrokenErrno("write " + name);
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void ReadPieces(const std::string& path, uint8_t* buffer, size_t size,
                const std::function<void(const uint8_t*, size_t)>& take)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) BrokenErrno("open " + path);
    for (;;) {
        CheckStop();
        const ssize_t r = ::read(fd.get(), buffer, size);
        if (r < 0) {
            // Going round again passes CheckStop(), so a stop signal that interrupted the read
            // ends the run.
            if (errno == EINTR) continue;
            BrokenErrno("read " + path);
        }
        if (r == 0) return;
        take(buffer, static_cast<size_t>(r));
    }
}

std::string ReadText(const std::string& path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return {};
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t r = ::read(fd.get(), buf, sizeof buf);
        // An error ends the loop like the end of the file does, keeping what was read before it.
        if (r <= 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    return out;
}

uint64_t FileSize(const std::string& path)
{
    struct stat sb {};
    if (::stat(path.c_str(), &sb) != 0) BrokenErrno("stat " + path);
    return static_cast<uint64_t>(sb.st_size);
}

void Remove(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) BrokenErrno("unlink " + path);
}

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    size_t start = 0;
    // The <= lets an empty last entry count, which means the current directory: for "/bin:" the
    // second turn has start = end = 5 and searches ".". An unset PATH gives the same single turn.
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace bench
