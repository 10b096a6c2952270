/*
 * Checks the rules that decide whether a key name or public key may enter a sealtool command line,
 * and the exact text of the lines built from them. The lines carry their values without quotes,
 * next to redirections, so refusing bad input is what keeps a value one argument. The predicates
 * and the trimming are tested first, then the four line builders with good values, then the same
 * builders with one bad value at a time. A refused value gives std::nullopt instead of a line.
 */
#include "keys/CommandLines.h"
#include "base/WorkFileNames.h"

#include <gtest/gtest.h>

namespace {

using namespace desk;

// 64 hex digits in mixed case. Other lengths and wrong characters are derived from it below.
const QString kKey = QStringLiteral("0123456789abcdefABCDEF0123456789abcdef0123456789abcdef0123456789");

// Values that must never reach a command line: each one would change what
// the shell runs, split an argument, or is simply not a key name.
const char* const kBadNames[] = {
    "",     "bob; rm -rf x", "a b", "$(x)", "`x`",
    "a|b",  "a>b",           "a<b", "a&b",  "a\nb",
    "a\tb", "\"a\"",         "'a'", "a\\b", "../x",
    "a.b",  "a/b",           "*",   "~",    "a=b",
    "a#b",  "a%b",           "a!b", "a\rb", "\xc3\xa9t\xc3\xa9",
};

TEST(CommandLines, KeyNameRule)
{
    // A lone "-" and a lone digit are accepted: the rule limits the characters, not the position
    // they stand in.
    for (const char* good : {"alice", "Bob_2", "x", "-", "a-b_c-9", "ZZZ", "0"})
        EXPECT_TRUE(IsKeyName(QString::fromUtf8(good))) << good;
    for (const char* bad : kBadNames)
        EXPECT_FALSE(IsKeyName(QString::fromUtf8(bad))) << bad;
    // A digit outside ASCII is no key-name digit.
    EXPECT_FALSE(IsKeyName(QStringLiteral("a\u0663")));
}

TEST(CommandLines, PublicKeyIsExactly64HexDigits)
{
    EXPECT_TRUE(IsPublicKeyHex(kKey));
    EXPECT_TRUE(IsPublicKeyHex(kKey.toLower()));
    EXPECT_FALSE(IsPublicKeyHex(kKey.left(63)));
    EXPECT_FALSE(IsPublicKeyHex(kKey + u'0'));
    EXPECT_FALSE(IsPublicKeyHex(QString()));
    EXPECT_FALSE(IsPublicKeyHex(kKey.left(63) + u'g'));
    EXPECT_FALSE(IsPublicKeyHex(kKey.left(63) + u' '));
    // 62 digits plus two characters make the right length of 64, so it takes the character check
    // to refuse this.
    EXPECT_FALSE(IsPublicKeyHex(kKey.left(62) + QStringLiteral(";x")));
}

TEST(CommandLines, TrimRemovesCodesBelow33AtBothEnds)
{
    // Codes 32, 9, 13, 10 and 1 go in front, 31 and 32 behind, while the inner space stays. The
    // literal is split because "a" would otherwise be read as part of the hex escape.
    EXPECT_EQ(TrimValue(QStringLiteral(" \t\r\n\x01"
                                       "a b\x1f ")),
              QStringLiteral("a b"));
    EXPECT_EQ(TrimValue(QStringLiteral(" \t ")), QString());
    EXPECT_EQ(TrimValue(QString()), QString());
    // A no-break space is no blank here.
    EXPECT_EQ(TrimValue(QStringLiteral("\u00a0a ")), QStringLiteral("\u00a0a"));
}

TEST(CommandLines, LinesAreExactAndUnquoted)
{
    EXPECT_EQ(SealCommandLine("alice", "bob"), QStringLiteral("sealtool.exe seal -from alice -to bob <") +
                                                   workfile::kMessageOut + QStringLiteral(" >") +
                                                   workfile::kSealOut);
    EXPECT_EQ(ReceiveCommandLine("bob", "alice"), QStringLiteral("sealtool.exe open -from bob -to alice <") +
                                                      workfile::kSealIn + QStringLiteral(" >") +
                                                      workfile::kMessage);
    EXPECT_EQ(CreateCommandLine("alice"), QStringLiteral("sealtool.exe new-identity -name alice"));
    EXPECT_EQ(AddPeerCommandLine("bob", kKey),
              QStringLiteral("sealtool.exe add-peer -name bob -key ") + kKey);
}

TEST(CommandLines, AnyBadValueGivesNoLine)
{
    // The partner value is valid in each call, so a missing line can be blamed on the bad one, in
    // either position.
    for (const char* raw : kBadNames) {
        const QString bad = QString::fromUtf8(raw);
        EXPECT_EQ(SealCommandLine(bad, "bob"), std::nullopt) << raw;
        EXPECT_EQ(SealCommandLine("alice", bad), std::nullopt) << raw;
        EXPECT_EQ(ReceiveCommandLine(bad, "alice"), std::nullopt) << raw;
        EXPECT_EQ(ReceiveCommandLine("bob", bad), std::nullopt) << raw;
        EXPECT_EQ(CreateCommandLine(bad), std::nullopt) << raw;
        EXPECT_EQ(AddPeerCommandLine(bad, kKey), std::nullopt) << raw;
    }
    // The lengths are 63, 65, 0, 65 and 64. The last has the right length and fails on its
    // semicolon.
    for (const QString& key : {kKey.left(63), kKey + u'a', QString(), kKey.left(60) + QStringLiteral(" $(x)"),
                               kKey.left(63) + u';'})
        EXPECT_EQ(AddPeerCommandLine("bob", key), std::nullopt) << key.toStdString();
}

} // namespace
