#include "KeyStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Files.h"
#include "Hex.h"
#include "NoncePool.h"
#include "Pem.h"
#include "Quote.h"

namespace sealtool {

const KeyNameRule kKeyNameRule{};

namespace {

constexpr std::string_view kTemporaryPrefix = ".new-key-";

// Creates a fresh temporary in the key directory, write-only and with the
// key file's mode. A random part keeps it apart from a leftover of a killed
// run and from a concurrent creation. Failures name the key file's path.
Status CreateTemporary(int dirFd, const std::string& path, std::string& tempName, UniqueFd& fd)
{
    for (int attempt = 0;; ++attempt) {
        uint8_t random[8];
        if (Status st = SecureRandom(random, sizeof random); !st) return st;
        tempName = std::string(kTemporaryPrefix) + HexEncode(random, sizeof random);
        fd = UniqueFd(
            ::openat(dirFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kKeyFileMode));
        if (fd.IsOpen()) return Status::Ok();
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

} // namespace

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

    // A taken name fails before anything is written, as the exclusive create
    // of the name did (a full disk must not hide "File exists").
    struct stat existing {};
    if (::fstatat(dir.Get(), entry.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return SysError("open", path, EEXIST);
    if (errno != ENOENT) return SysError("open", path, errno);

    std::string tempName;
    UniqueFd fd;
    if (Status st = CreateTemporary(dir.Get(), path, tempName, fd); !st) return st;
    Status result = WriteAll(fd.Get(), content.data(), content.size(), path);
    if (result && ::fsync(fd.Get()) != 0) result = SysError("fsync", path, errno);
    if (fd.Close() != 0 && result) result = SysError("close", path, errno);
    if (result) {
        if (const int err = LinkNoReplace(dir.Get(), tempName, entry); err != 0)
            result = SysError("open", path, err);
    }
    // After the link (or a failure) the temporary's name has served; the
    // folder's sync below makes its removal and the new name last together.
    ::unlinkat(dir.Get(), tempName.c_str(), 0);
    if (!result) return result;
    // A name that may not survive a crash is no key: take it back and fail.
    // EINVAL: the file system cannot sync a folder; nothing more can be done.
    if (::fsync(dir.Get()) != 0 && errno != EINVAL) {
        result = SysError("fsync", path, errno);
        ::unlinkat(dir.Get(), entry.c_str(), 0);
    }
    return result;
}

} // namespace sealtool
