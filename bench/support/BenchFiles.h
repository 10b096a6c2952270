// Files for benchmarks that do without Qt: a temporary directory, whole
// reads and writes, and programs on PATH. A failed step is Broken(), naming
// the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace bench {

// A descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A fresh owner-only directory PARENT/PREFIX.XXXXXX, removed with all in it
// when the object goes. Give it static storage where a Broken() run must
// remove it too.
class TempDir {
public:
    TempDir(const std::string& parent, const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Writes all n bytes to fd; name is the file in the message of a failure.
void WriteAll(int fd, const uint8_t* p, size_t n, const std::string& name);
// Hands each piece of the file at path to take, read in size-byte pieces
// into buffer, with a CheckStop() before each.
void ReadPieces(const std::string& path, uint8_t* buffer, size_t size,
                const std::function<void(const uint8_t*, size_t)>& take);
// The whole file; empty when it cannot be read.
std::string ReadText(const std::string& path);
uint64_t FileSize(const std::string& path);
// Removes the file; no file there is no failure.
void Remove(const std::string& path);
// s without trailing line ends and spaces.
std::string Trim(std::string s);
// The program's path on PATH; empty when absent.
std::string FindOnPath(const std::string& name);

} // namespace bench
