/*
 * Runs a 16-byte block cipher over buffers of any length in CBC, CFB (by byte or by block), OFB
 * and CTR modes, with ExpandKey, EncryptBlock and DecryptBlock doing the cipher's own work. Init
 * comes first: it sets the start value iv_, which Reset copies to the running value cv_. The mode
 * methods advance cv_, so successive calls continue one message until Reset or SetIv starts
 * another. Only CBC decryption needs DecryptBlock; the other modes run the cipher forwards both
 * ways.
 */
#include "cipher/BlockCiphers.h"

#include "cipher/CipherErrors.h"
#include "cipher/SecureWipe.h"

#include <cstring>

namespace cipher {

namespace {

constexpr std::size_t kB = TBlockCipher128::kBlockBytes;

inline void XorInto(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = a[i] ^ b[i];
}

// A whole block in two words: byte stores followed by the cipher's word loads
// would stall store forwarding on every block.
inline void XorBlock(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b)
{
    // Both inputs are loaded before anything is stored, so out may be a or b. memcpy also lets the
    // buffers have any alignment.
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&a1, a + 8, 8);
    std::memcpy(&b0, b, 8);
    std::memcpy(&b1, b + 8, 8);
    a0 ^= b0;
    a1 ^= b1;
    std::memcpy(out, &a0, 8);
    std::memcpy(out + 8, &a1, 8);
}

// CV := CV + 1 as a 128-bit big-endian number.
inline void IncrementCounter(std::uint8_t* cv)
{
    // The carry moves from the last byte towards the first and stops at a byte that did not wrap:
    // an ending of 00 FF becomes 01 00, and sixteen FF bytes become all zero.
    for (std::size_t i = kB; i-- > 0;)
        if (++cv[i] != 0) break;
}

// Clears a stack block holding key-stream or plaintext bytes.
struct ScratchBlock {
    std::uint8_t bytes[kB];
    // Runs on every way out of the scope, an exception included.
    ~ScratchBlock() { detail::SecureZero(bytes, sizeof bytes); }
};

} // namespace

TBlockCipher128::TBlockCipher128()
{
    FillChainingValues();
}

TBlockCipher128::~TBlockCipher128()
{
    FillChainingValues();
}

// Gives both values a fixed content while no key is set, and overwrites the old ones on Wipe and
// destruction.
void TBlockCipher128::FillChainingValues()
{
    detail::SecureFill(iv_, sizeof iv_, 0xFF);
    detail::SecureFill(cv_, sizeof cv_, 0xFF);
}

void TBlockCipher128::Init(const void* key, std::size_t keyBits, const void* iv)
{
    TCipher::Init(key, keyBits, iv);
    // Must come before the EncryptBlock call below, which already uses the new key.
    ExpandKey(key, keyBits);
    if (iv != nullptr) {
        std::memcpy(iv_, iv, kB);
    } else {
        // With no IV given, the start value is the encrypted zero block: it depends on the key and
        // is the same each time that key is set.
        std::memset(iv_, 0, kB);
        EncryptBlock(iv_, iv_);
    }
    Reset();
}

void TBlockCipher128::Wipe()
{
    FillChainingValues();
    TBlockCipher::Wipe();
}

void TBlockCipher128::ThrowNotInitialized()
{
    throw EBlockCipherError("Cipher not initialized");
}

void TBlockCipher128::Reset()
{
    RequireInitialized();
    std::memcpy(cv_, iv_, kB);
}

// Starts a new message under the same key. Unlike Init it has no null case: iv must point to 16
// readable bytes.
void TBlockCipher128::SetIv(const void* iv)
{
    RequireInitialized();
    std::memcpy(iv_, iv, kB);
    Reset();
}

// Copies out 16 bytes. Handing them to SetIv later, under the same key, resumes the chain at this
// point, though Reset then returns here too.
void TBlockCipher128::GetChainValue(void* cv) const
{
    RequireInitialized();
    std::memcpy(cv, cv_, kB);
}

// Last r < 16 bytes of the block-wise modes: XOR with E_K(CV), which also
// becomes the CV (never the output bytes). This is the CBC tail rule, and
// the same step CFB-block and OFB take for a full block.
void TBlockCipher128::ApplyKeyStreamTail(const std::uint8_t* in, std::uint8_t* out, std::size_t size)
{
    // The unused end of this key stream is dropped, so a call whose size is no multiple of 16
    // should be a message's last. A 20-byte CBC call handles one full block, then 4 bytes here.
    // Encryption and decryption hold the same cv_ at this point, so one step serves both.
    EncryptBlock(cv_, cv_);
    XorInto(out, in, cv_, size);
}

void TBlockCipher128::EncryptCbc(const void* inBuf, void* outBuf, std::size_t size)
{
    RequireInitialized();
    auto in = static_cast<const std::uint8_t*>(inBuf);
    auto out = static_cast<std::uint8_t*>(outBuf);
    for (; size >= kB; size -= kB, in += kB, out += kB) {
        // The block is mixed into cv_ before out is written, which lets the buffers be the same.
        XorBlock(cv_, cv_, in);
        EncryptBlock(cv_, cv_);
        std::memcpy(out, cv_, kB);
    }
    if (size != 0) ApplyKeyStreamTail(in, out, size);
}

