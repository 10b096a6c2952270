// File mode end to end, as a user runs it from the window with the fixed
// pauses scaled to 0, beside the same work done by the tools in the same
// run, interleaved:
//  - encrypt a file to an armour file: the encrypt flow (copy onto
//    MessageOut.txt, seal, one-line text, lines, copy to the chosen file)
//    against "sealtool seal <in >sealed; base64 -w 64 <sealed >armour";
//  - decrypt the armour file to a file: the decrypt flow (copy onto
//    MessageIn.txt, decode, key list, open, copy to the chosen file; the
//    closing scrub of Message.txt is not timed) against
//    "base64 -d <armour >sealed; sealtool open <sealed >out".
// Two more references run beside them, interleaved: "age -a" (encrypt)
// and "age -d" (decrypt) when age is installed, and the floor: dd writing
// as many bytes as the flow wrote, its work files' share left in the page
// cache and its chosen file's share flushed to disk (conv=fsync), as the
// flow leaves them (work files are scrubbed at the close; the user's file
// is durable). The flow is judged against the tools and against the floor.
// Each flow runs in a child process of its own (this program started again
// with --flow), whose peak resident memory (VmHWM) is reported; the tools'
// figure is the largest ru_maxrss among their processes. Every round trip
// of both sides is checked by SHA-256, every process's status and each
// flow's questions; a failed step or a changed file breaks the benchmark
// (status 1, no verdict). Work files are deleted after each round, and
// `sync` runs before each timed step so dirty pages of one step do not slow
// the next. The goal's speed part is judged only for sizes of 64 MiB and
// more, its spread only over two sizes or more; a part not measured is said
// so.
//   file_mode_bench [--sizes-mib 1,1024] [--runs N] [--dir DIR] [--sealtool PATH]
#include "BenchFiles.h"
#include "BenchOptions.h"
#include "BenchSupport.h"

#include "base/FlowUi.h"
#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "base/SecretBytes.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/DecryptFlow.h"
#include "flows/EncryptFlow.h"
#include "flows/UndoCopy.h"
#include "keys/CommandLines.h"
#include "keys/KeyListSnapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The goal: at these sizes and above the flows take at most kGoalSpeedRatio
// times the tools' time; the flow's peak RSS stays at most kGoalPeakKiB and
// within kGoalSpreadKiB over the sizes.
constexpr qint64 kGoalSpeedFromMib = 64;
constexpr double kGoalSpeedRatio = 1.2;
constexpr double kGoalFloorRatio = 1.15;
constexpr long kGoalPeakKiB = 64 * 1024;
constexpr long kGoalSpreadKiB = 8 * 1024;

void Must(bool ok, const std::string& what)
{
    bench::Check(ok, what);
}

// Answers the flows as a user who picks a file and outputs to a file.
class BenchUi : public desk::FlowUi {
public:
    // FILE_MODE_BENCH_TRACE set: each step is printed with its time.
    bool trace = std::getenv("FILE_MODE_BENCH_TRACE") != nullptr;
    Clock::time_point start = Clock::now();
    void Trace(const char* what, const QString& text = QString()) const
    {
        if (!trace) return;
        std::fprintf(stderr, "  %9.1f ms  %s %s\n",
                     std::chrono::duration<double, std::milli>(Clock::now() - start).count(), what,
                     text.toLocal8Bit().constData());
    }

    std::deque<QString> files;
    Clock::time_point fileModeOff{};
    bool fileMode = true;
    QStringList shown;

