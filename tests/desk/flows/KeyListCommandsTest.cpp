/*
 * Drives the key list's copy and delete commands against a real key store on disk and a scripted
 * UI. The fixture fills the store, takes a listing of it and hands that to the commands object;
 * tests then click a line and run a command. A command uses up the selection whatever its outcome,
 * so a line has to be clicked again before the next one. Results are checked in three places: the
 * returned value, the listing held by the commands object, and the files, often through a freshly
 * read listing.
 */
#include "flows/KeyListCommands.h"
#include "flows/FlowTexts.h"

#include "base/DeskError.h"
#include "base/FlowUi.h"
#include "keys/KeyListSnapshot.h"

#include "KeyStoreTestSupport.h"

#include <QDir>
#include <QFile>

namespace {

using namespace desk;
using namespace flowstest;

const QString& kClickFirst = kClickLineFirstNotice;

// Five keys, the longest name five letters: identities bob, carol, dave and
// the peers alice and eve.
class KeyListCommandsTest : public KeyStoreTest {
protected:
    void SetUp() override
    {
        KeyStoreTest::SetUp();
        for (const char* identity : {"bob", "carol", "dave"})
            CreateIdentity(QString::fromLatin1(identity));
        AddPeer(QStringLiteral("alice"), aliceKey_);
        AddPeer(QStringLiteral("eve"), HexKey(2));
        LoadListing();
    }

    // Takes a new snapshot of the store. Tests that add files after SetUp must call it again,
    // since the commands work on the listing they were given and not on the directory.
    void LoadListing()
    {
        listing_ = Listing();
        lines_ = listing_.Lines();
        commands_.SetListing(listing_);
        commands_.Activate();
    }

