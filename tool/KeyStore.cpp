#include "KeyStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Files.h"
#include "Hex.h"
#include "NoncePool.h"
#include "Pem.h"
#include "Quote.h"

namespace sealtool {

const KeyNameRule kKeyNameRule{};

namespace {

constexpr std::string_view kTemporaryPrefix = ".new-key-";

// Writes the whole content and syncs it; failures name the key file's path.
Status WriteSynced(int fd, const SecretBuffer& content, const std::string& path)
{
    if (Status st = WriteAll(fd, content.data(), content.size(), path); !st) return st;
    if (::fsync(fd) != 0) return SysError("fsync", path, errno);
    return Status::Ok();
}

// Gives the unnamed file open as fd the name in the directory, never in
// place of an entry. linkat's AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH on
// most kernels (ENOENT without it); the process's own /proc/self/fd link
// serves any user, a process that cannot be dumped too. Returns 0 or the
// errno value of the last way tried.
int LinkUnnamed(int fd, int dirFd, const std::string& name)
{
    if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return errno;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

// True when a failed link of the unnamed file says that this way of
// creating cannot work here (no /proc, no hard links on the file system),
// rather than that the name or the disk stands in the way.
bool CannotLinkUnnamed(int err)
{
    return err == ENOENT || err == EPERM || err == EOPNOTSUPP;
}

// Creates a fresh named temporary in the key directory, write-only and with
// the key file's mode, and locks it so that no other run scrubs it while it
// is in use. A random part keeps it apart from a leftover of a killed run
// and from a concurrent creation. Failures name the key file's path.
Status CreateTemporary(int dirFd, const std::string& path, std::string& tempName, UniqueFd& fd)
{
    for (int attempt = 0;; ++attempt) {
        uint8_t random[8];
        if (Status st = SecureRandom(random, sizeof random); !st) return st;
        tempName = std::string(kTemporaryPrefix) + HexEncode(random, sizeof random);
        fd = UniqueFd(
            ::openat(dirFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kKeyFileMode));
        if (fd.IsOpen()) {
            ::flock(fd.Get(), LOCK_EX | LOCK_NB); // it is new: nobody else holds it
            return Status::Ok();
        }
        if (errno != EEXIST || attempt == 7) return SysError("open", path, errno);
    }
}

// Puts the temporary in place under the name without ever replacing an
// entry of that name. Where the file system has no hard links (FAT and its
// kin answer EPERM), a rename that refuses to replace does the same.
// Returns 0 or the errno value of the link.
int LinkNoReplace(int dirFd, const std::string& tempName, const std::string& name)
{
    if (::linkat(dirFd, tempName.c_str(), dirFd, name.c_str(), 0) == 0) return 0;
    const int err = errno;
    if (err != EPERM && err != EOPNOTSUPP) return err;
    if (::renameat2(dirFd, tempName.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    return errno == EEXIST ? EEXIST : err;
}

// The creation through a named temporary, for a file system without
// unnamed files: the temporary is removed on every way out, but a run
// killed meanwhile leaves it to the next key operation's scrub.
Status CreateThroughNamedTemporary(int dirFd, const std::string& path, const std::string& entry,
                                   const SecretBuffer& content)
{
    std::string tempName;
    UniqueFd fd;
    if (Status st = CreateTemporary(dirFd, path, tempName, fd); !st) return st;
    Status result = WriteSynced(fd.Get(), content, path);
    if (result) {
        if (const int err = LinkNoReplace(dirFd, tempName, entry); err != 0)
            result = SysError("open", path, err);
    }
    // After the link (or a failure) the temporary's name has served; the
    // folder's sync makes its removal and the new name last together.
    ::unlinkat(dirFd, tempName.c_str(), 0);
    if (fd.Close() != 0 && result) {
        result = SysError("close", path, errno);
        ::unlinkat(dirFd, entry.c_str(), 0);
    }
    return result;
}

// Overwrites a leftover temporary with zeros and removes it. One that a
// live run holds locked is left alone; one that is also a key file's name
// (a run of an older version killed between link and removal) only loses
// the extra name. Best effort: a leftover that resists stays hidden.
void ScrubTemporary(int dirFd, const char* name)
{
    const UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.IsOpen()) {
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return;
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode)) return;
        if (S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size > 0) {
            // The leftover is read-only; its owner may open it for writing
            // once its mode allows, and only the file checked above counts.
            ::fchmod(fd.Get(), 0600);
            const UniqueFd out(::openat(dirFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat outSt {};
            if (out.IsOpen() && ::fstat(out.Get(), &outSt) == 0 && outSt.st_dev == st.st_dev &&
                outSt.st_ino == st.st_ino) {
                static const uint8_t kZeros[4096] = {};
                Status written = Status::Ok();
                for (off_t left = st.st_size; left > 0 && written;) {
                    const size_t n = left < off_t{sizeof kZeros} ? static_cast<size_t>(left) : sizeof kZeros;
                    written = WriteAll(out.Get(), kZeros, n, name);
                    left -= static_cast<off_t>(n);
                }
                ::fsync(out.Get());
            }
        }
    }
    ::unlinkat(dirFd, name, 0);
}

} // namespace

void ScrubLeftoverTemporaries(int dirFd)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* d = ::fdopendir(listFd);
    if (d == nullptr) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(d)) {
        if (IsKeyFileTemporary(entry->d_name)) leftovers.emplace_back(entry->d_name);
    }
    ::closedir(d);
    for (const std::string& name : leftovers)
        ScrubTemporary(dirFd, name.c_str());
}

void ScrubLeftoverTemporaries()
{
    const UniqueFd dir(::open(KeyDirPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsOpen()) ScrubLeftoverTemporaries(dir.Get());
}

bool IsKeyFileTemporary(std::string_view entryName)
{
    return entryName.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix;
}

bool KeyNameRule::Matches(std::string_view name) const
{
    if (name.empty()) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

Status ValidateName(std::string_view name)
{
    if (kKeyNameRule.Matches(name)) return Status::Ok();
    return Status::Fail("Invalid name " + Quote(name) + "; must have form " +
                        std::string(KeyNameRule::kPattern));
}

std::string KeyDirPath()
{
    return CleanPath("./.UserKeys");
}

std::string KeyFilePath(std::string_view name)
{
    std::string joined = KeyDirPath();
    joined += '/';
    joined += name;
    return CleanPath(joined);
}

void ParseEntity(std::string_view content, Entity& out)
{
    out.Wipe();
    out.hasPublic = false;
    std::memset(out.publicKey, 0, kKeySize);

    PemReader reader(content);
    std::string type;
    SecretBuffer bytes;
    while (reader.Next(type, bytes)) {
        // A short block leaves the key's trailing bytes zero; a long one
        // gives its first 32 bytes. A later block of a type replaces an
        // earlier one.
        const size_t n = bytes.size() < kKeySize ? bytes.size() : kKeySize;
        if (type == "BOX SECRET KEY") {
            out.secretKey.Wipe();
            if (n > 0) std::memcpy(out.secretKey.data(), bytes.data(), n);
            out.hasSecret = true;
        } else if (type == "BOX PUBLIC KEY") {
            std::memset(out.publicKey, 0, kKeySize);
            if (n > 0) std::memcpy(out.publicKey, bytes.data(), n);
            out.hasPublic = true;
        }
    }
}

Status LoadEntity(const std::string& path, Entity& out)
{
    SecretBuffer content;
    if (Status st = ReadWholeFile(path, content, kMaxKeyFileSize); !st) return st;
    ParseEntity(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), out);
    return Status::Ok();
}

Status CreateKeyFile(std::string_view name, const SecretBuffer& content)
{
    const std::string dirPath = KeyDirPath();
    if (Status st = MakeDirs(dirPath, kKeyDirMode); !st) return st;
    // Failures name the key file, as they did when it was created and written
    // in place; the temporary is not the user's business.
    const std::string path = KeyFilePath(name);
    const std::string entry(name);
    const UniqueFd dir(::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsOpen()) return SysError("open", path, errno);
    ScrubLeftoverTemporaries(dir.Get());

    // A taken name fails before anything is written, as the exclusive create
    // of the name did (a full disk must not hide "File exists").
    struct stat existing {};
    if (::fstatat(dir.Get(), entry.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return SysError("open", path, EEXIST);
    if (errno != ENOENT) return SysError("open", path, errno);

    // The content goes into a file with no name, which a kill at any instant
    // takes away with the process, and gets the name once it is whole.
    UniqueFd fd(::openat(dir.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kKeyFileMode));
    if (!fd.IsOpen()) {
        // EOPNOTSUPP: the file system has no unnamed files; EISDIR: the
        // kernel does not know them.
        if (errno != EOPNOTSUPP && errno != EISDIR) return SysError("open", path, errno);
        if (Status st = CreateThroughNamedTemporary(dir.Get(), path, entry, content); !st) return st;
    } else {
        if (Status st = WriteSynced(fd.Get(), content, path); !st) return st;
        const int err = LinkUnnamed(fd.Get(), dir.Get(), entry);
        if (err != 0 && !CannotLinkUnnamed(err)) return SysError("open", path, err);
        if (err != 0) {
            fd.Close();
            if (Status st = CreateThroughNamedTemporary(dir.Get(), path, entry, content); !st) return st;
        } else if (fd.Close() != 0) {
            const Status st = SysError("close", path, errno);
            ::unlinkat(dir.Get(), entry.c_str(), 0);
            return st;
        }
    }
    // A name that may not survive a crash is no key: take it back and fail.
    // EINVAL: the file system cannot sync a folder; nothing more can be done.
    if (::fsync(dir.Get()) != 0 && errno != EINVAL) {
        const Status st = SysError("fsync", path, errno);
        ::unlinkat(dir.Get(), entry.c_str(), 0);
        return st;
    }
    return Status::Ok();
}

} // namespace sealtool
