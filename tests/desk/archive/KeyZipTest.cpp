// The ZIP of the key directory, read and written by another reader
// (python3's zipfile): entry names, data, compression, times and modes; the
// restore by base name, archives made on Windows included; names that must
// not be restored; damaged archives.
#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"

#include "base/DeskError.h"
#include "base/SecretBytes.h"

#include "ArchiveTestSupport.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace desk;
using namespace archivetest;

// Sets access and modification time alike, with no nanoseconds. Explicit times need ownership of
// the file, not write permission, so this works on a 0400 key too. A failed ASSERT leaves only
// this function; the calling test runs on.
void SetTime(const QString& path, std::time_t when)
{
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class KeyZipTest : public KeyDirTest {
protected:
    // archive.asc made without the code under test.
    void SealWithOracle(const QList<ZipEntry>& entries)
    {
        // Replaces any archive.asc already in the key directory, so a test can call this once per
        // case.
        WriteBytes(KeyPath(QStringLiteral("archive.asc")), OracleEncrypt("pw", PythonWriteZip(entries)));
    }
    // Unseals and expects it to fail, naming archive.asc, with archive.asc kept.
    void ExpectRefused()
    {
        // Taken before the attempt, so the comparison below proves that the refused archive is
        // still there byte for byte and can be tried again.
        const QByteArray sealed = ReadBytes(KeyPath(QStringLiteral("archive.asc")));
        KeyArchive archive(keyDir_);
        try {
            UnsealKeyDirectory(archive, Secret("pw"));
            ADD_FAILURE() << "restored";
        } catch (const DeskError& error) {
            EXPECT_TRUE(error.Message().contains(archive.AscPath())) << error.Message().toStdString();
        }
        EXPECT_EQ(ReadBytes(archive.AscPath()), sealed);
        // The ZIP holds the keys in plain form, so a refused restore must not leave it behind.
        EXPECT_FALSE(Exists(archive.ZipPath()));
    }
};

TEST_F(KeyZipTest, AnotherReaderFindsEveryFileUnderItsFullPath)
{
    const std::time_t when = 1700000000; // an even second: ZIP times have 2-second steps
    // A QMap iterates in key order, whatever order is written here: alice, bob, empty, schlüssel.
    // The checks below rely on it when they pair entry i with the i-th file and look up alice as
    // entry 0 and bob as entry 1.
    const QMap<QString, QByteArray> files{
        {QStringLiteral("alice"), QByteArray(2000, 'a')}, // deflates well
        {QStringLiteral("bob"), Pattern(5, 2000)},        // does not
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("schlüssel"), "ü"},
    };
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Two different modes, so that an archive giving every entry the same mode would fail. The
        // time is set after the write, because writing changes the modification time.
        WriteBytes(KeyPath(it.key()), it.value(), it.key() == QLatin1String("alice") ? 0400 : 0640);
        SetTime(KeyPath(it.key()), when);
    }
    KeyArchive archive(keyDir_);
    archive.ArchiveKeyFiles();
    EXPECT_EQ(ModeOf(archive.ZipPath()), 0600u);

    const QList<ZipEntry> entries = PythonReadZip(ReadBytes(archive.ZipPath()));
    ASSERT_EQ(entries.size(), files.size());
    int i = 0;
    for (auto it = files.begin(); it != files.end(); ++it, ++i) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(entries[i].name, keyDir_ + it.key()); // absolute, UTF-8, in name order
        EXPECT_TRUE(entries[i].name.startsWith(QLatin1Char('/')));
        EXPECT_EQ(entries[i].data, it.value());
        // Host system 3 is Unix in the ZIP format; it tells a reader that the entry's attributes
        // carry a Unix mode.
        EXPECT_EQ(entries[i].system, 3);
        // The file type bit is stored along with the permissions: alice, a regular file with 0400,
        // must give 0100400.
        EXPECT_EQ(entries[i].mode, int(S_IFREG | ModeOf(KeyPath(it.key()))));
        EXPECT_EQ(entries[i].time, when);
    }
    EXPECT_EQ(entries[0].method, 8); // alice: deflated
    EXPECT_EQ(entries[1].method, 0); // bob: stored, deflate would not shrink it
}