    const QString aliceKey_ = HexKey(1);
    KeyListing listing_;
    // Index 0 is the heading, so rows count from 1. The copy keeps the state at loading time, for
    // comparison after a command has changed the list.
    QStringList lines_; // the listing's lines
    // ui_ belongs to the base fixture, so it exists before this member is built and outlives it.
    KeyListCommands commands_{ui_};
};

TEST_F(KeyListCommandsTest, EveryCommandNeedsALineBelowTheHeading)
{
    // The heading and five keys.
    ASSERT_EQ(lines_.size(), 6);
    // Right after opening, and with the heading clicked.
    for (const int line : {KeyListCommands::kNoLine, 0}) {
        ui_.log.clear();
        commands_.Activate();
        commands_.ClickLine(line);
        EXPECT_EQ(commands_.CopyName(), std::nullopt);
        // Clicked again before each command, so that every refusal is due to the line itself and
        // not to a selection already used up.
        commands_.ClickLine(line);
        EXPECT_EQ(commands_.CopyPublicKey(), std::nullopt);
        commands_.ClickLine(line);
        EXPECT_EQ(commands_.DeleteKey(), std::nullopt);
        EXPECT_EQ(ui_.log, QStringList(3, QStringLiteral("notice:") + kClickFirst));
        EXPECT_EQ(commands_.SelectedLine(), KeyListCommands::kNoLine);
    }
    EXPECT_EQ(Listing().Lines(), lines_);
}

TEST_F(KeyListCommandsTest, CopiesNameAndKeyOfAPeerRowOnce)
{
    // Names of at most five letters: the key column is the 18th.
    EXPECT_EQ(lines_.at(0).indexOf(QStringLiteral("PUBLIC KEY")) + 1, 18);
    const int alice = RowOf(listing_, QStringLiteral("alice"));
    // Row 0 would be the heading and -1 a name that was not found.
    ASSERT_GT(alice, 0);
    // Searched for in lower case, which is how the listing shows the key whatever the case it was
    // added in. indexOf counts from 0, so index 17 is column 18.
    EXPECT_EQ(lines_.at(alice).indexOf(aliceKey_.toLower()) + 1, 18);

    commands_.ClickLine(alice);
    EXPECT_EQ(commands_.CopyName(), QStringLiteral("alice"));
    EXPECT_EQ(commands_.SelectedLine(), KeyListCommands::kNoLine);
    // The copy before it dropped the selection, so this one only brings up the notice.
    EXPECT_EQ(commands_.CopyPublicKey(), std::nullopt);

    commands_.ClickLine(alice);
    EXPECT_EQ(commands_.CopyPublicKey(), aliceKey_.toLower());
    EXPECT_EQ(commands_.CopyName(), std::nullopt);
    EXPECT_EQ(ui_.Shown(), QStringList({kClickFirst, kClickFirst}));

    // The empty line below the last row has no name and no key.
    commands_.ClickLine(static_cast<int>(lines_.size()));
    EXPECT_EQ(commands_.CopyName(), QString());
    commands_.ClickLine(static_cast<int>(lines_.size()));
    EXPECT_EQ(commands_.CopyPublicKey(), QString());
    EXPECT_EQ(ui_.Shown().size(), 2);
}

TEST_F(KeyListCommandsTest, DeletingTheThirdOfFiveRowsRemovesItsFileAndLine)
{
    // Read from the listing, so the test does not depend on which key is sorted into the third
    // row.
    const QString name = listing_.At(3).name;
    ASSERT_TRUE(KeyFileExists(name));
    ui_.answers = {FlowUi::Answer::First};
    commands_.ClickLine(3);
    // The value returned is the number of the line that was removed.
    EXPECT_EQ(commands_.DeleteKey(), 3);
    EXPECT_EQ(ui_.Shown(), QStringList{kDeleteKeyQuestion.arg(name)});
    EXPECT_FALSE(KeyFileExists(name));
    QStringList expected = lines_;
    expected.removeAt(3);
    EXPECT_EQ(commands_.Listing().Lines(), expected);
    EXPECT_EQ(RowOf(Listing(), name), -1);

    // No line is selected afterwards.
    EXPECT_EQ(commands_.SelectedLine(), KeyListCommands::kNoLine);
    EXPECT_EQ(commands_.DeleteKey(), std::nullopt);
    EXPECT_EQ(ui_.Shown().last(), kClickFirst);
    EXPECT_EQ(StoreEntries().size(), 4);
}

TEST_F(KeyListCommandsTest, CancelKeepsFileAndList)
{
    const int carol = RowOf(listing_, QStringLiteral("carol"));
    const QByteArray before = ReadBytes(Path(".UserKeys/carol"));
    ui_.answers = {FlowUi::Answer::Other};
    commands_.ClickLine(carol);
    EXPECT_EQ(commands_.DeleteKey(), std::nullopt);
    EXPECT_EQ(ui_.Shown(), QStringList{kDeleteKeyQuestion.arg(QStringLiteral("carol"))});
    EXPECT_EQ(ReadBytes(Path(".UserKeys/carol")), before);
    // Still readable by its owner only, so the cancelled deletion has not loosened the file's mode
    // either.
    EXPECT_EQ(ModeOf(Path(".UserKeys/carol")), 0400u);
    EXPECT_EQ(commands_.Listing().Lines(), lines_);
    EXPECT_EQ(commands_.SelectedLine(), KeyListCommands::kNoLine);
}

TEST_F(KeyListCommandsTest, LinesWithoutAWholeKeyNameAreNoSelection)
{
    // Files the listing shows whose line gives no key name of their own: a
    // name outside the rule, and "my key" beside a real key "my".
    WriteBytes(Path(".UserKeys/UserPeer1.txt"), "alice/bob");
    WriteBytes(Path(".UserKeys/my key"), "x");
    AddPeer(QStringLiteral("my"), HexKey(3));
    LoadListing();
    const QStringList entries = StoreEntries();
    // The five keys from SetUp and the three files added here.
    ASSERT_EQ(entries.size(), 8);

    // A name read only up to the first space would turn "my key" into "my" and delete the real key
    // of that name. The line must therefore count as no selection.
    int myKey = -1;
    for (int i = 1; i < lines_.size(); ++i)
        if (lines_.at(i).startsWith(QStringLiteral("my key "))) myKey = i;
    ASSERT_GT(myKey, 0);
    for (const int line :
         {RowOf(listing_, QStringLiteral("UserPeer1.txt")), myKey, static_cast<int>(lines_.size())}) {
        ui_.log.clear();
        commands_.ClickLine(line);
        EXPECT_EQ(commands_.DeleteKey(), std::nullopt) << line;
        EXPECT_EQ(ui_.log, QStringList{QStringLiteral("notice:") + kClickFirst}) << line;
    }
    EXPECT_EQ(StoreEntries(), entries);
    EXPECT_EQ(commands_.Listing().Lines(), lines_);
}

TEST_F(KeyListCommandsTest, AFailedDeletionNamesTheFileAndKeepsTheLineWhileTheFileStays)
{
    const int eve = RowOf(listing_, QStringLiteral("eve"));
    struct Row {
        const char* what;
        bool fileStays;
    };
    // The key went away behind the dialog's back, or became a folder.
    for (const Row& row : {Row{"gone", false}, Row{"folder", true}}) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(QFile::remove(Path(".UserKeys/eve")));
        if (row.fileStays) {
            ASSERT_TRUE(QDir().mkdir(Path(".UserKeys/eve")));
        }
        // The pass for the missing file drops eve's line from the commands' list, so each pass
        // begins with the full listing again.
        commands_.SetListing(listing_);
        ui_.answers = {FlowUi::Answer::First};
        commands_.ClickLine(eve);
        // Caught by hand because the message is checked too: it has to name the file concerned.
        try {
            commands_.DeleteKey();
            ADD_FAILURE() << "no DeskError";
        } catch (const DeskError& e) {
            EXPECT_TRUE(e.Message().contains(Path(".UserKeys/eve"))) << e.what();
        }
        QStringList expected = lines_;
        // With the file gone its line goes too, despite the error. With a folder in its place the
        // line stays, because something by that name is still there.
        if (!row.fileStays) expected.removeAt(eve);
        EXPECT_EQ(commands_.Listing().Lines(), expected);
        EXPECT_EQ(commands_.SelectedLine(), KeyListCommands::kNoLine);
        if (row.fileStays) {
            ASSERT_TRUE(QDir().rmdir(Path(".UserKeys/eve")));
        }
        // Puts a file back under that name, since the next pass starts by removing it and asserts
        // that this works.
        WriteBytes(Path(".UserKeys/eve"), "restored for the next row");
    }
}

} // namespace
