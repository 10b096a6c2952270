#pragma once

#include "cipher/CipherBase.h"

#include <cstdint>

namespace cipher {

/// Chaining modes for ciphers with 128-bit blocks. A final partial block of
/// r bytes is XORed with the first r bytes of one more key-stream step (for
/// CBC: CV := E(CV)), so output length always equals input length.
class TBlockCipher128 : public TBlockCipher {
public:
    static constexpr std::size_t kBlockBytes = 16;

    static int BlockSize() { return 128; }
    int GetBlockSize() const override { return BlockSize(); }

    ~TBlockCipher128() override;

    /// Without an IV, the IV is E_K(16 zero bytes) under the new key.
    void Init(const void* key, std::size_t keyBits, const void* iv = nullptr) override;
    /// IV and CV become 0xFF bytes; the object becomes uninitialised.
    void Wipe() override;
    /// CV := IV.
    void Reset() override;
    void SetIv(const void* iv) override;
    void GetChainValue(void* cv) const override;

    void EncryptCbc(const void* in, void* out, std::size_t size) override;
    void DecryptCbc(const void* in, void* out, std::size_t size) override;
    void EncryptCfb8(const void* in, void* out, std::size_t size) override;
    void DecryptCfb8(const void* in, void* out, std::size_t size) override;
    void EncryptCfbBlock(const void* in, void* out, std::size_t size) override;
    void DecryptCfbBlock(const void* in, void* out, std::size_t size) override;
    void EncryptOfb(const void* in, void* out, std::size_t size) override;
    void DecryptOfb(const void* in, void* out, std::size_t size) override;
    void EncryptCtr(const void* in, void* out, std::size_t size) override;
    void DecryptCtr(const void* in, void* out, std::size_t size) override;

protected:
    TBlockCipher128();

    /// Throws EBlockCipherError "Cipher not initialized" unless initialised.
    void RequireInitialized() const
    {
        if (!initialized_) [[unlikely]]
            ThrowNotInitialized();
    }
    [[noreturn]] static void ThrowNotInitialized();

    std::uint8_t iv_[kBlockBytes];
    std::uint8_t cv_[kBlockBytes];

private:
    // The wiped state: IV and CV all 0xFF.
    void FillChainingValues();
    void Cfb8(const std::uint8_t* in, std::uint8_t* out, std::size_t size, bool decrypt);
    void ApplyKeyStreamTail(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
};

} // namespace cipher
