// The close-time and start-time sequences run by a driver program that is
// killed with SIGKILL at a random instant. After each kill the next start,
// run to its end with the password, must yield every key byte for byte:
// unsealed from archive.asc when there is one, else already plain.
// SEAL_KILL_TRIALS sets the number of trials (CI runs a few dozen,
// scripts/seal-kill-trials a thousand); SEAL_KILL_SEED repeats a series.
#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"

#include "base/DeskError.h"
#include "base/SecretBytes.h"

#include "ArchiveTestSupport.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace desk;
using namespace archivetest;

constexpr const char* kPassword = "kill test";
constexpr int kKeyFiles = 40;

SecretBytes Secret(const char* text)
{
    return SecretBytes::FromUtf8(text, std::strlen(text));
}

long EnvNumber(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

// The driver, started with its standard output on a pipe.
class Driver {
public:
    Driver(const QString& keyDir, const char* sequence)
    {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const QByteArray dir = QFile::encodeName(keyDir);
        char* argv[] = {const_cast<char*>(SEAL_KILL_DRIVER), const_cast<char*>(dir.constData()),
                        const_cast<char*>(sequence), const_cast<char*>(kPassword), nullptr};
        if (::posix_spawn(&pid_, SEAL_KILL_DRIVER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
    }
    ~Driver()
    {
        if (pid_ > 0) Wait();
        if (out_) std::fclose(out_);
    }
    // The next line of its output ("" at its end).
    std::string Line()
    {
        char line[128];
        return out_ && std::fgets(line, sizeof line, out_) ? std::string(line) : std::string();
    }
    void Kill() { ::kill(pid_, SIGKILL); }
    // The wait status.
    int Wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

class SealKillTest : public KeyDirTest {
protected:
    // A key directory as sealdesk leaves it at the close: key files (0400),
    // the five key box files, a hidden file; sealed for the start sequence.
    QMap<QString, QByteArray> Prepare(bool sealed, std::mt19937_64& rng)
    {
        QDir(keyDir_).removeRecursively();
        QDir().mkpath(keyDir_);
        QMap<QString, QByteArray> keys;
        for (int i = 0; i < kKeyFiles; ++i) {
            const QString name = QStringLiteral("key-%1").arg(i);
            keys[name] = Pattern(int(rng() % 100000), int(100 + rng() % 4000));
            WriteBytes(KeyPath(name), keys[name], 0400);
        }
        for (int i = 1; i <= 5; ++i) {
            const QString name = QStringLiteral("UserPeer%1.txt").arg(i);
            keys[name] = QByteArray("ann/peer") + QByteArray::number(i) + "\r\n";
            WriteBytes(KeyPath(name), keys[name]);
        }
        WriteBytes(KeyPath(".kept"), "hidden");
        if (sealed) {
            KeyArchive archive(keyDir_);
            SealKeyDirectory(archive, Secret(kPassword));
        }
        return keys;
    }

    // The next start, run to its end: empty when every key is there.
    QString Recover(const QMap<QString, QByteArray>& keys)
    {
        KeyArchive archive(keyDir_);
        try {
            if (Exists(archive.AscPath())) {
                if (UnsealKeyDirectory(archive, Secret(kPassword)).decrypted != Decrypted::Done)
                    return QStringLiteral("archive.asc does not open with the password");
            } else {
                archive.RemoveLeftovers();
            }
        } catch (const DeskError& error) {
            return error.Message();
        }
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            QFile file(KeyPath(it.key()));
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != it.value())
                return it.key() + QStringLiteral(" is missing or changed");
        }
        if (ReadBytes(KeyPath(".kept")) != "hidden") return QStringLiteral(".kept changed");
        return {};
    }

    // A run to the end: its length in microseconds.
    long Calibrate(bool unseal, std::mt19937_64& rng)
    {
        const auto keys = Prepare(unseal, rng);
        Driver driver(keyDir_, unseal ? "unseal" : "seal");
        EXPECT_EQ(driver.Line(), "ready\n");
        const std::string done = driver.Line();
        EXPECT_EQ(driver.Wait(), 0);
        EXPECT_EQ(Recover(keys), QString());
        EXPECT_EQ(done.rfind("done ", 0), 0u) << done;
        return std::max(1L, std::atol(done.c_str() + 5));
    }
};

TEST_F(SealKillTest, EveryKeySurvivesAKillAtARandomInstant)
{
    const long trials = EnvNumber("SEAL_KILL_TRIALS", 24);
    const auto seed = static_cast<std::uint64_t>(EnvNumber("SEAL_KILL_SEED", long(std::random_device()())));
    std::mt19937_64 rng(seed);
    std::printf("kill trials: %ld, seed %llu\n", trials, static_cast<unsigned long long>(seed));

    long length[2] = {};
    long killed = 0;
    long lost = 0;
    for (long trial = 0; trial < trials; ++trial) {
        // The disk's speed drifts with the machine's load: measured again
        // now and then, so the kills keep spanning the whole sequence.
        if (trial % 50 == 0) {
            length[0] = Calibrate(false, rng);
            length[1] = Calibrate(true, rng);
            std::printf("sequence lengths: seal %ld us, unseal %ld us\n", length[0], length[1]);
            ASSERT_FALSE(HasFailure());
        }
        const bool unseal = trial % 2 == 1;
        const auto keys = Prepare(unseal, rng);
        // Anywhere in the sequence and a little past its usual end; every
        // other trial in its first eighth, where the archive is made and
        // renamed (the scrubs that follow take most of the time).
        const long span = trial % 4 < 2 ? length[unseal] * 5 / 4 : length[unseal] / 8;
        const long delay = long(rng() % std::uint64_t(span + 1));
        int status = 0;
        {
            Driver driver(keyDir_, unseal ? "unseal" : "seal");
            if (driver.Line() != "ready\n") {
                ADD_FAILURE() << "the driver did not start";
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            driver.Kill();
            status = driver.Wait();
        }
        if (WIFSIGNALED(status))
            ++killed;
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ADD_FAILURE() << "trial " << trial << ": the driver failed with status " << status;
        const QString problem = Recover(keys);
        if (!problem.isEmpty()) {
            ++lost;
            ADD_FAILURE() << "trial " << trial << " (" << (unseal ? "unseal" : "seal") << ", killed after "
                          << delay << " us): " << problem.toStdString();
        }
    }
    std::printf("kill trials: %ld, killed before the end: %ld, ended first: %ld, lost: %ld\n", trials, killed,
                trials - killed, lost);
    EXPECT_EQ(lost, 0);
    // A calibration whose runs all end before the kill would test nothing:
    // most trials must have been ended by the kill.
    EXPECT_GE(killed * 2, trials) << "only " << killed << " of " << trials
                                  << " trials were killed mid-sequence";
}

} // namespace
