// Portable SHA-256 compression, FIPS 180-2 sections 4.1.2 and 6.2.2.

#include "cipher/Sha256Compress.h"

#include <bit>

namespace cipher::detail {

namespace {

using std::rotr;
using Word = std::uint32_t;

inline Word LoadBe(const std::uint8_t* p)
{
    return Word{p[0]} << 24 | Word{p[1]} << 16 | Word{p[2]} << 8 | Word{p[3]};
}

// The six functions of FIPS 180-2 section 4.1.2, kept as a table.
// clang-format off
inline Word BigSigma0(Word x) { return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22); }
inline Word BigSigma1(Word x) { return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25); }
inline Word SmallSigma0(Word x) { return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3); }
inline Word SmallSigma1(Word x) { return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10); }
inline Word Ch(Word x, Word y, Word z) { return z ^ (x & (y ^ z)); }
inline Word Maj(Word x, Word y, Word z) { return (x & y) | (z & (x | y)); }
// clang-format on

// One round on rotating register names: the caller's h becomes the new a,
// and its d the new e, so eight rounds bring the names back in place.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, i, W)                                                           \
    do {                                                                                                     \
        h += BigSigma1(e) + Ch(e, f, g) + kSha256K[i] + W(i);                                                \
        d += h;                                                                                              \
        h += BigSigma0(a) + Maj(a, b, c);                                                                    \
    } while (0)

// Message schedule word for rounds 0-15, and for rounds 16-63 computed in a
// ring of 16 words (FIPS 180-2 section 6.2.2 step 1). Indices stay constants,
// so the compiler keeps the ring in registers where it can.
#define SHA256_W_LOAD(i) w[(i)&15]
#define SHA256_W_NEXT(i)                                                                                     \
    (w[(i)&15] += SmallSigma1(w[((i) + 14) & 15]) + w[((i) + 9) & 15] + SmallSigma0(w[((i) + 1) & 15]))

#define SHA256_EIGHT_ROUNDS(i, W)                                                                            \
    do {                                                                                                     \
        SHA256_ROUND(a, b, c, d, e, f, g, h, (i) + 0, W);                                                    \
        SHA256_ROUND(h, a, b, c, d, e, f, g, (i) + 1, W);                                                    \
        SHA256_ROUND(g, h, a, b, c, d, e, f, (i) + 2, W);                                                    \
        SHA256_ROUND(f, g, h, a, b, c, d, e, (i) + 3, W);                                                    \
        SHA256_ROUND(e, f, g, h, a, b, c, d, (i) + 4, W);                                                    \
        SHA256_ROUND(d, e, f, g, h, a, b, c, (i) + 5, W);                                                    \
        SHA256_ROUND(c, d, e, f, g, h, a, b, (i) + 6, W);                                                    \
        SHA256_ROUND(b, c, d, e, f, g, h, a, (i) + 7, W);                                                    \
    } while (0)

} // namespace

void Sha256CompressPortable(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count)
{
    for (; count != 0; --count, blocks += 64) {
        Word w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBe(blocks + 4 * i);
        Word a = state[0], b = state[1], c = state[2], d = state[3];
        Word e = state[4], f = state[5], g = state[6], h = state[7];

        SHA256_EIGHT_ROUNDS(0, SHA256_W_LOAD);
        SHA256_EIGHT_ROUNDS(8, SHA256_W_LOAD);
        SHA256_EIGHT_ROUNDS(16, SHA256_W_NEXT);
        SHA256_EIGHT_ROUNDS(24, SHA256_W_NEXT);
        SHA256_EIGHT_ROUNDS(32, SHA256_W_NEXT);
        SHA256_EIGHT_ROUNDS(40, SHA256_W_NEXT);
        SHA256_EIGHT_ROUNDS(48, SHA256_W_NEXT);
        SHA256_EIGHT_ROUNDS(56, SHA256_W_NEXT);

        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#undef SHA256_ROUND
#undef SHA256_W_LOAD
#undef SHA256_W_NEXT
#undef SHA256_EIGHT_ROUNDS

} // namespace cipher::detail
