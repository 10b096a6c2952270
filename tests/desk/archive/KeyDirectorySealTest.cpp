// The sealing and unsealing of the key directory: round trips with modes,
// wrong passwords, leftovers of an interrupted run, an archive that is
// already there, read-only key files (run as an ordinary user when the
// suite runs as root), and plain files that fail after sealing.
#include "archive/KeyDirectorySeal.h"
#include "archive/KeyArchive.h"
#include "base/DurableFiles.h"

#include "base/DeskError.h"
#include "base/SecretBytes.h"

#include "ArchiveTestSupport.h"

#include <QFile>

#include <cerrno>

namespace {

using namespace desk;
using namespace archivetest;

// Runs sealing and unsealing on real files and judges them by the names, bytes and modes left in
// the directory. Some tests also install a fault hook to record file steps or make one fail.
class KeyDirectorySealTest : public KeyDirTest {
protected:
    void TearDown() override
    {
        // The hooks capture the fixture or locals of a test by reference, so one left installed
        // could be called after those are gone.
        durable::detail::SetFaultHook({});
        KeyDirTest::TearDown();
    }
};

TEST_F(KeyDirectorySealTest, SealThenUnsealGivesEveryKeyBackWithItsMode)
{
    RunAsOrdinaryUser(Root(), [this] {
        const auto keys = WriteKeySet(5);
        KeyArchive archive(keyDir_);
        // The returned list names plain files that could not be cleared away; an empty one means
        // that only the archive should remain.
        ASSERT_EQ(SealKeyDirectory(archive, Secret("pw")), QStringList());
        EXPECT_EQ(Names(keyDir_), QStringList{"archive.asc"});
        EXPECT_EQ(ModeOf(archive.AscPath()), 0600u);

        // A stale read-only copy of a key is replaced by the sealed one.
        WriteBytes(KeyPath("key-0"), "stale", 0400);
        const Unsealed unsealed = UnsealKeyDirectory(archive, Secret("pw"));
        EXPECT_EQ(unsealed.decrypted, Decrypted::Done);
        EXPECT_EQ(unsealed.cleanupFailures, QStringList());
        ExpectKeys(keys);
        // Equality also shows that archive.asc and the temporary files are gone after unsealing.
        // Map keys come out sorted, as Names does.
        EXPECT_EQ(Names(keyDir_), keys.keys());
        EXPECT_EQ(ModeOf(KeyPath("key-0")), 0400u);
        EXPECT_EQ(ModeOf(KeyPath("UserPeer1.txt")), 0600u);
    });
}

TEST_F(KeyDirectorySealTest, WrongPasswordLeavesTheDirectorySealed)
{
    WriteKeySet(2);
    KeyArchive archive(keyDir_);
    SealKeyDirectory(archive, Secret("pw"));
    const QByteArray sealed = ReadBytes(archive.AscPath());
    // The passwords differ in case only, so this also shows that case counts.
    EXPECT_EQ(UnsealKeyDirectory(archive, Secret("PW")).decrypted, Decrypted::WrongPassword);
    EXPECT_EQ(Names(keyDir_), QStringList{"archive.asc"});
    EXPECT_EQ(ReadBytes(archive.AscPath()), sealed);
}

TEST_F(KeyDirectorySealTest, LeftoversOfAnInterruptedRunAreRemovedFirst)
{
    RunAsOrdinaryUser(Root(), [this] {
        const auto keys = WriteKeySet(2);
        const QStringList leftovers{"archive.zip", ".archive-part-0", ".archive-part-asc",
                                    ".archive-part-retired"};
        // Read-only leftovers, so clearing them must not depend on being able to open them for
        // writing.
        for (const QString& name : leftovers)
            WriteBytes(KeyPath(name), "left over", 0400);
        KeyArchive archive(keyDir_);
        ASSERT_EQ(SealKeyDirectory(archive, Secret("pw")), QStringList());
        EXPECT_EQ(Names(keyDir_), QStringList{"archive.asc"});

        // Planted a second time because unsealing has to clear them as well as sealing.
        for (const QString& name : leftovers)
            WriteBytes(KeyPath(name), "left over", 0400);
        ASSERT_EQ(UnsealKeyDirectory(archive, Secret("pw")).decrypted, Decrypted::Done);
        // Nothing of the leftovers was archived.
        EXPECT_EQ(Names(keyDir_), keys.keys());
        ExpectKeys(keys);
    });
}

TEST_F(KeyDirectorySealTest, UnreadableKeyFileStopsTheSealingBeforeAnythingIsDeleted)
{
    RunAsOrdinaryUser(Root(), [this] {
        const auto keys = WriteKeySet(3);
        // Mode 0000 keeps even the owner from reading, but not root, which is why the body runs as
        // an ordinary user.
        WriteBytes(KeyPath("locked"), "cannot be read", 0000);
        KeyArchive archive(keyDir_);
        try {
            SealKeyDirectory(archive, Secret("pw"));
            ADD_FAILURE() << "sealed";
        } catch (const DeskError& error) {
            EXPECT_TRUE(error.Message().contains(KeyPath("locked"))) << error.Message().toStdString();
        }
        ExpectKeys(keys);
        // The full list shows that neither an archive nor a temporary file stayed behind, and that
        // the unreadable file itself was kept.
        EXPECT_EQ(Names(keyDir_), Sorted(QStringList(keys.keys()) << "locked"));
    });
}

TEST_F(KeyDirectorySealTest, AnArchiveAlreadyThereIsNeverReplaced)
{
    // A sealed directory that this run did not open (its settings were
    // lost, say), and new plain files beside it.
    WriteKeySet(3);
    KeyArchive archive(keyDir_);
    SealKeyDirectory(archive, Secret("old"));
    const QByteArray sealed = ReadBytes(archive.AscPath());
    // One new file reuses a name that is inside the archive and the other does not; sealing over
    // the archive would lose the old keys.
    WriteBytes(KeyPath("UserPeer1.txt"), "new box");
    WriteBytes(KeyPath("new-key"), "new key", 0400);

    EXPECT_THROW(SealKeyDirectory(archive, Secret("new")), DeskError);
    EXPECT_EQ(ReadBytes(archive.AscPath()), sealed);
    EXPECT_EQ(Names(keyDir_), (QStringList{"UserPeer1.txt", "archive.asc", "new-key"}));
    EXPECT_EQ(ReadBytes(KeyPath("new-key")), "new key");
}

TEST_F(KeyDirectorySealTest, EachKeyFileIsMadeWritableForItsOwnerBeforeItsScrub)
{
    const auto keys = WriteKeySet(3);
    QStringList steps;
    // The hook notes each step as its number and the file name without the directory. Returning 0
    // lets the step go ahead.
    durable::detail::SetFaultHook([&](durable::Step step, const QString& path) {
        if (step == durable::Step::SetMode || step == durable::Step::Scrub || step == durable::Step::Remove)
            steps << QStringLiteral("%1 %2").arg(int(step)).arg(path.mid(keyDir_.size()));
        return 0;
    });
    KeyArchive archive(keyDir_);
    SealKeyDirectory(archive, Secret("pw"));
    for (const QString& name : keys.keys()) {
        const bool readOnly = name.startsWith(QLatin1String("key-"));
        const qsizetype mode =
            steps.indexOf(QStringLiteral("%1 %2").arg(int(durable::Step::SetMode)).arg(name));
        const qsizetype scrub =
            steps.indexOf(QStringLiteral("%1 %2").arg(int(durable::Step::Scrub)).arg(name));
        const qsizetype remove =
            steps.indexOf(QStringLiteral("%1 %2").arg(int(durable::Step::Remove)).arg(name));
        // UserPeer1.txt is already writable, so no SetMode step is expected for it and its index
        // is -1.
        EXPECT_EQ(mode >= 0, readOnly) << name.toStdString();
        // This also proves that the scrub took place: mode is at least -1, so a missing scrub,
        // also -1, would fail. The next check does the same for the removal.
        EXPECT_LT(mode, scrub) << name.toStdString();
        EXPECT_LT(scrub, remove) << name.toStdString();
    }
}

TEST_F(KeyDirectorySealTest, PlainFileThatFailsAfterSealingIsReportedAndTheRestGoOn)
{
    const auto keys = WriteKeySet(4);
    // A nonzero result is the error the step fails with. Only the removal of key-1 is hit, so its
    // scrub still runs.
    durable::detail::SetFaultHook([this](durable::Step step, const QString& path) {
        return step == durable::Step::Remove && path == KeyPath("key-1") ? EIO : 0;
    });
    KeyArchive archive(keyDir_);
    const QStringList failures = SealKeyDirectory(archive, Secret("pw"));
    // Unsealing has to replace key-1 and remove files, so the fault must be gone by then.
    durable::detail::SetFaultHook({});
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(KeyPath("key-1"))) << failures[0].toStdString();
    // Scrubbed but not removed; every other plain file is gone.
    EXPECT_EQ(Names(keyDir_), (QStringList{"archive.asc", "key-1"}));
    // An empty file shows that the scrub had already cleared the content when the removal failed.
    EXPECT_EQ(ReadBytes(KeyPath("key-1")), QByteArray());

    // The emptied key-1 must give way to the sealed copy, so the failed removal costs no key.
    ASSERT_EQ(UnsealKeyDirectory(archive, Secret("pw")).decrypted, Decrypted::Done);
    ExpectKeys(keys);
    EXPECT_EQ(Names(keyDir_), Sorted(keys.keys()));
}

} // namespace
