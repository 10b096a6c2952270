/*
 * Compares the Base64 encoder and the lenient streaming decoder with fixed tables and with a
 * separate reference implementation. Encode and Decode wrap the buffer-based calls in strings, and
 * Decode can split its input so that decoder state has to survive from one call to the next. The
 * parameterised fixture selects a kernel set before a test and puts the processor's usual choice
 * back afterwards, because that selection outlives the test. Random inputs come from fixed seeds,
 * so a failing round can be repeated.
 */
#include "armour/Base64Codec.h"

#include "ReferenceBase64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace desk;

using base64ref::kAlphabet;
using base64ref::ReferenceDecode;
using base64ref::ReferenceEncode;

// The caller supplies the whole output buffer, sized by Base64EncodedSize. The count returned must
// equal that size exactly, padding included, or the string would keep NUL characters at its end.
std::string Encode(const std::string& bytes)
{
    std::string text(Base64EncodedSize(bytes.size()), '\0');
    const std::size_t n =
        EncodeBase64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text.data());
    EXPECT_EQ(n, text.size());
    return text;
}

// Decodes the text fed in the given piece lengths (the rest in one piece).
std::string Decode(const std::string& text, const std::vector<std::size_t>& pieces = {})
{
    LenientBase64Decoder decoder;
    std::string bytes;
    std::size_t at = 0;
    // Gives each piece a fresh buffer of the size the decoder asks for, then keeps only the bytes
    // it reports. A group cut by a piece border yields its bytes in a later call, so got can be
    // smaller than the piece suggests.
    auto feed = [&](std::size_t n) {
        std::vector<unsigned char> out(LenientBase64Decoder::MaxDecodedSize(n));
        const std::size_t got = decoder.Decode(text.data() + at, n, out.data());
        bytes.append(reinterpret_cast<const char*>(out.data()), got);
        at += n;
    };
    // Random piece lengths may add up to more than the text. The clamp turns the surplus into
    // zero-length pieces, which also exercises empty input.
    for (std::size_t n : pieces)
        feed(std::min(n, text.size() - at));
    feed(text.size() - at);
    // Finish can still deliver bytes of an incomplete last group: "Zm9vYm" gives "foo" from the
    // full group and "b" from the two characters left. MaxDecodedSize(0) is the room needed for
    // that tail.
    std::vector<unsigned char> out(LenientBase64Decoder::MaxDecodedSize(0));
    bytes.append(reinterpret_cast<const char*>(out.data()), decoder.Finish(out.data()));
    return bytes;
}

// Every test runs with the portable code and, where the processor has
// them, the wide kernels.
class Base64CodecTest : public ::testing::TestWithParam<detail::Base64Kernels> {
protected:
    void SetUp() override
    {
        if (!detail::SelectBase64Kernels(GetParam())) GTEST_SKIP() << "kernels not available here";
    }
    void TearDown() override
    {
        // Without this, the kernel set of the last parameter would stay selected for whatever runs
        // next in the process.
        detail::SelectBase64Kernels(detail::CpuHasAvx2() ? detail::Base64Kernels::Avx2
                                                         : detail::Base64Kernels::Portable);
    }
};

TEST_P(Base64CodecTest, EncodesTheStandardVectors)
{
    const std::pair<std::string, std::string> table[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        // The sealed stream of an empty message: its header chunk.
        {std::string("\x02\x00\x00\x00\x76\x30", 6), "AgAAAHYw"},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},
    };
    for (const auto& [bytes, text] : table)
        EXPECT_EQ(Encode(bytes), text) << text;
}

