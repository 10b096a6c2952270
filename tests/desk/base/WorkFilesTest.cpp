/*
 * Exercises reading, writing, copying and measuring the work files, with emphasis on what is left
 * on disk after a failure. Two kinds of writing are told apart: ordinary work files are only
 * required to report an error, while command files and files chosen by the user must be replaced
 * whole or stay as they were. ScopedFault makes one named step of a write fail and counts its
 * hits; real obstacles such as a missing folder complete the picture. Each test works in its own
 * program folder and checks contents, modes and folder entries directly.
 */
#include "base/WorkFiles.h"
#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/ScrubFile.h"
#include "base/WorkFileNames.h"

#include "FlowsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

using namespace desk;
using namespace flowstest;

using WorkFilesTest = ProgramDirTest;

// The message carries the file name and the system's description.
void ExpectErrorNames(const std::function<void()>& call, const QString& path, int error)
{
    // ADD_FAILURE does not throw, so a call that wrongly succeeds is reported here and the test
    // goes on. An exception of another type is not caught and fails the test itself.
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
    // The explicit length 21 is needed because the text contains a NUL, at which a plain C string
    // would end. The mixed line ends show that no translation takes place.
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
    WriteCommandFile(Path(workfile::kSealCommand), line);
    const QByteArray written = ReadBytes(Path(workfile::kSealCommand));
    EXPECT_EQ(written, line.toUtf8());
    // The last character is the "t" of "sealout.txt"; a CR or LF added by the writer would stand
    // here instead.
    EXPECT_EQ(written.back(), 't');
}

// "Unable to write file "<path>": <reason>".
void ExpectWriteError(const std::function<void()>& call, const QString& path, const QString& reason)
{
    try {
        call();
        ADD_FAILURE() << "no DeskError for " << path.toStdString();
    } catch (const DeskError& e) {
        // Stricter than ExpectErrorNames: the whole message must match, so a temporary file's name
        // appearing in place of the path would fail.
        EXPECT_EQ(e.Message(), kFileErrorText.arg(QStringLiteral("write"), path, reason));
    }
}

// The two commands differ in the recipient alone, so a run after an unnoticed failure would seal
// for carol instead of bob.
const QByteArray kOlderCommand = "sealtool.exe seal -from alice -to carol <MessageOut.txt >sealout.txt";
const QString kNewCommand =
    QStringLiteral("sealtool.exe seal -from alice -to bob <MessageOut.txt >sealout.txt");

TEST_F(WorkFilesTest, CommandFileThatCannotBeWrittenIsAnErrorAndNeverHalfWritten)
{
    using durable::Step;
    const QString path = Path(workfile::kSealCommand);
    // Each step of the write fails in turn: the older command stays whole
    // (never a part of the new one) and no temporary is left.
    for (const Step step : {Step::Create, Step::Write, Step::Flush, Step::Close, Step::Rename}) {
        // The old command is written before the fault is armed, so this preparation cannot trigger
        // it. The fault ends with the loop body, which leaves the next round's preparation
        // unaffected.
        WriteBytes(path, kOlderCommand);
        ScopedFault fault(step, QStringLiteral("xseal.bat"), EIO);
        ExpectWriteError([&] { WriteCommandFile(path, kNewCommand); }, path, qt_error_string(EIO));
        // One hit proves that the step was really reached and was not tried again after failing.
        EXPECT_EQ(fault.Hits(), 1) << int(step);
        EXPECT_EQ(ReadBytes(path), kOlderCommand) << int(step);
        // The folder is listed as well, because a leftover temporary would not show in the command
        // file's content.
        EXPECT_EQ(EntriesOf(Path("System")), QStringList{"xseal.bat"}) << int(step);
    }

    // Real failures: no folder, a file in the folder's place, a folder in
    // the file's place (which no rename replaces, not even for root).
    const struct {
        const char* file;
        int error;
    } table[] = {
        {"Missing/xseal.bat", ENOENT},
        {"Plain/xseal.bat", ENOTDIR},
        {"Folder/xseal.bat", EISDIR},
    };
    // "Plain" is a regular file used as if it were a folder, which gives ENOTDIR; the folder made
    // below under the command file's own name gives EISDIR.
    WriteBytes(Path("Plain"), "a file");
    ASSERT_TRUE(QDir().mkpath(Path("Folder/xseal.bat")));
    for (const auto& row : table)
        ExpectWriteError([&] { WriteCommandFile(Path(row.file), kNewCommand); }, Path(row.file),
                         qt_error_string(row.error));
    // A failed write must not create the missing folder on the way.
    EXPECT_FALSE(QFile::exists(Path("Missing")));
    EXPECT_EQ(EntriesOf(Path("Folder")), QStringList{"xseal.bat"});
    EXPECT_TRUE(EntriesOf(Path("Folder/xseal.bat")).isEmpty());
}

