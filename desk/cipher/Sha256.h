#pragma once

#include "cipher/CipherBase.h"
#include "cipher/Sha256Compress.h"

#include <cstddef>
#include <cstdint>

namespace cipher {

/// SHA-256 (FIPS 180-2). Uses the processor's SHA instructions when present.
class TSha256 final : public THash {
public:
    TSha256();
    ~TSha256() override;

    static int Id() { return 28; }
    static std::string_view Algorithm() { return "SHA256"; }
    static int HashSize() { return 256; }
    /// Digests of "abc" and of the 56-byte two-block message, as FIPS 180-2 gives them.
    static bool SelfTest();

    int GetId() const override { return Id(); }
    std::string_view GetAlgorithm() const override { return Algorithm(); }
    int GetHashSize() const override { return HashSize(); }

    /// Wipes, then loads the initial hash values.
    void Init() override;
    /// Writes the 32-byte digest, then wipes. Throws EHashError when uninitialised.
    void Final(void* digest) override;
    /// Zeros bit count, buffer and state; the object becomes uninitialised.
    void Wipe() override;
    /// Throws EHashError "Hash not initialized" when uninitialised.
    void Update(const void* buffer, std::size_t size) override;

private:
    // The secret part, in one piece so that a single wipe covers it.
    struct Context {
        std::uint32_t state[8];
        std::uint8_t buffer[64]; // the block being filled
        std::uint64_t bitCount;  // message bits absorbed
        std::size_t bufferIndex; // bytes waiting in the buffer, 0 to 63
    };

    Context ctx_;
    detail::Sha256CompressFn compress_;
};

} // namespace cipher