void TBlockCipher128::DecryptCbc(const void* inBuf, void* outBuf, std::size_t size)
{
    RequireInitialized();
    auto in = static_cast<const std::uint8_t*>(inBuf);
    auto out = static_cast<std::uint8_t*>(outBuf);
    ScratchBlock cipherText;
    ScratchBlock plain;
    for (; size >= kB; size -= kB, in += kB, out += kB) {
        std::memcpy(cipherText.bytes, in, kB); // in may be out
        DecryptBlock(cipherText.bytes, plain.bytes);
        XorBlock(out, plain.bytes, cv_);
        // The saved cipher text becomes the next block's chaining value, and only after the XOR
        // above has used the previous one.
        std::memcpy(cv_, cipherText.bytes, kB);
    }
    if (size != 0) ApplyKeyStreamTail(in, out, size);
}

// Spends a whole EncryptBlock on each byte and uses only its first output byte. As cv_ moves on
// bytewise, a message may be split between calls at any byte.
void TBlockCipher128::Cfb8(const std::uint8_t* in, std::uint8_t* out, std::size_t size, bool decrypt)
{
    RequireInitialized();
    ScratchBlock keyStream;
    for (std::size_t i = 0; i < size; ++i) {
        EncryptBlock(cv_, keyStream.bytes);
        // Kept in a local because the store to out may overwrite it, and decryption still has to
        // feed it back.
        const std::uint8_t inByte = in[i];
        const std::uint8_t outByte = inByte ^ keyStream.bytes[0];
        out[i] = outByte;
        // Shift the CV left by one byte and append the cipher-text byte.
        std::memmove(cv_, cv_ + 1, kB - 1);
        cv_[kB - 1] = decrypt ? inByte : outByte;
    }
}

void TBlockCipher128::EncryptCfb8(const void* in, void* out, std::size_t size)
{
    Cfb8(static_cast<const std::uint8_t*>(in), static_cast<std::uint8_t*>(out), size, false);
}

void TBlockCipher128::DecryptCfb8(const void* in, void* out, std::size_t size)
{
    Cfb8(static_cast<const std::uint8_t*>(in), static_cast<std::uint8_t*>(out), size, true);
}

void TBlockCipher128::EncryptCfbBlock(const void* inBuf, void* outBuf, std::size_t size)
{
    RequireInitialized();
    auto in = static_cast<const std::uint8_t*>(inBuf);
    auto out = static_cast<std::uint8_t*>(outBuf);
    for (; size >= kB; size -= kB, in += kB, out += kB) {
        EncryptBlock(cv_, cv_);
        // cv_ now holds the cipher text, which is both the output and the input of the next round.
        XorBlock(cv_, cv_, in);
        std::memcpy(out, cv_, kB);
    }
    if (size != 0) ApplyKeyStreamTail(in, out, size);
}

void TBlockCipher128::DecryptCfbBlock(const void* inBuf, void* outBuf, std::size_t size)
{
    RequireInitialized();
    auto in = static_cast<const std::uint8_t*>(inBuf);
    auto out = static_cast<std::uint8_t*>(outBuf);
    ScratchBlock cipherText;
    for (; size >= kB; size -= kB, in += kB, out += kB) {
        std::memcpy(cipherText.bytes, in, kB); // in may be out
        // Forwards here too: decryption needs the same key stream that encryption XORed in.
        EncryptBlock(cv_, cv_);
        XorBlock(out, cipherText.bytes, cv_);
        std::memcpy(cv_, cipherText.bytes, kB);
    }
    if (size != 0) ApplyKeyStreamTail(in, out, size);
}

void TBlockCipher128::EncryptOfb(const void* inBuf, void* outBuf, std::size_t size)
{
    RequireInitialized();
    auto in = static_cast<const std::uint8_t*>(inBuf);
    auto out = static_cast<std::uint8_t*>(outBuf);
    for (; size >= kB; size -= kB, in += kB, out += kB) {
        // The data never enters cv_, so the key stream depends on key and start value alone, and
        // the same pass also decrypts.
        EncryptBlock(cv_, cv_);
        XorBlock(out, in, cv_);
    }
    if (size != 0) ApplyKeyStreamTail(in, out, size);
}

void TBlockCipher128::DecryptOfb(const void* in, void* out, std::size_t size)
{
    EncryptOfb(in, out, size);
}

void TBlockCipher128::EncryptCtr(const void* inBuf, void* outBuf, std::size_t size)
{
    RequireInitialized();
    auto in = static_cast<const std::uint8_t*>(inBuf);
    auto out = static_cast<std::uint8_t*>(outBuf);
    ScratchBlock keyStream;
    while (size != 0) {
        const std::size_t n = size < kB ? size : kB;
        EncryptBlock(cv_, keyStream.bytes);
        // Steps on even after a short piece: 20 bytes use two counter values and drop 12
        // key-stream bytes, and the next call starts with the third value. Split a message only at
        // multiples of 16.
        IncrementCounter(cv_);
        XorInto(out, in, keyStream.bytes, n);
        size -= n;
        in += n;
        out += n;
    }
}

void TBlockCipher128::DecryptCtr(const void* in, void* out, std::size_t size)
{
    EncryptCtr(in, out, size);
}

} // namespace cipher