TEST_F(WorkFilesTest, CommandFileKeepsItsModeAndALinkStaysALink)
{
    const QString path = Path(workfile::kSealCommand);
    WriteBytes(path, kOlderCommand);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    WriteCommandFile(path, kNewCommand);
    // A replacement by rename brings in a new file, so the old file's mode has to be carried over;
    // otherwise 0640 would turn into the 0600 of new files.
    EXPECT_EQ(ModeOf(path), 0640u);

    // The user's link to a command file kept elsewhere.
    WriteBytes(Path("elsewhere.bat"), kOlderCommand);
    // QFile::link does not overwrite an existing name, so the regular file has to go first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(Path("elsewhere.bat"), path));
    WriteCommandFile(path, kNewCommand);
    // A rename onto the link's own name would put a regular file in its place and leave
    // elsewhere.bat with the older command. The write therefore has to land on the link's target.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(ReadBytes(Path("elsewhere.bat")), kNewCommand.toUtf8());
}

TEST_F(WorkFilesTest, EveryWorkFileStepGoesThroughTheFaultSeam)
{
    using durable::Step;
    // This is the source for the copy rows. Its name differs from the one the fault watches, so
    // only steps on the target can fail.
    WriteBytes(Path(workfile::kMessageIn), QByteArray(100, 'm'));
    const struct {
        Step step;
        std::function<void()> call;
    } table[] = {
        {Step::Create, [&] { WriteWorkFile(Path(workfile::kMessageOut), "plain"); }},
        {Step::Write, [&] { WriteWorkFile(Path(workfile::kMessageOut), "plain"); }},
        {Step::Close, [&] { WriteWorkFile(Path(workfile::kMessageOut), "plain"); }},
        {Step::Write,
         [&] {
             // Saving lines is a separate route to the same write step, so it has its own row.
             SaveLines(Path(workfile::kMessageOut), {"a", "b"});
         }},
        {Step::Create, [&] { CopyWorkFile(Path(workfile::kMessageIn), Path(workfile::kMessageOut)); }},
        {Step::Write, [&] { CopyWorkFile(Path(workfile::kMessageIn), Path(workfile::kMessageOut)); }},
        {Step::Close, [&] { CopyWorkFile(Path(workfile::kMessageIn), Path(workfile::kMessageOut)); }},
        {Step::Write, [&] { ScrubFile(Path(workfile::kMessageOut)); }},
    };
    for (const auto& row : table) {
        // Every row starts from an existing target with content; the scrub row needs some, since
        // an empty file would give it nothing to write.
        WriteBytes(Path(workfile::kMessageOut), "old");
        ScopedFault fault(row.step, workfile::kMessageOut);
        // Only the exception and the hit count are required. Whether "old" survives is left open
        // here, unlike for command files and chosen files.
        EXPECT_THROW(row.call(), DeskError) << int(row.step);
        EXPECT_EQ(fault.Hits(), 1) << int(row.step);
    }
}

TEST_F(WorkFilesTest, NewFilesAreOwnerOnlyWhateverTheUmask)
{
    // A umask of 0 hides nothing, so group or other bits requested at creation would appear in the
    // modes below.
    ScopedUmask open(0);
    WriteWorkFile(Path(workfile::kMessageIn), "secret");
    WriteCommandFile(Path(workfile::kCreateCommand), QStringLiteral("sealtool.exe new-identity -name a"));
    // The copy's source is the file written just above, so the order of these calls matters.
    CopyWorkFile(Path(workfile::kMessageIn), Path(workfile::kMessage));
    for (const char* name : {"MessageIn.txt", "System/xcreate.bat", "Message.txt"})
        EXPECT_EQ(ModeOf(Path(name)), 0600u) << name;
}