    Answer Notice(const QString& text, const Buttons&) override
    {
        Trace("notice", text);
        shown << text;
        return Answer::First;
    }
    Answer Ask(const QString& text, const Buttons&) override
    {
        Trace("ask", text);
        shown << text;
        return Answer::First;
    }
    Answer AskPassword(const QString&, desk::SecretBytes&, const Buttons&) override { return Answer::Other; }
    void MaskPasswordField() override {}
    void ReportError(const QString& text) override { shown << text; }
    QString ChooseFileToOpen() override { return Next(); }
    QString ChooseFileToSave(const QString&) override { return Next(); }
    void ShowStatus(const QString& caption) override { Trace("status", caption); }
    void ShowProgress(const QString& caption, int percent) override
    {
        Trace("progress", caption + QString::number(percent));
    }
    void HideStatus() override { Trace("hide"); }
    void ShowExitMessage() override {}
    void HideExitMessage() override {}
    void ProcessPendingEvents() override {}
    QString WorkAreaText() const override { return QString(); }
    void SetWorkAreaText(const QString&) override {}
    void FocusWorkArea() override {}
    void SetWorkAreaCaret(int) override {}
    bool FileMode() const override { return fileMode; }
    void SwitchFileModeOff() override
    {
        Trace("file mode off");
        fileModeOff = Clock::now();
        fileMode = false;
    }
    bool EncaseResult() const override { return false; }

private:
    QString Next()
    {
        const QString file = files.empty() ? QString() : files.front();
        if (!files.empty()) files.pop_front();
        return file;
    }
};

long VmHwmKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// --flow encrypt|decrypt DIR IN OUT RESULT: runs one flow, writes
// "<ms> <VmHWM KiB>" to RESULT.
int RunFlow(int argc, char** argv)
{
    Must(argc == 7, "--flow encrypt|decrypt DIR IN OUT RESULT");
    QCoreApplication app(argc, argv);
    desk::SetProgramDir(QString::fromLocal8Bit(argv[3]));
    desk::SetPauseScale(0.0);
    BenchUi ui;
    ui.start = Clock::now();
    ui.files = {QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5])};
    const bool encrypt = std::strcmp(argv[2], "encrypt") == 0;
    const auto start = Clock::now();
    if (encrypt) {
        desk::UndoCopy undo;
        desk::EncryptFlow(ui, undo).Run(QStringLiteral("alice / bob"));
    } else {
        desk::DecryptFlow(ui).Run();
    }
    // Encrypting ends with file mode off; decrypting then scrubs Message.txt,
    // which is not timed. A flow that never got there did not do its work.
    Must(ui.fileModeOff != Clock::time_point{}, std::string(argv[2]) + " flow ended before its output");
    const double ms = std::chrono::duration<double, std::milli>(ui.fileModeOff - start).count();
    // Encrypt a file?, the confirmation, the output question; Decrypt a
    // file?, the output question.
    Must(ui.shown.size() == (encrypt ? 3 : 2),
         "the flow asked something unexpected: " + ui.shown.join(" | ").toStdString());
    const long peak = VmHwmKiB();
    Must(peak > 0, "VmHWM of the flow process");
    QFile result(QString::fromLocal8Bit(argv[6]));
    const QByteArray line =
        QByteArray::number(ms, 'f', 1) + ' ' + QByteArray::number(static_cast<qlonglong>(peak));
    Must(result.open(QIODevice::WriteOnly) && result.write(line) == line.size() && result.flush(),
         "result file");
    return 0;
}

struct Timed {
    double ms = 0;
    long maxrssKiB = 0;
};

// The "<ms> <VmHWM KiB>" a flow child wrote, removed once read.
Timed ReadFlowResult(const QString& path, const char* flow)
{
    QFile file(path);
    Must(file.open(QIODevice::ReadOnly), std::string(flow) + " result");
    const QList<QByteArray> fields = file.readAll().split(' ');
    file.close();
    QFile::remove(path);
    bool msOk = false, kibOk = false;
    Timed timed;
    if (fields.size() == 2) {
        timed.ms = fields[0].toDouble(&msOk);
        timed.maxrssKiB = fields[1].toLong(&kibOk);
    }
    Must(msOk && kibOk && timed.ms >= 0 && timed.maxrssKiB > 0, std::string(flow) + " result unreadable");
    return timed;
}

Timed Spawn(const std::vector<std::string>& argv, const std::string& dir)
{
    const bench::Finished finished = bench::SpawnChecked(argv, dir);
    return {finished.ms, finished.maxrssKiB};
}

