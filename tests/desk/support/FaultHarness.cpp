// The fault harness's runner: every operation of the areas' rows against a
// file layer that fails at one of its write steps, for each step in turn.
// A run without a fault first counts the steps that put bytes or names on
// disk (M) and records the outcome, the tool's calls and the files; then
// for N = 1..M a fresh program directory in the same starting state runs
// the operation with the N-th step failing with ENOSPC, and each run must
// keep these:
//  1. no key file, key box file, settings file or user file lost or
//     emptied: each is as it was, or as the run without a fault left it
//     (of the same shape where its bytes are drawn at random), and a user's
//     output file is untouched or complete; no temporary is left behind;
//  2. the tool ran nothing but this operation's own commands (the command
//     files start with another operation's names, which must never run);
//  3. a fault nobody was told of had no effect: the outcome and every file
//     are exactly as the run without a fault left them (a swallowed failure
//     that leaves a file not updated fails here); a fault that was told of
//     names a file of the program directory: the failed step's, or each
//     file it left not updated;
//  4. the status panel is hidden and file mode is off, and the next
//     operation works.
// The same rows run with real faults that reach the tool's writes too: a
// child process with a small file size limit (RLIMIT_FSIZE, SIGXFSZ
// ignored) runs the operation, every file it or the tool writes past the
// limit failing with EFBIG. And each file the front end writes gets a real
// write error of its own: the limit drops to one byte just before that
// file's first write, so the kernel, not the seam, fails it. A size limit
// can fail only writes: failures of fsync, close, rename and the folder's
// flush come from the seam's rows alone.
#include "FaultHarness.h"

#include "archive/KeyArchive.h"
#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/ProgramDir.h"
#include "base/WorkFileNames.h"
#include "flows/EncryptFlow.h"
#include "flows/FlowTexts.h"
#include "flows/KeyDirectorySteps.h"
#include "flows/UndoCopy.h"

#include "FlowsTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faultharness {

using namespace desk;
using desktest::ProgramDirSandbox;

