#pragma once

#include "cipher/BlockCiphers.h"

#include <cstdint>

namespace cipher {

/// Twofish: 128-bit blocks, 16 rounds, keys of up to 256 bits, with the
/// key-dependent S-boxes fully precomputed per key ("full keying").
///
/// Key sizes are checked by Init (a multiple of 4 bits, 4 to 256). The first
/// keyBits / 8 bytes of the key are used, zero-padded to the next of 128, 192
/// or 256 bits; so 132 bits runs the 192-bit schedule on 16 key bytes and
/// 8 zero bytes.
class TTwofish final : public TBlockCipher128 {
public:
    TTwofish();
    ~TTwofish() override;

    static int Id() { return 6; }
    static std::string_view Algorithm() { return "Twofish"; }
    static int MaxKeySize() { return 256; }
    /// The iterated known-answer test of the Twofish submission (49 steps)
    /// for 128-, 192- and 256-bit keys; true when all three end as published.
    static bool SelfTest();

    int GetId() const override { return Id(); }
    std::string_view GetAlgorithm() const override { return Algorithm(); }
    int GetMaxKeySize() const override { return MaxKeySize(); }

    /// Key schedule becomes 0xFF bytes, then as TBlockCipher128::Wipe.
    void Wipe() override;
    void EncryptBlock(const void* in, void* out) const override;
    void DecryptBlock(const void* in, void* out) const override;

protected:
    void ExpandKey(const void* key, std::size_t keyBits) override;

private:
    // The wiped state: every byte of the key schedule 0xFF.
    void FillKeySchedule();

    std::uint32_t subkeys_[40];
    // g() for each input byte position, already multiplied through the MDS matrix.
    std::uint32_t sbox_[4][256];
};

} // namespace cipher
