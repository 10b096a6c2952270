#include "base/Runner.h"
#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/ProgramDir.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "keys/CommandLines.h"

#include "FlowsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace desk;
using namespace flowstest;

using RunnerTest = ProgramDirTest;

// The owner's execute bit is what lets the file be started as a program. A failed assertion here
// ends only this helper, not the calling test.
void WriteScript(const QString& path, const QByteArray& text)
{
    WriteBytes(path, text);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

TEST_F(RunnerTest, CommandFileRunsInTheProgramDirWithItsArgument)
{
    WriteBytes(Path("System/probe.bat"), "pwd >cwd.txt; printf '%s' \"$1\" >arg.txt; cat >stdin.txt; exit 3");
    // The space checks that the argument arrives as a single "$1". The status 3 is the script's
    // own, handed back unchanged.
    EXPECT_EQ(RunHidden(Path("System/probe.bat"), QStringLiteral("two words")), 3);

    EXPECT_EQ(QDir(QString::fromUtf8(ReadBytes(Path("cwd.txt")).trimmed())).canonicalPath(),
              QDir(Dir()).canonicalPath());
    EXPECT_EQ(ReadBytes(Path("arg.txt")), QByteArray("two words"));
    // Standard input is /dev/null: the child reads end of file, never waits.
    EXPECT_EQ(ReadBytes(Path("stdin.txt")), QByteArray());
    // What the command line's redirections create is owner-only.
    for (const char* name : {"cwd.txt", "arg.txt", "stdin.txt"})
        EXPECT_EQ(ModeOf(Path(name)), 0600u) << name;
}

TEST_F(RunnerTest, BareProgramNamesAreFoundInTheProgramDirFirst)
{
    // The script writes to a relative path, so finding helper.txt in the program folder shows both
    // where the name was looked up and where the child ran.
    WriteScript(Path("Helper.exe"), "#!/bin/sh\nprintf '%s' \"$1\" >helper.txt\n");
    EXPECT_EQ(RunHidden(QStringLiteral("Helper.exe"), Path("Help/Help.html")), 0);
    EXPECT_EQ(ReadBytes(Path("helper.txt")), Path("Help/Help.html").toUtf8());
}

TEST_F(RunnerTest, ProgramThatCannotStartThrows)
{
    WriteBytes(Path("NotExecutable.exe"), "#!/bin/sh\n");
    for (const QString& program : {QStringLiteral("NoSuchProgram.exe"), Path("NotExecutable.exe")}) {
        try {
            RunHidden(program);
            ADD_FAILURE() << "no DeskError for " << program.toStdString();
        } catch (const DeskError& e) {
            // Filling the reason with an empty string leaves the start of the message, so the
            // system's own wording is not fixed here.
            EXPECT_TRUE(e.Message().startsWith(kCannotStartText.arg(program, QString()))) << e.what();
        }
    }
}

TEST_F(RunnerTest, KeyListRunsSealtoolExeThroughXlist)
{
    InstallTool();
    ASSERT_TRUE(QDir().mkpath(Path(".UserKeys")));
    EXPECT_EQ(RunKeyList(), 0);
    // An empty store lists the heading alone: NAME field 4 wide.
    EXPECT_EQ(ReadBytes(Path(workfile::kListKeys)),
              QByteArray("NAME  KIND      PUBLIC KEY") + QByteArray(54, ' ') + '\n');
    EXPECT_EQ(ModeOf(Path(workfile::kListKeys)), 0600u);
}

// The listing's redirection would follow a link to a document of the
// user's and wait on a named pipe: only a plain file is left there.
TEST_F(RunnerTest, KeyListWritesNoLinkedDocumentAndWaitsOnNoPipe)
{
    InstallTool();
    ASSERT_TRUE(QDir().mkpath(Path(".UserKeys")));
    const QString listing = Path(workfile::kListKeys);
    const QByteArray document = "the user's document";
    WriteBytes(Path("document.txt"), document);
    ASSERT_TRUE(QFile::link(Path("document.txt"), listing));
    EXPECT_EQ(RunKeyList(), 0);
    EXPECT_FALSE(QFileInfo(listing).isSymLink());
    EXPECT_TRUE(ReadBytes(listing).startsWith("NAME"));
    EXPECT_EQ(ReadBytes(Path("document.txt")), document);

    ASSERT_TRUE(QFile::remove(listing));
    ASSERT_EQ(::mkfifo(QFile::encodeName(listing).constData(), 0600), 0);
    // Were the pipe left, the shell would wait for a reader for good: this
    // one reads it after a while, so the test fails instead of hanging.
    std::atomic<bool> ended = false;
    std::thread reader([&] {
        for (int i = 0; i < 100 && !ended; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ended) return;
        const int fd = ::open(QFile::encodeName(listing).constData(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    EXPECT_EQ(RunKeyList(), 0);
    ended = true;
    reader.join();
    EXPECT_TRUE(QFileInfo(listing).isFile());
    EXPECT_TRUE(ReadBytes(listing).startsWith("NAME"));
}

// PATH cannot hold the program directory's path when it has a ':' (which
// splits it); the command line's sealtool.exe is the program directory's
// own all the same, whatever bytes the path holds, and a sealtool.exe in a
// folder named like a part of the path never runs.
TEST_F(RunnerTest, ToolIsTheProgramDirsOwnWhateverBytesItsPath)
{
    InstallTool();
    const QString tool = QFileInfo(Path("sealtool")).symLinkTarget();
    const QByteArray decoy =
        "#!/bin/sh\necho decoy >>\"" + QFile::encodeName(Root()) + "/decoy-ran\"\nexit 0\n";
    // (A name that is no UTF-8 has no QString spelling, so it cannot be a
    // program directory of the front end at all; the shell's PATH holds
    // no byte of the path whatever it is.)
    const QByteArray names[] = {"data:v2", "line\nbreak", "quote's \"both\" kinds",
                                "all: of\nthem '\" \u00e9"};
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString dir = Root() + u'/' + QString::fromUtf8(name);
        ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/System")));
        ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/.UserKeys")));
        ASSERT_TRUE(QFile::link(tool, dir + QStringLiteral("/sealtool")));
        ASSERT_TRUE(QFile::link(QStringLiteral("sealtool"), dir + QStringLiteral("/sealtool.exe")));
        WriteBytes(dir + u'/' + workfile::kListCommand, ReadBytes(Path(workfile::kListCommand)));
        // Decoys where a split of the path would look: the part before a
        // ':' and the part after it (relative to the program directory).
        const QList<QByteArray> parts = name.split(':');
        for (qsizetype i = 0; parts.size() > 1 && i < parts.size(); ++i) {
            const QString folder = (i == 0 ? Root() : dir) + u'/' + QFile::decodeName(parts[i]);
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_FALSE(QFileInfo::exists(folder + QStringLiteral("/sealtool.exe")));
            WriteScript(folder + QStringLiteral("/sealtool.exe"), decoy);
        }
        desk::SetProgramDir(dir);

        WriteCommandFile(dir + u'/' + workfile::kCreateCommand, *CreateCommandLine(QStringLiteral("alice")));
        EXPECT_EQ(RunHidden(dir + u'/' + workfile::kCreateCommand), 0);
        EXPECT_EQ(RunKeyList(), 0);
        const QByteArray listing = ReadBytes(dir + u'/' + workfile::kListKeys);
        EXPECT_TRUE(listing.startsWith("NAME")) << listing.toStdString();
        EXPECT_TRUE(listing.contains("\nalice ")) << listing.toStdString();

        WriteBytes(dir + u'/' + workfile::kMessageOut, "a plain message");
        WriteCommandFile(dir + u'/' + workfile::kSealCommand,
                         *SealCommandLine(QStringLiteral("alice"), QStringLiteral("alice")));
        EXPECT_EQ(RunSeal(), 0);
        EXPECT_GT(QFileInfo(dir + u'/' + workfile::kSealOut).size(), 0);
        EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/decoy-ran")));
        Use();
    }
}

TEST_F(RunnerTest, PollRunsWhileTheChildRunsAndItsStatusComesBack)
{
    WriteBytes(Path("System/slow.bat"), "sleep 0.45; exit 4");
    int polls = 0;
    // The child sleeps for 450 ms, so polls must come while it runs, not just once at its end.
    EXPECT_EQ(RunHidden(Path("System/slow.bat"), QString(), [&] { ++polls; }), 4);
    // Now and then, not in a busy loop.
    EXPECT_GE(polls, 2);
    // 450 ms divided by the poll interval is the number expected; two more are allowed for the
    // start and the end.
    EXPECT_LE(polls, 0.45 * 1000 / kRunPollMs + 2);
    // The tool's own status comes back through the command file.
    InstallTool();
    WriteBytes(Path(workfile::kSealCommand),
               "sealtool.exe seal -from nobody -to nobody <MessageOut.txt >sealout.txt");
    WriteBytes(Path(workfile::kMessageOut), "x");
    // No key named "nobody" has been created, so the tool fails with status 1, and that status has
    // to pass through the shell.
    EXPECT_EQ(RunSeal([] {}), 1);
}

} // namespace
