// Twofish as published by its designers ("Twofish: A 128-Bit Block Cipher",
// Schneier, Kelsey, Whiting, Wagner, Hall, Ferguson, 1998). Section numbers
// below refer to that paper. Words are taken from bytes little-endian.

#include "cipher/Twofish.h"

#include "cipher/CipherErrors.h"
#include "cipher/SecureWipe.h"

#include <array>
#include <bit>
#include <cstring>

namespace cipher {

namespace {

using Byte = std::uint8_t;
using Word = std::uint32_t;

// Nibble tables t0..t3 that define the permutations q0 and q1 (section 4.3.5).
constexpr Byte kQ0Nibbles[4][16] = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA},
};
constexpr Byte kQ1Nibbles[4][16] = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA},
};

constexpr Byte Ror4(Byte x)
{
    return static_cast<Byte>(((x >> 1) | (x << 3)) & 0xF);
}

constexpr std::array<Byte, 256> MakeQ(const Byte (&t)[4][16])
{
    std::array<Byte, 256> q{};
    for (unsigned x = 0; x < 256; ++x) {
        const Byte a0 = static_cast<Byte>(x >> 4);
        const Byte b0 = static_cast<Byte>(x & 0xF);
        const Byte a1 = a0 ^ b0;
        const Byte b1 = static_cast<Byte>((a0 ^ Ror4(b0) ^ (a0 << 3)) & 0xF);
        const Byte a2 = t[0][a1];
        const Byte b2 = t[1][b1];
        const Byte a3 = a2 ^ b2;
        const Byte b3 = static_cast<Byte>((a2 ^ Ror4(b2) ^ (a2 << 3)) & 0xF);
        q[x] = static_cast<Byte>(t[3][b3] << 4 | t[2][a3]);
    }
    return q;
}

constexpr std::array<std::array<Byte, 256>, 2> kQ = {MakeQ(kQ0Nibbles), MakeQ(kQ1Nibbles)};

// Multiplication in GF(2^8) modulo the given primitive polynomial.
constexpr Byte GfMul(Byte a, Byte b, unsigned poly)
{
    unsigned x = a;
    unsigned r = 0;
    for (; b != 0; b >>= 1) {
        if (b & 1) r ^= x;
        x <<= 1;
        if (x & 0x100) x ^= poly;
    }
    return static_cast<Byte>(r);
}

// MDS matrix over GF(2^8) modulo x^8 + x^6 + x^5 + x^3 + 1 (section 4.2).
constexpr unsigned kMdsPoly = 0x169;
constexpr Byte kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B},
    {0x5B, 0xEF, 0xEF, 0x01},
    {0xEF, 0x5B, 0x01, 0xEF},
    {0xEF, 0x01, 0xEF, 0x5B},
};

// Reed-Solomon matrix of the key schedule, modulo x^8 + x^6 + x^3 + x^2 + 1
// (section 4.3).
constexpr unsigned kRsPoly = 0x14D;
constexpr Byte kRs[4][8] = {
    {0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03},
};

// Column j of the MDS matrix times every byte value, as little-endian words.
// Built at compile time, so every object and thread shares them for free.
constexpr std::array<std::array<Word, 256>, 4> MakeMdsTables()
{
    std::array<std::array<Word, 256>, 4> t{};
    for (unsigned j = 0; j < 4; ++j)
        for (unsigned x = 0; x < 256; ++x)
            for (unsigned row = 0; row < 4; ++row)
                t[j][x] |= Word{GfMul(kMds[row][j], static_cast<Byte>(x), kMdsPoly)} << (8 * row);
    return t;
}

constexpr auto kMdsTables = MakeMdsTables();

// Which of q0 (0) or q1 (1) byte j passes through before the XOR with byte j
// of key word L[m], and after the last one (section 4.3.2, function h).
constexpr Byte kStageQ[4][4] = {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 1, 0, 0}, {1, 0, 0, 1}};
constexpr Byte kFinalQ[4] = {1, 0, 1, 0};

// Byte j of h(X, L) before the MDS matrix; `words` is k, the key length in
// 64-bit units, and l[m][j] is byte j of L[m].
Byte HByte(unsigned j, Byte y, const Byte (*l)[4], unsigned words)
{
    for (unsigned m = words; m-- > 0;)
        y = kQ[kStageQ[m][j]][y] ^ l[m][j];
    return kQ[kFinalQ[j]][y];
}

