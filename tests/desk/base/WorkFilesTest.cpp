#include "base/WorkFiles.h"
#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/ErrorTexts.h"
#include "base/ScrubFile.h"
#include "base/WorkFileNames.h"

#include "FlowsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
    // The steps of the write, each asking the seam: checked, but neither
    // the file nor its folder is flushed to disk (it is written anew
    // before every run).
    std::vector<Step> asked;
    durable::detail::SetFaultHook([&](Step step, const QString&) {
        asked.push_back(step);
        return 0;
    });
    WriteCommandFile(path, kNewCommand);
    durable::detail::SetFaultHook({});
    EXPECT_EQ(asked, (std::vector<Step>{Step::Create, Step::Write, Step::Close, Step::Rename}));

    // Each step of the write fails in turn: the older command stays whole
    // (never a part of the new one) and no temporary is left.
    for (const Step step : {Step::Create, Step::Write, Step::Close, Step::Rename}) {
        WriteBytes(path, kOlderCommand);
        ScopedFault fault(step, QStringLiteral("xseal.bat"), EIO);
        ExpectWriteError([&] { WriteCommandFile(path, kNewCommand); }, path, qt_error_string(EIO));
        EXPECT_EQ(fault.Hits(), 1) << int(step);
        EXPECT_EQ(ReadBytes(path), kOlderCommand) << int(step);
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
    WriteBytes(Path("Plain"), "a file");
    ASSERT_TRUE(QDir().mkpath(Path("Folder/xseal.bat")));
    for (const auto& row : table)
        ExpectWriteError([&] { WriteCommandFile(Path(row.file), kNewCommand); }, Path(row.file),
                         qt_error_string(row.error));
    EXPECT_FALSE(QFile::exists(Path("Missing")));
    EXPECT_EQ(EntriesOf(Path("Folder")), QStringList{"xseal.bat"});
    EXPECT_TRUE(EntriesOf(Path("Folder/xseal.bat")).isEmpty());
}

TEST_F(WorkFilesTest, CommandFileKeepsItsModeAndALinkIsReplacedNotFollowed)
{
    const QString path = Path(workfile::kSealCommand);
    WriteBytes(path, kOlderCommand);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    WriteCommandFile(path, kNewCommand);
    EXPECT_EQ(ModeOf(path), 0640u);

    // A link in the command file's place (to a file kept elsewhere): the
    // command goes into a file of its own there, the link's target stays.
    WriteBytes(Path("elsewhere.bat"), kOlderCommand);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(Path("elsewhere.bat"), path));
    WriteCommandFile(path, kNewCommand);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(ReadBytes(path), kNewCommand.toUtf8());
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ReadBytes(Path("elsewhere.bat")), kOlderCommand);
}

// What may stand in a work file's place: a link to a document of the
// user's (or to one not there yet), a second name of it, a named pipe, a
// folder.
enum class Planted { Link, DanglingLink, HardLink, Pipe, Folder };

const char* NameOf(Planted kind)
{
    switch (kind) {
    case Planted::Link:
        return "link";
    case Planted::DanglingLink:
        return "dangling link";
    case Planted::HardLink:
        return "hard link";
    case Planted::Pipe:
        return "named pipe";
    case Planted::Folder:
        return "folder";
    }
    return "";
}

// A named pipe that no one reads blocks a writer's open for good. The
// watchdog opens each pipe for reading once its time is up, so a step that
// waits on one ends (and the test fails) instead of hanging the run.
class PipeWatchdog {
public:
    explicit PipeWatchdog(QStringList pipes)
        : pipes_(std::move(pipes)), thread_([this] {
              std::unique_lock lock(mutex_);
              if (ended_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) return;
              fired_ = true;
              for (const QString& pipe : pipes_) {
                  const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
                  if (fd >= 0) readers_.push_back(fd);
              }
          })
    {
    }
    ~PipeWatchdog()
    {
        Stop();
        for (const int fd : readers_)
            ::close(fd);
    }
    // True when a step had to be released from a pipe.
    bool Stop()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    QStringList pipes_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool fired_ = false;
    std::vector<int> readers_;
    std::thread thread_;
};

