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
    const KeyListing snapshot({
        kHeading,
        QStringLiteral("alice  identity  ") + kKeyA,
        QStringLiteral("bob    peer      ") + kKeyB,
        QStringLiteral("junk   none      ") + QString(64, u' '),
        QStringLiteral("short  peer      abc"),
        QStringLiteral("nospace"),
    });
    EXPECT_EQ(snapshot.At(0).name, QStringLiteral("NAME"));
    EXPECT_EQ(snapshot.At(1).name, QStringLiteral("alice"));
    EXPECT_EQ(snapshot.At(2).name, QStringLiteral("bob"));
    EXPECT_EQ(snapshot.At(5).name, QString());
    EXPECT_EQ(KeyListing({QString()}).At(0).name, QString());

    EXPECT_TRUE(snapshot.At(1).IsIdentity());
    EXPECT_FALSE(snapshot.At(1).IsPeer());
    EXPECT_TRUE(snapshot.At(2).IsPeer());
    EXPECT_FALSE(snapshot.At(2).IsIdentity());
    EXPECT_FALSE(snapshot.At(0).IsIdentity());
    EXPECT_FALSE(snapshot.At(0).IsPeer());
    EXPECT_FALSE(KeyListing({kHeading, QStringLiteral("x      Peer      ") + kKeyB}).At(1).IsPeer());

    EXPECT_EQ(snapshot.At(1).publicKey, kKeyA);
    EXPECT_EQ(snapshot.At(2).publicKey, kKeyB);
    // A short line, an index outside the snapshot, a heading without the
    // column: no key rather than a piece of one.
    EXPECT_EQ(snapshot.At(4).publicKey, QString());
    EXPECT_EQ(snapshot.At(6).publicKey, QString());
    EXPECT_EQ(snapshot.At(-1).publicKey, QString());
    EXPECT_EQ(KeyListing({QStringLiteral("NAME KIND"), snapshot.At(1).line}).At(1).publicKey, QString());
    EXPECT_EQ(KeyListing().At(0).publicKey, QString());
}

class KeyListSnapshotTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        InstallTool();
    }

    // name -> row of the snapshot
    static std::map<QString, int> ByName(const KeyListing& snapshot)
    {
        std::map<QString, int> rows;
        for (int i = 1; i < snapshot.Size(); ++i)
            rows[snapshot.At(i).name] = i;
        return rows;
    }
};

TEST_F(KeyListSnapshotTest, LookupsOnARealListing)
{
    CreateIdentity(QStringLiteral("alice"));
    CreateIdentity(QStringLiteral("carol_the_second"));
    CreateIdentity(QStringLiteral("x"));
    KeyListing snapshot = TakeKeyListSnapshot();
    ASSERT_EQ(snapshot.Size(), 4);
    const QString carolKey = snapshot.At(ByName(snapshot)[QStringLiteral("carol_the_second")]).publicKey;
    ASSERT_TRUE(IsPublicKeyHex(carolKey)) << carolKey.toStdString();
    AddPeer(QStringLiteral("bob"), carolKey.toUpper());

    snapshot = TakeKeyListSnapshot();
    ASSERT_EQ(snapshot.Size(), 5);
    EXPECT_EQ(snapshot.At(0).name, QStringLiteral("NAME"));
    const auto rows = ByName(snapshot);
    EXPECT_EQ(rows.size(), 4u);
    for (const char* identity : {"alice", "carol_the_second", "x"}) {
        ASSERT_EQ(rows.count(identity), 1u) << identity;
        EXPECT_TRUE(snapshot.At(rows.at(identity)).IsIdentity()) << identity;
        EXPECT_FALSE(snapshot.At(rows.at(identity)).IsPeer()) << identity;
    }
    ASSERT_EQ(rows.count("bob"), 1u);
    EXPECT_TRUE(snapshot.At(rows.at("bob")).IsPeer());
    EXPECT_FALSE(snapshot.At(rows.at("bob")).IsIdentity());

    // Every row holds a key, and the peer holds the key it was given
    // (listed in lower case).
    for (int i = 1; i < snapshot.Size(); ++i) {
        const QString key = snapshot.At(i).publicKey;
        EXPECT_TRUE(IsPublicKeyHex(key) && key == key.toLower()) << snapshot.At(i).line.toStdString();
        if (snapshot.At(i).name == QStringLiteral("bob")) {
            EXPECT_EQ(key, carolKey);
        }
    }
}

TEST_F(KeyListSnapshotTest, SealAndOpenThroughTheCommandFiles)
{
    CreateIdentity(QStringLiteral("alice"));
    CreateIdentity(QStringLiteral("carol"));
    const KeyListing snapshot = TakeKeyListSnapshot();
    // bob is a peer holding alice's own public key, so alice can open what
    // she sealed to bob.
    AddPeer(QStringLiteral("bob"), snapshot.At(ByName(snapshot)[QStringLiteral("alice")]).publicKey);

    const QByteArray message("Meet at noon.\r\nBring the \xff key.\n");
    WriteWorkFile(Path(workfile::kMessageOut), message);
    WriteCommandFile(Path(workfile::kSealCommand), *SealCommandLine("alice", "bob"));
    RunSeal();
    const QByteArray sealed = ReadWorkFile(Path(workfile::kSealOut));
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_EQ(ModeOf(Path(workfile::kSealOut)), 0600u);
    WriteWorkFile(Path(workfile::kSealIn), sealed);

    // The wrong pair fails, which shows only as an empty Message.txt.
    WriteCommandFile(Path(workfile::kReceiveCommand), *ReceiveCommandLine("bob", "carol"));
    RunReceive();
    EXPECT_EQ(WorkFileSize(Path(workfile::kMessage)), 0);

    WriteCommandFile(Path(workfile::kReceiveCommand), *ReceiveCommandLine("bob", "alice"));
    RunReceive();
    EXPECT_EQ(ReadWorkFile(Path(workfile::kMessage)), message);
    EXPECT_EQ(ModeOf(Path(workfile::kMessage)), 0600u);
}

TEST_F(KeyListSnapshotTest, EmptyStoreGivesTheHeadingAlone)
{
    ASSERT_TRUE(QDir().mkpath(Path(".UserKeys")));
    const KeyListing snapshot = TakeKeyListSnapshot();
    ASSERT_EQ(snapshot.Size(), 1);
    EXPECT_EQ(snapshot.At(0).name, QStringLiteral("NAME"));
    EXPECT_FALSE(snapshot.At(0).IsIdentity());
    EXPECT_FALSE(snapshot.At(0).IsPeer());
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
        ASSERT_TRUE(QDir().mkpath(row.folder));
        try {
            TakeKeyListSnapshot();
            ADD_FAILURE() << "no DeskError";
        } catch (const DeskError& e) {
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Unable to list the keys into \"%1\"").arg(Path(workfile::kListKeys))))
                << e.what();
        }
        ASSERT_TRUE(QDir(row.folder).removeRecursively());
    }
    EXPECT_EQ(TakeKeyListSnapshot().Size(), 2);
}

} // namespace
