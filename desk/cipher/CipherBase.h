#pragma once

// Base classes of the hash and cipher framework. The classes are abstract:
// an algorithm class (TSha256, TTwofish) supplies the work. Each class answers
// its algorithm values both as class-level queries (TTwofish::MaxKeySize()) and
// through any object (cipher.GetMaxKeySize()).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cipher {

/// A hash function: Init, any number of Update calls, then Final once.
/// Final and Wipe return the object to the uninitialised state.
class THash {
public:
    THash(const THash&) = delete;
    THash& operator=(const THash&) = delete;
    virtual ~THash() = default;

    static int Id() { return -1; }
    static std::string_view Algorithm() { return {}; }
    static int HashSize() { return -1; } // bits
    static bool SelfTest() { return false; }

    virtual int GetId() const { return Id(); }
    virtual std::string_view GetAlgorithm() const { return Algorithm(); }
    virtual int GetHashSize() const { return HashSize(); }

    /// Starts a new digest.
    virtual void Init() = 0;
    /// Writes the digest (GetHashSize() / 8 bytes), then wipes the object.
    virtual void Final(void* digest) = 0;
    /// Forgets everything absorbed; the object becomes uninitialised.
    virtual void Wipe() = 0;
    /// Absorbs `size` bytes. Throws EHashError on an uninitialised object.
    virtual void Update(const void* buffer, std::size_t size) = 0;

    /// Absorbs the string's bytes as stored (no terminator, no conversion).
    /// An empty string absorbs nothing but still requires Init.
    void UpdateString(std::string_view text) { Update(text.data(), text.size()); }

    bool Initialized() const { return initialized_; }

protected:
    THash() = default;

    bool initialized_ = false;
};

class TCipher;

/// Progress notification: sender, bytes done, bytes in all. Published for
/// callers that hook it; none of the framework's operations raises it.
using TProgressEvent = std::function<void(TCipher& sender, std::int64_t current, std::int64_t max)>;

/// A cipher keyed by Init. Every data operation needs the initialised state;
/// Wipe (also run by a new Init and on destruction) leaves it.
class TCipher {
public:
    TCipher(const TCipher&) = delete;
    TCipher& operator=(const TCipher&) = delete;
    virtual ~TCipher() = default;

    static int Id() { return -1; }
    static std::string_view Algorithm() { return {}; }
    static int MaxKeySize() { return -1; } // bits
    static bool SelfTest() { return false; }

    virtual int GetId() const { return Id(); }
    virtual std::string_view GetAlgorithm() const { return Algorithm(); }
    virtual int GetMaxKeySize() const { return MaxKeySize(); }

    /// Keys the cipher with `keyBits` bits of `key`; `iv` may be null where the
    /// cipher has a default. Wipes an initialised object first, and throws
    /// ECipherError "Invalid key size" (leaving it uninitialised) unless
    /// 0 < keyBits <= GetMaxKeySize() and keyBits is a multiple of 4.
    virtual void Init(const void* key, std::size_t keyBits, const void* iv = nullptr);
    /// Overwrites key material; the object becomes uninitialised.
    virtual void Wipe();
    /// Returns the chaining state to where Init left it.
    virtual void Reset() = 0;
    /// Input and output may be the same buffer; output length equals input length.
    virtual void Encrypt(const void* in, void* out, std::size_t size) = 0;
    virtual void Decrypt(const void* in, void* out, std::size_t size) = 0;
    /// Encrypts the string's bytes and returns them as base64 (RFC 4648).
    virtual std::string EncryptToBase64(std::string_view plain);
    /// The reverse; throws ECipherError "Invalid base64 text" on malformed text.
    virtual std::string DecryptFromBase64(std::string_view text);

    bool Initialized() const { return initialized_; }

    TProgressEvent OnProgress;

protected:
    TCipher() = default;

    bool initialized_ = false;
};

/// Chaining modes of the block ciphers.
enum class TCipherMode : std::uint8_t {
    cmCBC = 0,
    cmCFB8bit = 1,
    cmCFBblock = 2,
    cmOFB = 3,
    cmCTR = 4,
};

/// A block cipher with chaining modes. The mode operations carry the chaining
/// value (CV) from one call to the next; Reset sets it back to the IV.
class TBlockCipher : public TCipher {
public:
    static int BlockSize() { return -1; } // bits

    virtual int GetBlockSize() const { return BlockSize(); }

    /// Mode used by Encrypt and Decrypt.
    TCipherMode CipherMode = TCipherMode::cmCBC;

    /// Run the pair of operations that CipherMode names. A value outside the
    /// enumeration throws EBlockCipherError "Invalid cipher mode".
    void Encrypt(const void* in, void* out, std::size_t size) override;
    void Decrypt(const void* in, void* out, std::size_t size) override;
    /// Through CFB-8, so any length and no padding.
    std::string EncryptToBase64(std::string_view plain) override;
    std::string DecryptFromBase64(std::string_view text) override;

    /// IV := the block's bytes, then Reset.
    virtual void SetIv(const void* iv) = 0;
    /// Copies the current chaining value (not the IV).
    virtual void GetChainValue(void* cv) const = 0;
    /// One application of the cipher to a single block; in and out may be equal.
    virtual void EncryptBlock(const void* in, void* out) const = 0;
    virtual void DecryptBlock(const void* in, void* out) const = 0;

    virtual void EncryptCbc(const void* in, void* out, std::size_t size) = 0;
    virtual void DecryptCbc(const void* in, void* out, std::size_t size) = 0;
    virtual void EncryptCfb8(const void* in, void* out, std::size_t size) = 0;
    virtual void DecryptCfb8(const void* in, void* out, std::size_t size) = 0;
    virtual void EncryptCfbBlock(const void* in, void* out, std::size_t size) = 0;
    virtual void DecryptCfbBlock(const void* in, void* out, std::size_t size) = 0;
    virtual void EncryptOfb(const void* in, void* out, std::size_t size) = 0;
    virtual void DecryptOfb(const void* in, void* out, std::size_t size) = 0;
    virtual void EncryptCtr(const void* in, void* out, std::size_t size) = 0;
    virtual void DecryptCtr(const void* in, void* out, std::size_t size) = 0;

protected:
    TBlockCipher() = default;

    /// The algorithm's key schedule, run by Init after the size check.
    virtual void ExpandKey(const void* key, std::size_t keyBits) = 0;
};

} // namespace cipher
