// Base64 of the armour (alphabet A-Z a-z 0-9 + /, "=" padding) in pieces of
// any size: an encoder for whole groups and the lenient decoder that finds
// the sealed bytes in armoured text. Both run at memory speed: wide vector
// kernels where the processor has them, a portable path everywhere.
#pragma once

#include <cstddef>
#include <memory>

namespace desk {

// Characters that n bytes encode to: 4 for every 3 bytes begun.
constexpr std::size_t Base64EncodedSize(std::size_t n)
{
    return (n + 2) / 3 * 4;
}

// Encodes n bytes into Base64EncodedSize(n) characters, the last group padded
// with "=". A stream encoded in pieces gives one text when every piece but
// the last is a multiple of 3 bytes long. Returns the characters written.
std::size_t EncodeBase64(const unsigned char* in, std::size_t n, char* out);

// The lenient reading of armoured text, fed in pieces:
// - every character outside the alphabet and "=" is skipped (line ends,
//   spaces, quote prefixes, anything else);
// - the rest is taken in groups of four; a group of four alphabet characters
//   gives three bytes; "=" in a group's first or second place ends the data
//   before the group, in its third place after one byte of the group, in its
//   fourth place after two;
// - nothing after the end of the data is examined.
// A cut-off final group (the text ends inside a group, with no "=") is read
// as if "=" completed it: two or three characters give the one or two whole
// bytes they carry, a lone character carries no whole byte and gives none.
// So a cut-off armour yields the longest prefix of bytes it holds, and
// padding the text with "=" to a multiple of four characters changes
// nothing. The output is never longer than 3/4 of the input.
class LenientBase64Decoder {
public:
    LenientBase64Decoder();
    ~LenientBase64Decoder();
    LenientBase64Decoder(const LenientBase64Decoder&) = delete;
    LenientBase64Decoder& operator=(const LenientBase64Decoder&) = delete;

    // Room that out must have for a piece of n characters (wide stores
    // write a little past the last byte).
    static constexpr std::size_t MaxDecodedSize(std::size_t n) { return (n + 3) / 4 * 3 + kStoreSlack; }

    // Decodes the next piece; returns the bytes written to out.
    std::size_t Decode(const char* in, std::size_t n, unsigned char* out);
    // Ends the text: the cut-off final group, if any (at most 2 bytes; out
    // needs MaxDecodedSize(0)). Later pieces are ignored.
    std::size_t Finish(unsigned char* out);
    // True once "=" or Finish ended the data: further input is not examined.
    bool Ended() const { return ended_; }

private:
    static constexpr std::size_t kStoreSlack = 32;

    char pending_[3] = {};
    std::size_t pendingCount_ = 0;
    bool ended_ = false;
    // The alphabet characters of a piece, gathered before they are decoded.
    std::unique_ptr<char[]> staging_;
    std::size_t stagingSize_ = 0;
};

namespace detail {

enum class Base64Kernels { Portable, Avx2 };
bool CpuHasAvx2();
// The kernels used from now on (tests run both); false when the processor
// lacks them. The default is the fastest available.
bool SelectBase64Kernels(Base64Kernels kernels);
Base64Kernels CurrentBase64Kernels();

} // namespace detail

} // namespace desk
