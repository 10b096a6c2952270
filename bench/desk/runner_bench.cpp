// The runner's own cost: the key list snapshot (RunKeyList + reading
// ListKeys.txt) and one open attempt as the decrypt flow makes it (command
// file, run, size test), beside the same command files started straight by
// /bin/sh. Medians over 200 runs, no fixed pauses.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "keys/CommandLines.h"
#include "keys/KeyListSnapshot.h"

namespace {

constexpr int kRuns = 200;

// Ends the process with status 1 at the first failed step. The timed loops call it too, so a wrong
// result stops the benchmark before any figure is printed.
void Must(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "set-up failed: %s\n", what);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    using desk::workfile::kListCommand;
    using desk::workfile::kReceiveCommand;
    QCoreApplication app(argc, argv);
    QTemporaryDir temp(QDir::tempPath() + "/runner bench XXXXXX"); // a space, as users have
    Must(temp.isValid(), "temporary directory");
    const QString dir = temp.path() + "/";
    const std::string cdir = dir.toStdString();
    Must(QDir(dir).mkpath("System"), "System folder");
    Must(QFile::copy(SEALTOOL_PATH, dir + "sealtool"), "copy sealtool");
    // The link target is relative, so it resolves inside the link's own folder and reaches the
    // copy made above. The list command file calls the tool by this name.
    Must(QFile::link("sealtool", dir + "sealtool.exe"), "sealtool.exe link");
    desk::WriteCommandFile(dir + kListCommand, "sealtool.exe list >" + desk::workfile::kListKeys);
    desk::SetProgramDir(dir);
    QDir::setCurrent(dir);

    // Two identities and a peer, and a sealed message from ann to bob.
    const std::string path = "PATH=" + cdir + ":" + std::getenv("PATH");
    // The names matter later: the seal and receive command lines both refer to ann and bob, so
    // both identities must exist first.
    for (const char* name : {"ann", "bob"}) {
        Must(bench::SpawnWait({cdir + "sealtool", "new-identity", "-name", name}, cdir, {path}) == 0,
             "identity");
    }
    // The size test in the last timed loop expects these same 2000 bytes back, so the two numbers
    // must change together.
    desk::WriteWorkFile(dir + desk::workfile::kMessageOut, QByteArray(2000, 'm'));
    desk::WriteCommandFile(dir + desk::workfile::kSealCommand, *desk::SealCommandLine("ann", "bob"));
    desk::RunSeal();
    // The sealed output becomes the input of every open below. QFile::copy returns false when the
    // source is absent or the target already exists, so a seal that left no output stops here.
    Must(QFile::copy(dir + desk::workfile::kSealOut, dir + desk::workfile::kSealIn), "SealIn.txt");
    const QString receive = *desk::ReceiveCommandLine("ann", "bob");

    const double shellList = bench::MedianMs(kRuns, [&] {
        bench::SpawnWait({"/bin/sh", kListCommand.toStdString()}, cdir, {path});
    });
    // The entry count is checked inside the timed span; two identities must give three entries.
    const double snapshot = bench::MedianMs(
        kRuns, [&] { Must(desk::TakeKeyListSnapshot().size() == 3, "snapshot of two identities"); });
    // The shell baseline needs this file in place before its first run. It reuses the file, while
    // the runner's loop rewrites it on each pass, so that cost counts for the runner alone.
    desk::WriteCommandFile(dir + kReceiveCommand, receive);
    const double shellOpen = bench::MedianMs(kRuns, [&] {
        bench::SpawnWait({"/bin/sh", kReceiveCommand.toStdString()}, cdir, {path});
    });
    const double attempt = bench::MedianMs(kRuns, [&] {
        desk::WriteCommandFile(dir + kReceiveCommand, receive);
        desk::RunReceive();
        Must(desk::WorkFileSize(dir + desk::workfile::kMessage) == 2000, "opened message");
    });

    std::printf("Runner benchmark (median of %d runs, no fixed pauses)\n", kRuns);
    std::printf("%-44s %9s %9s %7s\n", "operation", "runner", "sh direct", "ratio");
    std::printf("%-44s %7.2fms %7.2fms %7.3f\n", "key list snapshot (RunKeyList + ListKeys.txt)", snapshot,
                shellList, snapshot / shellList);
    std::printf("%-44s %7.2fms %7.2fms %7.3f\n", "open attempt (command file, run, size test)", attempt,
                shellOpen, attempt / shellOpen);
    // Both operations must meet the limit: against a 5.00 ms baseline, 5.40 ms (ratio 1.080)
    // passes and 5.60 ms (1.120) misses. A miss is only printed; the exit status stays 0.
    const bool pass = snapshot <= shellList * 1.10 && attempt <= shellOpen * 1.10;
    std::printf("goal: runner adds at most 10%% on top: %s\n", pass ? "PASS" : "MISS");
    return 0;
}