TEST_F(WorkFilesTest, FailuresNameTheFileAndTheReason)
{
    // Both ways of reading must report a missing file; an empty result would look like an empty
    // key list.
    ExpectErrorNames([&] { ReadWorkFile(Path(workfile::kListKeys)); }, Path(workfile::kListKeys), ENOENT);
    ExpectErrorNames([&] { ReadLines(Path(workfile::kListKeys)); }, Path(workfile::kListKeys), ENOENT);
    ExpectErrorNames([&] { WriteWorkFile(Path("Missing/MessageOut.txt"), "x"); },
                     Path("Missing/MessageOut.txt"), ENOENT);
    WriteBytes(Path("plain"), "x");
    ExpectErrorNames([&] { WriteWorkFile(Path("plain/MessageOut.txt"), "x"); }, Path("plain/MessageOut.txt"),
                     ENOTDIR);
    // With two paths involved, the message has to name the one that failed: here the source, and
    // two calls further on the target.
    ExpectErrorNames([&] { CopyWorkFile(Path("absent.txt"), Path(workfile::kMessageOut)); },
                     Path("absent.txt"), ENOENT);
    ExpectErrorNames([&] { CopyWorkFile(Path("plain"), Path("Missing/x")); }, Path("Missing/x"), ENOENT);
    // The copy from the absent source must fail before its target is created, or an empty message
    // file would be left behind.
    EXPECT_FALSE(QFile::exists(Path(workfile::kMessageOut)));
}

TEST_F(WorkFilesTest, SizeIsTheWhole64BitLength)
{
    // -1 stands for "no such file" and also for a folder, which keeps both apart from the size 0
    // of an empty file.
    EXPECT_EQ(WorkFileSize(Path(workfile::kMessage)), -1);
    EXPECT_EQ(WorkFileSize(Path("System")), -1);
    WriteBytes(Path(workfile::kMessage), "");
    EXPECT_EQ(WorkFileSize(Path(workfile::kMessage)), 0);
    WriteBytes(Path(workfile::kMessage), "0123456789");
    EXPECT_EQ(WorkFileSize(Path(workfile::kMessage)), 10);

    // Sparse files: no disk is used. 2 GiB + 1 read as 32 bits is negative,
    // 4 GiB is zero ("empty"); both are plain sizes here.
    const qint64 gib = qint64(1) << 30;
    // Cut to 32 bits, 2 GiB + 1 would become -2147483647, 4 GiB would become 0, and 5 GiB + 7
    // would become 1073741831, a believable but wrong size.
    for (const qint64 size : {2 * gib + 1, 4 * gib, 5 * gib + 7}) {
        QFile file(Path(workfile::kMessage));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Each size is larger than the last, so resize only extends the file and nothing has to be
        // written.
        ASSERT_TRUE(file.resize(size));
        file.close();
        EXPECT_EQ(WorkFileSize(Path(workfile::kMessage)), size);
    }
}

TEST_F(WorkFilesTest, CopyOfSeveralMiBIsExact)
{
    // The odd 123 bytes keep the length off any round block size. Every uninitialised byte is
    // filled below, and random content reveals blocks that are swapped or repeated.
    QByteArray bytes(5 * 1024 * 1024 + 123, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char& c : bytes)
        c = static_cast<char>(rng.bounded(256));
    WriteBytes(Path("chosen file.bin"), bytes);
    // The target held more before: the copy leaves exactly the source.
    WriteBytes(Path(workfile::kMessageOut), QByteArray(6 * 1024 * 1024, 'x'));

    // The target is about 1 MiB longer than the source, so a copy that did not cut it would leave
    // a tail of "x".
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
        // The total must be right from the first call on, not just at the end.
        EXPECT_EQ(total, bytes.size());
        seen.push_back(done);
    });
    EXPECT_EQ(ReadBytes(Path(workfile::kMessageOut)), bytes);
    // A single call at the end would satisfy the two checks below, so at least two are required to
    // prove progress on the way.
    ASSERT_GE(seen.size(), 2u);
    // Equal neighbours are allowed; going backwards is not.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), bytes.size());

    // A file that reports no size still has its content copied.
    CopyWorkFile(QStringLiteral("/proc/self/status"), Path(workfile::kMessageOut));
    EXPECT_TRUE(ReadBytes(Path(workfile::kMessageOut)).startsWith("Name:"));
}