std::string Sha256Of(const QString& path)
{
    QFile file(path);
    Must(file.open(QIODevice::ReadOnly), "read " + path.toStdString());
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<char> buffer(4 * 1024 * 1024);
    for (;;) {
        const qint64 n = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
        Must(n >= 0, "read " + path.toStdString());
        if (n == 0) break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                  static_cast<unsigned long long>(n));
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    char hex[2 * sizeof digest + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

void WriteRandomFile(const QString& path, qint64 size)
{
    QFile file(path);
    Must(file.open(QIODevice::WriteOnly), "create input");
    std::vector<std::uint64_t> block(1024 * 1024 / 8);
    std::uint64_t x = 0x2545F4914F6CDD1Dull;
    for (qint64 left = size; left > 0;) {
        for (auto& w : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        const qint64 n = std::min<qint64>(left, static_cast<qint64>(block.size() * 8));
        Must(file.write(reinterpret_cast<const char*>(block.data()), n) == n, "write input");
        left -= n;
    }
}

qint64 SizeOf(const QString& path)
{
    const qint64 size = QFileInfo(path).size();
    Must(size >= 0 && QFileInfo::exists(path), "no " + path.toStdString());
    return size;
}

// The floor of a flow that wrote workBytes into work files and outBytes
// into the chosen file: dd writing the same, the chosen file's share
// flushed (conv=fsync). Both files are removed again.
Timed Floor(const std::string& root, qint64 workBytes, qint64 outBytes)
{
    auto dd = [&](const char* name, qint64 bytes, const char* flush) {
        return "dd if=/dev/zero of=" + std::string(name) + " bs=1M count=" + std::to_string(bytes) +
               " iflag=count_bytes status=none" + flush;
    };
    const Timed timed =
        Spawn({"/bin/sh", "-c",
               dd("floor.work", workBytes, "") + " && " + dd("floor.out", outBytes, " conv=fsync")},
              root);
    Must(QFileInfo(QString::fromStdString(root + "floor.work")).size() == workBytes &&
             QFileInfo(QString::fromStdString(root + "floor.out")).size() == outBytes,
         "dd wrote other sizes than asked");
    QFile::remove(QString::fromStdString(root + "floor.work"));
    QFile::remove(QString::fromStdString(root + "floor.out"));
    return timed;
}

std::string MiB(long kib)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024.0);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--flow") == 0) return RunFlow(argc, argv);
    Must(sodium_init() >= 0, "libsodium");

    std::string sizesText = "1,1024";
    int runs = 3;
    std::string baseText = QDir::tempPath().toStdString();
    std::string sealtoolText = SEALTOOL_PATH;
    bench::Options("usage: file_mode_bench [--sizes-mib 1,1024] [--runs N] [--dir DIR] [--sealtool PATH]\n")
        .Text("--sizes-mib", sizesText)
        .Count("--runs", runs)
        .Text("--dir", baseText)
        .Text("--sealtool", sealtoolText)
        .Parse(argc, argv);
    std::vector<qint64> sizesMib;
    for (const QByteArray& s : QByteArray::fromStdString(sizesText).split(','))
        sizesMib.push_back(s.toLongLong());
    const QString base = QString::fromLocal8Bit(baseText.c_str());
    const QString sealtool = QString::fromLocal8Bit(sealtoolText.c_str());

    QTemporaryDir temp(base + "/file mode bench XXXXXX");
    Must(temp.isValid(), "temporary directory");
    const QString root = temp.path() + "/";
    const std::string self = QFile::symLinkTarget("/proc/self/exe").toStdString();

    // Program directories A (alice) and B (bob) that know each other.
    auto makeDir = [&](const QString& name) {
        const QString dir = root + name + "/";
        Must(QDir(dir).mkpath("System"), "program directory");
        Must(QFile::copy(sealtool, dir + "sealtool"), "copy sealtool");
        Must(QFile::link("sealtool", dir + "sealtool.exe"), "sealtool.exe");
        desk::WriteCommandFile(dir + desk::workfile::kListCommand,
                               "sealtool.exe list >" + desk::workfile::kListKeys);
        return dir;
    };
    const QString a = makeDir("A");
    const QString b = makeDir("B");
    const std::string ca = a.toStdString();
    const std::string cb = b.toStdString();
    Spawn({ca + "sealtool", "new-identity", "-name", "alice"}, ca);
    Spawn({cb + "sealtool", "new-identity", "-name", "bob"}, cb);
    auto publicKey = [](const QString& dir, const QString& name) {
        desk::SetProgramDir(dir);
        const desk::KeyListing snapshot = desk::TakeKeyListSnapshot();
        for (const desk::KeyRow& row : snapshot.KeyRows())
            if (row.name == name) return row.publicKey.toStdString();
        Must(false, "no key");
        return std::string();
    };
    Spawn({cb + "sealtool", "add-peer", "-name", "alice", "-key", publicKey(a, "alice")}, cb);
    Spawn({ca + "sealtool", "add-peer", "-name", "bob", "-key", publicKey(b, "bob")}, ca);

    // age's own key pair, when age is there to compare with.
    const std::string age = bench::FindOnPath("age");
    const std::string ageKeygen = bench::FindOnPath("age-keygen");
    const bool withAge = !age.empty() && !ageKeygen.empty();
    std::string ageRecipient;
    if (withAge) {
        Spawn({ageKeygen, "-o", root.toStdString() + "age.key"}, root.toStdString());
        QFile key(root + "age.key");
        Must(key.open(QIODevice::ReadOnly), "age key");
        for (const QByteArray& line : key.readAll().split('\n'))
            if (line.startsWith("# public key: ")) ageRecipient = line.mid(14).trimmed().toStdString();
        Must(!ageRecipient.empty(), "age public key");
    }

    std::printf("file_mode_bench: medians of %d interleaved runs; pauses scaled to 0; %u cores\n", runs,
                std::thread::hardware_concurrency());
    if (!withAge) std::printf("  age not installed: no age reference (scripts/install-deps --bench)\n");
    bool allMet = true;
    bool speedJudged = false;
    std::vector<long> flowPeaks;
    for (const qint64 mib : sizesMib) {
        const qint64 size = mib * 1024 * 1024;
        const QString input = root + "input.bin";
        WriteRandomFile(input, size);
        const std::string inputHash = Sha256Of(input);
        const std::string ci = input.toStdString();
        const std::string croot = root.toStdString();

        std::vector<double> refEnc, flowEnc, refDec, flowDec, ageEnc, ageDec, floorEnc, floorDec;
        long refRss = 0, flowRss = 0;
        for (int run = 0; run < runs; ++run) {
            Spawn({"sync"}, croot);
            const Timed re =
                Spawn({"/bin/sh", "-c",
                       "./sealtool seal -from alice -to bob <'" + ci +
                           "' >'../ref.sealed' && base64 -w 64 <'../ref.sealed' >'../ref.armour'"},
                      ca);
            // Made again by the tools' decryption; not kept meanwhile.
            QFile::remove(root + "ref.sealed");
            Spawn({"sync"}, croot);
            Spawn({self, "--flow", "encrypt", ca, ci, croot + "flow.asc", croot + "result.txt"}, ca);
            const Timed enc = ReadFlowResult(root + "result.txt", "encrypt");
            // Only the armour file is needed from here on.
            qint64 encWork = 0;
            for (const QString& name : {desk::workfile::kMessageOut, desk::workfile::kSealOut,
                                        desk::workfile::kEncodeOut0, desk::workfile::kEncodeOut64}) {
                encWork += SizeOf(a + name);
                QFile::remove(a + name);
            }
            Spawn({"sync"}, croot);
            floorEnc.push_back(Floor(croot, encWork, SizeOf(root + "flow.asc")).ms);
            if (withAge) {
                Spawn({"sync"}, croot);
                ageEnc.push_back(
                    Spawn({age, "-a", "-r", ageRecipient, "-o", croot + "age.asc", ci}, croot).ms);
            }

            Spawn({"sync"}, croot);
            const Timed rd =
                Spawn({"/bin/sh", "-c",
                       "base64 -d <'../ref.armour' >'../ref.sealed' && ./sealtool open -from alice -to "
                       "bob <'../ref.sealed' >'../ref.out'"},
                      cb);
            for (const char* name : {"ref.sealed", "ref.armour"})
                QFile::remove(root + name);
            Spawn({"sync"}, croot);
            Spawn(
                {self, "--flow", "decrypt", cb, croot + "flow.asc", croot + "flow.out", croot + "result.txt"},
                cb);
            const Timed dec = ReadFlowResult(root + "result.txt", "decrypt");
            qint64 decWork = 0;
            for (const QString& name :
                 {desk::workfile::kMessageIn, desk::workfile::kSealIn, desk::workfile::kMessage})
                decWork += SizeOf(b + name);
            Spawn({"sync"}, croot);
            floorDec.push_back(Floor(croot, decWork, SizeOf(root + "flow.out")).ms);
            if (withAge) {
                Spawn({"sync"}, croot);
                ageDec.push_back(
                    Spawn({age, "-d", "-i", croot + "age.key", "-o", croot + "age.out", croot + "age.asc"},
                          croot)
                        .ms);
                Must(Sha256Of(root + "age.out") == inputHash, "age's round trip changed the file");
                QFile::remove(root + "age.out");
                QFile::remove(root + "age.asc");
            }

            Must(Sha256Of(root + "flow.out") == inputHash, "the flows' round trip changed the file");
            Must(Sha256Of(root + "ref.out") == inputHash, "the tools' round trip changed the file");
            for (const QString& name :
                 {desk::workfile::kMessageIn, desk::workfile::kSealIn, desk::workfile::kMessage})
                QFile::remove(b + name);
            for (const char* name : {"ref.out", "flow.asc", "flow.out"})
                QFile::remove(root + name);

            refEnc.push_back(re.ms);
            flowEnc.push_back(enc.ms);
            refDec.push_back(rd.ms);
            flowDec.push_back(dec.ms);
            refRss = std::max({refRss, re.maxrssKiB, rd.maxrssKiB});
            flowRss = std::max({flowRss, enc.maxrssKiB, dec.maxrssKiB});
        }
        QFile::remove(input);
        flowPeaks.push_back(flowRss);

        const double e = bench::Median(flowEnc), er = bench::Median(refEnc), d = bench::Median(flowDec),
                     dr = bench::Median(refDec), ef = bench::Median(floorEnc), df = bench::Median(floorDec);
        std::printf(
            "%6lld MiB  encrypt %9.1f ms  tools %9.1f ms  x%.2f | decrypt %9.1f ms  tools %9.1f ms  x%.2f\n",
            static_cast<long long>(mib), e, er, e / er, d, dr, d / dr);
        std::printf("            floor   %9.1f ms (dd)       x%.2f |         %9.1f ms (dd)       x%.2f\n", ef,
                    e / ef, df, d / df);
        if (withAge)
            std::printf("            age -a  %9.1f ms            x%.2f | age -d  %9.1f ms            x%.2f\n",
                        bench::Median(ageEnc), e / bench::Median(ageEnc), bench::Median(ageDec),
                        d / bench::Median(ageDec));
        std::printf("            peak RSS: flow process %s, tools %s; round trip SHA-256 %s...\n",
                    MiB(flowRss).c_str(), MiB(refRss).c_str(), inputHash.substr(0, 16).c_str());
        if (mib >= kGoalSpeedFromMib) {
            speedJudged = true;
            allMet = allMet && e <= kGoalSpeedRatio * er && d <= kGoalSpeedRatio * dr &&
                     e <= kGoalFloorRatio * ef && d <= kGoalFloorRatio * df;
        }
        allMet = allMet && flowRss <= kGoalPeakKiB;
    }
    const bool spreadJudged = flowPeaks.size() > 1;
    if (spreadJudged) {
        const long spread = *std::max_element(flowPeaks.begin(), flowPeaks.end()) -
                            *std::min_element(flowPeaks.begin(), flowPeaks.end());
        std::printf("peak RSS spread over the sizes: %s\n", MiB(spread).c_str());
        allMet = allMet && spread <= kGoalSpreadKiB;
    }
    std::string goal;
    if (speedJudged)
        goal += "files of " + std::to_string(kGoalSpeedFromMib) + " MiB and more at most " +
                QByteArray::number(kGoalSpeedRatio).toStdString() + "x the tools and at most " +
                QByteArray::number(kGoalFloorRatio).toStdString() + "x the floor; ";
    goal += "flow peak RSS <= " + MiB(kGoalPeakKiB);
    if (spreadJudged) goal += ", flat within " + MiB(kGoalSpreadKiB);
    std::printf("goal (%s): %s\n", goal.c_str(), allMet ? "MET" : "MISSED");
    if (!speedJudged)
        std::printf("  speed not judged: no size of %lld MiB or more was run\n",
                    static_cast<long long>(kGoalSpeedFromMib));
    if (!spreadJudged) std::printf("  spread not judged: one size only\n");
    return 0;
}