namespace {

std::vector<Case>& AllCases()
{
    static std::vector<Case> cases;
    return cases;
}

// The files a fault must never lose, by their names in the program
// directory: the key directory's files, the settings, the user's files.
using Files = QMap<QString, QByteArray>;

Files ProtectedFiles(const ProgramDirSandbox& dir)
{
    Files files;
    const QStringList folders = {workfile::kKeyDirectory, kUserFolder};
    for (const QString& folder : folders) {
        const QDir d(dir.Path(folder));
        for (const QString& name : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
            files.insert(folder + name, flowstest::ReadBytes(d.filePath(name)));
    }
    if (QFileInfo::exists(dir.Path(workfile::kSettingsFile)))
        files.insert(workfile::kSettingsFile, flowstest::ReadBytes(dir.Path(workfile::kSettingsFile)));
    return files;
}

bool IsBase64Line(const QByteArray& line)
{
    for (const char c : line)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return false;
    return true;
}

// Complete content whose bytes are drawn at random (a new key, an armour):
// line by line the same as the other, or both base64 of one length.
bool SameShape(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> linesA = a.split('\n');
    const QList<QByteArray> linesB = b.split('\n');
    if (a.size() != b.size() || linesA.size() != linesB.size()) return false;
    for (qsizetype i = 0; i < linesA.size(); ++i) {
        const QByteArray x = linesA[i].trimmed();
        const QByteArray y = linesB[i].trimmed();
        if (x != y && !(x.size() == y.size() && IsBase64Line(x) && IsBase64Line(y))) return false;
    }
    return true;
}

// Temporaries a failed replacement must not leave.
QStringList LeftTemporaries(const ProgramDirSandbox& dir)
{
    QStringList left;
    QDirIterator it(dir.Dir(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        if (name.contains(QStringLiteral(".part-")) || name.contains(QStringLiteral(".format-")))
            left << path;
    }
    return left;
}

} // namespace

bool AddCases(const std::vector<Case>& cases)
{
    AllCases().insert(AllCases().end(), cases.begin(), cases.end());
    return true;
}

// ---- the operation the next ones share

QString EncryptText(HarnessUi& ui, Context&)
{
    ui.workArea = kPlainMessage;
    UndoCopy undo;
    EncryptFlow(ui, undo).Run(QStringLiteral("alice / bob"));
    return QStringLiteral("armour lines %1, undo %2")
        .arg(ui.workArea.count(u'\n') + 1)
        .arg(undo.Text() == kPlainMessage);
}

// ---- the next operations

void NextEncrypt(Context& c)
{
    HarnessUi ui;
    EXPECT_NO_THROW(EncryptText(ui, c));
    EXPECT_EQ(ui.Shown(), QStringList{kEncryptQuestion.arg(kTheMessage, "alice", "bob")});
    EXPECT_TRUE(ui.workArea.size() > 60 && !ui.workArea.contains(u' ')) << ui.workArea.toStdString();
}

void Again(Context& c, const std::function<QString(HarnessUi&, Context&)>& run, const QStringList& shown)
{
    HarnessUi ui;
    EXPECT_NO_THROW(run(ui, c));
    EXPECT_EQ(ui.Shown(), shown) << ui.log.join(u'\n').toStdString();
    EXPECT_FALSE(ui.statusVisible);
    EXPECT_FALSE(ui.fileMode);
}

void CloseAndStart(Context&)
{
    HarnessUi ui;
    KeyDirectorySteps steps(ui);
    EXPECT_EQ(steps.AtClose(true), KeyDirectorySteps::Close::Done);
    EXPECT_TRUE(QFileInfo::exists(KeyArchive().AscPath()));
    KeyDirectorySteps next(ui);
    EXPECT_EQ(next.AtStartUp(true), KeyDirectorySteps::StartUp::Continue);
    EXPECT_TRUE(ui.Errors().isEmpty()) << ui.log.join(u'\n').toStdString();
}

namespace {

// ---- the harness ---------------------------------------------------------------------

// Counts the write steps; the one numbered failAt (1-based) fails.
class StepHook {
public:
    explicit StepHook(int failAt = 0) : failAt_(failAt)
    {
        durable::detail::SetFaultHook([this](durable::Step step, const QString& path) {
            if (++steps_ != failAt_) return 0;
            failed_ = QStringLiteral("step %1 (%2) on %3").arg(steps_).arg(int(step)).arg(path);
            failedPath_ = path;
            return ENOSPC;
        });
    }
    ~StepHook() { durable::detail::SetFaultHook({}); }
    StepHook(const StepHook&) = delete;
    StepHook& operator=(const StepHook&) = delete;

    int Steps() const { return steps_; }
    const QString& Failed() const { return failed_; }
    const QString& FailedPath() const { return failedPath_; }

private:
    int failAt_;
    int steps_ = 0;
    QString failed_;
    QString failedPath_;
};

// What a run came to.
struct Outcome {
    QString error;      // the DeskError thrown, if any
    QStringList errors; // the error reports shown
    QStringList shown;
    QString result;
    bool statusVisible = false;
    bool fileMode = false;
    QStringList calls;
    Files files; // after the next start, for the key directory's cases
    // The key directory's files as the run left them, before that start:
    // names and sizes (the archive's bytes are drawn at random).
    QMap<QString, qsizetype> leftAsRun;

    bool Failed() const { return !error.isEmpty() || !errors.isEmpty(); }
    QString Summary() const { return shown.join(u'|') + QStringLiteral(" => ") + result; }
};

class FaultHarness : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        bob_.InstallTool();
        start_.InstallTool();
        start_.CreateIdentity(QStringLiteral("alice"));
        bob_.CreateIdentity(QStringLiteral("bob"));
        bob_.CreateIdentity(QStringLiteral("carol"));
        bob_.CreateIdentity(QStringLiteral("erin"));
        start_.TakePublicKey(bob_, QStringLiteral("bob"));
        start_.TakePublicKey(bob_, QStringLiteral("carol"));
        bob_.TakePublicKey(start_, QStringLiteral("alice"));
        newPeerKey_ = bob_.PublicKey(QStringLiteral("erin"));

        // A message bob sealed for alice.
        bob_.Use();
        {
            HarnessUi ui;
            ui.workArea = kPlainMessage;
            UndoCopy undo;
            EncryptFlow(ui, undo).Run(QStringLiteral("bob / alice"));
            armour_ = ui.workArea;
        }
        start_.Use();

        start_.WriteFile(workfile::kKeyBoxFiles.at(0), "alice / bob\r\nalice / carol\r\n");
        start_.WriteFile(workfile::kKeyBoxFiles.at(1), "alice / carol\r\n");
        start_.WriteFile(workfile::kSettingsFile,
                         "[TForm1]\nMemo1.Color=#ffffff\nEncryptKeys1.Checked=false\n");
        // Commands of an earlier operation, naming someone else.
        start_.WriteFile(workfile::kSealCommand, "sealtool.exe seal -from alice -to " + kStaleName.toUtf8() +
                                                     " <MessageOut.txt >sealout.txt");
        start_.WriteFile(workfile::kReceiveCommand, "sealtool.exe open -from " + kStaleName.toUtf8() +
                                                        " -to alice <SealIn.txt >Message.txt");
        start_.WriteFile(workfile::kCreateCommand, "sealtool.exe new-identity -name " + kStaleName.toUtf8());
        start_.WriteFile(workfile::kAddPeerCommand, "sealtool.exe add-peer -name " + kStaleName.toUtf8() +
                                                        " -key " + QByteArray(64, 'c'));
        start_.WriteFile(workfile::kMessageOut, "an earlier plain message");
        start_.WriteFile(kLetter, "a letter for bob\n" + QByteArray(3000, 'x'));
        start_.WriteFile(kArmourFile, armour_.toLatin1().replace("\n", "\r\n"));
        start_.WriteFile(kExistingOut, kExistingOutBytes);
        ::chmod(QFile::encodeName(start_.Path(kExistingOut)).constData(), kExistingOutMode);
        start_.RecordToolCalls();
        QFile::remove(start_.Path(QStringLiteral("calls.log")));
        startFiles_ = ProtectedFiles(start_);
    }

    // A fresh program directory in the starting state, the case's own
    // preparation done.
    std::unique_ptr<ProgramDirSandbox> Fresh()
    {
        auto dir = std::make_unique<ProgramDirSandbox>();
        flowstest::CopyTree(start_.Dir(), dir->Dir());
        dir->Use();
        Context c = ContextOf(*dir);
        if (GetParam().prepare) GetParam().prepare(c);
        return dir;
    }

    Context ContextOf(ProgramDirSandbox& dir) { return Context{dir, armour_, newPeerKey_}; }

    // Runs the case once in dir (the hook set by the caller).
    Outcome RunCase(ProgramDirSandbox& dir)
    {
        Outcome outcome;
        HarnessUi ui;
        Context c = ContextOf(dir);
        try {
            outcome.result = GetParam().run(ui, c);
        } catch (const DeskError& error) {
            outcome.error = error.Message();
        }
        outcome.errors = ui.Errors();
        outcome.shown = ui.Shown();
        outcome.statusVisible = ui.statusVisible;
        outcome.fileMode = ui.fileMode;
        return outcome;
    }

    // After the run: the tool's calls, then for the key directory's cases the
    // next start (unsealing what was sealed), then the files.
    void Settle(ProgramDirSandbox& dir, Outcome& outcome)
    {
        outcome.calls = dir.ToolCalls();
        const Files left = ProtectedFiles(dir);
        for (auto it = left.cbegin(); it != left.cend(); ++it)
            outcome.leftAsRun.insert(it.key(), it.value().size());
        if (GetParam().kind == Kind::KeyDirectory) {
            KeyArchive archive;
            if (QFileInfo::exists(archive.AscPath())) {
                HarnessUi ui;
                KeyDirectorySteps steps(ui);
                EXPECT_EQ(steps.AtStartUp(true), KeyDirectorySteps::StartUp::Continue)
                    << ui.log.join(u'\n').toStdString();
                EXPECT_TRUE(ui.Errors().isEmpty()) << ui.log.join(u'\n').toStdString();
            } else {
                EXPECT_NO_THROW(archive.RemoveLeftovers());
            }
        }
        outcome.files = ProtectedFiles(dir);
    }

    // The invariants of a run with a fault, against the run without one.
    // failedPath is the file of the step the seam failed (empty for the
    // size limit's rows, where the failing write is not known).
    void Check(ProgramDirSandbox& dir, const Outcome& run, const Outcome& clean,
               const QString& failedPath = {})
    {
        const QString reports = run.error + u'\n' + run.errors.join(u'\n');
        // 1. every protected file as it was, or as the run without a fault
        //    left it (the same shape where drawn at random); nothing left
        //    half written. Files not as the clean run left them are the
        //    fault's effect.
        QStringList names = startFiles_.keys() + clean.files.keys() + run.files.keys();
        names.removeDuplicates();
        QStringList notUpdated;
        for (const QString& name : names) {
            const std::optional<QByteArray> now = Value(run.files, name);
            const std::optional<QByteArray> before = Value(startFiles_, name);
            const std::optional<QByteArray> after = Value(clean.files, name);
            // A file the operation deletes (a key the user confirmed) whose
            // removal failed after its scrub is left empty, and said so.
            const bool deletedButReported =
                !after && now && now->isEmpty() && reports.contains(dir.Path(name));
            const bool asClean = now == after || (now && after && after != before && SameShape(*now, *after));
            const bool kept = asClean || now == before || deletedButReported;
            EXPECT_TRUE(kept) << name.toStdString() << ": "
                              << (now ? now->left(200).toStdString() : std::string("(gone)"));
            if (!asClean) notUpdated << name;
        }
        // 3. a fault nobody was told of must have had no effect at all: the
        //    same outcome and every file as the clean run left it. One that
        //    was told names a file of the program directory: the file whose
        //    step failed, or each file it left not updated.
        if (run.Failed()) {
            if (!run.error.isEmpty()) {
                EXPECT_TRUE(run.error.contains(dir.Root())) << "error: " << run.error.toStdString();
            }
            for (const QString& error : run.errors)
                EXPECT_TRUE(error.contains(dir.Root())) << "error report: " << error.toStdString();
            if (!failedPath.isEmpty() && !NamesFailedFile(reports, failedPath)) {
                for (const QString& name : notUpdated)
                    EXPECT_TRUE(reports.contains(dir.Path(name)))
                        << name.toStdString() << " was left not updated and the report names neither it nor "
                        << failedPath.toStdString() << ": " << reports.toStdString();
            }
        } else {
            EXPECT_EQ(run.Summary(), clean.Summary()) << "a fault neither reported nor without effect";
            EXPECT_EQ(notUpdated, QStringList()) << "a fault nobody was told of left these files not updated";
            // Before the next start too: a sealing that failed unseen leaves
            // plain keys and no archive, which that start would hide.
            EXPECT_EQ(run.leftAsRun, clean.leftAsRun)
                << "a fault nobody was told of left other files or sizes";
        }
        // 4. the window as a flow leaves it.
        if (GetParam().kind == Kind::Flow) {
            EXPECT_FALSE(run.statusVisible);
            EXPECT_FALSE(run.fileMode);
        }
        // 2. nothing but this operation's own commands ran.
        for (const QString& call : run.calls) {
            EXPECT_FALSE(call.contains(kStaleName)) << "stale command ran: " << call.toStdString();
            if (!call.startsWith(QStringLiteral("list"))) {
                EXPECT_TRUE(clean.calls.contains(call)) << "unexpected call: " << call.toStdString();
            }
        }
        if (QFileInfo::exists(dir.Path(kExistingOut))) {
            EXPECT_EQ(flowstest::ModeOf(dir.Path(kExistingOut)), kExistingOutMode);
        }
        EXPECT_EQ(LeftTemporaries(dir), QStringList());
        const QSettings settings(dir.Path(workfile::kSettingsFile), QSettings::IniFormat);
        EXPECT_EQ(settings.status(), QSettings::NoError);
    }

    // True when the reports name the file of the failed step: the path
    // itself; for a temporary beside a file (a hidden name), a file of its
    // folder (the one it was to replace); for a folder, a file in it.
    static bool NamesFailedFile(const QString& reports, const QString& failedPath)
    {
        if (reports.contains(failedPath)) return true;
        const QFileInfo failed(failedPath);
        if (failed.isDir()) return reports.contains(failedPath + u'/');
        return failed.fileName().startsWith(u'.') && reports.contains(failed.absolutePath() + u'/');
    }

    static std::optional<QByteArray> Value(const Files& files, const QString& name)
    {
        const auto it = files.constFind(name);
        return it == files.cend() ? std::nullopt : std::optional<QByteArray>(*it);
    }

    // The run without a fault: its steps counted, its outcome the measure.
    Outcome CleanRun(int* steps)
    {
        const auto dir = Fresh();
        Outcome clean;
        {
            StepHook hook;
            clean = RunCase(*dir);
            *steps = hook.Steps();
        }
        Settle(*dir, clean);
        EXPECT_FALSE(clean.Failed()) << clean.error.toStdString() << clean.errors.join(u'\n').toStdString();
        return clean;
    }

    ProgramDirSandbox bob_;   // the peer: identities bob, carol, erin; peer alice
    ProgramDirSandbox start_; // the starting state: identity alice, peers bob and carol
    QString armour_;
    QString newPeerKey_;
    Files startFiles_;
};

TEST_P(FaultHarness, EveryWriteStepFailedOnce)
{
    int total = 0;
    const Outcome clean = CleanRun(&total);
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(total, 0);
    std::printf("%s: %d write steps, each made to fail once\n", GetParam().name, total);

    for (int failAt = 1; failAt <= total; ++failAt) {
        const auto dir = Fresh();
        Outcome run;
        QString failed;
        QString failedPath;
        {
            StepHook hook(failAt);
            run = RunCase(*dir);
            failed = hook.Failed();
            failedPath = hook.FailedPath();
        }
        SCOPED_TRACE(failed.toStdString());
        EXPECT_FALSE(failed.isEmpty()) << "step " << failAt << " never came";
        Settle(*dir, run);
        Check(*dir, run, clean, failedPath);
        Context c = ContextOf(*dir);
        GetParam().next(c);
        if (HasFailure()) return;
    }
}

// The real faults: the operation in a child process whose files may not
// grow past limit bytes (the tool's own writes included: the sealed bytes,
// the opened message, the listing, the key files). inChild runs first in
// the child (it may set a fault hook that lowers the limit later); what it
// returns, the file it aimed at, comes back in *aimedAt. Returns the
// outcome the child wrote back.
Outcome RunWithFileSizeLimit(const std::function<Outcome()>& run, rlim_t limit,
                             const std::function<std::function<QString()>()>& inChild = {},
                             QString* aimedAt = nullptr)
{
    const QByteArray bytes = flowstest::InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit rl = {limit, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        const std::function<QString()> aimed = inChild ? inChild() : std::function<QString()>();
        const Outcome outcome = run();
        durable::detail::SetFaultHook({});
        const QStringList fields = {outcome.error,
                                    outcome.errors.join(u'\x1f'),
                                    outcome.shown.join(u'\x1f'),
                                    outcome.result,
                                    QString::number(outcome.statusVisible),
                                    QString::number(outcome.fileMode),
                                    aimed ? aimed() : QString()};
        return fields.join(u'\x1e').toUtf8();
    });
    Outcome outcome;
    const QStringList fields = QString::fromUtf8(bytes).split(u'\x1e');
    if (fields.size() != 7) {
        ADD_FAILURE() << "the child ended without an outcome";
        return outcome;
    }
    auto list = [](const QString& text) { return text.isEmpty() ? QStringList() : text.split(u'\x1f'); };
    outcome.error = fields[0];
    outcome.errors = list(fields[1]);
    outcome.shown = list(fields[2]);
    outcome.result = fields[3];
    outcome.statusVisible = fields[4] == u'1';
    outcome.fileMode = fields[5] == u'1';
    if (aimedAt) *aimedAt = fields[6];
    return outcome;
}