Word H(Byte x, const Byte (*l)[4], unsigned words)
{
    Word r = 0;
    for (unsigned j = 0; j < 4; ++j)
        r ^= kMdsTables[j][HByte(j, x, l, words)];
    return r;
}

inline Word LoadLe(const Byte* p)
{
    return Word{p[0]} | Word{p[1]} << 8 | Word{p[2]} << 16 | Word{p[3]} << 24;
}

inline void StoreLe(Byte* p, Word v)
{
    p[0] = static_cast<Byte>(v);
    p[1] = static_cast<Byte>(v >> 8);
    p[2] = static_cast<Byte>(v >> 16);
    p[3] = static_cast<Byte>(v >> 24);
}

struct WipedKeyBytes {
    Byte key[32] = {};
    Byte even[4][4] = {}; // Me: words 0, 2, 4, 6 of the key
    Byte odd[4][4] = {};  // Mo: words 1, 3, 5, 7
    Byte sboxKey[4][4] = {};
    ~WipedKeyBytes() { detail::SecureZero(this, sizeof *this); }
};

} // namespace

TTwofish::TTwofish()
{
    FillKeySchedule();
}

TTwofish::~TTwofish()
{
    FillKeySchedule();
}

void TTwofish::Wipe()
{
    FillKeySchedule();
    TBlockCipher128::Wipe();
}

void TTwofish::FillKeySchedule()
{
    detail::SecureFill(subkeys_, sizeof subkeys_, 0xFF);
    detail::SecureFill(sbox_, sizeof sbox_, 0xFF);
}

void TTwofish::ExpandKey(const void* key, std::size_t keyBits)
{
    WipedKeyBytes k;
    std::memcpy(k.key, key, keyBits / 8);
    const unsigned words = keyBits <= 128 ? 2 : keyBits <= 192 ? 3 : 4;

    for (unsigned i = 0; i < words; ++i) {
        std::memcpy(k.even[i], k.key + 8 * i, 4);
        std::memcpy(k.odd[i], k.key + 8 * i + 4, 4);
        // S-box key words come in reverse order: S = (S[k-1], ..., S[0]).
        for (unsigned row = 0; row < 4; ++row) {
            Byte s = 0;
            for (unsigned c = 0; c < 8; ++c)
                s ^= GfMul(kRs[row][c], k.key[8 * i + c], kRsPoly);
            k.sboxKey[words - 1 - i][row] = s;
        }
    }

    // Round subkeys (section 4.3.4): A = h(2i * rho, Me), B = h((2i+1) * rho, Mo)
    // with rho = 0x01010101, so each input word is one byte repeated.
    for (unsigned i = 0; i < 20; ++i) {
        const Word a = H(static_cast<Byte>(2 * i), k.even, words);
        const Word b = std::rotl(H(static_cast<Byte>(2 * i + 1), k.odd, words), 8);
        subkeys_[2 * i] = a + b;
        subkeys_[2 * i + 1] = std::rotl(a + 2 * b, 9);
    }

    for (unsigned j = 0; j < 4; ++j)
        for (unsigned x = 0; x < 256; ++x)
            sbox_[j][x] = kMdsTables[j][HByte(j, static_cast<Byte>(x), k.sboxKey, words)];
}

// g(X) and g(ROL(X, 8)) through the per-key tables (section 4.2).
#define TWOFISH_G0(x)                                                                                        \
    (sbox_[0][(x)&0xFF] ^ sbox_[1][((x) >> 8) & 0xFF] ^ sbox_[2][((x) >> 16) & 0xFF] ^ sbox_[3][(x) >> 24])
#define TWOFISH_G1(x)                                                                                        \
    (sbox_[0][(x) >> 24] ^ sbox_[1][(x)&0xFF] ^ sbox_[2][((x) >> 8) & 0xFF] ^ sbox_[3][((x) >> 16) & 0xFF])