class HostileWorkFiles : public ProgramDirTest {
protected:
    const QByteArray kDocument = "the user's document, which no work file step may touch";

    QString Document() const { return Path("User Files/document.txt"); }
    QString NotYetThere() const { return Path("User Files/not yet there.txt"); }

    // Puts kind in path's place; the user's document beside.
    void Plant(Planted kind, const QString& path)
    {
        QDir().mkpath(Path("User Files"));
        WriteBytes(Document(), kDocument);
        QFile::remove(NotYetThere());
        const QByteArray native = QFile::encodeName(path);
        switch (kind) {
        case Planted::Link:
            ASSERT_TRUE(QFile::link(Document(), path));
            break;
        case Planted::DanglingLink:
            ASSERT_TRUE(QFile::link(NotYetThere(), path));
            break;
        case Planted::HardLink:
            ASSERT_EQ(::link(QFile::encodeName(Document()).constData(), native.constData()), 0);
            break;
        case Planted::Pipe:
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
            break;
        case Planted::Folder:
            ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
            break;
        }
    }
    void Clear(const QString& path)
    {
        QDir(path).removeRecursively();
        QFile::remove(path);
    }
    // The user's files are as they were.
    void ExpectUserFilesWhole()
    {
        EXPECT_EQ(ReadBytes(Document()), kDocument);
        EXPECT_FALSE(QFileInfo::exists(NotYetThere()));
    }
};

bool IsPlainFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Every step that writes a work file, and the close's scrub, with each kind
// of entry in the file's place: the user's document stays whole, nothing
// waits, and the work file ends as a plain file of its own with what was
// written; a folder is left as it is and reported naming the file.
TEST_F(HostileWorkFiles, NothingIsWrittenThroughAndNothingWaits)
{
    WriteBytes(Path(workfile::kMessage), "the opened message");
    const struct {
        const char* what;
        QString file;
        std::function<void(const QString&)> write;
        QByteArray written;
    } steps[] = {
        {"whole write", Path(workfile::kMessageOut),
         [](const QString& to) { WriteWorkFile(to, "secret text"); }, "secret text"},
        {"lines", Path(workfile::kMessageIn),
         [](const QString& to) {
             SaveLines(to, {"secret", "text"});
         },
         "secret\r\ntext"},
        {"copy", Path(workfile::kSealIn),
         [this](const QString& to) { CopyWorkFile(Path(workfile::kMessage), to); }, "the opened message"},
        {"command file", Path(workfile::kSealCommand),
         [](const QString& to) { WriteCommandFile(to, QStringLiteral("sealtool.exe list")); },
         "sealtool.exe list"},
        {"scrub", Path(workfile::kListKeys), [](const QString& to) { ScrubFile(to); }, ""},
    };
    for (const auto& step : steps) {
        for (const Planted kind :
             {Planted::Link, Planted::DanglingLink, Planted::HardLink, Planted::Pipe, Planted::Folder}) {
            SCOPED_TRACE(std::string(step.what) + ", " + NameOf(kind));
            Plant(kind, step.file);
            PipeWatchdog watchdog({step.file});
            if (kind == Planted::Folder) {
                ExpectErrorNames([&] { step.write(step.file); }, step.file, EISDIR);
                EXPECT_TRUE(QFileInfo::exists(step.file + QStringLiteral("/inside")));
            } else {
                step.write(step.file);
                EXPECT_TRUE(IsPlainFile(step.file));
                EXPECT_EQ(ReadBytes(step.file), step.written);
                EXPECT_EQ(ModeOf(step.file), 0600u);
            }
            EXPECT_FALSE(watchdog.Stop()) << "waited on the pipe";
            ExpectUserFilesWhole();
            Clear(step.file);
        }
    }
}

