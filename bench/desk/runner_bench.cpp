// The runner's own cost: the key list snapshot (RunKeyList + reading
// ListKeys.txt) and one open attempt as the decrypt flow makes it (command
// file, run, size test), beside the same command files started straight by
// /bin/sh, interleaved with them. Medians over 200 runs, no fixed pauses. Then a whole decrypt
// from the work area with 2 identities x 20 peers, the pair that opens
// tried last, beside one with that pair alone (medians of --pair-runs,
// default 3, with the fixed pauses; --pause-scale shortens them, but the
// goal is judged only at the default, 1).
//
// Every run of either side is checked: the command file's status must be 0
// and its output must be there (the listing with both identities, the
// opened message whole, the decrypt's note of the last pair above the
// message), each run's output removed before it, on both sides alike. A
// failed or empty run breaks the benchmark (status 1, no verdict).
//   runner_bench [--sealtool PATH] [--pause-scale S] [--pair-runs N]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchOptions.h"
#include "BenchSupport.h"
#include "DeskRun.h"
#include "armour/ArmourLines.h"
#include "base/DeskError.h"
#include "base/FlowUi.h"
#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/DecryptFlow.h"
#include "keys/CommandLines.h"
#include "keys/KeyListSnapshot.h"

namespace {

constexpr int kRuns = 200;
constexpr qint64 kMessageBytes = 2000;
// The goal: the runner adds at most this fraction on top of sh direct.
constexpr double kGoalOverhead = 0.10;
// The goal: 40 pairs, the opening one last, at most this times one pair.
constexpr double kGoalPairsRatio = 1.3;

// A listing names both identities.
bool ListsBoth(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray listing = file.readAll();
    return listing.contains("ann") && listing.contains("bob");
}

// The window of a decrypt from the work area: no question, notice or error
// is expected, and any breaks the benchmark.
class DecryptUi : public desk::FlowUi {
public:
    QString workArea;