void TTwofish::EncryptBlock(const void* inBuf, void* outBuf) const
{
    RequireInitialized();
    const auto in = static_cast<const Byte*>(inBuf);
    const Word* k = subkeys_;
    Word a = LoadLe(in) ^ k[0];
    Word b = LoadLe(in + 4) ^ k[1];
    Word c = LoadLe(in + 8) ^ k[2];
    Word d = LoadLe(in + 12) ^ k[3];
    // Two rounds per pass, so the halves swap by renaming instead of moving.
#pragma GCC unroll 8
    for (unsigned r = 0; r < 16; r += 2) {
        Word x = TWOFISH_G0(a);
        Word y = TWOFISH_G1(b);
        x += y;
        y += x;
        c = std::rotr(c ^ (x + k[2 * r + 8]), 1);
        d = std::rotl(d, 1) ^ (y + k[2 * r + 9]);

        x = TWOFISH_G0(c);
        y = TWOFISH_G1(d);
        x += y;
        y += x;
        a = std::rotr(a ^ (x + k[2 * r + 10]), 1);
        b = std::rotl(b, 1) ^ (y + k[2 * r + 11]);
    }
    const auto out = static_cast<Byte*>(outBuf);
    StoreLe(out, c ^ k[4]);
    StoreLe(out + 4, d ^ k[5]);
    StoreLe(out + 8, a ^ k[6]);
    StoreLe(out + 12, b ^ k[7]);
}

void TTwofish::DecryptBlock(const void* inBuf, void* outBuf) const
{
    RequireInitialized();
    const auto in = static_cast<const Byte*>(inBuf);
    const Word* k = subkeys_;
    Word c = LoadLe(in) ^ k[4];
    Word d = LoadLe(in + 4) ^ k[5];
    Word a = LoadLe(in + 8) ^ k[6];
    Word b = LoadLe(in + 12) ^ k[7];
#pragma GCC unroll 8
    for (unsigned r = 16; r != 0;) {
        r -= 2;
        Word x = TWOFISH_G0(c);
        Word y = TWOFISH_G1(d);
        x += y;
        y += x;
        a = std::rotl(a, 1) ^ (x + k[2 * r + 10]);
        b = std::rotr(b ^ (y + k[2 * r + 11]), 1);

        x = TWOFISH_G0(a);
        y = TWOFISH_G1(b);
        x += y;
        y += x;
        c = std::rotl(c, 1) ^ (x + k[2 * r + 8]);
        d = std::rotr(d ^ (y + k[2 * r + 9]), 1);
    }
    const auto out = static_cast<Byte*>(outBuf);
    StoreLe(out, a ^ k[0]);
    StoreLe(out + 4, b ^ k[1]);
    StoreLe(out + 8, c ^ k[2]);
    StoreLe(out + 12, d ^ k[3]);
}

#undef TWOFISH_G0
#undef TWOFISH_G1

bool TTwofish::SelfTest()
{
    // Final blocks of the iterated test (I = 49) published with the Twofish
    // submission, for 128-, 192- and 256-bit keys.
    static constexpr Byte kExpected[3][16] = {
        {0x5D, 0x9D, 0x4E, 0xEF, 0xFA, 0x91, 0x51, 0x57, 0x55, 0x24, 0xF1, 0x15, 0x81, 0x5A, 0x12, 0xE0},
        {0xE7, 0x54, 0x49, 0x21, 0x2B, 0xEE, 0xF9, 0xF4, 0xA3, 0x90, 0xBD, 0x86, 0x0A, 0x64, 0x09, 0x41},
        {0x37, 0xFE, 0x26, 0xFF, 0x1C, 0xF6, 0x61, 0x75, 0xF5, 0xDD, 0xF4, 0xC3, 0x3B, 0x97, 0xA2, 0x05},
    };
    bool ok = true;
    TTwofish cipher;
    for (unsigned n = 0; n < 3; ++n) {
        const std::size_t keyBytes = 16 + 8 * n;
        Byte key[32] = {};
        Byte block[16] = {};
        for (int step = 0; step < 49; ++step) {
            cipher.Init(key, keyBytes * 8);
            // Next key: this plaintext followed by the start of this key.
            Byte next[32] = {};
            std::memcpy(next, block, 16);
            std::memcpy(next + 16, key, keyBytes - 16);
            std::memcpy(key, next, sizeof key);
            cipher.EncryptBlock(block, block);
            cipher.Wipe();
        }
        ok = ok && std::memcmp(block, kExpected[n], 16) == 0;
    }
    return ok;
}

} // namespace cipher