TEST_F(KeyZipTest, EmptyKeyDirectoryMakesAValidEmptyArchive)
{
    KeyArchive archive(keyDir_);
    archive.ArchiveKeyFiles();
    EXPECT_TRUE(PythonReadZip(ReadBytes(archive.ZipPath())).isEmpty());
    // Removed so that sealing starts from a directory with nothing in it.
    QFile::remove(archive.ZipPath());

    EXPECT_TRUE(SealKeyDirectory(archive, Secret("pw")).isEmpty());
    // An empty directory is still sealed to an archive.asc, and unsealing it counts as done rather
    // than as damage.
    EXPECT_EQ(Names(keyDir_), QStringList{QStringLiteral("archive.asc")});
    EXPECT_EQ(UnsealKeyDirectory(archive, Secret("pw")).decrypted, Decrypted::Done);
    EXPECT_EQ(Names(keyDir_), QStringList());
}

TEST_F(KeyZipTest, ArchiveMadeOnWindowsRestoresByBaseNameIntoThisKeyDirectory)
{
    const QString windows = QStringLiteral("C:\\Users\\ann\\SealDesk\\.UserKeys\\");
    // The last three values are the compression method, the host system and the mode; -1 stands
    // for an entry without a Unix mode. The names mix absolute Windows and Unix paths with ones
    // that climb out by "..", and of each only the part after the last separator of either kind
    // may count.
    SealWithOracle({
        {windows + QStringLiteral("alice"), "alice's key", 8, 0, -1},
        {windows + QStringLiteral("UserPeer1.txt"), "alice/bob\r\n", 0, 0, -1},
        {QStringLiteral("/home/old/place/.UserKeys/bob"), "bob's key", 8, 3, 0100400},
        {QStringLiteral("/home/old/place/.UserKeys/carol"), "carol's key", 8, 3, 0100644},
        {QStringLiteral("/home/old/place/.UserKeys/dave"), "dave's key", 8, 3, 0100000},
        {QStringLiteral("..\\..\\erin"), "erin's key", 8, 0, -1},
        {QStringLiteral("../../frank"), "frank's key", 8, 3, 0100400},
    });
    KeyArchive archive(keyDir_);
    ASSERT_EQ(UnsealKeyDirectory(archive, Secret("pw")).decrypted, Decrypted::Done);

    // Capital letters sort before small ones, hence UserPeer1.txt ahead of alice.
    EXPECT_EQ(Names(keyDir_),
              (QStringList{"UserPeer1.txt", "alice", "bob", "carol", "dave", "erin", "frank"}));
    EXPECT_EQ(ReadBytes(KeyPath("alice")), "alice's key");
    EXPECT_EQ(ReadBytes(KeyPath("UserPeer1.txt")), "alice/bob\r\n");
    // Owner bits of the entry; 0600 when the entry has none.
    EXPECT_EQ(ModeOf(KeyPath("alice")), 0600u);
    EXPECT_EQ(ModeOf(KeyPath("bob")), 0400u);
    // Group and other bits are dropped: 0644 keeps only its owner part, 0600.
    EXPECT_EQ(ModeOf(KeyPath("carol")), 0600u);
    // The entry's mode is 0100000, a regular file with no permission bits at all. Taken literally
    // it would give a key its owner cannot open, so 0600 applies here as well.
    EXPECT_EQ(ModeOf(KeyPath("dave")), 0600u);
    // Nothing was written where the names point (System/ is the sandbox's).
    EXPECT_EQ(Names(Dir()), (QStringList{".UserKeys", "System"}));
    EXPECT_FALSE(Exists(QStringLiteral("/home/old")));
}

TEST_F(KeyZipTest, NamesThatCannotBeRestoredStopTheWholeRestore)
{
    // Cut to the part after the last separator, each of these leaves nothing, "." or "..":
    // "/home/x/.UserKeys/" gives an empty name and "C:\x\.." gives "..".
    const char* names[] = {
        "", "/", "C:\\", "/home/x/.UserKeys/", ".", "..", "/home/x/..", "C:\\x\\..",
    };
    // Differs from the sealed alice, so the check below can tell an untouched file from a restored
    // one.
    WriteBytes(KeyPath("alice"), "plain alice", 0400);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The bad name stands between two good ones. A restore that wrote entries as it met them
        // would have replaced alice before noticing it, and one that merely skipped it would have
        // added bob; both must show as failures.
        SealWithOracle({{QStringLiteral("/x/.UserKeys/alice"), "sealed alice", 8, 3, 0100400},
                        {QString::fromUtf8(name), "data", 8, 3, 0100600},
                        {QStringLiteral("/x/.UserKeys/bob"), "sealed bob", 8, 3, 0100400}});
        ExpectRefused();
        EXPECT_EQ(Names(keyDir_), (QStringList{"alice", "archive.asc"}));
        EXPECT_EQ(ReadBytes(KeyPath("alice")), "plain alice");
        EXPECT_EQ(Names(Dir()), (QStringList{".UserKeys", "System"}));
    }
}