// Limits below, around and above the sizes of the files these operations
// write (command files of some 60 bytes, the listing of some hundreds, the
// sealed letter of some thousands).
constexpr rlim_t kLimits[] = {40, 150, 400, 1200, 3200};

TEST_P(FaultHarness, ToolAndFrontEndWritesFailingPastAFileSizeLimit)
{
    int total = 0;
    const Outcome clean = CleanRun(&total);
    ASSERT_FALSE(HasFailure());
    for (const rlim_t limit : kLimits) {
        SCOPED_TRACE(std::to_string(limit) + " bytes at most");
        const auto dir = Fresh();
        Outcome run = RunWithFileSizeLimit([&] { return RunCase(*dir); }, limit);
        Settle(*dir, run);
        Check(*dir, run, clean);
        Context c = ContextOf(*dir);
        GetParam().next(c);
        if (HasFailure()) return;
    }
}

// The real write error inside each file the operation writes: the steps of
// the run without a fault are listed, and for the first write step of each
// file a child runs the operation with a hook that lets every step through
// but, just before that write, lowers the file size limit to one byte. The
// kernel then cuts the write after its first byte and fails the rest with
// EFBIG (raising SIGXFSZ, which the child counts), as a full disk does; the
// limit is lifted at the next step that is no write of that file (every
// write is followed by its close). So the product's own handling of a
// failed write(2) or copy_file_range(2) is tested in every writer, not the
// seam's. A write that was cut must be reported naming the file. Failures
// of fsync, close, rename and the folder flush cannot be brought about
// this way: the seam's rows cover them.
sig_atomic_t gWritesCut = 0;

