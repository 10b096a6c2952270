#include "armour/Base64Kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#define DESK_AVX2 __attribute__((target("avx2")))

namespace desk::detail {

namespace {

// Three bytes a lane group become four 6-bit values, each in a byte of its
// own: the bytes of each group are spread as b1 b0 b2 b1, then two multiplies
// move the four fields into place.
DESK_AVX2 inline __m256i SplitGroups(__m256i in)
{
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, //
                                            1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m256i v = _mm256_shuffle_epi8(in, spread);
    const __m256i t0 = _mm256_and_si256(v, _mm256_set1_epi32(0x0FC0FC00));
    const __m256i t1 = _mm256_mulhi_epu16(t0, _mm256_set1_epi32(0x04000040));
    const __m256i t2 = _mm256_and_si256(v, _mm256_set1_epi32(0x003F03F0));
    const __m256i t3 = _mm256_mullo_epi16(t2, _mm256_set1_epi32(0x01000010));
    return _mm256_or_si256(t1, t3);
}

// 6-bit values to characters: one offset for each of the five ranges
// (A-Z +65, a-z +71, 0-9 -4, "+" -19, "/" -16).
DESK_AVX2 inline __m256i ValuesToCharacters(__m256i values)
{
    const __m256i offsets =
        _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0, //
                         65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    // Index 0 for A-Z, 1 for a-z, 2..11 for the digits, 12 "+", 13 "/".
    __m256i index = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
    index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
    return _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, index));
}

// x <= limit, bytes taken as unsigned.
DESK_AVX2 inline __m256i AtMost(__m256i x, char limit)
{
    return _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(limit)), x);
}

DESK_AVX2 inline __m256i AlphabetMask(__m256i c)
{
    const __m256i upper = AtMost(_mm256_sub_epi8(c, _mm256_set1_epi8('A')), 25);
    const __m256i lower = AtMost(_mm256_sub_epi8(c, _mm256_set1_epi8('a')), 25);
    const __m256i digit = AtMost(_mm256_sub_epi8(c, _mm256_set1_epi8('0')), 9);
    const __m256i plus = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('+'));
    const __m256i slash = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('/'));
    return _mm256_or_si256(_mm256_or_si256(upper, lower),
                           _mm256_or_si256(digit, _mm256_or_si256(plus, slash)));
}

// Alphabet characters to their 6-bit values: the high nibble picks the
// offset ("/" shares its nibble with "+" and is told apart).
DESK_AVX2 inline __m256i CharactersToValues(__m256i c)
{
    const __m256i offsets = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, //
                                             0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(c, 4), _mm256_set1_epi8(0x0F));
    const __m256i slash = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('/'));
    return _mm256_add_epi8(c, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(high, slash)));
}

// Four 6-bit values a group to three bytes, packed to the low 24 bytes.
DESK_AVX2 inline __m256i JoinGroups(__m256i values)
{
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes =
        _mm256_shuffle_epi8(groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                                     2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
}

} // namespace

DESK_AVX2 std::size_t EncodeBlocksAvx2(const unsigned char* in, std::size_t n, char* out)
{
    std::size_t i = 0;
    for (; n - i >= 28; i += 24, out += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12));
        const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), ValuesToCharacters(SplitGroups(bytes)));
    }
    return i;
}

DESK_AVX2 std::size_t CompactAvx2(const char* in, std::size_t n, char* out, std::size_t* written)
{
    std::size_t i = 0;
    char* o = out;
    for (; n >= 64 && i <= n - 64; i += 32) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(c, _mm256_set1_epi8('='))) != 0) break;
        std::uint32_t keep = static_cast<std::uint32_t>(_mm256_movemask_epi8(AlphabetMask(c)));
        if (keep == 0xFFFFFFFFu) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), c);
            o += 32;
            continue;
        }
        // Copy each run of kept characters with one wide store; the next
        // store overwrites what lies past the run.
        while (keep != 0) {
            const unsigned start = static_cast<unsigned>(__builtin_ctz(keep));
            const std::uint32_t from = keep >> start;
            const unsigned length = static_cast<unsigned>(__builtin_ctz(~from));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + start)));
            o += length;
            keep = start + length >= 32 ? 0 : keep & (~0u << (start + length));
        }
    }
    *written += static_cast<std::size_t>(o - out);
    return i;
}

DESK_AVX2 std::size_t DecodeBlocksAvx2(const char* in, std::size_t n, unsigned char* out)
{
    std::size_t i = 0;
    for (; n - i >= 32; i += 32, out += 24) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), JoinGroups(CharactersToValues(c)));
    }
    return i;
}

} // namespace desk::detail

#else

namespace desk::detail {

std::size_t EncodeBlocksAvx2(const unsigned char*, std::size_t, char*)
{
    return 0;
}
std::size_t CompactAvx2(const char*, std::size_t, char*, std::size_t*)
{
    return 0;
}
std::size_t DecodeBlocksAvx2(const char*, std::size_t, unsigned char*)
{
    return 0;
}

} // namespace desk::detail

#endif