TEST_P(Base64CodecTest, EncodesLikeTheReferenceAtEveryLengthAndInPieces)
{
    std::mt19937 random(7);
    std::string bytes(5000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    // Covers every remainder modulo 3, hence no, one or two "=" signs, at many different lengths,
    // the empty input among them.
    for (std::size_t n = 0; n <= 200; ++n)
        ASSERT_EQ(Encode(bytes.substr(0, n)), ReferenceEncode(bytes.substr(0, n)));
    ASSERT_EQ(Encode(bytes), ReferenceEncode(bytes));
    // Pieces that are multiples of 3 join into the text of the whole.
    std::string joined;
    // 999 is 3 × 333, so only the last piece can carry padding. For 5000 bytes the pieces are five
    // of 999 and one of 5, which ends in a single "=".
    for (std::size_t at = 0; at < bytes.size(); at += 999)
        joined += Encode(bytes.substr(at, 999));
    EXPECT_EQ(joined, ReferenceEncode(bytes));
}

TEST_P(Base64CodecTest, DecodesLeniently)
{
    // Skipped characters do not break a group, but the first "=" ends the whole decoding. In
    // "Zm9vYm=Fy" the first group gives "foo", "Ym" before the "=" gives "b", and "Fy" is ignored.
    // The BEGIN line starts with "=", so the text behind it gives nothing.
    const std::pair<std::string, std::string> table[] = {
        {"", ""},
        {"Zm9vYmFy", "foobar"},
        {"Zm9v\r\nYmFy", "foobar"},
        {"> Zm9v\r\n>> YmFy\r\n", "foobar"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        // "=" in a group's first or second place: nothing of the group.
        {"Zm9v=YmFy", "foo"},
        {"Zm9vY=mFy", "foo"},
        // In its third place one byte, in its fourth two; nothing after.
        {"Zm9vYm=Fy", "foob"},
        {"Zm9vYmE=Zm9v", "fooba"},
        {"Zm9vYg==\r\nZm9v", "foob"},
        // Cut off without "=": the whole bytes the characters carry.
        {"Zm9vYm", "foob"},
        {"Zm9vYmE", "fooba"},
        {"Zm9vY", "foo"},
        {"Z", ""},
        {"=", ""},
        {"\r\n", ""},
        // Bytes outside ASCII and every other character are skipped.
        {std::string("\xC3\xA9Zm\x00\xFF"
                     "9v\t",
                     9),
         "foo"},
        {"=== BEGIN Vexa ENCRYPTION ===\r\nZm9v", ""},
    };
    for (const auto& [text, bytes] : table) {
        EXPECT_EQ(Decode(text), bytes) << text;
        // The reference is held to the same table, since the random test below relies on it.
        EXPECT_EQ(ReferenceDecode(text), bytes) << text;
    }
}

TEST_P(Base64CodecTest, DecodesLikeTheReferenceInAnyPieces)
{
    std::mt19937 random(11);
    // Mostly alphabet, some line ends, quote marks and other bytes, a rare "=".
    auto character = [&]() -> char {
        // Out of 1000 draws about 900 are alphabet characters, 60 are line or quote characters, 38
        // are arbitrary bytes and 2 are "=". As "=" stops the decoding, a higher share would leave
        // most of a long text untested.
        const unsigned r = random() % 1000;
        if (r < 900) return kAlphabet[random() % 64];
        if (r < 960) return "\r\n> \t"[random() % 5];
        if (r < 998) return static_cast<char>(random());
        return '=';
    };
    for (int round = 0; round < 400; ++round) {
        // The first 300 rounds use texts under 300 characters, where the ends matter most; the
        // last 100 go up to 19999 for long runs.
        std::string text(random() % (round < 300 ? 300 : 20000), '\0');
        for (char& c : text)
            c = character();
        std::vector<std::size_t> pieces;
        for (int k = random() % 6; k > 0; --k)
            pieces.push_back(random() % (text.size() + 1));
        const std::string expected = ReferenceDecode(text);
        const std::string decoded = Decode(text, pieces);
        ASSERT_EQ(decoded, expected) << "round " << round;
        // Four characters carry at most three bytes; written as a product, the bound needs no
        // rounding.
        ASSERT_LE(decoded.size() * 4, text.size() * 3);
    }
}

TEST_P(Base64CodecTest, QuotedArmourLinesDecodeBack)
{
    std::mt19937 random(3);
    // The sizes sit around the 64-character line: 46 and 96 bytes fill one and two lines exactly,
    // 95 fills two with an "=" at the end, and 97 spills four characters onto a third.
    for (std::size_t n : {0u, 1u, 2u, 46u, 95u, 96u, 97u, 16394u, 100000u}) {
        std::string bytes(n, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        const std::string text = Encode(bytes);
        for (const std::string prefix : {"", "> ", ">> "}) {
            std::string body;
            for (std::size_t at = 0; at < text.size(); at += 64)
                body += prefix + text.substr(at, 64) + "\r\n";
            // The single random cut may fall inside a prefix, between CR and LF or within a group,
            // and none of these may change the result.
            ASSERT_EQ(Decode(body, {static_cast<std::size_t>(random() % (body.size() + 1))}), bytes) << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Base64CodecTest,
                         ::testing::Values(detail::Base64Kernels::Portable, detail::Base64Kernels::Avx2),
                         [](const auto& kernels) {
                             // The name becomes part of the test's name, where only letters,
                             // digits and underscores are allowed.
                             return kernels.param == detail::Base64Kernels::Portable ? std::string("Portable")
                                                                                     : std::string("Avx2");
                         });

} // namespace
