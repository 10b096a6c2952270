// The key listing read into rows, once: a snapshot's lines (or the key list
// dialog's) become one KeyRow a line, the heading's row first. The tool
// lays the listing out (sealtool/ListingFormat.h); the fields are found
// again from where the heading holds "KIND" and "PUBLIC KEY", since the
// NAME field is as wide as the widest name. These are the one copy of the
// rules that the key dialogs and the flows share.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

namespace desk {

struct KeyRow {
    // The line as listed.
    QString line;
    // Text before the first space; empty when the line has none.
    QString name;
    // The name when it is the line's whole NAME field: the text up to the
    // first space, followed by nothing but spaces up to the two spaces
    // before the heading's "KIND". Empty otherwise (no heading, no name, or
    // a name that is only the first word of a longer one such as "my key").
    QString wholeName;
    // The KIND field: the 8 characters from where the heading holds "KIND",
    // set off from the NAME field by two spaces, with its padding removed
    // ("identity", "peer", "none"); empty when the heading has no "KIND",
    // the line is shorter or the field is not set off. Only this field
    // tells the kind: a name such as "identity" or "mypeer" does not.
    QString kind;
    // The 64 characters from where the heading holds "PUBLIC KEY" (empty
    // when it holds none or the line is shorter).
    QString publicKey;

    // The kind is exactly "identity" / "peer".
    bool IsIdentity() const;
    bool IsPeer() const;
};

class KeyListing {
public:
    KeyListing() = default;
    // Line 0 is the heading.
    explicit KeyListing(const QStringList& lines);

    // Every row, the heading's included, one a line in listing order.
    const QList<KeyRow>& Rows() const& { return rows_; }
    const QList<KeyRow>& Rows() const&& = delete;
    // The rows below the heading: those of the key files. A view into the
    // listing, so never taken of a temporary one.
    std::span<const KeyRow> KeyRows() const&;
    std::span<const KeyRow> KeyRows() const&& = delete;
    int Size() const { return static_cast<int>(rows_.size()); }
    // The row of a line number; a row with every field empty for a number
    // outside the listing.
    const KeyRow& At(int index) const;
    // The lines as listed.
    QStringList Lines() const;
    void RemoveAt(int index) { rows_.removeAt(index); }

    // Some row, the heading's included, whose name is exactly name. False
    // for an empty name.
    bool ListsName(const QString& name) const;
    // Some row, the heading's included, whose name equals name with A to Z
    // folded. False for an empty name.
    bool ListsNameFolded(const QString& name) const;
    // Some row, the heading's included, whose key equals key with A to Z
    // folded. False for an empty key.
    bool ListsKeyFolded(const QString& key) const;

private:
    QList<KeyRow> rows_;
};

// Letters A to Z to lower case; every other character stays.
QString FoldAsciiCase(const QString& text);

} // namespace desk
