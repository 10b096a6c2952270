/*
 * Tests the key listing from both ends: the lookups that read name, kind and key out of listing
 * lines, and the snapshot taken by running the installed tool. The first test feeds hand-made
 * lines to the lookups, while the fixture's tests create identities, take a snapshot and look the
 * rows up by name. One test carries a message through the command and work files, from sealing to
 * opening. The last ones check that an empty store is a valid listing, while a listing that is
 * absent or unfinished raises a DeskError. A snapshot does not follow later changes to the store,
 * so tests take a new one after adding keys.
 */
#include "keys/KeyListSnapshot.h"
#include "base/DeskError.h"
#include "base/Runner.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "keys/CommandLines.h"

#include "FlowsTestSupport.h"

#include <QDir>
#include <QFile>

#include <map>

namespace {

using namespace desk;
using namespace flowstest;

// KIND starts at column 7 and PUBLIC KEY at column 17, as in the rows below: "alice" plus two
// spaces is 7, "identity" plus two spaces brings it to 17. The 54 spaces pad the 10-character
// title to the 64 of a key.
const QString kHeading = QStringLiteral("NAME   KIND      PUBLIC KEY") + QString(54, u' ');
const QString kKeyA = QString(64, u'a');
const QString kKeyB = QStringLiteral("0123456789abcdef").repeated(4);

TEST(KeyListLookups, ReadTheListingLayout)
{
    const QStringList snapshot = {
        kHeading,
        QStringLiteral("alice  identity  ") + kKeyA,
        QStringLiteral("bob    peer      ") + kKeyB,
        QStringLiteral("junk   none      ") + QString(64, u' '),
        QStringLiteral("short  peer      abc"),
        QStringLiteral("nospace"),
    };
    // The name lookup sees a single line and cannot know it is the heading, so row 0 gives "NAME".
    // Callers have to skip that row themselves.
    EXPECT_EQ(NameOfLine(snapshot[0]), QStringLiteral("NAME"));
    EXPECT_EQ(NameOfLine(snapshot[1]), QStringLiteral("alice"));
    EXPECT_EQ(NameOfLine(snapshot[2]), QStringLiteral("bob"));
    // The name ends at the first space, and a line without one has no name.
    EXPECT_EQ(NameOfLine(snapshot[5]), QString());
    EXPECT_EQ(NameOfLine(QString()), QString());

    EXPECT_TRUE(IsIdentityLine(snapshot, 1));
    EXPECT_FALSE(IsPeerLine(snapshot, 1));
    EXPECT_TRUE(IsPeerLine(snapshot, 2));
    EXPECT_FALSE(IsIdentityLine(snapshot, 2));
    EXPECT_FALSE(IsIdentityLine(snapshot, 0));
    EXPECT_FALSE(IsPeerLine(snapshot, 0));
    // The kind is compared with case, so "Peer" is not a peer.
    EXPECT_FALSE(IsPeerLine({kHeading, QStringLiteral("x      Peer      ") + kKeyB}, 1));

    EXPECT_EQ(PublicKeyOfLine(snapshot, 1), kKeyA);
    EXPECT_EQ(PublicKeyOfLine(snapshot, 2), kKeyB);
    // A short line, an index outside the snapshot, a heading without the
    // column: no key rather than a piece of one.
    EXPECT_EQ(PublicKeyOfLine(snapshot, 4), QString());
    // The snapshot has rows 0 to 5, so 6 is the first index past the end.
    EXPECT_EQ(PublicKeyOfLine(snapshot, 6), QString());
    EXPECT_EQ(PublicKeyOfLine(snapshot, -1), QString());
    EXPECT_EQ(PublicKeyOfLine({QStringLiteral("NAME KIND"), snapshot[1]}, 1), QString());
    EXPECT_EQ(PublicKeyOfLine({}, 0), QString());
}

class KeyListSnapshotTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        InstallTool();
    }

    // name -> row of the snapshot
    static std::map<QString, int> ByName(const QStringList& snapshot)
    {
        std::map<QString, int> rows;
        // Starts at 1 to leave out the heading. Rows with the same name would collapse into one
        // entry, which the later check on the map's size would reveal.
        for (int i = 1; i < snapshot.size(); ++i)
            rows[NameOfLine(snapshot[i])] = i;
        return rows;
    }
};

TEST_F(KeyListSnapshotTest, LookupsOnARealListing)
{
    CreateIdentity(QStringLiteral("alice"));
    CreateIdentity(QStringLiteral("carol_the_second"));
    CreateIdentity(QStringLiteral("x"));
    QStringList snapshot = TakeKeyListSnapshot();
    // The heading plus three identities.
    ASSERT_EQ(snapshot.size(), 4);
    // operator[] gives 0 for an absent name, which is the heading's row. The assertion that
    // follows must then stop the test before that text is used as a key.
    const QString carolKey = PublicKeyOfLine(snapshot, ByName(snapshot)[QStringLiteral("carol_the_second")]);
    ASSERT_TRUE(IsPublicKeyHex(carolKey)) << carolKey.toStdString();
    // The key is handed over in upper case so that the check for a lower-case listing below means
    // something.
    AddPeer(QStringLiteral("bob"), carolKey.toUpper());

    snapshot = TakeKeyListSnapshot();
    ASSERT_EQ(snapshot.size(), 5);
    EXPECT_EQ(NameOfLine(snapshot[0]), QStringLiteral("NAME"));
    const auto rows = ByName(snapshot);
    EXPECT_EQ(rows.size(), 4u);
    for (const char* identity : {"alice", "carol_the_second", "x"}) {
        // Asserted first because at() would throw for a missing row and end the test without
        // naming the identity.
        ASSERT_EQ(rows.count(identity), 1u) << identity;
        EXPECT_TRUE(IsIdentityLine(snapshot, rows.at(identity))) << identity;
        EXPECT_FALSE(IsPeerLine(snapshot, rows.at(identity))) << identity;
    }
    ASSERT_EQ(rows.count("bob"), 1u);
    EXPECT_TRUE(IsPeerLine(snapshot, rows.at("bob")));
    EXPECT_FALSE(IsIdentityLine(snapshot, rows.at("bob")));

    // Every row holds a key, and the peer holds the key it was given
    // (listed in lower case).
    for (qsizetype i = 1; i < snapshot.size(); ++i) {
        const QString key = PublicKeyOfLine(snapshot, static_cast<int>(i));
        EXPECT_TRUE(IsPublicKeyHex(key) && key == key.toLower()) << snapshot[i].toStdString();
        if (NameOfLine(snapshot[i]) == QStringLiteral("bob")) {
            EXPECT_EQ(key, carolKey);
        }
    }
}

