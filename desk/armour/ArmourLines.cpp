/*
 * Recognises, removes and builds the lines around an armour; removals edit the caller's list in
 * place, quoting returns a new one.
 */
#include "armour/ArmourLines.h"

namespace desk {

bool IsMarkerLine(const QString& line)
{
    // A match anywhere counts, so a marker behind a quote prefix is found too.
    for (const QString* marker : {&kBeginMarker, &kEndMarker, &kBeginMarkerVariant, &kEndMarkerVariant})
        if (line.contains(*marker, Qt::CaseSensitive)) return true;
    return false;
}

void RemoveMarkerLines(QStringList& lines)
{
    lines.removeIf(IsMarkerLine);
}

QStringList AddQuotePrefix(const QStringList& lines)
{
    QStringList quoted;
    quoted.reserve(lines.size());
    // Quoting "a" twice gives "> a", then ">> a": only the first level adds a space.
    for (const QString& line : lines) {
        if (line.isEmpty())
            quoted << line;
        else if (line.startsWith(u'>'))
            quoted << u'>' + line;
        else
            quoted << QStringLiteral("> ") + line;
    }
    return quoted;
}

QString DecryptKeysLine(const QString& identity, const QString& peer)
{
    return kDecryptKeysMark + u' ' + identity + u'/' + peer + QStringLiteral(" ---");
}

void RemoveDecryptKeysLines(QStringList& lines)
{
    // Matches the opening mark alone, so the note goes whichever keys it names, even when quoted.
    lines.removeIf([](const QString& line) { return line.contains(kDecryptKeysMark); });
}

} // namespace desk
