/*
 * Holds what the ciphers share: key-size checks, the initialised flag, base64 wrappers and the
 * dispatch from a chaining mode to its operations. Encrypt and Decrypt read CipherMode on each
 * call and pass their arguments unchanged to the matching virtual function. The base64 wrappers
 * run the cipher in place on a private string, then encode it, or decode first and decrypt the
 * result.
 */
#include "cipher/CipherBase.h"

#include "cipher/Base64.h"
#include "cipher/CipherErrors.h"
#include "cipher/SecureWipe.h"

namespace cipher {

namespace {

// Plaintext copies made for the base64 helpers are secret too.
struct WipedString {
    std::string bytes;
    ~WipedString() { detail::SecureZero(bytes.data(), bytes.size()); }
};

} // namespace

void TCipher::Init(const void* /*key*/, std::size_t keyBits, const void* /*iv*/)
{
    // Wipe is virtual, so a derived class such as TTwofish clears its old subkeys here, before the
    // new size is judged.
    if (initialized_) Wipe();
    const int maxBits = GetMaxKeySize();
    // The negative test must precede the cast: a maximum of -1 would turn into the largest
    // std::size_t and admit every size.
    if (keyBits == 0 || keyBits % 4 != 0 || maxBits < 0 || keyBits > static_cast<std::size_t>(maxBits))
        throw ECipherError("Invalid key size");
    initialized_ = true;
}

void TCipher::Wipe()
{
    initialized_ = false;
}

std::string TCipher::EncryptToBase64(std::string_view plain)
{
    // Encrypted in place; if Encrypt throws, the copy still holds plaintext and its destructor
    // erases it.
    WipedString buffer{std::string(plain)};
    Encrypt(buffer.bytes.data(), buffer.bytes.data(), buffer.bytes.size());
    return Base64Encode(buffer.bytes);
}

std::string TCipher::DecryptFromBase64(std::string_view text)
{
    std::optional<std::string> bytes = Base64Decode(text);
    if (!bytes) throw ECipherError("Invalid base64 text");
    Decrypt(bytes->data(), bytes->data(), bytes->size());
    return std::move(*bytes);
}

void TBlockCipher::Encrypt(const void* in, void* out, std::size_t size)
{
    switch (CipherMode) {
    case TCipherMode::cmCBC:
        return EncryptCbc(in, out, size);
    case TCipherMode::cmCFB8bit:
        return EncryptCfb8(in, out, size);
    case TCipherMode::cmCFBblock:
        return EncryptCfbBlock(in, out, size);
    case TCipherMode::cmOFB:
        return EncryptOfb(in, out, size);
    case TCipherMode::cmCTR:
        return EncryptCtr(in, out, size);
    }
    // Doing nothing here would hand back the plaintext as if encrypted.
    throw EBlockCipherError("Invalid cipher mode");
}

void TBlockCipher::Decrypt(const void* in, void* out, std::size_t size)
{
    switch (CipherMode) {
    case TCipherMode::cmCBC:
        return DecryptCbc(in, out, size);
    case TCipherMode::cmCFB8bit:
        return DecryptCfb8(in, out, size);
    case TCipherMode::cmCFBblock:
        return DecryptCfbBlock(in, out, size);
    case TCipherMode::cmOFB:
        return DecryptOfb(in, out, size);
    case TCipherMode::cmCTR:
        return DecryptCtr(in, out, size);
    }
    throw EBlockCipherError("Invalid cipher mode");
}

std::string TBlockCipher::EncryptToBase64(std::string_view plain)
{
    WipedString buffer{std::string(plain)};
    // CipherMode is ignored here. The chaining value moves on with each call, so decrypting on the
    // same object needs a Reset or SetIv first.
    EncryptCfb8(buffer.bytes.data(), buffer.bytes.data(), buffer.bytes.size());
    return Base64Encode(buffer.bytes);
}

std::string TBlockCipher::DecryptFromBase64(std::string_view text)
{
    std::optional<std::string> bytes = Base64Decode(text);
    if (!bytes) throw ECipherError("Invalid base64 text");
    DecryptCfb8(bytes->data(), bytes->data(), bytes->size());
    return std::move(*bytes);
}

} // namespace cipher
