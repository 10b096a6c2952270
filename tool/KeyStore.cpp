#include "KeyStore.h"

#include <cerrno>
#include <cstring>

#include "Files.h"
#include "Pem.h"
#include "Quote.h"

namespace sealtool {

const KeyNameRule kKeyNameRule{};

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
    if (Status st = ReadWholeFile(path, content); !st) return st;
    ParseEntity(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), out);
    return Status::Ok();
}

Status CreateKeyFile(std::string_view name, const SecretBuffer& content)
{
    if (Status st = MakeDirs(KeyDirPath(), kKeyDirMode); !st) return st;
    const std::string path = KeyFilePath(name);
    UniqueFd fd;
    if (Status st = CreateExclusive(path, kKeyFileMode, fd); !st) return st;
    Status written = WriteAll(fd.Get(), content.data(), content.size(), path);
    if (fd.Close() != 0 && written) written = SysError("close", path, errno);
    return written;
}

} // namespace sealtool