// A file the user chose to save to is replaced whole or not at all: a
// failure at any step leaves the old content and no temporary; an existing
// file keeps its mode, a link stays a link and its target is written (even
// one not there yet); a copy of several MiB streams through the kernel's
// pieces with its progress.
TEST_F(WorkFilesTest, ChosenFilesAreReplacedWholeOrNotAtAll)
{
    using durable::Step;
    QByteArray bytes(9 * 1024 * 1024 + 5, Qt::Uninitialized);
    QRandomGenerator rng(11);
    for (char& c : bytes)
        c = static_cast<char>(rng.bounded(256));
    WriteBytes(Path(workfile::kMessage), bytes);
    ASSERT_TRUE(QDir().mkpath(Path("User Files")));
    const QString chosen = Path("User Files/chosen out.txt");
    const QByteArray old = "the user's file as it was";
    // Both ways of saving go through the same checks, so each entry pairs its action with the
    // exact bytes it must leave.
    const struct {
        const char* what;
        std::function<void(const QString&)> save;
        QByteArray saved;
    } saves[] = {
        {"copy", [&](const QString& to) { CopyToChosenFile(Path(workfile::kMessage), to); }, bytes},
        {"lines",
         [](const QString& to) {
             // The empty last line is what produces the final CR LF, as in SaveLines.
             SaveLinesToChosenFile(to, {"one", "two", ""});
         },
         "one\r\ntwo\r\n"},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.what);
        for (const Step step : {Step::Create, Step::Write, Step::Flush, Step::Close, Step::Rename}) {
            WriteBytes(chosen, old);
            ScopedFault fault(step, QStringLiteral("chosen out.txt"));
            // The error must name the file the user chose, even when the failing step worked on a
            // temporary one. ENOSPC is the fault's error when none is given.
            ExpectWriteError([&] { save.save(chosen); }, chosen, qt_error_string(ENOSPC));
            EXPECT_EQ(fault.Hits(), 1) << int(step);
            EXPECT_EQ(ReadBytes(chosen), old) << int(step);
            // The folder belongs to the user, so a leftover temporary would be visible there.
            EXPECT_EQ(EntriesOf(Path("User Files")), QStringList{"chosen out.txt"}) << int(step);
        }
        {
            // The folder's flush comes once the file is in place.
            WriteBytes(chosen, old);
            ScopedFault fault(Step::FlushDirectory, QStringLiteral("User Files"));
            // An exception here does not mean the old content is still there: the rename has
            // happened, and the new bytes are already in place.
            EXPECT_THROW(save.save(chosen), DeskError);
            EXPECT_EQ(ReadBytes(chosen), save.saved);
        }

        WriteBytes(chosen, old);
        // 0640 is set after the content is restored and before saving, so the save itself has to
        // preserve it.
        ASSERT_TRUE(QFile::setPermissions(chosen, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        save.save(chosen);
        EXPECT_EQ(ReadBytes(chosen), save.saved);
        EXPECT_EQ(ModeOf(chosen), 0640u);

        const QString link = Path("link to out.txt");
        // One target exists and the other does not. For the second the link dangles, and saving
        // has to create the file at its far end.
        for (const QString& target : {chosen, Path("User Files/not yet there.txt")}) {
            WriteBytes(chosen, old);
            // Link creation fails on an existing name, and the link of the previous round points
            // at another target.
            QFile::remove(link);
            ASSERT_TRUE(QFile::link(target, link));
            save.save(link);
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            EXPECT_EQ(ReadBytes(target), save.saved);
        }
        QFile::remove(link);
        // Has to go before the next way of saving runs, or its "not yet there" case would find a
        // file.
        QFile::remove(Path("User Files/not yet there.txt"));
    }
    std::vector<qint64> seen;
    CopyToChosenFile(Path(workfile::kMessage), chosen, [&](qint64 done, qint64) { seen.push_back(done); });
    // Replacing a chosen file must report progress during the copy as well, ending at the full 9
    // MiB + 5.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), bytes.size());
}

TEST_F(WorkFilesTest, LinesEndAtLfCrLfOrCr)
{
    // A line end closes a line and does not open another, so "a\n" is one line and "\n" is one
    // empty line, unlike the work area's text, where a final break counts as an empty last line.
    // In "a\r\r\nb\r\n" the first CR ends "a", the CR LF pair ends an empty line, and the last
    // pair ends "b". An empty file has no lines at all.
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