TEST_F(KeyListSnapshotTest, SealAndOpenThroughTheCommandFiles)
{
    CreateIdentity(QStringLiteral("alice"));
    CreateIdentity(QStringLiteral("carol"));
    // Taken before bob is added, since alice's key is needed to add him.
    const QStringList snapshot = TakeKeyListSnapshot();
    // bob is a peer holding alice's own public key, so alice can open what
    // she sealed to bob.
    AddPeer(QStringLiteral("bob"), PublicKeyOfLine(snapshot, ByName(snapshot)[QStringLiteral("alice")]));

    // CR LF, a lone line feed and a byte that is not valid UTF-8 show that the message travels as
    // raw bytes, with no text conversion.
    const QByteArray message("Meet at noon.\r\nBring the \xff key.\n");
    WriteWorkFile(Path(workfile::kMessageOut), message);
    // The builder returns an optional. Both names satisfy the key-name rule, so it holds a line
    // and may be dereferenced.
    WriteCommandFile(Path(workfile::kSealCommand), *SealCommandLine("alice", "bob"));
    RunSeal();
    const QByteArray sealed = ReadWorkFile(Path(workfile::kSealOut));
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_EQ(ModeOf(Path(workfile::kSealOut)), 0600u);
    // The sealed output becomes the input of the receiving side, standing in for the transfer
    // between two users.
    WriteWorkFile(Path(workfile::kSealIn), sealed);

    // The wrong pair fails, which shows only as an empty Message.txt.
    WriteCommandFile(Path(workfile::kReceiveCommand), *ReceiveCommandLine("bob", "carol"));
    RunReceive();
    // Zero is the size of an existing, empty file, so a failed opening leaves no plain text
    // behind.
    EXPECT_EQ(WorkFileSize(Path(workfile::kMessage)), 0);

    WriteCommandFile(Path(workfile::kReceiveCommand), *ReceiveCommandLine("bob", "alice"));
    RunReceive();
    EXPECT_EQ(ReadWorkFile(Path(workfile::kMessage)), message);
    EXPECT_EQ(ModeOf(Path(workfile::kMessage)), 0600u);
}

TEST_F(KeyListSnapshotTest, EmptyStoreGivesTheHeadingAlone)
{
    // The key directory exists but holds nothing, which is a complete listing and not a failure.
    ASSERT_TRUE(QDir().mkpath(Path(".UserKeys")));
    const QStringList snapshot = TakeKeyListSnapshot();
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_EQ(NameOfLine(snapshot[0]), QStringLiteral("NAME"));
    EXPECT_FALSE(IsIdentityLine(snapshot, 0));
    EXPECT_FALSE(IsPeerLine(snapshot, 0));
}

TEST_F(KeyListSnapshotTest, NoListingEndsWithAnErrorNamingListKeys)
{
    // Without xlist.bat nothing writes ListKeys.txt; reading it fails.
    ASSERT_TRUE(QFile::remove(Path(workfile::kListCommand)));
    try {
        TakeKeyListSnapshot();
        FAIL() << "no DeskError";
    } catch (const DeskError& e) {
        EXPECT_TRUE(e.Message().contains(Path(workfile::kListKeys))) << e.what();
    }
}

// A listing the tool could not finish is no listing, whatever part of it
// ListKeys.txt holds: an error naming the file, never a shorter list.
TEST_F(KeyListSnapshotTest, AListingThatFailedIsAnError)
{
    // With alice in the store a good listing has two lines, so a partial result would be
    // noticeable.
    CreateIdentity(QStringLiteral("alice"));
    const struct {
        const char* what;
        QString folder; // made a folder
    } rows[] = {
        {"the listing's file cannot be written", Path(workfile::kListKeys)},
        {"an entry of the key directory cannot be read", Path(".UserKeys/bob")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A folder standing where a file is expected causes both failures: it cannot be opened for
        // writing as the listing, nor read as a key.
        ASSERT_TRUE(QDir().mkpath(row.folder));
        try {
            TakeKeyListSnapshot();
            ADD_FAILURE() << "no DeskError";
        } catch (const DeskError& e) {
            // Both errors name the listing file, even when the entry that caused the failure is
            // bob.
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Unable to list the keys into \"%1\"").arg(Path(workfile::kListKeys))))
                << e.what();
        }
        // Clears the obstacle so that the next row meets its own alone and the final snapshot can
        // succeed.
        ASSERT_TRUE(QDir(row.folder).removeRecursively());
    }
    // The heading and alice: an earlier failure does not spoil a later listing.
    EXPECT_EQ(TakeKeyListSnapshot().size(), 2);
}

} // namespace
