#include "keys/KeyListing.h"

#include <gtest/gtest.h>

namespace {

using namespace desk;

// A listing whose longest name has six characters ("my key").
const QString kHeading = QStringLiteral("NAME    KIND      PUBLIC KEY") + QString(54, u' ');
const QString kKeyA = QStringLiteral("0123456789abcdef").repeated(4);
const QString kKeyB = QString(64, u'b');

QStringList Listing()
{
    return {
        kHeading,
        QStringLiteral("alice   identity  ") + kKeyA,
        QStringLiteral("my key  none      ") + QString(64, u' '),
        QStringLiteral("Bob     peer      ") + kKeyB,
        QStringLiteral("longer_name  peer      ") + kKeyB,
        QStringLiteral("x"),
        QString(),
        QStringLiteral(" lead   peer      ") + kKeyB,
    };
}

TEST(KeyListing, WholeNameIsTheWholeNameField)
{
    const KeyListing lines(Listing());
    EXPECT_EQ(lines.At(0).wholeName, QStringLiteral("NAME"));
    EXPECT_EQ(lines.At(1).wholeName, QStringLiteral("alice"));
    EXPECT_EQ(lines.At(3).wholeName, QStringLiteral("Bob"));
    // The first word of a longer name, a name running into the KIND column,
    // a line without a space, an empty line, a line starting with a space,
    // lines outside the list.
    for (const int index : {2, 4, 5, 6, 7, 8, -1})
        EXPECT_EQ(lines.At(index).wholeName, QString()) << index;
    // Without a heading to measure the NAME field by, no name is whole.
    EXPECT_EQ(KeyListing({QStringLiteral("NAME"), Listing()[1]}).At(1).wholeName, QString());
    EXPECT_EQ(KeyListing({QStringLiteral("KIND alice"), QStringLiteral("al ice")}).At(1).wholeName,
              QString());
    EXPECT_EQ(KeyListing().At(0).wholeName, QString());
}

TEST(KeyListing, ExistenceChecksFoldOnlyAsciiLettersAndSeeTheHeading)
{
    const KeyListing lines(Listing());
    EXPECT_EQ(FoldAsciiCase(QStringLiteral("AbZ-\u00c9\u00e9_09")), QStringLiteral("abz-\u00c9\u00e9_09"));

    for (const char* listed : {"alice", "ALICE", "bob", "BOB", "name", "Name", "my", "longer_name"})
        EXPECT_TRUE(lines.ListsNameFolded(QString::fromLatin1(listed))) << listed;
    // "x" has no space, so its line gives no name; " lead" gives an empty one.
    for (const char* unlisted : {"alic", "alice ", "my key", "x", "lead", "KIND", ""})
        EXPECT_FALSE(lines.ListsNameFolded(QString::fromLatin1(unlisted))) << unlisted;
    EXPECT_FALSE(KeyListing({QStringLiteral("\u00c9ve  peer")}).ListsNameFolded(QStringLiteral("\u00e9ve")));

    EXPECT_TRUE(lines.ListsKeyFolded(kKeyA));
    EXPECT_TRUE(lines.ListsKeyFolded(kKeyA.toUpper()));
    EXPECT_TRUE(lines.ListsKeyFolded(kKeyB.toUpper()));
    EXPECT_FALSE(lines.ListsKeyFolded(kKeyA + u' '));
    EXPECT_FALSE(lines.ListsKeyFolded(kKeyA.left(63)));
    EXPECT_FALSE(lines.ListsKeyFolded(QString()));
    EXPECT_FALSE(KeyListing().ListsKeyFolded(kKeyA));

    // The exact check the encrypt flow makes: case counts, the heading's
    // name is listed, the first word of a longer name is a name.
    for (const char* listed : {"alice", "Bob", "NAME", "my", "longer_name"})
        EXPECT_TRUE(lines.ListsName(QString::fromLatin1(listed))) << listed;
    for (const char* unlisted : {"ALICE", "bob", "name", "my key", "x", "lead", ""})
        EXPECT_FALSE(lines.ListsName(QString::fromLatin1(unlisted))) << unlisted;
}

} // namespace

namespace {

TEST(KeyListing, KindIsTheKindFieldAlone)
{
    // Names that are, hold or run into the words of the KIND field; the
    // longest name ("identityx") sets the NAME field's width.
    const QString heading = QStringLiteral("NAME       KIND      PUBLIC KEY") + QString(54, u' ');
    const KeyListing lines({
        heading,
        QStringLiteral("identity   identity  ") + kKeyA,
        QStringLiteral("peer       peer      ") + kKeyB,
        QStringLiteral("mypeer     identity  ") + kKeyA,
        QStringLiteral("identityx  peer      ") + kKeyB,
        QStringLiteral("none       none      ") + QString(64, u' '),
        QStringLiteral("x identity peer      ") + kKeyB, // not set off by two spaces
        QStringLiteral("y          peerless  ") + kKeyB,
        QStringLiteral("z          identit"),
    });
    const struct {
        int row;
        const char* kind;
        bool identity;
        bool peer;
    } table[] = {
        {0, "KIND", false, false},    {1, "identity", true, false},  {2, "peer", false, true},
        {3, "identity", true, false}, {4, "peer", false, true},      {5, "none", false, false},
        {6, "", false, false},        {7, "peerless", false, false}, {8, "", false, false},
        {9, "", false, false},        {-1, "", false, false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(lines.At(row.row).kind, QString::fromLatin1(row.kind)) << row.row;
        EXPECT_EQ(lines.At(row.row).IsIdentity(), row.identity) << row.row;
        EXPECT_EQ(lines.At(row.row).IsPeer(), row.peer) << row.row;
    }
    // The key of every row stands in the heading's column, whatever the name.
    EXPECT_EQ(lines.At(1).publicKey, kKeyA);
    EXPECT_EQ(lines.At(4).publicKey, kKeyB);
    // Without a heading there is no field to read.
    EXPECT_EQ(KeyListing({QStringLiteral("NAME"), lines.At(1).line}).At(1).kind, QString());
}

} // namespace

namespace {

// The rows are the lines as listed, one a line and in order, the heading's
// first; a row removed takes its line alone, the others read as before.
TEST(KeyListing, RowsAreTheLinesAsListed)
{
    const QStringList lines = Listing();
    KeyListing listing(lines);
    ASSERT_EQ(listing.Size(), lines.size());
    EXPECT_EQ(listing.Lines(), lines);
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(listing.At(i).line, lines.at(i)) << i;
    ASSERT_EQ(listing.KeyRows().size(), static_cast<std::size_t>(lines.size() - 1));
    EXPECT_EQ(listing.KeyRows().front().name, QStringLiteral("alice"));
    EXPECT_EQ(&listing.KeyRows().front(), &listing.At(1));

    listing.RemoveAt(1);
    QStringList left = lines;
    left.removeAt(1);
    EXPECT_EQ(listing.Lines(), left);
    EXPECT_EQ(listing.At(2).wholeName, QStringLiteral("Bob"));
    EXPECT_TRUE(listing.At(2).IsPeer());
    EXPECT_EQ(listing.At(2).publicKey, kKeyB);

    // No lines: no rows, no heading's row either.
    const KeyListing none{QStringList()};
    EXPECT_EQ(none.Size(), 0);
    EXPECT_TRUE(none.KeyRows().empty());
    EXPECT_EQ(none.At(0).line, QString());
}

} // namespace
