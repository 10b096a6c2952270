#include "base/Runner.h"

#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/ProgramDir.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <sys/stat.h>

namespace desk {

namespace {

// The program directory without its trailing "/", where a bare program
// name is looked for first.
QString ProgramDirEntry()
{
    QString dir = ProgramDir();
    if (dir.size() > 1 && dir.endsWith(u'/')) dir.chop(1);
    return dir;
}

QStringList SearchPath(const QProcessEnvironment& env)
{
    QStringList dirs{ProgramDirEntry()};
    dirs += env.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    return dirs;
}

// The PATH of a command file's shell. The program directory's own path
// cannot stand in it: ':' splits it, and no quoting holds one. The shell
// runs in the program directory, so "." names it whatever bytes its path
// holds; the command line's sealtool.exe is the program directory's own.
// The tool itself runs no other program.
QString CommandFilePath(const QProcessEnvironment& env)
{
    const QString rest = env.value(QStringLiteral("PATH"));
    return rest.isEmpty() ? QStringLiteral(".") : QStringLiteral(".:") + rest;
}

[[noreturn]] void ThrowCannotStart(const QString& program, const QString& reason)
{
    throw DeskError(kCannotStartText.arg(program, reason));
}

} // namespace

int RunHidden(const QString& program, const QString& argument, const RunPoll& poll)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    QProcess process;
    QStringList arguments;
    const bool commandFile = program.endsWith(QStringLiteral(".bat"), Qt::CaseInsensitive);
    if (commandFile) {
        process.setProgram(QStringLiteral("/bin/sh"));
        arguments << program;
        // The command line's redirections create the work files (sealed
        // bytes, opened message, listing): owner-only from the start.
        process.setChildProcessModifier([] { ::umask(077); });
        env.insert(QStringLiteral("PATH"), CommandFilePath(env));
    } else if (program.contains(u'/')) {
        process.setProgram(program);
    } else {
        // QProcess would search the parent's PATH; the program directory
        // comes first here, as it does for the command files. The program
        // found runs by its whole path; its own PATH is the parent's (a
        // relative entry there would follow it into other folders).
        const QString found = QStandardPaths::findExecutable(program, SearchPath(env));
        if (found.isEmpty()) ThrowCannotStart(program, kNotFoundOnPathReason);
        process.setProgram(found);
    }
    if (!argument.isEmpty()) arguments << argument;
    process.setArguments(arguments);
    process.setWorkingDirectory(ProgramDir());
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    // Command lines redirect their own output; whatever else the child says
    // goes where sealdesk's own output goes.
    process.setProcessChannelMode(QProcess::ForwardedChannels);

    process.start();
    if (!process.waitForStarted(-1)) ThrowCannotStart(program, process.errorString());
    // Blocks the calling (UI) thread until the child ends; no events run
    // but the caller's poll.
    if (poll) {
        while (!process.waitForFinished(kRunPollMs) && process.state() != QProcess::NotRunning)
            poll();
    } else {
        process.waitForFinished(-1);
    }
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

// Each command line's output goes by its redirection, which the shell
// opens following links and waiting on a pipe: only a plain file of the
// user's, or none, is left there first.
int RunKeyList()
{
    MakeWayForOutput(ProgramPath(workfile::kListKeys));
    return RunHidden(ProgramPath(workfile::kListCommand));
}

int RunSeal(const RunPoll& poll)
{
    MakeWayForOutput(ProgramPath(workfile::kSealOut));
    return RunHidden(ProgramPath(workfile::kSealCommand), QString(), poll);
}

int RunReceive(const RunPoll& poll)
{
    MakeWayForOutput(ProgramPath(workfile::kMessage));
    return RunHidden(ProgramPath(workfile::kReceiveCommand), QString(), poll);
}

} // namespace desk
