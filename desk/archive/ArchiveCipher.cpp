#include "archive/ArchiveCipher.h"

#include "base/DeskError.h"
#include "base/FileSteps.h"
#include "base/SecretBytes.h"
#include "cipher/Sha256.h"
#include "cipher/Twofish.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace desk {

namespace {

using durable::UniqueFd;

constexpr std::size_t kDigestSize = 32;

// Reads until size bytes are in or the file ends; a piece shorter than
// asked is therefore the last one, where the partial-block rule applies.
std::size_t ReadFull(int fd, std::uint8_t* buffer, std::size_t size, const QString& path)
{
    std::size_t done = 0;
    if (const int error = fileio::ReadFull(fd, buffer, size, &done)) throw FileError("read", path, error);
    return done;
}

int OpenInput(const QString& path)
{
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = fileio::OpenFile(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) throw FileError("open", path, errno);
    return fd;
}

// The output is made new: whatever held its name (a leftover) goes first.
durable::NewFile CreateOutput(const QString& path)
{
    if (durable::Exists(path)) durable::Remove(path);
    return durable::NewFile(path, 0600);
}

// Keys the cipher from the password and leaves the encrypted verification
// block in block; the cipher is reset to IV0 for the data.
void StartCipher(const SecretBytes& password, cipher::TTwofish& twofish, SecretBytes& block)
{
    // Fills all 64 bytes first; the digest then overwrites bytes 0 to 31, leaving the fill in 32
    // to 63.
    std::memset(block.data(), kVerificationFill, kVerificationSize);
    cipher::TSha256 hash;
    hash.Init();
    hash.Update(password.data(), password.size());
    hash.Final(block.data()); // D, the first 32 bytes
    // The key must be taken before the next call, which encrypts the block in place and so
    // overwrites D. The length is in bits: 8 * 32 = 256.
    twofish.Init(block.data(), 8 * kDigestSize);
    twofish.EncryptCbc(block.data(), block.data(), kVerificationSize);
    twofish.Reset();
}

} // namespace

void EncryptArchiveFile(const SecretBytes& password, const QString& input, const QString& output)
{
    UniqueFd in(OpenInput(input));
    durable::NewFile out = CreateOutput(output);
    cipher::TTwofish twofish;
    SecretBytes block(kVerificationSize);
    StartCipher(password, twofish, block);
    out.Write(block.data(), block.size());

    SecretBytes piece(kArchivePieceSize);
    for (;;) {
        const std::size_t n = ReadFull(in.Get(), piece.data(), piece.size(), input);
        twofish.EncryptCbc(piece.data(), piece.data(), n);
        if (n > 0) out.Write(piece.data(), n);
        if (n < piece.size()) break;
    }
    twofish.Wipe();
    out.Flush();
    out.Commit();
}

Decrypted DecryptArchiveFile(const SecretBytes& password, const QString& input, const QString& output)
{
    UniqueFd in(OpenInput(input));
    cipher::TTwofish twofish;
    SecretBytes expected(kVerificationSize);
    StartCipher(password, twofish, expected);
    SecretBytes found(kVerificationSize);
    const std::size_t n = ReadFull(in.Get(), found.data(), found.size(), input);
    if (n != kVerificationSize || sodium_memcmp(found.data(), expected.data(), kVerificationSize) != 0) {
        twofish.Wipe();
        return Decrypted::WrongPassword;
    }

    durable::NewFile out = CreateOutput(output);
    SecretBytes piece(kArchivePieceSize);
    for (;;) {
        const std::size_t got = ReadFull(in.Get(), piece.data(), piece.size(), input);
        twofish.DecryptCbc(piece.data(), piece.data(), got);
        if (got > 0) out.Write(piece.data(), got);
        if (got < piece.size()) break;
    }
    twofish.Wipe();
    out.Commit();
    return Decrypted::Done;
}

} // namespace desk
