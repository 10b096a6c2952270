// The kill harness for secrets. Each operation that writes a secret or a
// plain message (the key creation of the tool, the key directory's sealing
// and unsealing, encrypt and decrypt in both modes, writing the window to a
// file) runs in a driver program that is killed at a random instant, with
// SIGKILL or SIGTERM, sent to its process group (as a terminal's Ctrl+C or
// the session's end sends it: the tool it runs dies too) or to the driver
// alone (the tool it runs goes on to its end). Then the next start and
// close run as a user would: the start unseals (or, after an unclean end,
// the user starts again with "Encrypt Keys" unchecked), the close seals
// with "Encrypt Keys" checked and scrubs the work files. Then every file of
// the program directory and of the chosen output's folder is searched for
// the secrets: the plain message, the password, a secret key block, the
// seed of every key in its base64 and hexadecimal forms, a plain ZIP of the
// keys. Nothing may be found outside the chosen output file and
// archive.asc, and every key must come back from archive.asc (a key being
// created is there complete or not at all).
// SECRET_KILL_TRIALS sets the trials in all, shared by the operations (CI
// runs a few dozen, scripts/secret-kill-trials some hundreds);
// SECRET_KILL_SEED repeats a series.
#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"
#include "archive/KeyFileList.h"
#include "base/DeskError.h"
#include "base/SecretBytes.h"
#include "base/WorkFileNames.h"
#include "flows/CloseSequence.h"
#include "flows/EncryptFlow.h"
#include "flows/KeyDirectorySteps.h"
#include "flows/UndoCopy.h"

#include "FlowsTestSupport.h"
#include "ProgramDirSandbox.h"
#include "ScriptedFlowUi.h"
#include "SecretKill.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace desk;
using namespace secretkill;
using desktest::ProgramDirSandbox;
using Answer = FlowUi::Answer;

