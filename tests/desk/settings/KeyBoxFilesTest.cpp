// The key boxes' files as the close writes them: the old file stays whole
// and the failure names the file, whatever step of the write fails, on a
// disk that is really full and past the file size limit.
#include "settings/KeyBoxFiles.h"
#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "settings/SettingsTexts.h"

#include "FlowsTestSupport.h"
#include "SkipUnlessCi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

using namespace desk;
using namespace flowstest;

using KeyBoxFilesTest = ProgramDirTest;

const QStringList kOldLines = {"alice/bob", "alice/carol"};
const QByteArray kOldBytes = "alice/bob\r\nalice/carol\r\n";
// Longer than the old content, so no write of it fits where the old one did.
const QStringList kNewLines = {QString(2000, u'n'), "alice/dave"};

void ExpectWriteError(const QString& path, const QString& reason)
{
    try {
        WriteKeyBoxFile(path, kNewLines);
        ADD_FAILURE() << "no error writing " << path.toStdString();
    } catch (const DeskError& error) {
        EXPECT_EQ(error.Message(), kFileErrorText.arg(QStringLiteral("write"), path, reason));
    }
}

TEST_F(KeyBoxFilesTest, WriteReplacesTheLinesAndKeepsTheMode)
{
    const QString path = KeyBoxFilePath(0);
    WriteKeyBoxFile(path, kOldLines);
    EXPECT_EQ(ReadBytes(path), kOldBytes);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(Path(".UserKeys")), 0700u);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    WriteKeyBoxFile(path, kNewLines);
    EXPECT_EQ(ReadKeyBoxFile(path), kNewLines);
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(EntriesOf(Path(".UserKeys")), QStringList{"UserPeer1.txt"});
}

TEST_F(KeyBoxFilesTest, WriteThatFailsAtAnyStepKeepsTheOldFileWhole)
{
    using durable::Step;
    const QString path = KeyBoxFilePath(0);
    for (const Step step : {Step::Create, Step::Write, Step::Flush, Step::Close, Step::Rename}) {
        WriteKeyBoxFile(path, kOldLines);
        ScopedFault fault(step, QStringLiteral("UserPeer1.txt"));
        ExpectWriteError(path, qt_error_string(ENOSPC));
        EXPECT_EQ(fault.Hits(), 1) << int(step);
        EXPECT_EQ(ReadBytes(path), kOldBytes) << int(step);
        EXPECT_EQ(EntriesOf(Path(".UserKeys")), QStringList{"UserPeer1.txt"}) << int(step);
    }
    // Past the rename only the folder's flush is left: the new file is
    // whole, and its failure is told all the same.
    ScopedFault fault(Step::FlushDirectory, QStringLiteral(".UserKeys"));
    ExpectWriteError(path, qt_error_string(ENOSPC));
    EXPECT_EQ(ReadKeyBoxFile(path), kNewLines);
}

TEST_F(KeyBoxFilesTest, KeyDirectoryThatCannotBeCreatedIsNamedAndNothingIsWritten)
{
    const QString dir = Path(".UserKeys");
    ASSERT_TRUE(QDir(dir).removeRecursively());
    ScopedFault fault(durable::Step::MakeDirectory, QStringLiteral(".UserKeys"));
    try {
        WriteKeyBoxFile(KeyBoxFilePath(0), kNewLines);
        ADD_FAILURE() << "no error creating " << dir.toStdString();
    } catch (const DeskError& error) {
        EXPECT_EQ(error.Message(),
                  kCreateFolderErrorText.arg(dir, QString::fromLocal8Bit(std::strerror(ENOSPC))));
    }
    EXPECT_EQ(fault.Hits(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir));
}

TEST_F(KeyBoxFilesTest, FileSizeLimitKeepsTheOldFileWhole)
{
    const QString path = KeyBoxFilePath(1);
    WriteKeyBoxFile(path, kOldLines);
    // Past the limit a write fails with EFBIG instead of the signal.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ExpectWriteError(path, qt_error_string(EFBIG));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadBytes(path), kOldBytes);
    EXPECT_EQ(EntriesOf(Path(".UserKeys")), QStringList{"UserPeer2.txt"});
}

// A small tmpfs mounted on the key directory, unmounted when the test ends.
class SmallDisk {
public:
    explicit SmallDisk(const QString& dir) : dir_(QFile::encodeName(dir))
    {
        mounted_ = ::mount("tmpfs", dir_.constData(), "tmpfs", 0, "size=64k,mode=0700") == 0;
        if (!mounted_) error_ = errno;
    }
    ~SmallDisk()
    {
        if (mounted_) ::umount2(dir_.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }
    int Error() const { return error_; }

private:
    QByteArray dir_;
    bool mounted_ = false;
    int error_ = 0;
};

TEST_F(KeyBoxFilesTest, FullDiskKeepsTheOldFileWhole)
{
    ASSERT_TRUE(QDir().mkpath(Path(".UserKeys")));
    SmallDisk disk(Path(".UserKeys"));
    if (!disk.Mounted())
        SKIP_UNLESS_CI("no tmpfs could be mounted here (" << std::strerror(disk.Error())
                                                          << "); mounting one needs root");
    const QString path = KeyBoxFilePath(0);
    WriteKeyBoxFile(path, kOldLines);
    // Fill the disk to its last byte.
    QFile filler(Path(".UserKeys/.filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("f", 1) == 1) {
    }
    filler.close();

    ExpectWriteError(path, qt_error_string(ENOSPC));
    EXPECT_EQ(ReadBytes(path), kOldBytes);
    EXPECT_EQ(EntriesOf(Path(".UserKeys")), (QStringList{".filler", "UserPeer1.txt"}));

    // With room again the write goes through.
    ASSERT_TRUE(QFile::remove(Path(".UserKeys/.filler")));
    WriteKeyBoxFile(path, kNewLines);
    EXPECT_EQ(ReadKeyBoxFile(path), kNewLines);
}

} // namespace
