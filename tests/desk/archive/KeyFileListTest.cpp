// Which files the archive takes: only plain regular files whose names do
// not begin with "."; everything else stays as it is through sealing and
// unsealing (neither archived nor scrubbed nor deleted).
#include "archive/KeyFileList.h"
#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"
#include "archive/KeyZip.h"

#include "base/DeskError.h"
#include "base/SecretBytes.h"

#include "ArchiveTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace desk;
using namespace archivetest;

class KeyFileListTest : public KeyDirTest {
protected:
    // Beside the keys: a hidden file, a folder with a file, links to a key,
    // to a file outside and to nothing, and a pipe.
    void AddOthers()
    {
        // Each entry tries a different way for a file to be taken by mistake: by its name, by
        // walking into a folder, by following a link, or by opening whatever is there.
        WriteBytes(KeyPath(".hidden"), "hidden");
        ASSERT_TRUE(QDir().mkpath(KeyPath("sub")));
        WriteBytes(KeyPath("sub/inner"), "inner");
        WriteBytes(Path("outside"), "outside");
        // The target is relative, so it resolves from the key directory itself. Following this
        // link would take the same key a second time under another name.
        ASSERT_EQ(::symlink("key-0", QFile::encodeName(KeyPath("link-to-key")).constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(Path("outside")).constData(),
                            QFile::encodeName(KeyPath("link-outside")).constData()),
                  0);
        ASSERT_EQ(::symlink("nowhere", QFile::encodeName(KeyPath("dangling")).constData()), 0);
        // Opening a pipe for reading blocks until a writer appears, so code that opened entries
        // before checking their type would hang here instead of failing.
        ASSERT_EQ(::mkfifo(QFile::encodeName(KeyPath("pipe")).constData(), 0600), 0);
    }
    void ExpectOthersUntouched()
    {
        EXPECT_EQ(ReadBytes(KeyPath(".hidden")), "hidden");
        EXPECT_EQ(ReadBytes(KeyPath("sub/inner")), "inner");
        EXPECT_EQ(ReadBytes(Path("outside")), "outside");
        EXPECT_EQ(QFile::symLinkTarget(KeyPath("link-outside")), Path("outside"));
        // isSymLink() looks at the link itself; an existence check would follow it to the absent
        // target and report false.
        EXPECT_TRUE(QFileInfo(KeyPath("dangling")).isSymLink());
        struct stat st {};
        // lstat() reads only the metadata, so the pipe is checked without being opened.
        ASSERT_EQ(::lstat(QFile::encodeName(KeyPath("pipe")).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    const QStringList others_{".hidden", "dangling", "link-outside", "link-to-key", "pipe", "sub"};
};

TEST_F(KeyFileListTest, OnlyPlainVisibleRegularFilesAreListed)
{
    const auto keys = WriteKeySet(3);
    AddOthers();
    WriteBytes(KeyPath("archive.zip"), "old zip");
    WriteBytes(KeyPath("archive.asc"), "old archive");

    // The keys come from the map in ascending order and the lists are compared whole, so this also
    // fixes the order of the result. Names are appended directly, which needs keyDir_ to end with
    // a slash.
    QStringList expected;
    for (const QString& name : keys.keys())
        expected << keyDir_ + name;
    EXPECT_EQ(ListKeyFiles(keyDir_), expected);
}

TEST_F(KeyFileListTest, OtherEntriesOutliveSealingAndUnsealing)
{
    const auto keys = WriteKeySet(3);
    AddOthers();
    KeyArchive archive(keyDir_);
    ASSERT_TRUE(SealKeyDirectory(archive, Secret("pw")).isEmpty());
    EXPECT_EQ(Names(keyDir_), Sorted(QStringList(others_) << "archive.asc"));
    ExpectOthersUntouched();

    QByteArray zip;
    ASSERT_TRUE(OracleDecrypt("pw", ReadBytes(archive.AscPath()), zip));
    QStringList entryNames;
    for (const ZipEntry& entry : PythonReadZip(zip))
        entryNames << EntryBaseName(entry.name);
    // Equal lists mean that no other entry slipped in and no key is there twice, as key-0 would be
    // if its link were followed.
    EXPECT_EQ(entryNames, keys.keys());

    ASSERT_EQ(UnsealKeyDirectory(archive, Secret("pw")).decrypted, Decrypted::Done);
    ExpectKeys(keys);
    EXPECT_EQ(Names(keyDir_), Sorted(QStringList(others_) << keys.keys()));
    ExpectOthersUntouched();
}

TEST_F(KeyFileListTest, UnreadableFolderOrUnstorableNameIsAnError)
{
    EXPECT_THROW(ListKeyFiles(Path("no such folder/")), DeskError);
    WriteBytes(KeyPath(QFile::decodeName("ok")), "ok");
    // The byte 0xff never occurs in UTF-8, so this name has no QString that leads back to the
    // file. It is therefore built as bytes and created with open(). The valid file beside it shows
    // that one such name fails the whole listing rather than being left out.
    const QByteArray badName = QFile::encodeName(keyDir_) + "bad\xff";
    ASSERT_EQ(::close(::open(badName.constData(), O_CREAT | O_WRONLY, 0600)), 0);
    EXPECT_THROW(ListKeyFiles(keyDir_), DeskError);
}

} // namespace
