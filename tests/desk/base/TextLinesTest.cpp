// The line rules: how a file's text and a field's text are cut into lines,
// and the opened message's line ends made the work area's.
#include "base/TextLines.h"

#include <gtest/gtest.h>

namespace {

using namespace desk;

TEST(TextLinesTest, FileTextCutAtEveryKindOfLineEnd)
{
    struct Case {
        QString text;
        QStringList lines;    // SplitLines
        QString workAreaText; // NormalisedLines
    };
    const Case cases[] = {
        {"", {}, ""},
        {"a", {"a"}, "a"},
        {"a\r\n", {"a"}, "a"},
        {"a\nb", {"a", "b"}, "a\nb"},
        {"a\rb\r\nc\n", {"a", "b", "c"}, "a\nb\nc"},
        // A CR before a CR LF ends a line of its own.
        {"a\r\r\nb", {"a", "", "b"}, "a\n\nb"},
        // Only the final line end adds no line: an empty line before it stays.
        {"a\n\n", {"a", ""}, "a\n"},
        {"\n", {""}, ""},
        {"\r\n\r\n", {"", ""}, "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text.toStdString();
        EXPECT_EQ(NormalisedLines(c.text), c.workAreaText) << c.text.toStdString();
    }
}

TEST(TextLinesTest, FieldTextCutAtLineFeedsOnly)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}}, {"\n", {""}}, {"a", {"a"}}, {"a\n", {"a"}}, {"a\n\n", {"a", ""}}, {"a\r\nb", {"a\r", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldLines(c.text), c.lines) << c.text.toStdString();
}

TEST(TextLinesTest, SavedLinesSeparatedAndKeyBoxLinesEnded)
{
    EXPECT_EQ(SavedLines({}), QByteArray());
    EXPECT_EQ(SavedLines({"a", "b", ""}), QByteArray("a\r\nb\r\n"));
    EXPECT_EQ(SavedLines({QStringLiteral("caf\u00e9")}), QByteArray("caf\xc3\xa9"));
    EXPECT_EQ(EndedLines({}), QByteArray());
    EXPECT_EQ(EndedLines({"a", ""}), QByteArray("a\r\n\r\n"));
    EXPECT_EQ(EndedLines({QStringLiteral("caf\u00e9")}), QByteArray("caf\xc3\xa9\r\n"));
}

} // namespace