long EnvNumber(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

SecretBytes Password()
{
    const QByteArray bytes = kPassword.toUtf8();
    return SecretBytes::FromUtf8(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The user at the next start and close: goes on, types the password.
class UserUi : public desktest::AnsweringFlowUi {
public:
    UserUi() { password = kPassword; }
    // The next start and close choose no file: one asked for is a failure.
    QString ChooseFileToOpen() override { return ScriptedFlowUi::ChooseFileToOpen(); }
    QString ChooseFileToSave(const QString& suggestedName) override
    {
        return ScriptedFlowUi::ChooseFileToSave(suggestedName);
    }
};

// The close's stores when only the sealing matters: "Encrypt Keys"
// checked, no settings or key boxes to write; a prompt that would leave the
// keys plain fails the close.
class SealingOnlyStores : public StoredSettings, public KeyBoxStore {
public:
    void SaveSettings() override {}
    bool EncryptKeys() const override { return true; }
    void UncheckEncryptKeys() override { throw DeskError(QStringLiteral("the keys were not sealed")); }
    void WriteKeyBoxes() override {}
};

// The driver in a process group of its own, its standard output on a pipe.
class Driver {
public:
    Driver(const ProgramDirSandbox& dir, const QString& operation)
    {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const QByteArray programDir = QFile::encodeName(dir.Dir());
        const QByteArray root = QFile::encodeName(dir.Root() + u'/');
        const QByteArray op = operation.toLocal8Bit();
        char* argv[] = {const_cast<char*>(SECRET_KILL_DRIVER), const_cast<char*>(programDir.constData()),
                        const_cast<char*>(root.constData()), const_cast<char*>(op.constData()), nullptr};
        if (::posix_spawn(&pid_, SECRET_KILL_DRIVER, &actions, &attributes, argv, environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
    }
    ~Driver()
    {
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            Wait();
        }
        if (out_) std::fclose(out_);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The next line of its output ("" at its end).
    std::string Line()
    {
        char line[128];
        return out_ && std::fgets(line, sizeof line, out_) ? std::string(line) : std::string();
    }
    void Signal(int signal, bool group) { ::kill(group ? -pid_ : pid_, signal); }
    // The driver's wait status, once every process of its group has ended
    // (children it left are this process's: it is their subreaper).
    int Wait()
    {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        while (::waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

// What is searched for, and what it is called in a finding.
struct Needle {
    QByteArray bytes;
    QString what;
};

// The seed of a key file, in the forms it may be left in.
void AddSeedNeedles(const QString& name, const QByteArray& keyFile, QList<Needle>& needles)
{
    const QList<QByteArray> lines = keyFile.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("-----BEGIN BOX SECRET")) continue;
        const QByteArray base64 = lines[i + 1].trimmed();
        const QByteArray raw = QByteArray::fromBase64(base64);
        needles.append({base64, QStringLiteral("the secret of %1 (base64)").arg(name)});
        needles.append({raw.toHex(), QStringLiteral("the secret of %1 (hex)").arg(name)});
        needles.append({raw.toHex().toUpper(), QStringLiteral("the secret of %1 (HEX)").arg(name)});
        needles.append({raw, QStringLiteral("the secret of %1 (raw)").arg(name)});
    }
}

struct RowCount {
    long trials = 0;
    long killed = 0;
    long findings = 0;
    long trialsWithFindings = 0;
    long lost = 0;
    QMap<QString, long> kinds; // a finding's text with its random parts as "*"
};

class SecretKillTest : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

    void SetUp() override
    {
        bob_.InstallTool();
        start_.InstallTool();
        start_.CreateIdentity(QStringLiteral("alice"));
        bob_.CreateIdentity(QStringLiteral("bob"));
        start_.TakePublicKey(bob_, QStringLiteral("bob"));
        bob_.TakePublicKey(start_, QStringLiteral("alice"));
        bob_.Use();
        {
            UserUi ui;
            ui.workArea = PlainMessage();
            UndoCopy undo;
            EncryptFlow(ui, undo).Run(QStringLiteral("bob / alice"));
            armour_ = ui.workArea.toUtf8();
            ASSERT_TRUE(armour_.size() > PlainMessage().size()) << ui.log.join(u'\n').toStdString();
        }
        start_.Use();
        start_.WriteFile(workfile::kKeyBoxFiles.at(0), "alice / bob\r\n");
        const QDir keys(start_.Path(workfile::kKeyDirectory));
        for (const QString& name : keys.entryList(QDir::Files)) {
            startKeys_.insert(name, flowstest::ReadBytes(keys.filePath(name)));
            AddSeedNeedles(name, startKeys_[name], needles_);
        }
        ASSERT_TRUE(startKeys_.contains(QStringLiteral("alice")));
        needles_.append({kMessageNeedle, QStringLiteral("the plain message")});
        needles_.append({kPassword.toUtf8(), QStringLiteral("the password")});
        needles_.append({"BEGIN BOX SECRET", QStringLiteral("a secret key block")});
    }

    QString Operation() const { return QString::fromStdString(GetParam()); }
    // The output file the user chose, relative to the sandbox's folder.
    QString ChosenOutput() const
    {
        if (Operation() == QStringLiteral("EncryptFileToFile")) return kArmourOut;
        if (Operation() == QStringLiteral("DecryptFileToFile") ||
            Operation() == QStringLiteral("WindowToFile"))
            return kPlainOut;
        return {};
    }

    // A fresh program directory in the operation's starting state: a run
    // with the keys unsealed ("Encrypt Keys" checked), or for the unsealing
    // one that starts sealed.
    std::unique_ptr<ProgramDirSandbox> Fresh()
    {
        auto dir = std::make_unique<ProgramDirSandbox>();
        flowstest::CopyTree(start_.Dir(), dir->Dir());
        const QString root = dir->Root() + u'/';
        EXPECT_TRUE(QDir().mkpath(root + kSources) && QDir().mkpath(root + kOutputs));
        flowstest::WriteBytes(root + kLetter, PlainMessage().toUtf8());
        flowstest::WriteBytes(root + kArmour, armour_);
        dir->Use();
        if (Operation() == QStringLiteral("UnsealKeyDirectory")) {
            KeyArchive archive;
            EXPECT_TRUE(SealKeyDirectory(archive, Password()).isEmpty());
        }
        return dir;
    }

    // The next start and close, as a user would run them. What went wrong.
    QStringList NextStartAndClose()
    {
        QStringList problems;
        UserUi ui;
        auto steps = std::make_unique<KeyDirectorySteps>(ui);
        try {
            KeyDirectorySteps::StartUp start = steps->AtStartUp(true);
            if (start == KeyDirectorySteps::StartUp::UncheckSaveAndEndAtOnce) {
                // The keys were plain (the run was unsealed): told so, the
                // user starts again, checks "Encrypt Keys" and closes.
                steps = std::make_unique<KeyDirectorySteps>(ui);
                start = steps->AtStartUp(false);
            }
            if (start != KeyDirectorySteps::StartUp::Continue) {
                problems << QStringLiteral("the next start ended at once");
            } else {
                SealingOnlyStores stores;
                const bool closed = CloseSequence(ui, stores, stores, *steps).Run(CloseStart::ByUser);
                if (!closed) problems << QStringLiteral("the close did not end");
            }
        } catch (const DeskError& error) {
            problems << QStringLiteral("the next start or close failed: ") + error.Message();
        }
        for (const QString& error : ui.Errors())
            problems << QStringLiteral("reported at the next start or close: ") + error;
        return problems;
    }

    // The keys as the start after that finds them, unsealed from a copy of
    // archive.asc: every key of the start, and the new identity complete or
    // not there (there when its creation ended). Adds its seed to needles.
    QStringList LostKeys(const ProgramDirSandbox& dir, bool creationEnded, QList<Needle>& needles)
    {
        const QString check = dir.Root() + QStringLiteral("/Check/") + workfile::kKeyDirectory;
        QDir(dir.Root() + QStringLiteral("/Check")).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(check));
        KeyArchive archive(check);
        if (!QFileInfo::exists(dir.Path(workfile::kKeyDirectory + kArchiveAscName)))
            return {QStringLiteral("no archive.asc after the close")};
        flowstest::WriteBytes(archive.AscPath(),
                              flowstest::ReadBytes(dir.Path(workfile::kKeyDirectory) + kArchiveAscName));
        try {
            if (UnsealKeyDirectory(archive, Password()).decrypted != Decrypted::Done)
                return {QStringLiteral("archive.asc does not open with the password")};
        } catch (const DeskError& error) {
            return {QStringLiteral("archive.asc does not open: ") + error.Message()};
        }
        QStringList lost;
        for (auto it = startKeys_.cbegin(); it != startKeys_.cend(); ++it) {
            QFile file(check + it.key());
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != it.value())
                lost << it.key() + QStringLiteral(" is missing or changed");
        }
        const QString created = check + kNewIdentity;
        if (QFileInfo::exists(created)) {
            const QByteArray bytes = flowstest::ReadBytes(created);
            if (!bytes.startsWith("-----BEGIN BOX SECRET SEED-----") ||
                !bytes.contains("-----END BOX PUBLIC KEY-----"))
                lost << kNewIdentity + QStringLiteral(" is incomplete");
            AddSeedNeedles(kNewIdentity, bytes, needles);
        } else if (creationEnded) {
            lost << kNewIdentity + QStringLiteral(" was created but is gone");
        }
        return lost;
    }

    // Every file of the program directory and the output folder but the
    // chosen output and archive.asc, searched for each needle.
    QStringList Search(const ProgramDirSandbox& dir, const QList<Needle>& needles)
    {
        const QString root = dir.Root() + u'/';
        const QStringList allowed = {dir.Path(workfile::kKeyDirectory + kArchiveAscName),
                                     ChosenOutput().isEmpty() ? QString() : root + ChosenOutput()};
        QStringList findings;
        for (const QString& folder : {dir.Dir(), root + kOutputs}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (it.fileInfo().isSymLink() || allowed.contains(path)) continue;
                const QByteArray bytes = flowstest::ReadBytes(path);
                const QString name = path.mid(root.size());
                if (bytes.startsWith("PK\x03\x04"))
                    findings << name + QStringLiteral(": a plain ZIP archive");
                for (const Needle& needle : needles)
                    if (!needle.bytes.isEmpty() && bytes.contains(needle.bytes))
                        findings << name + QStringLiteral(": ") + needle.what;
            }
        }
        return findings;
    }

    // One run: killed after delay microseconds (none: run to its end).
    // Returns its length when it ended first, else 0.
    long Trial(long trial, long delay, int signal, bool group, RowCount& count)
    {
        const auto dir = Fresh();
        if (::testing::Test::HasFailure()) return 0;
        bool killed = false;
        long length = 0;
        {
            Driver driver(*dir, Operation());
            if (driver.Line() != "ready\n") {
                ADD_FAILURE() << "the driver did not start";
                return 0;
            }
            if (delay >= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(delay));
                driver.Signal(signal, group);
            }
            const std::string done = delay < 0 ? driver.Line() : std::string();
            const int status = driver.Wait();
            killed = WIFSIGNALED(status);
            if (!killed && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
                ADD_FAILURE() << "trial " << trial << ": the driver failed with status " << status;
            if (delay < 0) {
                EXPECT_EQ(done.rfind("done ", 0), 0u) << done;
                length = std::max(1L, std::atol(done.c_str() + 5));
            }
        }
        dir->Use();
        QList<Needle> needles = needles_;
        QStringList findings = NextStartAndClose();
        const QStringList lost =
            LostKeys(*dir, !killed && Operation() == QStringLiteral("KeyCreation"), needles);
        findings += Search(*dir, needles);

        const QString how =
            delay < 0 ? QStringLiteral("run to its end")
                      : QStringLiteral("%1 to the %2 after %3 us, %4")
                            .arg(signal == SIGKILL ? "SIGKILL" : "SIGTERM", group ? "group" : "driver alone")
                            .arg(delay)
                            .arg(killed ? "killed" : "ended first");
        if (delay >= 0) {
            ++count.trials;
            if (killed) ++count.killed;
        }
        count.findings += findings.size();
        if (!findings.isEmpty()) ++count.trialsWithFindings;
        count.lost += lost.size();
        static const QRegularExpression randomPart(QStringLiteral("[0-9A-Za-z]{12,}"));
        for (const QString& finding : findings + lost) {
            QString kind = finding;
            kind.replace(randomPart, QStringLiteral("*"));
            ++count.kinds[kind];
            std::printf("  trial %ld (%s): %s\n", trial, qPrintable(how), qPrintable(finding));
        }
        return length;
    }

    ProgramDirSandbox bob_;   // the peer: identity bob, peer alice
    ProgramDirSandbox start_; // the starting state: identity alice, peer bob, keys plain
    QByteArray armour_;       // the plain message bob sealed for alice
    QMap<QString, QByteArray> startKeys_;
    QList<Needle> needles_;
};

TEST_P(SecretKillTest, NoSecretLeftAndNoKeyLostAfterAKillAtARandomInstant)
{
    const long total = EnvNumber("SECRET_KILL_TRIALS", 60);
    const long trials = (total + kOperations.size() - 1) / kOperations.size();
    const auto seed = static_cast<std::uint64_t>(EnvNumber("SECRET_KILL_SEED", long(std::random_device()())));
    std::mt19937_64 rng(seed ^ std::hash<std::string>()(Operation().toStdString()));
    std::printf("%s: %ld trials, seed %llu\n", qPrintable(Operation()), trials,
                static_cast<unsigned long long>(seed));

    RowCount count;
    long length = 1;
    for (long trial = 0; trial < trials; ++trial) {
        // Measured again now and then: the kills keep spanning the whole
        // operation as the machine's load drifts. A run to its end must
        // leave nothing behind either.
        if (trial % 25 == 0) {
            // The quickest of three runs: a run slowed by the load would
            // aim the kills past the ends of the quicker ones.
            length = Trial(-1, -1, 0, false, count);
            for (int again = 0; again < 2; ++again)
                length = std::min(length, Trial(-1, -1, 0, false, count));
            std::printf("%s: the operation takes %ld us\n", qPrintable(Operation()), length);
            ASSERT_FALSE(HasFailure());
        }
        const long delay = long(rng() % std::uint64_t(length * 9 / 10 + 1));
        const int signal = trial % 2 == 0 ? SIGKILL : SIGTERM;
        const bool group = trial / 2 % 2 == 0;
        const long killedBefore = count.killed;
        Trial(trial, delay, signal, group, count);
        if (HasFailure()) return;
        // A run that ended before its kill was quicker than measured (the
        // load fell): the kills aim within what it took.
        if (count.killed == killedBefore) length = std::max(1L, delay);
    }
    std::printf(
        "%s: trials %ld, killed before the end %ld, ended first %ld, findings %ld in %ld trials, keys "
        "lost %ld\n",
        qPrintable(Operation()), count.trials, count.killed, count.trials - count.killed, count.findings,
        count.trialsWithFindings, count.lost);
    for (auto it = count.kinds.cbegin(); it != count.kinds.cend(); ++it)
        std::printf("%s: %ld x %s\n", qPrintable(Operation()), it.value(), qPrintable(it.key()));
    EXPECT_GE(count.killed * 2, count.trials) << "most runs ended before the kill";
    EXPECT_EQ(count.findings, 0);
    EXPECT_EQ(count.lost, 0);
}

std::vector<std::string> OperationNames()
{
    std::vector<std::string> names;
    for (const QString& name : kOperations)
        names.push_back(name.toStdString());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Operations, SecretKillTest, ::testing::ValuesIn(OperationNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

} // namespace
