// Lookups on the lines of the key listing (a snapshot, or the key list
// dialog's lines). The listing has a heading, then one row a key file; a
// row's name runs to its first space, its kind and key stand in the
// columns where the heading holds "KIND" and "PUBLIC KEY". These are the
// one copy of the rules that the key dialogs and the flows share.
#pragma once

#include <QString>
#include <QStringList>

namespace desk {

// Text before the first space; empty when the line has none.
QString NameOfLine(const QString& line);
// The KIND field of a row: the 8 characters from where line 0 holds "KIND",
// set off from the NAME field by two spaces, with its padding removed
// ("identity", "peer", "none"); empty when line 0 has no such heading, the
// line is shorter or the field is not set off. Only this field tells the
// kind: a name such as "identity" or "mypeer" does not.
QString KindOfLine(const QStringList& lines, int index);
// KindOfLine is exactly "identity" / "peer".
bool IsIdentityLine(const QStringList& lines, int index);
bool IsPeerLine(const QStringList& lines, int index);
// The 64 characters from where line 0 holds "PUBLIC KEY" (empty when line 0
// has no such heading or the line is shorter).
QString PublicKeyOfLine(const QStringList& lines, int index);

// The name of a line when it is the line's whole NAME field: the text up to
// the first space, followed by nothing but spaces up to the two spaces
// before the heading's "KIND". Empty otherwise (no heading, no name, or a
// name that is only the first word of a longer one such as "my key").
QString WholeNameOfLine(const QStringList& lines, int index);

// Letters A to Z to lower case; every other character stays.
QString FoldAsciiCase(const QString& text);
// Some line, the heading included, whose name equals name with A to Z
// folded. False for an empty name.
bool ListsNameFolded(const QStringList& lines, const QString& name);
// Some line, the heading included, whose key (PublicKeyOfLine) equals key
// with A to Z folded. False for an empty key.
bool ListsKeyFolded(const QStringList& lines, const QString& key);

} // namespace desk
