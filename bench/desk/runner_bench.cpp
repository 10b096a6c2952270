// The runner's own cost: the key list snapshot (RunKeyList + reading
// ListKeys.txt) and one open attempt as the decrypt flow makes it (command
// file, run, size test), beside the same command files started straight by
// /bin/sh. Medians over 200 runs, no fixed pauses.
//
// Every run of either side is checked: the command file's status must be 0
// and its output must be there (the listing with both identities, the
// opened message whole), each run's output removed before it, on both sides
// alike. A failed or empty run breaks the benchmark (status 1, no verdict).
//   runner_bench [--sealtool PATH]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchOptions.h"
#include "DeskRun.h"
#include "base/DeskError.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "keys/CommandLines.h"
#include "keys/KeyListSnapshot.h"

namespace {

constexpr int kRuns = 200;
constexpr qint64 kMessageBytes = 2000;
// The goal: the runner adds at most this fraction on top of sh direct.
constexpr double kGoalOverhead = 0.10;

// A listing names both identities.
bool ListsBoth(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray listing = file.readAll();
    return listing.contains("ann") && listing.contains("bob");
}

int Measure(int argc, char** argv)
{
    using desk::workfile::kListCommand;
    using desk::workfile::kReceiveCommand;
    std::string sealtoolPath = SEALTOOL_PATH;
    bench::Options("usage: runner_bench [--sealtool PATH]\n")
        .Text("--sealtool", sealtoolPath)
        .Parse(argc, argv);
    const QString sealtool = QString::fromLocal8Bit(sealtoolPath.c_str());
    QCoreApplication app(argc, argv);
    QTemporaryDir temp(QDir::tempPath() + "/runner bench XXXXXX"); // a space, as users have
    bench::Check(temp.isValid(), "temporary directory");
    const QString dir = temp.path() + "/";
    const std::string cdir = dir.toStdString();
    bench::Check(QDir(dir).mkpath("System"), "System folder");
    bench::Check(QFile::copy(sealtool, dir + "sealtool"), "copy sealtool");
    bench::Check(QFile::link("sealtool", dir + "sealtool.exe"), "sealtool.exe link");
    desk::WriteCommandFile(dir + kListCommand, "sealtool.exe list >" + desk::workfile::kListKeys);
    desk::SetProgramDir(dir);
    QDir::setCurrent(dir);

    // Two identities and a peer, and a sealed message from ann to bob.
    const std::string path = "PATH=" + cdir + ":" + std::getenv("PATH");
    for (const char* name : {"ann", "bob"})
        bench::SpawnChecked({cdir + "sealtool", "new-identity", "-name", name}, cdir, {path});
    desk::WriteWorkFile(dir + desk::workfile::kMessageOut, QByteArray(kMessageBytes, 'm'));
    desk::WriteCommandFile(dir + desk::workfile::kSealCommand, *desk::SealCommandLine("ann", "bob"));
    bench::Check(desk::RunSeal() == 0 && desk::WorkFileSize(dir + desk::workfile::kSealOut) > kMessageBytes,
                 "sealing the message");
    bench::Check(QFile::copy(dir + desk::workfile::kSealOut, dir + desk::workfile::kSealIn), "SealIn.txt");
    const QString receive = *desk::ReceiveCommandLine("ann", "bob");
    const QString listKeys = dir + desk::workfile::kListKeys;
    const QString message = dir + desk::workfile::kMessage;

    const double shellList = bench::MedianMs(kRuns, [&] {
        QFile::remove(listKeys);
        bench::SpawnChecked({"/bin/sh", kListCommand.toStdString()}, cdir, {path});
        bench::Check(ListsBoth(listKeys), "sh " + kListCommand.toStdString() + " listed not both identities");
    });
    const double snapshot = bench::MedianMs(kRuns, [&] {
        QFile::remove(listKeys);
        bench::Check(desk::TakeKeyListSnapshot().Size() == 3, "the snapshot holds not both identities");
    });
    desk::WriteCommandFile(dir + kReceiveCommand, receive);
    const double shellOpen = bench::MedianMs(kRuns, [&] {
        QFile::remove(message);
        bench::SpawnChecked({"/bin/sh", kReceiveCommand.toStdString()}, cdir, {path});
        bench::Check(desk::WorkFileSize(message) == kMessageBytes,
                     "sh " + kReceiveCommand.toStdString() + " did not open the message whole");
    });
    const double attempt = bench::MedianMs(kRuns, [&] {
        QFile::remove(message);
        desk::WriteCommandFile(dir + kReceiveCommand, receive);
        bench::Check(desk::RunReceive() == 0, "RunReceive failed");
        bench::Check(desk::WorkFileSize(message) == kMessageBytes,
                     "RunReceive did not open the message whole");
    });

    std::printf("Runner benchmark (median of %d runs, no fixed pauses)\n", kRuns);
    std::printf("%-44s %9s %9s %7s\n", "operation", "runner", "sh direct", "ratio");
    std::printf("%-44s %7.2fms %7.2fms %7.3f\n", "key list snapshot (RunKeyList + ListKeys.txt)", snapshot,
                shellList, snapshot / shellList);
    std::printf("%-44s %7.2fms %7.2fms %7.3f\n", "open attempt (command file, run, size test)", attempt,
                shellOpen, attempt / shellOpen);
    const double bar = 1.0 + kGoalOverhead;
    const bool pass = snapshot <= shellList * bar && attempt <= shellOpen * bar;
    std::printf("goal: runner adds at most %.0f%% on top: %s\n", kGoalOverhead * 100, pass ? "PASS" : "MISS");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::RunMeasure(Measure, argc, argv);
}
