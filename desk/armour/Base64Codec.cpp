/*
 * Encodes bytes to base64 and decodes armoured text leniently, with a vector kernel taking the
 * bulk of a piece and table lookups the remainder. Both directions read one process-wide atomic
 * kernel choice, made on first use from the processor's features and changed through
 * SelectBase64Kernels. Decoding gathers alphabet characters into a staging buffer, then turns
 * whole groups into bytes. Up to three left-over characters wait in the decoder for the next
 * Decode, or for Finish, which has to come last to release them.
 */
#include "armour/Base64Codec.h"

#include "armour/Base64Kernels.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace desk {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two characters for each 12-bit value, so three bytes take two lookups.
constexpr std::array<std::array<char, 2>, 4096> MakePairs()
{
    std::array<std::array<char, 2>, 4096> pairs{};
    // For v = 77 the pair is alphabet entries 1 and 13, "BN".
    for (std::size_t v = 0; v < 4096; ++v)
        pairs[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
    return pairs;
}
constexpr auto kPairs = MakePairs();

// Character classes of the lenient reading.
constexpr std::uint8_t kSkip = 0;
// Has to be 1, and kSkip 0: Decode adds the class to its count, so a kept character advances the
// write position and a skipped one does not.
constexpr std::uint8_t kLetter = 1; // in the alphabet
constexpr std::uint8_t kPad = 2;    // "="

constexpr std::array<std::uint8_t, 256> MakeClasses()
{
    std::array<std::uint8_t, 256> classes{};
    for (int i = 0; i < 64; ++i)
        classes[static_cast<unsigned char>(kAlphabet[i])] = kLetter;
    classes['='] = kPad;
    return classes;
}
constexpr auto kClasses = MakeClasses();

// The 6-bit value of an alphabet character, placed for its position in a
// group of four, so a group is four lookups and three ORs.
constexpr std::array<std::uint32_t, 256> MakeValues(int shift)
{
    // Bytes outside the alphabet stay 0 and would decode like "A", so only filtered text may be
    // looked up here.
    std::array<std::uint32_t, 256> values{};
    for (std::uint32_t i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = i << shift;
    return values;
}
constexpr auto kValue0 = MakeValues(18);
constexpr auto kValue1 = MakeValues(12);
constexpr auto kValue2 = MakeValues(6);
constexpr auto kValue3 = MakeValues(0);

std::size_t EncodePortable(const unsigned char* in, std::size_t n, char* out)
{
    char* const start = out;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        // The bytes of "Man" make v = 0x4D616E; the halves 0x4D6 and 0x16E become "TW" and "Fu".
        std::memcpy(out, kPairs[v >> 12].data(), 2);
        std::memcpy(out + 2, kPairs[v & 0xFFF].data(), 2);
        out += 4;
    }
    if (n - i == 1) {
        // Four zero bits widen the byte to twelve: 0x4D becomes 0x4D0, which is "TQ", and two pads
        // follow.
        const std::uint32_t v = std::uint32_t{in[i]} << 4;
        std::memcpy(out, kPairs[v].data(), 2);
        out[2] = '=';
        out[3] = '=';
        out += 4;
    } else if (n - i == 2) {
        // Two zero bits widen the 16 bits to 18, a pair and a single character: 0x4D 0x61 becomes
        // "TWE=".
        const std::uint32_t v = (std::uint32_t{in[i]} << 10) | (std::uint32_t{in[i + 1]} << 2);
        std::memcpy(out, kPairs[v >> 6].data(), 2);
        out[2] = kAlphabet[v & 63];
        out[3] = '=';
        out += 4;
    }
    return static_cast<std::size_t>(out - start);
}

// Decodes count whole groups of alphabet characters.
void DecodeGroupsPortable(const char* in, std::size_t count, unsigned char* out)
{
    for (std::size_t g = 0; g < count; ++g, in += 4, out += 3) {
        const std::uint32_t v =
            kValue0[static_cast<unsigned char>(in[0])] | kValue1[static_cast<unsigned char>(in[1])] |
            kValue2[static_cast<unsigned char>(in[2])] | kValue3[static_cast<unsigned char>(in[3])];
        out[0] = static_cast<unsigned char>(v >> 16);
        out[1] = static_cast<unsigned char>(v >> 8);
        out[2] = static_cast<unsigned char>(v);
    }
}

// The whole bytes of a group cut short after 2 or 3 characters.
std::size_t DecodeShortGroup(const char* in, std::size_t count, unsigned char* out)
{
    if (count < 2) return 0;
    // Two characters carry 12 bits, and the 4 beyond the first byte are dropped unchecked, so "TQ"
    // and "TR" both give 0x4D.
    std::uint32_t v = kValue0[static_cast<unsigned char>(in[0])] | kValue1[static_cast<unsigned char>(in[1])];
    if (count == 3) v |= kValue2[static_cast<unsigned char>(in[2])];
    out[0] = static_cast<unsigned char>(v >> 16);
    if (count == 2) return 1;
    out[1] = static_cast<unsigned char>(v >> 8);
    return 2;
}

std::atomic<detail::Base64Kernels>& ActiveKernels()
{
    static std::atomic<detail::Base64Kernels> active{detail::CpuHasAvx2() ? detail::Base64Kernels::Avx2
                                                                          : detail::Base64Kernels::Portable};
    return active;
}

bool UseAvx2()
{
    // Relaxed order is enough because the value guards no other data.
    return ActiveKernels().load(std::memory_order_relaxed) == detail::Base64Kernels::Avx2;
}

} // namespace

