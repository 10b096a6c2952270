// The one-line command files that drive sealtool. Every value put into a
// line is checked first: a key name (ASCII letters, digits, "-", "_") or,
// for a public key, exactly 64 hexadecimal digits. A line is never built
// from a value that fails, so no value can change what the shell runs.
#pragma once

#include <QString>
#include <optional>

namespace desk {

// A typed value as it is checked: characters with codes below 33 (blanks,
// tabs, line ends, other controls) removed at both ends.
QString TrimValue(const QString& value);

bool IsKeyName(const QString& value);
bool IsPublicKeyHex(const QString& value);

// "sealtool.exe seal -from <identity> -to <peer> <MessageOut.txt >sealout.txt"
std::optional<QString> SealCommandLine(const QString& identity, const QString& peer);
// "sealtool.exe open -from <peer> -to <identity> <SealIn.txt >Message.txt"
std::optional<QString> ReceiveCommandLine(const QString& peer, const QString& identity);
// "sealtool.exe new-identity -name <identity>"
std::optional<QString> CreateCommandLine(const QString& identity);
// "sealtool.exe add-peer -name <peer> -key <public key>"
std::optional<QString> AddPeerCommandLine(const QString& peer, const QString& publicKey);

} // namespace desk
