#include "keys/KeyListing.h"

#include "sealtool/ListingFormat.h"

namespace desk {

namespace {

namespace listing = sealtool::listing;

constexpr qsizetype kFieldGap = listing::kFieldGapWidth;
constexpr qsizetype kKindChars = listing::kKindWidth;
constexpr qsizetype kPublicKeyChars = listing::kKeyWidth;

// Where the heading's words stand: the columns every row is read at.
struct Columns {
    qsizetype kind = -1;
    qsizetype key = -1;
};

Columns ColumnsOf(const QString& heading)
{
    return {heading.indexOf(QLatin1String(listing::kKindHeading)),
            heading.indexOf(QLatin1String(listing::kKeyHeading))};
}

bool SpacesOnly(const QString& line, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (line.at(i) != u' ') return false;
    return true;
}

QString NameOf(const QString& line)
{
    const qsizetype space = line.indexOf(u' ');
    return space < 0 ? QString() : line.left(space);
}

QString KindOf(const QString& line, const Columns& columns)
{
    if (columns.kind < kFieldGap || line.size() < columns.kind + kKindChars) return QString();
    if (!SpacesOnly(line, columns.kind - kFieldGap, columns.kind)) return QString();
    QString kind = line.mid(columns.kind, kKindChars);
    while (kind.endsWith(u' '))
        kind.chop(1);
    return kind;
}

QString PublicKeyOf(const QString& line, const Columns& columns)
{
    if (columns.key < 0 || line.size() < columns.key + kPublicKeyChars) return QString();
    return line.mid(columns.key, kPublicKeyChars);
}

QString WholeNameOf(const QString& line, const QString& name, const Columns& columns)
{
    if (columns.kind < kFieldGap) return QString();
    const qsizetype fieldEnd = columns.kind - kFieldGap;
    if (name.isEmpty() || name.size() > fieldEnd || line.size() < columns.kind) return QString();
    return SpacesOnly(line, name.size(), columns.kind) ? name : QString();
}

KeyRow RowOf(const QString& line, const Columns& columns)
{
    KeyRow row;
    row.line = line;
    row.name = NameOf(line);
    row.wholeName = WholeNameOf(line, row.name, columns);
    row.kind = KindOf(line, columns);
    row.publicKey = PublicKeyOf(line, columns);
    return row;
}

// Some row whose field equals value, both with A to Z folded; false for an
// empty value.
bool ListsFolded(const QList<KeyRow>& rows, QString KeyRow::*field, const QString& value)
{
    if (value.isEmpty()) return false;
    const QString folded = FoldAsciiCase(value);
    for (const KeyRow& row : rows)
        if (FoldAsciiCase(row.*field) == folded) return true;
    return false;
}

} // namespace

bool KeyRow::IsIdentity() const
{
    return kind == QLatin1String(listing::kIdentityKind);
}

bool KeyRow::IsPeer() const
{
    return kind == QLatin1String(listing::kPeerKind);
}

KeyListing::KeyListing(const QStringList& lines)
{
    if (lines.isEmpty()) return;
    const Columns columns = ColumnsOf(lines.first());
    rows_.reserve(lines.size());
    for (const QString& line : lines)
        rows_.append(RowOf(line, columns));
}

std::span<const KeyRow> KeyListing::KeyRows() const&
{
    if (rows_.isEmpty()) return {};
    return std::span<const KeyRow>(rows_.constData() + 1, static_cast<std::size_t>(rows_.size() - 1));
}

const KeyRow& KeyListing::At(int index) const
{
    static const KeyRow kNoRow;
    return index >= 0 && index < rows_.size() ? rows_.at(index) : kNoRow;
}

QStringList KeyListing::Lines() const
{
    QStringList lines;
    lines.reserve(rows_.size());
    for (const KeyRow& row : rows_)
        lines << row.line;
    return lines;
}

bool KeyListing::ListsName(const QString& name) const
{
    if (name.isEmpty()) return false;
    for (const KeyRow& row : rows_)
        if (row.name == name) return true;
    return false;
}

bool KeyListing::ListsNameFolded(const QString& name) const
{
    return ListsFolded(rows_, &KeyRow::name, name);
}

bool KeyListing::ListsKeyFolded(const QString& key) const
{
    return ListsFolded(rows_, &KeyRow::publicKey, key);
}

QString FoldAsciiCase(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

} // namespace desk