    Answer Notice(const QString& text, const Buttons&) override
    {
        bench::Broken("notice " + text.toStdString());
    }
    Answer Ask(const QString& text, const Buttons&) override
    {
        bench::Broken("question " + text.toStdString());
    }
    Answer AskPassword(const QString&, desk::SecretBytes&, const Buttons&) override
    {
        bench::Broken("a password prompt");
    }
    void MaskPasswordField() override {}
    void ReportError(const QString& text) override { bench::Broken(text.toStdString()); }
    QString ChooseFileToOpen() override { return QString(); }
    QString ChooseFileToSave(const QString&) override { return QString(); }
    void ShowStatus(const QString&) override {}
    void ShowProgress(const QString&, int) override {}
    void HideStatus() override {}
    void ShowExitMessage() override {}
    void HideExitMessage() override {}
    void ProcessPendingEvents() override {}
    QString WorkAreaText() const override { return workArea; }
    void SetWorkAreaText(const QString& text) override { workArea = text; }
    void FocusWorkArea() override {}
    void SetWorkAreaCaret(int) override {}
    bool FileMode() const override { return false; }
    void SwitchFileModeOff() override {}
    bool EncaseResult() const override { return false; }
};

struct PairTimes {
    double many = 0; // 2 identities x 20 peers, the opening pair last
    double one = 0;  // that pair alone
};

// A decrypt from the work area through the flow, with its fixed pauses:
// program directories under base with the identities id1 and id2 and the
// peers peer01 to peer20 (listed sorted, so peer20 to id2 is tried last),
// and with id2 and peer20 alone; peer20 sealed the message for id2.
PairTimes MeasurePairs(const QString& base, const QString& sealtool, int runs)
{
    using namespace desk::workfile;
    const QString many = base + "many pairs/", one = base + "one pair/", peers = base + "peers/";
    for (const QString& dir : {many, one, peers}) {
        bench::Check(QDir(dir).mkpath("System") && QDir(dir).mkpath(".UserKeys"),
                     "folders of " + dir.toStdString());
        bench::Check(QFile::copy(sealtool, dir + "sealtool"), "copy sealtool");
        bench::Check(QFile::link("sealtool", dir + "sealtool.exe"), "sealtool.exe link");
        desk::WriteCommandFile(
            dir + kListCommand,
            "sealtool.exe list >rows.txt; { head -n 1 rows.txt; tail -n +2 rows.txt | sort; } >" + kListKeys);
    }
    auto tool = [](const QString& dir, const std::vector<std::string>& args) {
        std::vector<std::string> argv{(dir + "sealtool").toStdString()};
        argv.insert(argv.end(), args.begin(), args.end());
        bench::SpawnChecked(argv, dir.toStdString());
    };
    auto use = [](const QString& dir) {
        desk::SetProgramDir(dir);
        QDir::setCurrent(dir);
    };
    auto publicKey = [&](const QString& dir, const QString& name) {
        use(dir);
        const desk::KeyListing snapshot = desk::TakeKeyListSnapshot();
        for (const desk::KeyRow& row : snapshot.KeyRows())
            if (row.name == name) return row.publicKey.toStdString();
        bench::Broken("no key " + name.toStdString() + " in " + dir.toStdString());
    };
    for (const char* name : {"id1", "id2"})
        tool(many, {"new-identity", "-name", name});
    for (int i = 1; i <= 20; ++i) {
        const std::string name = "peer" + QString::number(i).rightJustified(2, u'0').toStdString();
        tool(peers, {"new-identity", "-name", name});
        tool(many, {"add-peer", "-name", name, "-key", publicKey(peers, QString::fromStdString(name))});
    }
    for (const char* name : {"id2", "peer20"})
        bench::Check(QFile::copy(many + ".UserKeys/" + name, one + ".UserKeys/" + name), "copy a key file");

    // The message, sealed by peer20 for id2, as bare armour lines.
    const QString text = QStringLiteral("Dear id2,\nthe pair that opens is tried last.");
    tool(peers, {"add-peer", "-name", "id2", "-key", publicKey(many, "id2")});
    use(peers);
    desk::WriteWorkFile(peers + kMessageOut, text.toUtf8());
    desk::WriteCommandFile(peers + kSealCommand, *desk::SealCommandLine("peer20", "id2"));
    bench::Check(desk::RunSeal() == 0, "sealing the message");
    const QByteArray sealed = desk::ReadWorkFile(peers + kSealOut);
    bench::Check(sealed.size() > text.size(), "sealing the message");
    const QString base64 = QString::fromLatin1(sealed.toBase64());
    QStringList lines;
    for (qsizetype at = 0; at < base64.size(); at += 64)
        lines << base64.mid(at, 64);
    const QString armour = lines.join(u'\n');
    const QString expected = desk::DecryptKeysLine("id2", "peer20") + u'\n' + text;

    auto decrypt = [&](const QString& dir, qsizetype identities, qsizetype peerCount) {
        use(dir);
        const desk::DecryptTables tables = desk::DecryptTablesOf(desk::TakeKeyListSnapshot());
        bench::Check(tables.identities.size() == identities && tables.identities.last() == "id2" &&
                         tables.peers.size() == peerCount && tables.peers.last() == "peer20",
                     dir.toStdString() + ": the pair id2/peer20 is not tried last");
        return bench::MedianMs(runs, [&] {
            DecryptUi ui;
            ui.workArea = armour;
            desk::DecryptFlow(ui).Run();
            bench::Check(ui.workArea == expected,
                         dir.toStdString() + ": the decrypt did not show the message under id2/peer20");
        });
    };
    PairTimes times;
    times.one = decrypt(one, 1, 1);
    times.many = decrypt(many, 2, 20);
    return times;
}

int Measure(int argc, char** argv)
{
    using desk::workfile::kListCommand;
    using desk::workfile::kReceiveCommand;
    std::string sealtoolPath = SEALTOOL_PATH;
    std::string pauseScaleText = "1";
    int pairRuns = 3;
    bench::Options("usage: runner_bench [--sealtool PATH] [--pause-scale S] [--pair-runs N]\n")
        .Text("--sealtool", sealtoolPath)
        .Text("--pause-scale", pauseScaleText)
        .Count("--pair-runs", pairRuns)
        .Parse(argc, argv);
    const QString sealtool = QString::fromLocal8Bit(sealtoolPath.c_str());
    const double pauseScale = std::atof(pauseScaleText.c_str());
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

    // Each runner measured beside its shell run, interleaved.
    const std::vector<double> lists = bench::InterleavedMediansMs(
        kRuns, {[&] {
                    QFile::remove(listKeys);
                    bench::SpawnChecked({"/bin/sh", kListCommand.toStdString()}, cdir, {path});
                    bench::Check(ListsBoth(listKeys),
                                 "sh " + kListCommand.toStdString() + " listed not both identities");
                },
                [&] {
                    QFile::remove(listKeys);
                    bench::Check(desk::TakeKeyListSnapshot().Size() == 3,
                                 "the snapshot holds not both identities");
                }});
    const double shellList = lists[0], snapshot = lists[1];
    // The shell runs the command file the attempts rewrite, with the same
    // line.
    desk::WriteCommandFile(dir + kReceiveCommand, receive);
    const std::vector<double> opens = bench::InterleavedMediansMs(
        kRuns, {[&] {
                    QFile::remove(message);
                    bench::SpawnChecked({"/bin/sh", kReceiveCommand.toStdString()}, cdir, {path});
                    bench::Check(desk::WorkFileSize(message) == kMessageBytes,
                                 "sh " + kReceiveCommand.toStdString() + " did not open the message whole");
                },
                [&] {
                    QFile::remove(message);
                    desk::WriteCommandFile(dir + kReceiveCommand, receive);
                    bench::Check(desk::RunReceive() == 0, "RunReceive failed");
                    bench::Check(desk::WorkFileSize(message) == kMessageBytes,
                                 "RunReceive did not open the message whole");
                }});
    const double shellOpen = opens[0], attempt = opens[1];

    std::printf("Runner benchmark (medians of %d interleaved runs, no fixed pauses)\n", kRuns);
    std::printf("%-44s %9s %9s %7s\n", "operation", "runner", "sh direct", "ratio");
    std::printf("%-44s %7.2fms %7.2fms %7.3f\n", "key list snapshot (RunKeyList + ListKeys.txt)", snapshot,
                shellList, snapshot / shellList);
    std::printf("%-44s %7.2fms %7.2fms %7.3f\n", "open attempt (command file, run, size test)", attempt,
                shellOpen, attempt / shellOpen);
    const double bar = 1.0 + kGoalOverhead;
    const bool pass = snapshot <= shellList * bar && attempt <= shellOpen * bar;
    std::printf("goal: runner adds at most %.0f%% on top: %s\n", kGoalOverhead * 100, pass ? "PASS" : "MISS");

    desk::SetPauseScale(pauseScale);
    const PairTimes pairs = MeasurePairs(dir, sealtool, pairRuns);
    std::printf("\nDecrypt through the flow (median of %d runs, pauses x %g)\n", pairRuns,
                desk::PauseScale());
    std::printf("%-44s %9s %9s %7s\n", "operation", "40 pairs", "1 pair", "ratio");
    std::printf("%-44s %7.0fms %7.0fms %7.3f\n", "2 identities x 20 peers, opening pair last", pairs.many,
                pairs.one, pairs.many / pairs.one);
    if (desk::PauseScale() == 1.0)
        std::printf("goal: at most %.1fx the one-pair time: %s\n", kGoalPairsRatio,
                    pairs.many <= pairs.one * kGoalPairsRatio ? "PASS" : "MISS");
    else
        std::printf("goal: at most %.1fx the one-pair time: judged at the default pauses only\n",
                    kGoalPairsRatio);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::RunMeasure(Measure, argc, argv);
}