TEST_F(KeyZipTest, EntriesThatAreNoKeyFilesAreSkippedAndTheKeysComeBack)
{
    // Hidden names and the archive's own files, as an archive made beside a
    // leftover archive.asc holds them: skipped, told by name, and every key
    // restored.
    const QString odd[] = {
        QStringLiteral(".hidden"),
        QStringLiteral("C:\\x\\.archive-part-0"),
        QStringLiteral("/x/.UserKeys/archive.asc"),
        QStringLiteral("C:\\x\\archive.zip"),
    };
    // Puts the odd entries between alice and bob, so a restore that stopped at the first of them
    // would lack bob. The skipped names are compared as they stand in the archive, with their full
    // paths, not cut to base names.
    const auto check = [&](const QStringList& skipped) {
        QList<ZipEntry> entries{{QStringLiteral("/x/.UserKeys/alice"), "sealed alice", 8, 3, 0100400}};
        for (const QString& name : skipped)
            entries.append({name, "not a key", 8, 3, 0100600});
        entries.append({QStringLiteral("/x/.UserKeys/bob"), "sealed bob", 0, 3, 0100400});
        SealWithOracle(entries);
        KeyArchive archive(keyDir_);
        const Unsealed unsealed = UnsealKeyDirectory(archive, Secret("pw"));
        EXPECT_EQ(unsealed.decrypted, Decrypted::Done);
        EXPECT_EQ(unsealed.skippedEntries, skipped);
        EXPECT_EQ(Names(keyDir_), (QStringList{"alice", "bob"}));
        EXPECT_EQ(ReadBytes(KeyPath("alice")), "sealed alice");
        EXPECT_EQ(ReadBytes(KeyPath("bob")), "sealed bob");
        EXPECT_EQ(ModeOf(KeyPath("bob")), 0400u);
        EXPECT_EQ(Names(Dir()), (QStringList{".UserKeys", "System"}));
    };
    // Each name is tried alone first, so that a failure points to the one that caused it.
    for (const QString& name : odd) {
        SCOPED_TRACE(name.toStdString());
        check({name});
    }
    // All at once: each named once, in the archive's order.
    check(QStringList(std::begin(odd), std::end(odd)));
}

TEST_F(KeyZipTest, DamagedArchiveRestoresNothingAndKeepsArchiveAsc)
{
    // Stored without compression, so bob's data lies in the ZIP as it is and can be found and
    // altered there.
    const QByteArray good =
        PythonWriteZip({{QStringLiteral("/x/.UserKeys/alice"), Pattern(1, 3000), 0, 3, 0100400},
                        {QStringLiteral("/x/.UserKeys/bob"), Pattern(2, 3000), 0, 3, 0100400}});
    QByteArray badCrc = good;
    // One flipped bit in the data leaves every header intact; only the CRC-32 can reveal it. Alice
    // comes first and is sound, yet she must not be restored either.
    badCrc[good.indexOf(Pattern(2, 3000)) + 100] ^= 1; // bob's data, stored
    struct Case {
        const char* what;
        QByteArray zip;
    };
    // Cutting 30 bytes takes away the 22-byte end record that a ZIP reader looks for first, and
    // the tail of the central directory with it.
    const Case cases[] = {
        {"checksum mismatch", badCrc},
        {"cut short", good.left(good.size() - 30)},
        {"not a ZIP", Pattern(3, 500)},
        {"empty", {}},
    };
    // Every case is encrypted properly under the right password, so the refusal has to come from
    // reading the ZIP, not from decryption.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(KeyPath("alice"), "plain alice", 0400);
        WriteBytes(KeyPath("archive.asc"), OracleEncrypt("pw", c.zip));
        ExpectRefused();
        EXPECT_EQ(Names(keyDir_), (QStringList{"alice", "archive.asc"}));
        EXPECT_EQ(ReadBytes(KeyPath("alice")), "plain alice");
    }
}

} // namespace
