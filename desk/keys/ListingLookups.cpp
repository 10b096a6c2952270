#include "keys/ListingLookups.h"

namespace desk {

namespace {

constexpr qsizetype kPublicKeyChars = 64;
// The two spaces between the NAME field and the KIND field.
constexpr qsizetype kFieldGap = 2;
// The KIND field's width: "identity", "peer" and "none" padded to it.
constexpr qsizetype kKindChars = 8;

} // namespace

QString NameOfLine(const QString& line)
{
    const qsizetype space = line.indexOf(u' ');
    return space < 0 ? QString() : line.left(space);
}

QString KindOfLine(const QStringList& lines, int index)
{
    if (lines.isEmpty() || index < 0 || index >= lines.size()) return QString();
    const qsizetype column = lines.first().indexOf(QStringLiteral("KIND"));
    // indexOf gives -1 for a missing heading. The test catches that and also keeps the gap check
    // below from starting at a negative index.
    if (column < kFieldGap) return QString();
    const QString& line = lines.at(index);
    // The row must reach the padded width of the field: with "KIND" at column 20 it needs at least
    // 28 characters.
    if (line.size() < column + kKindChars) return QString();
    for (qsizetype i = column - kFieldGap; i < column; ++i)
        if (line.at(i) != u' ') return QString();
    QString kind = line.mid(column, kKindChars);
    while (kind.endsWith(u' '))
        kind.chop(1);
    return kind;
}

bool IsIdentityLine(const QStringList& lines, int index)
{
    return KindOfLine(lines, index) == QStringLiteral("identity");
}

bool IsPeerLine(const QStringList& lines, int index)
{
    return KindOfLine(lines, index) == QStringLiteral("peer");
}

QString PublicKeyOfLine(const QStringList& lines, int index)
{
    if (lines.isEmpty() || index < 0 || index >= lines.size()) return QString();
    const qsizetype column = lines.first().indexOf(QStringLiteral("PUBLIC KEY"));
    if (column < 0) return QString();
    const QString& line = lines.at(index);
    if (line.size() < column + kPublicKeyChars) return QString();
    return line.mid(column, kPublicKeyChars);
}

QString WholeNameOfLine(const QStringList& lines, int index)
{
    if (lines.isEmpty() || index < 0 || index >= lines.size()) return QString();
    const qsizetype kindColumn = lines.first().indexOf(QStringLiteral("KIND"));
    if (kindColumn < kFieldGap) return QString();
    const QString& line = lines.at(index);
    const QString name = NameOfLine(line);
    const qsizetype fieldEnd = kindColumn - kFieldGap;
    // The length tests keep the name out of the gap and the loop below inside the row.
    if (name.isEmpty() || name.size() > fieldEnd || line.size() < kindColumn) return QString();
    // With "KIND" at column 20, a row starting "my key" has the name "my"; the "k" at index 3 is
    // no space, so the result is empty.
    for (qsizetype i = name.size(); i < kindColumn; ++i)
        if (line.at(i) != u' ') return QString();
    return name;
}

QString FoldAsciiCase(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

bool ListsNameFolded(const QStringList& lines, const QString& name)
{
    // A line without a space has an empty name, which an empty search name would match.
    if (name.isEmpty()) return false;
    const QString folded = FoldAsciiCase(name);
    for (const QString& line : lines)
        if (FoldAsciiCase(NameOfLine(line)) == folded) return true;
    return false;
}

bool ListsKeyFolded(const QStringList& lines, const QString& key)
{
    // Rows too short to hold a key yield an empty string, so an empty key would match them.
    if (key.isEmpty()) return false;
    const QString folded = FoldAsciiCase(key);
    for (int i = 0; i < lines.size(); ++i)
        if (FoldAsciiCase(PublicKeyOfLine(lines, i)) == folded) return true;
    return false;
}

} // namespace desk