void CountCutWrite(int)
{
    gWritesCut = 1;
}

TEST_P(FaultHarness, RealWriteErrorInsideEachWrittenFile)
{
    int total = 0;
    const Outcome clean = CleanRun(&total);
    ASSERT_FALSE(HasFailure());
    // The first write step of each file, by number (1-based).
    std::vector<int> firstWrites;
    {
        const auto dir = Fresh();
        int step = 0;
        QStringList written;
        durable::detail::SetFaultHook([&](durable::Step kind, const QString& path) {
            ++step;
            if (kind == durable::Step::Write && !written.contains(path)) {
                firstWrites.push_back(step);
                written << path;
            }
            return 0;
        });
        RunCase(*dir);
        durable::detail::SetFaultHook({});
    }
    ASSERT_FALSE(firstWrites.empty());
    int cut = 0;
    for (const int at : firstWrites) {
        const auto dir = Fresh();
        QString aimedAt;
        Outcome run = RunWithFileSizeLimit(
            [&] { return RunCase(*dir); }, RLIM_INFINITY,
            [at] {
                gWritesCut = 0;
                std::signal(SIGXFSZ, CountCutWrite);
                auto aimed = std::make_shared<QString>();
                auto step = std::make_shared<int>(0);
                durable::detail::SetFaultHook([=](durable::Step kind, const QString& path) {
                    ++*step;
                    // The next pieces of the same file keep the limit.
                    if (kind == durable::Step::Write && !aimed->isEmpty() && path == *aimed) return 0;
                    struct rlimit rl = {RLIM_INFINITY, RLIM_INFINITY};
                    if (*step == at && kind == durable::Step::Write) {
                        rl.rlim_cur = 1;
                        *aimed = path;
                    }
                    ::setrlimit(RLIMIT_FSIZE, &rl);
                    return 0;
                });
                // What the child sends back: the file aimed at, if a write
                // of it was cut.
                return std::function<QString()>([aimed] { return gWritesCut ? *aimed : QString(); });
            },
            &aimedAt);
        SCOPED_TRACE("step " + std::to_string(at) + ", a real write error in " + aimedAt.toStdString());
        Settle(*dir, run);
        Check(*dir, run, clean, aimedAt);
        // A write that failed for real must have been told of.
        if (!aimedAt.isEmpty()) {
            ++cut;
            EXPECT_TRUE(run.Failed()) << "a write that failed for real was not reported";
        }
        Context c = ContextOf(*dir);
        GetParam().next(c);
        if (HasFailure()) return;
    }
    std::printf("%s: a real write error in each of %zu files written (%d of them cut)\n", GetParam().name,
                firstWrites.size(), cut);
    // Rows that cut nothing would test nothing.
    EXPECT_GT(cut, 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultHarness, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

} // namespace

} // namespace faultharness
