// The sealed form of the key archive, archive.asc: a 64-byte verification
// block, then the ZIP encrypted with Twofish-256 in CBC mode.
//
//   D      = SHA-256 of the password's UTF-8 bytes, exactly as typed
//   K      = D (a 256-bit Twofish key); IV0 = E_K(16 zero bytes)
//   0..63  = CBC_K,IV0(D || 32 bytes of kVerificationFill)
//   64..   = CBC_K,IV0(the ZIP), with the cipher framework's rule for a final
//            partial block (its bytes XORed with E_K of the chaining value)
//
// No magic, length, salt or MAC: the file is exactly 64 bytes longer than
// the ZIP, and every archive sealed under one password starts with the same
// 64 bytes. The verification block only tells a wrong password; the ZIP's
// own checksums tell damage.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace desk {

class SecretBytes;

// The fill byte of the verification block (after the 32 bytes of D). Fixed
// for good: changing it would make every existing archive read as sealed
// under a wrong password.
constexpr std::uint8_t kVerificationFill = 0x5A;
constexpr std::size_t kVerificationSize = 64;
// Files are processed in pieces of this size (a multiple of the 16-byte
// block, so the pieces chain exactly like one stream).
constexpr std::size_t kArchivePieceSize = 16384;

enum class Decrypted { Done, WrongPassword };

// Writes the verification block and the encrypted input into output, a new
// file (mode 0600; an existing file of that name is replaced) whose data is
// flushed to disk before it is closed. Throws DeskError naming the file.
void EncryptArchiveFile(const SecretBytes& password, const QString& input, const QString& output);

// Checks the verification block of input; when it matches, decrypts the rest
// into output (a new file, mode 0600, replacing an existing one). A wrong
// password, or an input shorter than 64 bytes, creates no output and
// returns WrongPassword. Throws DeskError naming the file on a file failure.
Decrypted DecryptArchiveFile(const SecretBytes& password, const QString& input, const QString& output);

} // namespace desk