std::size_t EncodeBase64(const unsigned char* in, std::size_t n, char* out)
{
    std::size_t done = 0;
    std::size_t written = 0;
    if (UseAvx2()) {
        done = detail::EncodeBlocksAvx2(in, n, out);
        // The kernel consumes a multiple of 24 bytes, so the portable tail starts on a group
        // boundary; 48 bytes done means 64 characters written.
        written = done / 3 * 4;
    }
    return written + EncodePortable(in + done, n - done, out + written);
}

LenientBase64Decoder::LenientBase64Decoder() = default;
LenientBase64Decoder::~LenientBase64Decoder() = default;

std::size_t LenientBase64Decoder::Decode(const char* in, std::size_t n, unsigned char* out)
{
    if (ended_ || n == 0) return 0;

    // Gather the alphabet characters (after those left over from the last
    // piece) up to the first "=", then decode the whole groups among them.
    const std::size_t need = pendingCount_ + n + 64;
    // The 64 spare characters take the wide stores that run past the kept ones. Growing discards
    // the old content, which is fine because each call refills the buffer from pending_ and the
    // new piece.
    if (stagingSize_ < need) {
        staging_ = std::make_unique_for_overwrite<char[]>(need);
        stagingSize_ = need;
    }
    char* const staged = staging_.get();
    // Left-over characters go first so that a group split between pieces is completed: "TW" gives
    // no bytes yet, and a following "Fu" gives all three.
    std::memcpy(staged, pending_, pendingCount_);
    std::size_t count = pendingCount_;

    const bool avx2 = UseAvx2();
    // The kernel adds to count and stops before a block that holds "=", so the loop below finds
    // the pad and handles the tail.
    std::size_t i = avx2 ? detail::CompactAvx2(in, n, staged + count, &count) : 0;
    bool pad = false;
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        const std::uint8_t cls = kClasses[c];
        if (cls == kPad) {
            pad = true;
            break;
        }
        // The character is stored whatever its class; a skipped one leaves count alone and is
        // overwritten by the next.
        staged[count] = static_cast<char>(c);
        count += cls;
    }

    // With 70 characters gathered, whole is 68: the vector kernel takes 64 for 48 bytes, the
    // portable code 4 for 3 bytes, and 2 remain.
    const std::size_t whole = count / 4 * 4;
    std::size_t done = avx2 ? detail::DecodeBlocksAvx2(staged, whole, out) : 0;
    std::size_t written = done / 4 * 3;
    DecodeGroupsPortable(staged + done, (whole - done) / 4, out + written);
    written += (whole - done) / 4 * 3;

    const std::size_t rest = count - whole;
    if (pad) {
        // "=" in a group's first or second place gives nothing of the
        // group, in its third one byte, in its fourth two.
        written += DecodeShortGroup(staged + whole, rest, out + written);
        pendingCount_ = 0;
        ended_ = true;
    } else {
        // The rest is at most 3 characters, which is just what pending_ holds.
        std::memcpy(pending_, staged + whole, rest);
        pendingCount_ = rest;
    }
    return written;
}

std::size_t LenientBase64Decoder::Finish(unsigned char* out)
{
    if (ended_) return 0;
    ended_ = true;
    const std::size_t written = DecodeShortGroup(pending_, pendingCount_, out);
    pendingCount_ = 0;
    return written;
}

namespace detail {

bool CpuHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    // The operating system must save the wide registers (OSXSAVE, XCR0).
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
    unsigned xcr0Low = 0, xcr0High = 0;
    // The instruction faults unless OSXSAVE is set, so the check above has to come first.
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    // Bits 1 and 2 cover the XMM and YMM state; AVX2 needs both to survive a context switch.
    if ((xcr0Low & 0x6) != 0x6) return false;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx & bit_AVX2) != 0;
#else
    return false;
#endif
}

bool SelectBase64Kernels(Base64Kernels kernels)
{
    // A refused request leaves the current choice as it was.
    if (kernels == Base64Kernels::Avx2 && !CpuHasAvx2()) return false;
    ActiveKernels().store(kernels, std::memory_order_relaxed);
    return true;
}

Base64Kernels CurrentBase64Kernels()
{
    return ActiveKernels().load(std::memory_order_relaxed);
}

} // namespace detail

} // namespace desk
