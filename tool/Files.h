// File-system helpers of the tool: lexical path cleaning, whole-file reads,
// directory creation and full writes on descriptors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/uio.h>

#include "Secret.h"
#include "Status.h"
#include "UniqueFd.h"

namespace sealtool {

// Lexically cleaned slash path: repeated slashes, "." and resolvable ".."
// elements removed; "" becomes ".".
std::string CleanPath(std::string_view path);

// Reads a whole file into a wiping buffer (key files hold secrets). A file
// of more than maxSize bytes is refused as "read <path>: File too large",
// at once when its size is known, else once that many bytes came. Opened
// without waiting: a named pipe gives what is in it, never a hang.
Status ReadWholeFile(const std::string& path, SecretBuffer& out, size_t maxSize);

// Creates the directory and any missing parents with the given mode.
Status MakeDirs(const std::string& path, unsigned mode);

// Writes all bytes, resuming after short writes and interruptions.
// On failure errno-derived description in the form "write <name>: ...".
Status WriteAll(int fd, const void* data, size_t size, std::string_view name);

// Writes all bytes of the given parts in order (writev), resuming after
// short writes. The parts array is consumed.
Status WriteAllV(int fd, struct iovec* parts, int count, std::string_view name);

// One read(2), retried on EINTR. Returns bytes read, 0 at end, -1 on error
// (errno set).
long ReadOnce(int fd, void* data, size_t size);

// pread(2) until size bytes came from offset at on, or the end; retried on
// EINTR. Returns the bytes read, -1 on error (errno set).
long PReadFull(int fd, void* data, size_t size, uint64_t at);

// One readv(2) into the parts in order, retried on EINTR; returns as ReadOnce.
long ReadVOnce(int fd, struct iovec* parts, int count);

// Waits until fd has input, its end or an error to report, or until stopFd
// turns readable; false in the last case. A descriptor that cannot be
// polled counts as ready.
bool AwaitInput(int fd, int stopFd);

// True when fd is open on a regular file (reads never wait and return all
// they are asked for until the end).
bool IsRegularFile(int fd);

} // namespace sealtool
