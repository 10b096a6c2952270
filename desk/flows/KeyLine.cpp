/*
 * Splits a line at its first slash into two names, each stripped of spaces and control characters
 * at its ends only.
 */
#include "flows/KeyLine.h"

namespace desk {

namespace {

constexpr char16_t kFirstPrintable = 33;
constexpr qsizetype kPeerMaxChars = 100;

} // namespace

QString TrimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() < kFirstPrintable)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() < kFirstPrintable)
        --end;
    return text.mid(begin, end - begin);
}

KeyLineNames SplitKeyLine(const QString& line)
{
    const qsizetype slash = line.indexOf(u'/');
    if (slash < 0) return {QString(), TrimControls(line.left(kPeerMaxChars))};
    // The 100-character cut comes before trimming, so leading blanks count towards it; "a/b/c"
    // gives "a" and "b/c".
    return {TrimControls(line.left(slash)), TrimControls(line.mid(slash + 1, kPeerMaxChars))};
}

} // namespace desk
