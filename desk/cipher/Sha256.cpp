/*
 * Computes SHA-256 digests from input that arrives in pieces of any size. Init loads the starting
 * state and picks a compression function, Update feeds that function whole 64-byte blocks and
 * keeps the remainder in the context buffer, and Final pads the remainder, writes the digest and
 * wipes. State, buffer, bit count and buffer index live in one context, and between calls the
 * buffer is never full.
 */
#include "cipher/Sha256.h"

#include "cipher/CipherErrors.h"
#include "cipher/SecureWipe.h"

#include <cstring>

namespace cipher {

namespace {

// Initial hash value H(0), FIPS 180-2 section 5.3.2.
constexpr std::uint32_t kInitialState[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

inline void StoreBe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

} // namespace

TSha256::TSha256() : compress_(detail::CurrentSha256Compress())
{
    detail::SecureZero(&ctx_, sizeof ctx_);
}

TSha256::~TSha256()
{
    detail::SecureZero(&ctx_, sizeof ctx_);
}

void TSha256::Wipe()
{
    detail::SecureZero(&ctx_, sizeof ctx_);
    initialized_ = false;
}

void TSha256::Init()
{
    Wipe();
    std::memcpy(ctx_.state, kInitialState, sizeof ctx_.state);
    // Chosen once per digest, so a backend switch in mid-message affects only the next Init.
    compress_ = detail::CurrentSha256Compress();
    initialized_ = true;
}

void TSha256::Update(const void* data, std::size_t size)
{
    if (!initialized_) throw EHashError("Hash not initialized");
    if (size == 0) return;
    auto in = static_cast<const std::uint8_t*>(data);
    // Shifting by 3 turns bytes into bits; the count wraps modulo 2^64.
    ctx_.bitCount += static_cast<std::uint64_t>(size) << 3;

    if (ctx_.bufferIndex != 0) {
        const std::size_t room = sizeof ctx_.buffer - ctx_.bufferIndex;
        // With 60 bytes waiting and 10 arriving, room is 4: four bytes complete the block, and the
        // other six end up at the start of the emptied buffer.
        const std::size_t take = size < room ? size : room;
        std::memcpy(ctx_.buffer + ctx_.bufferIndex, in, take);
        ctx_.bufferIndex += take;
        in += take;
        size -= take;
        // Without this return, the final copy below would reset bufferIndex to 0 and lose the
        // bytes still waiting.
        if (ctx_.bufferIndex < sizeof ctx_.buffer) return;
        compress_(ctx_.state, ctx_.buffer, 1);
        ctx_.bufferIndex = 0;
    }
    // Whole blocks straight from the caller's buffer.
    if (size >= 64) {
        const std::size_t blocks = size / 64;
        compress_(ctx_.state, in, blocks);
        in += blocks * 64;
        size -= blocks * 64;
    }
    // Fewer than 64 bytes remain and the buffer is empty at this point, so the copy starts at its
    // beginning.
    std::memcpy(ctx_.buffer, in, size);
    ctx_.bufferIndex = size;
}

void TSha256::Final(void* digest)
{
    if (!initialized_) throw EHashError("Hash not initialized");
    // Padding, FIPS 180-2 section 5.1.1: 0x80, zeros, 64-bit big-endian bit count.
    std::uint8_t* const block = ctx_.buffer;
    std::size_t used = ctx_.bufferIndex;
    // At most 63 bytes are waiting, so the marker byte always fits.
    block[used++] = 0x80;
    // The length takes bytes 56 to 63. With 55 bytes waiting, used is 56 and one block suffices;
    // with 56 it is 57, so this block is zero-filled and the length goes into another.
    if (used > 56) {
        std::memset(block + used, 0, 64 - used);
        compress_(ctx_.state, block, 1);
        used = 0;
    }
    std::memset(block + used, 0, 56 - used);
    StoreBe32(block + 56, static_cast<std::uint32_t>(ctx_.bitCount >> 32));
    StoreBe32(block + 60, static_cast<std::uint32_t>(ctx_.bitCount));
    compress_(ctx_.state, block, 1);

    auto out = static_cast<std::uint8_t*>(digest);
    for (int i = 0; i < 8; ++i)
        StoreBe32(out + 4 * i, ctx_.state[i]);
    // A second Final without a new Init therefore throws.
    Wipe();
}

bool TSha256::SelfTest()
{
    // FIPS 180-2 appendix B.1 and B.2.
    static constexpr std::uint8_t kAbc[32] = {
        0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
        0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad,
    };
    static constexpr std::uint8_t kTwoBlock[32] = {
        0x24, 0x8d, 0x6a, 0x61, 0xd2, 0x06, 0x38, 0xb8, 0xe5, 0xc0, 0x26, 0x93, 0x0c, 0x3e, 0x60, 0x39,
        0xa3, 0x3c, 0xe4, 0x59, 0x64, 0xff, 0x21, 0x67, 0xf6, 0xec, 0xed, 0xd4, 0x19, 0xdb, 0x06, 0xc1,
    };
    auto matches = [](std::string_view message, const std::uint8_t(&expected)[32]) {
        TSha256 hash;
        std::uint8_t digest[32];
        hash.Init();
        hash.UpdateString(message);
        hash.Final(digest);
        return std::memcmp(digest, expected, sizeof digest) == 0;
    };
    const bool abc = matches("abc", kAbc);
    // These 56 bytes are the shortest tail that forces the extra padding block in Final.
    const bool twoBlock = matches("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", kTwoBlock);
    return abc && twoBlock;
}

} // namespace cipher
