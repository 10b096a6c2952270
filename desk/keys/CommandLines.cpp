/*
 * Builds the tool's command lines as single strings. Names and keys are pasted in unquoted, so
 * each builder checks them first and returns nullopt when one fails. The builders do not trim: a
 * name with an outer space is refused unless TrimValue ran before.
 */
#include "keys/CommandLines.h"

#include "base/ProgramFiles.h"
#include "base/WorkFileNames.h"

namespace desk {

namespace {

bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

constexpr qsizetype kPublicKeyHexDigits = 64;

constexpr char16_t kFirstPrintable = 33;

// The tool as the command lines call it, found in the program directory.
const QString& kTool = programfile::kToolCommand;

// " <in >out": the redirections of a seal or open run.
QString Redirected(const QString& in, const QString& out)
{
    return QStringLiteral(" <") + in + QStringLiteral(" >") + out;
}

} // namespace

QString TrimValue(const QString& value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && value.at(begin).unicode() < kFirstPrintable)
        ++begin;
    // Stopping at begin keeps the length at 0 for an all-blank value; QString::mid takes a
    // negative length as everything up to the end.
    while (end > begin && value.at(end - 1).unicode() < kFirstPrintable)
        --end;
    return value.mid(begin, end - begin);
}

// ASCII only, so é, a dot or a slash is refused. DeleteKey also relies on this rule before it
// deletes a key file, so widening it reaches beyond command lines.
bool IsKeyName(const QString& value)
{
    if (value.isEmpty()) return false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (!IsAsciiAlnum(u) && u != u'-' && u != u'_') return false;
    }
    return true;
}

bool IsPublicKeyHex(const QString& value)
{
    if (value.size() != kPublicKeyHexDigits) return false;
    for (const QChar c : value)
        if (!IsHexDigit(c.unicode())) return false;
    return true;
}

std::optional<QString> SealCommandLine(const QString& identity, const QString& peer)
{
    if (!IsKeyName(identity) || !IsKeyName(peer)) return std::nullopt;
    return kTool + QStringLiteral(" seal -from ") + identity + QStringLiteral(" -to ") + peer +
           Redirected(workfile::kMessageOut, workfile::kSealOut);
}

std::optional<QString> ReceiveCommandLine(const QString& peer, const QString& identity)
{
    if (!IsKeyName(peer) || !IsKeyName(identity)) return std::nullopt;
    // The roles swap against sealing: here the peer is the sender and follows -from, while the
    // user's own identity follows -to.
    return kTool + QStringLiteral(" open -from ") + peer + QStringLiteral(" -to ") + identity +
           Redirected(workfile::kSealIn, workfile::kMessage);
}

std::optional<QString> CreateCommandLine(const QString& identity)
{
    if (!IsKeyName(identity)) return std::nullopt;
    return kTool + QStringLiteral(" new-identity -name ") + identity;
}

std::optional<QString> AddPeerCommandLine(const QString& peer, const QString& publicKey)
{
    if (!IsKeyName(peer) || !IsPublicKeyHex(publicKey)) return std::nullopt;
    return kTool + QStringLiteral(" add-peer -name ") + peer + QStringLiteral(" -key ") + publicKey;
}

} // namespace desk
