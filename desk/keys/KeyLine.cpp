/*
 * Cuts a key box line into two trimmed names.
 */
#include "keys/KeyLine.h"

#include "keys/CommandLines.h"

namespace desk {

namespace {

constexpr qsizetype kPeerMaxChars = 100;

} // namespace

KeyLineNames SplitKeyLine(const QString& line)
{
    const qsizetype slash = line.indexOf(u'/');
    if (slash < 0) return {QString(), TrimValue(line.left(kPeerMaxChars))};
    // "alice / b/c" gives "alice" and "b/c". The cut to 100 characters comes before trimming, so
    // leading blanks count towards it.
    return {TrimValue(line.left(slash)), TrimValue(line.mid(slash + 1, kPeerMaxChars))};
}

} // namespace desk
