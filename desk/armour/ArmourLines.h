// The armour's rules on lines of text: the marker lines that may frame an
// armour, the quote prefix a reply adds, and the note that names the keys
// that opened a message. The work area's text is taken as lines by the
// rule of base/TextLines.h (TextLines, JoinLines).
#pragma once

#include "base/TextLines.h"

#include <QString>
#include <QStringList>

namespace desk {

// Written around an armour when "Encase result" is on.
inline const QString kBeginMarker = QStringLiteral("=== BEGIN Vexa ENCRYPTION ===");
inline const QString kEndMarker = QStringLiteral("=== END Vexa ENCRYPTION ===");
// Recognised too, never written.
inline const QString kBeginMarkerVariant = QStringLiteral("=== BEGIN VexA ENCRYPTION ===");
inline const QString kEndMarkerVariant = QStringLiteral("=== END VexA ENCRYPTION ===");

// Begins the note that names the keys that opened a message.
inline const QString kDecryptKeysMark = QStringLiteral("--- Decrypt keys:");

// True when any of the four marker texts occurs in the line (case matters).
bool IsMarkerLine(const QString& line);
// Deletes every marker line; all other lines stay, in order.
void RemoveMarkerLines(QStringList& lines);

// An empty line stays; a line beginning with ">" gets one more ">"; any
// other line gets "> ".
QStringList AddQuotePrefix(const QStringList& lines);

// "--- Decrypt keys: <identity>/<peer> ---", put above an opened message.
QString DecryptKeysLine(const QString& identity, const QString& peer);
// Deletes every line that contains "--- Decrypt keys:".
void RemoveDecryptKeysLines(QStringList& lines);

} // namespace desk
