// Quoting, path cleaning and hexadecimal decoding.
#include <gtest/gtest.h>

#include "Files.h"
#include "Hex.h"
#include "KeyStore.h"
#include "Quote.h"

using namespace sealtool;

TEST(Quote, EscapesWhatIsNotPrintable)
{
    // The case with a zero byte passes an explicit length of 3, because a std::string built from
    // the bare literal would stop at that byte and come out empty.
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "\"abc\""},
        {"", "\"\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\0\x01\x7f", 3), "\"\\x00\\x01\\x7f\""},
        {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},           // valid UTF-8 stays
        {"\xff\xc3", "\"\\xff\\xc3\""},               // invalid bytes escaped one by one
        {"\xc2\xa0", "\"\\u00a0\""},                  // no-break space is not shown raw
        {"\xf0\x9f\x94\x91", "\"\xf0\x9f\x94\x91\""}, // printable beyond the BMP
        {"\xef\xbb\xbf", "\"\\ufeff\""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(Quote(in), want);
}

TEST(CleanPath, LexicalRules)
{
    // A ".." cancels the name before it, and with no name left it stays in a relative path but
    // vanishes at the root: "../../a/.." loses a and the last "..", giving "../..", while "/../a"
    // gives "/a".
    const std::pair<std::string, std::string> cases[] = {
        {"./.UserKeys", ".UserKeys"},
        {".UserKeys/self", ".UserKeys/self"},
        {".UserKeys//a/./b", ".UserKeys/a/b"},
        {".UserKeys/../x", "x"},
        {".UserKeys/../../x", "../x"},
        {"../../a/..", "../.."},
        {"/../a", "/a"},
        {"", "."},
        {".UserKeys/", ".UserKeys"},
        {"a/..", "."},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(CleanPath(in), want) << in;
    // An empty name yields the key directory itself, so code that needs a file must reject that
    // name first, as kKeyNameRule does.
    EXPECT_EQ(KeyFilePath("bob"), ".UserKeys/bob");
    EXPECT_EQ(KeyFilePath(""), ".UserKeys");
}

TEST(Hex, DecodeAndEncode)
{
    std::vector<uint8_t> out;
    ASSERT_TRUE(HexDecode("00ffA0b1", out));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0xff, 0xa0, 0xb1}));
    EXPECT_EQ(HexEncode(out.data(), out.size()), "00ffa0b1");
    // out still holds the four bytes decoded above, so this also checks that decoding an empty
    // string replaces old content.
    ASSERT_TRUE(HexDecode("", out));
    EXPECT_TRUE(out.empty());

    EXPECT_EQ(HexDecode("abc", out).Message(), "odd length hexadecimal string");
    EXPECT_EQ(HexDecode("0g", out).Message(), "invalid hexadecimal digit \"g\" at offset 1");
    // This input has an odd length too, so the case pins down that a bad digit is reported ahead
    // of the length.
    EXPECT_EQ(HexDecode("0 1", out).Message(), "invalid hexadecimal digit \" \" at offset 1");
}

TEST(KeyNameRule, WholeNameOfAllowedCharacters)
{
    for (const char* good : {"a", "self", "Bob_2", "x-y", "-", "_"})
        EXPECT_TRUE(kKeyNameRule.Matches(good)) << good;
    // The newline case fails for a rule that ignores what follows a valid start.
    for (const char* bad : {"", "bob.smith", "a b", "a/b", "..", "caf\xc3\xa9", "a\n"})
        EXPECT_FALSE(kKeyNameRule.Matches(bad)) << bad;
    EXPECT_EQ(ValidateName("a b").Message(), "Invalid name \"a b\"; must have form [a-zA-Z0-9-_]+");
}