// The close scrubs every work and command file, whatever stands there.
TEST_F(HostileWorkFiles, TheCloseScrubOfEveryWorkFileEnds)
{
    QStringList pipes;
    for (const QString& name : workfile::kScrubbedAtClose) {
        const qsizetype i = workfile::kScrubbedAtClose.indexOf(name);
        const Planted kind =
            std::array{Planted::Link, Planted::DanglingLink, Planted::HardLink, Planted::Pipe}[i % 4];
        Plant(kind, Path(name));
        if (kind == Planted::Pipe) pipes << Path(name);
    }
    PipeWatchdog watchdog(pipes);
    for (const QString& name : workfile::kScrubbedAtClose) {
        SCOPED_TRACE(name.toStdString());
        ScrubFile(Path(name));
        EXPECT_TRUE(IsPlainFile(Path(name)));
        EXPECT_EQ(ReadBytes(Path(name)), QByteArray());
    }
    EXPECT_FALSE(watchdog.Stop()) << "waited on a pipe";
    ExpectUserFilesWhole();
}

// Removing what stands in the place is a step of the file layer: when it
// fails, nothing is written and the failure names the file.
TEST_F(HostileWorkFiles, AFailedRemovalIsReportedAndWritesNothing)
{
    const QString path = Path(workfile::kListKeys);
    Plant(Planted::Link, path);
    ScopedFault fault(durable::Step::Remove, workfile::kListKeys, EACCES);
    ExpectErrorNames([&] { ScrubFile(path); }, path, EACCES);
    EXPECT_EQ(fault.Hits(), 1);
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    ExpectUserFilesWhole();
}

// A size never waits on a pipe, nor follows a link: neither is a work
// file.
TEST_F(HostileWorkFiles, SizesOfAPipeOrALinkAreNone)
{
    const QString path = Path(workfile::kListKeys);
    Plant(Planted::Pipe, path);
    PipeWatchdog watchdog({path});
    EXPECT_EQ(WorkFileSize(path), -1);
    EXPECT_FALSE(watchdog.Stop());
    Clear(path);
    // A link is not followed for the size either.
    Plant(Planted::Link, path);
    EXPECT_EQ(WorkFileSize(path), -1);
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

// The replacement's temporary has a short name of its own: every name the
// folder takes can be replaced, the longest included, new or existing,
// and a failure leaves no temporary.
TEST_F(WorkFilesTest, ReplacementWorksForTheLongestNames)
{
    using durable::Step;
    const QString names[] = {
        QString(240, u'n'),         // 240 bytes
        QString(85, QChar(0x20AC)), // 85 three-byte letters: 255 bytes, the most
        QString(84, QChar(0x20AC)) + QStringLiteral("abc"),
    };
    ASSERT_TRUE(QDir().mkpath(Path("Long")));
    WriteBytes(Path(workfile::kMessage), "copied");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_LE(name.toUtf8().size(), 255);
        const QString path = Path("Long/") + name;
        durable::ReplaceFile(path, QByteArray("new file"));
        EXPECT_EQ(ReadBytes(path), QByteArray("new file"));
        durable::ReplaceFile(path, QByteArray("replaced"));
        EXPECT_EQ(ReadBytes(path), QByteArray("replaced"));
        SaveLinesToChosenFile(path, {"one", "two"});
        EXPECT_EQ(ReadBytes(path), QByteArray("one\r\ntwo"));
        CopyToChosenFile(Path(workfile::kMessage), path);
        EXPECT_EQ(ReadBytes(path), QByteArray("copied"));
        for (const Step step : {Step::Write, Step::Rename}) {
            ScopedFault fault(step, name);
            EXPECT_THROW(durable::ReplaceFile(path, QByteArray("failed")), DeskError);
            EXPECT_EQ(fault.Hits(), 1);
            EXPECT_EQ(ReadBytes(path), QByteArray("copied"));
        }
        EXPECT_EQ(EntriesOf(Path("Long")), QStringList{name});
        QFile::remove(path);
    }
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
