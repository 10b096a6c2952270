#include "base/WorkFiles.h"
#include "base/DeskError.h"
#include "base/WorkFileNames.h"

#include "FlowsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

namespace {

using namespace desk;
using namespace flowstest;

using WorkFilesTest = ProgramDirTest;

// The message carries the file name and the system's description.
void ExpectErrorNames(const std::function<void()>& call, const QString& path, int error)
{
    try {
        call();
        ADD_FAILURE() << "no DeskError for " << path.toStdString();
    } catch (const DeskError& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.what();
        EXPECT_TRUE(e.Message().contains(qt_error_string(error))) << e.what();
    }
}

TEST_F(WorkFilesTest, WriteAndReadKeepEveryByte)
{
    const QByteArray bytes("line\r\nnext\rnul\0\xff end\n", 21);
    WriteWorkFile(Path(workfile::kMessageOut), bytes);
    EXPECT_EQ(ReadWorkFile(Path(workfile::kMessageOut)), bytes);

    // A shorter write replaces the whole old content.
    WriteWorkFile(Path(workfile::kMessageOut), "ab");
    EXPECT_EQ(ReadWorkFile(Path(workfile::kMessageOut)), QByteArray("ab"));
    WriteWorkFile(Path(workfile::kMessageOut), QByteArray());
    EXPECT_EQ(WorkFileSize(Path(workfile::kMessageOut)), 0);
}

TEST_F(WorkFilesTest, CommandFileHoldsTheLineAndNoLineEnd)
{
    const QString line = QStringLiteral("sealtool.exe seal -from alice -to bob <MessageOut.txt >sealout.txt");
    WriteBytes(Path(workfile::kSealCommand), "an older and much longer command line\r\n");
    EXPECT_TRUE(WriteCommandFile(Path(workfile::kSealCommand), line));
    const QByteArray written = ReadBytes(Path(workfile::kSealCommand));
    EXPECT_EQ(written, line.toUtf8());
    EXPECT_EQ(written.back(), 't');
}

TEST_F(WorkFilesTest, CommandFileFailureIsOnlyAnAnswer)
{
    EXPECT_FALSE(WriteCommandFile(Path("Missing/xseal.bat"), QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(Path("Missing/xseal.bat")));
}

TEST_F(WorkFilesTest, NewFilesAreOwnerOnlyWhateverTheUmask)
{
    ScopedUmask open(0);
    WriteWorkFile(Path(workfile::kMessageIn), "secret");
    ASSERT_TRUE(WriteCommandFile(Path(workfile::kCreateCommand),
                                 QStringLiteral("sealtool.exe new-identity -name a")));
    CopyWorkFile(Path(workfile::kMessageIn), Path(workfile::kMessage));
    for (const char* name : {"MessageIn.txt", "System/xcreate.bat", "Message.txt"})
        EXPECT_EQ(ModeOf(Path(name)), 0600u) << name;
}

TEST_F(WorkFilesTest, FailuresNameTheFileAndTheReason)
{
    ExpectErrorNames([&] { ReadWorkFile(Path(workfile::kListKeys)); }, Path(workfile::kListKeys), ENOENT);
    ExpectErrorNames([&] { ReadLines(Path(workfile::kListKeys)); }, Path(workfile::kListKeys), ENOENT);
    ExpectErrorNames([&] { WriteWorkFile(Path("Missing/MessageOut.txt"), "x"); },
                     Path("Missing/MessageOut.txt"), ENOENT);
    WriteBytes(Path("plain"), "x");
    ExpectErrorNames([&] { WriteWorkFile(Path("plain/MessageOut.txt"), "x"); }, Path("plain/MessageOut.txt"),
                     ENOTDIR);
    ExpectErrorNames([&] { CopyWorkFile(Path("absent.txt"), Path(workfile::kMessageOut)); },
                     Path("absent.txt"), ENOENT);
    ExpectErrorNames([&] { CopyWorkFile(Path("plain"), Path("Missing/x")); }, Path("Missing/x"), ENOENT);
    EXPECT_FALSE(QFile::exists(Path(workfile::kMessageOut)));
}

TEST_F(WorkFilesTest, SizeIsTheWhole64BitLength)
{
    EXPECT_EQ(WorkFileSize(Path(workfile::kMessage)), -1);
    EXPECT_EQ(WorkFileSize(Path("System")), -1);
    WriteBytes(Path(workfile::kMessage), "");
    EXPECT_EQ(WorkFileSize(Path(workfile::kMessage)), 0);
    WriteBytes(Path(workfile::kMessage), "0123456789");
    EXPECT_EQ(WorkFileSize(Path(workfile::kMessage)), 10);

    // Sparse files: no disk is used. 2 GiB + 1 read as 32 bits is negative,
    // 4 GiB is zero ("empty"); both are plain sizes here.
    const qint64 gib = qint64(1) << 30;
    for (const qint64 size : {2 * gib + 1, 4 * gib, 5 * gib + 7}) {
        QFile file(Path(workfile::kMessage));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(size));
        file.close();
        EXPECT_EQ(WorkFileSize(Path(workfile::kMessage)), size);
    }
}

TEST_F(WorkFilesTest, CopyOfSeveralMiBIsExact)
{
    QByteArray bytes(5 * 1024 * 1024 + 123, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char& c : bytes)
        c = static_cast<char>(rng.bounded(256));
    WriteBytes(Path("chosen file.bin"), bytes);
    // The target held more before: the copy leaves exactly the source.
    WriteBytes(Path(workfile::kMessageOut), QByteArray(6 * 1024 * 1024, 'x'));

    CopyWorkFile(Path("chosen file.bin"), Path(workfile::kMessageOut));
    EXPECT_EQ(ReadBytes(Path(workfile::kMessageOut)), bytes);

    // A copy onto itself keeps the content instead of truncating it first.
    CopyWorkFile(Path(workfile::kMessageOut), Path(workfile::kMessageOut));
    EXPECT_EQ(ReadBytes(Path(workfile::kMessageOut)), bytes);
}

TEST_F(WorkFilesTest, CopyReportsProgressAndReadsFilesWithoutASize)
{
    // Larger than the kernel's pieces: progress grows to the whole.
    const QByteArray bytes(9 * 1024 * 1024 + 5, 'b');
    WriteBytes(Path("big.bin"), bytes);
    std::vector<qint64> seen;
    CopyWorkFile(Path("big.bin"), Path(workfile::kMessageOut), [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, bytes.size());
        seen.push_back(done);
    });
    EXPECT_EQ(ReadBytes(Path(workfile::kMessageOut)), bytes);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), bytes.size());

    // A file that reports no size still has its content copied.
    CopyWorkFile(QStringLiteral("/proc/self/status"), Path(workfile::kMessageOut));
    EXPECT_TRUE(ReadBytes(Path(workfile::kMessageOut)).startsWith("Name:"));
}

TEST_F(WorkFilesTest, LinesEndAtLfCrLfOrCr)
{
    const struct {
        QByteArray text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\r\nb\r\n", {"a", "", "b"}},
        {"NAME  KIND      PUBLIC KEY\nx  peer\n", {"NAME  KIND      PUBLIC KEY", "x  peer"}},
    };
    for (const auto& c : cases) {
        WriteBytes(Path(workfile::kListKeys), c.text);
        EXPECT_EQ(ReadLines(Path(workfile::kListKeys)), c.lines) << c.text.toStdString();
    }
}

} // namespace
