/*
 * Checks the text rules for armoured message lines: dropping marker lines, adding one quote level,
 * writing and removing the line that names the decrypt keys, and saving lines to disk. The first
 * tests are plain in-memory tables in which list order is part of the expected value. The saving
 * test needs a program folder, so it runs on the fixture, pushing each text through TextLines and
 * SaveLines and comparing the raw bytes.
 */
#include "armour/ArmourLines.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"

#include "FlowsTestSupport.h"

namespace {

using namespace desk;
using namespace flowstest;

TEST(ArmourLines, MarkerFilterDropsEveryLineHoldingAMarkerText)
{
    // Removal goes by a marker anywhere in the line, so quoted or surrounded markers go too. Case
    // matters: the lower-case line stays. Empty lines and the Base64 body also stay.
    QStringList lines{QStringLiteral("Hello"),
                      kBeginMarker,
                      QStringLiteral("QUJD"),
                      QStringLiteral("> ") + kEndMarker,
                      QStringLiteral("x=== BEGIN VexA ENCRYPTION ===y"),
                      QStringLiteral("=== END VexA ENCRYPTION ==="),
                      QStringLiteral("=== begin vexa encryption ==="),
                      QString(),
                      QStringLiteral("bye")};
    RemoveMarkerLines(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Hello"), QStringLiteral("QUJD"),
                                  QStringLiteral("=== begin vexa encryption ==="), QString(),
                                  QStringLiteral("bye")}));
}

TEST(ArmourLines, QuotePrefixTable)
{
    // A line that already begins with ">" gets a bare ">", any other text gets "> ", and an empty
    // line stays empty.
    const QStringList once = AddQuotePrefix(
        {QStringLiteral("abc"), QString(), QStringLiteral(">x"), QStringLiteral(" lead"), kBeginMarker});
    EXPECT_EQ(once, (QStringList{QStringLiteral("> abc"), QString(), QStringLiteral(">>x"),
                                 QStringLiteral(">  lead"), QStringLiteral("> ") + kBeginMarker}));
    // The second round sees "> abc", which now begins with ">", so only one character is added.
    EXPECT_EQ(AddQuotePrefix(once).first(), QStringLiteral(">> abc"));
}

TEST(ArmourLines, DecryptKeysLineIsWrittenAndRemoved)
{
    EXPECT_EQ(DecryptKeysLine(QStringLiteral("alice"), QStringLiteral("bob")),
              kDecryptKeysMark + QStringLiteral(" alice/bob ---"));
    // The mark counts in mid-line as well, so "x --- Decrypt keys: y" goes; the last entry lacks
    // the colon and stays.
    QStringList lines{DecryptKeysLine(QStringLiteral("alice"), QStringLiteral("bob")), QStringLiteral("hi"),
                      QStringLiteral("x --- Decrypt keys: y"), QStringLiteral("--- Decrypt keys -")};
    RemoveDecryptKeysLines(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("hi"), QStringLiteral("--- Decrypt keys -")}));
}

using SaveLinesTest = ProgramDirTest;

// Lines are joined by CR LF with none after the last; the work area's
// trailing line break is an empty last line and so leaves a final CR LF.
TEST_F(SaveLinesTest, SavingRuleTable)
{
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QString(), QByteArray()},          {QStringLiteral("hello"), "hello"},
        {QStringLiteral("a\nb"), "a\r\nb"}, {QStringLiteral("a\nb\n"), "a\r\nb\r\n"},
        {QStringLiteral("\n"), "\r\n"},     {QStringLiteral("gr\u00FC\u00DF"), "gr\xC3\xBC\xC3\x9F"},
    };
    for (const auto& c : cases) {
        // "a\nb\n" becomes the lines "a", "b" and "", which join to "a\r\nb\r\n". Every case
        // rewrites the same file, so leftovers of a longer one would show.
        SaveLines(Path(workfile::kMessageOut), TextLines(c.text));
        EXPECT_EQ(ReadBytes(Path(workfile::kMessageOut)), c.bytes) << c.text.toStdString();
        EXPECT_EQ(JoinLines(TextLines(c.text)), c.text);
    }
    EXPECT_EQ(ModeOf(Path(workfile::kMessageOut)), 0600u);
}

} // namespace
