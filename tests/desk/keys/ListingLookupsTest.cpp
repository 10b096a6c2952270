#include "keys/ListingLookups.h"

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

TEST(ListingLookups, WholeNameIsTheWholeNameField)
{
    const QStringList lines = Listing();
    EXPECT_EQ(WholeNameOfLine(lines, 0), QStringLiteral("NAME"));
    EXPECT_EQ(WholeNameOfLine(lines, 1), QStringLiteral("alice"));
    EXPECT_EQ(WholeNameOfLine(lines, 3), QStringLiteral("Bob"));
    // The first word of a longer name, a name running into the KIND column,
    // a line without a space, an empty line, a line starting with a space,
    // lines outside the list.
    for (const int index : {2, 4, 5, 6, 7, 8, -1})
        EXPECT_EQ(WholeNameOfLine(lines, index), QString()) << index;
    // Without a heading to measure the NAME field by, no name is whole.
    EXPECT_EQ(WholeNameOfLine({QStringLiteral("NAME"), lines[1]}, 1), QString());
    EXPECT_EQ(WholeNameOfLine({QStringLiteral("KIND alice"), QStringLiteral("al ice")}, 1), QString());
    EXPECT_EQ(WholeNameOfLine({}, 0), QString());
}

TEST(ListingLookups, ExistenceChecksFoldOnlyAsciiLettersAndSeeTheHeading)
{
    const QStringList lines = Listing();
    EXPECT_EQ(FoldAsciiCase(QStringLiteral("AbZ-\u00c9\u00e9_09")), QStringLiteral("abz-\u00c9\u00e9_09"));

    for (const char* listed : {"alice", "ALICE", "bob", "BOB", "name", "Name", "my", "longer_name"})
        EXPECT_TRUE(ListsNameFolded(lines, QString::fromLatin1(listed))) << listed;
    // "x" has no space, so its line gives no name; " lead" gives an empty one.
    for (const char* unlisted : {"alic", "alice ", "my key", "x", "lead", "KIND", ""})
        EXPECT_FALSE(ListsNameFolded(lines, QString::fromLatin1(unlisted))) << unlisted;
    EXPECT_FALSE(ListsNameFolded({QStringLiteral("\u00c9ve  peer")}, QStringLiteral("\u00e9ve")));

    EXPECT_TRUE(ListsKeyFolded(lines, kKeyA));
    EXPECT_TRUE(ListsKeyFolded(lines, kKeyA.toUpper()));
    EXPECT_TRUE(ListsKeyFolded(lines, kKeyB.toUpper()));
    EXPECT_FALSE(ListsKeyFolded(lines, kKeyA + u' '));
    EXPECT_FALSE(ListsKeyFolded(lines, kKeyA.left(63)));
    EXPECT_FALSE(ListsKeyFolded(lines, QString()));
    EXPECT_FALSE(ListsKeyFolded({}, kKeyA));
}

} // namespace

namespace {

TEST(ListingLookups, KindIsTheKindFieldAlone)
{
    // Names that are, hold or run into the words of the KIND field; the
    // longest name ("identityx") sets the NAME field's width.
    const QString heading = QStringLiteral("NAME       KIND      PUBLIC KEY") + QString(54, u' ');
    const QStringList lines = {
        heading,
        QStringLiteral("identity   identity  ") + kKeyA,
        QStringLiteral("peer       peer      ") + kKeyB,
        QStringLiteral("mypeer     identity  ") + kKeyA,
        QStringLiteral("identityx  peer      ") + kKeyB,
        QStringLiteral("none       none      ") + QString(64, u' '),
        QStringLiteral("x identity peer      ") + kKeyB, // not set off by two spaces
        QStringLiteral("y          peerless  ") + kKeyB,
        QStringLiteral("z          identit"),
    };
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
        EXPECT_EQ(KindOfLine(lines, row.row), QString::fromLatin1(row.kind)) << row.row;
        EXPECT_EQ(IsIdentityLine(lines, row.row), row.identity) << row.row;
        EXPECT_EQ(IsPeerLine(lines, row.row), row.peer) << row.row;
    }
    // The key of every row stands in the heading's column, whatever the name.
    EXPECT_EQ(PublicKeyOfLine(lines, 1), kKeyA);
    EXPECT_EQ(PublicKeyOfLine(lines, 4), kKeyB);
    // Without a heading there is no field to read.
    EXPECT_EQ(KindOfLine({QStringLiteral("NAME"), lines[1]}, 1), QString());
}

} // namespace
