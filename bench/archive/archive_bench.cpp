// Sealing and unsealing a key directory of 1000 key files (the size of
// sealtool's identity files), on the file system of the temporary folder.
// The close should cost no more than its parts: building the ZIP,
// encrypting it and scrubbing the plain files, each timed alone in the same
// run, and the flushes, timed inside the close (from a flush's start to the
// next file step). The goal: the close takes at most 1.1 times their sum.
//
// Every run is checked: the parts leave what they should (the ZIP, the
// sealed file, no plain file after the scrubs), the close reports no
// failure and leaves only archive.asc, and the unsealing brings back every
// file with its bytes and its owner's mode bits, nothing skipped, nothing
// left over. A failure breaks the benchmark (status 1, no verdict).
//   archive_bench [--files N] [--runs N]
#include "BenchOptions.h"
#include "DeskRun.h"

#include "archive/ArchiveCipher.h"
#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"
#include "archive/KeyFileList.h"
#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/SecretBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace desk;
using bench::Check;
using bench::Median;
using Clock = std::chrono::steady_clock;

constexpr char kPassword[] = "bench password";
constexpr int kPeerFiles = 5;
// The goal: the close takes at most this many times its parts and flushes.
constexpr double kGoalRatio = 1.1;

double Ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// A key file the size of sealtool's: three PEM blocks.
QByteArray KeyFile(std::mt19937_64& rng)
{
    QByteArray text;
    for (const char* label : {"BOX SECRET SEED", "BOX SECRET KEY", "BOX PUBLIC KEY"}) {
        QByteArray raw(32, '\0');
        for (char& c : raw)
            c = static_cast<char>(rng());
        text += QByteArray("-----BEGIN ") + label + "-----\n" + raw.toBase64() + "\n-----END " + label +
                "-----\n";
    }
    return text;
}

// A file of the key directory as written: its bytes and permission bits.
struct Written {
    QByteArray bytes;
    mode_t mode = 0;
};
using Contents = std::map<QString, Written>;

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

Contents Fill(const QString& keyDir, int files)
{
    QDir(keyDir).removeRecursively();
    Check(QDir().mkpath(keyDir), "key directory");
    std::mt19937_64 rng(static_cast<std::uint64_t>(files));
    Contents contents;
    const auto write = [&](const QString& name, const QByteArray& bytes, mode_t mode) {
        QFile file(keyDir + name);
        Check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
              "write " + name.toStdString());
        file.close();
        Check(::chmod(QFile::encodeName(keyDir + name).constData(), mode) == 0,
              "mode of " + name.toStdString());
        contents[name] = {bytes, mode};
    };
    for (int i = 0; i < files; ++i)
        write(QStringLiteral("key%1").arg(i, 4, 10, QLatin1Char('0')), KeyFile(rng), 0400);
    for (int i = 1; i <= kPeerFiles; ++i)
        write(QStringLiteral("UserPeer%1.txt").arg(i), "ann/bob\r\nann/carol\r\n", 0600);
    ::sync(); // every run starts with nothing dirty
    return contents;
}

// The names in the key directory, hidden ones too.
QStringList Names(const QString& keyDir)
{
    return QDir(keyDir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void CheckOnly(const QString& keyDir, const QStringList& expected, const std::string& when)
{
    const QStringList names = Names(keyDir);
    Check(names == expected, when + ": the key directory holds " + names.join(", ").left(200).toStdString());
}

// Every file back with its bytes and its owner's mode bits, and nothing else.
void CheckRestored(const QString& keyDir, const Contents& contents)
{
    QStringList expected;
    for (const auto& [name, written] : contents) {
        expected << name;
        QFile file(keyDir + name);
        Check(file.open(QIODevice::ReadOnly) && file.readAll() == written.bytes,
              "unsealed " + name.toStdString() + " differs from the file sealed");
        Check(ModeOf(keyDir + name) == (written.mode & 0700),
              "unsealed " + name.toStdString() + " has another mode than the file sealed");
    }
    expected.sort();
    CheckOnly(keyDir, expected, "after the unsealing");
}

// Counts the flushes and times them: a flush lasts from its step's start to
// the next file step (or the end of the operation).
class FlushClock {
public:
    FlushClock()
    {
        durable::detail::SetFaultHook([this](durable::Step step, const QString&) {
            EndFlush();
            if (step == durable::Step::Flush || step == durable::Step::FlushDirectory) {
                ++(step == durable::Step::Flush ? fileFlushes : folderFlushes);
                flushStart_ = Clock::now();
                inFlush_ = true;
            }
            return 0;
        });
    }
    ~FlushClock() { durable::detail::SetFaultHook({}); }

    void Start()
    {
        fileFlushes = folderFlushes = 0;
        ms = 0;
        inFlush_ = false;
    }
    void Stop() { EndFlush(); }

    int fileFlushes = 0;
    int folderFlushes = 0;
    double ms = 0;

private:
    void EndFlush()
    {
        if (inFlush_) ms += Ms(flushStart_);
        inFlush_ = false;
    }
    Clock::time_point flushStart_;
    bool inFlush_ = false;
};

int Measure(int argc, char** argv)
{
    int files = 1000;
    int runs = 5;
    bench::Options("usage: archive_bench [--files N] [--runs N]\n")
        .Count("--files", files)
        .Count("--runs", runs)
        .Parse(argc, argv);
    QTemporaryDir tmp;
    Check(tmp.isValid(), "temporary directory");
    const QString keyDir = tmp.path() + QStringLiteral("/.UserKeys/");
    const SecretBytes password = SecretBytes::FromUtf8(kPassword, sizeof kPassword - 1);
    FlushClock flushes;

    std::vector<double> seal, sealFlushMs, unseal, zip, encrypt, scrub, decrypt;
    int sealFileFlushes = 0, sealFolderFlushes = 0, unsealFileFlushes = 0, unsealFolderFlushes = 0;
    for (int run = 0; run < runs; ++run) {
        KeyArchive archive(keyDir);

        // The parts: ZIP, encryption, scrubs, each alone.
        Contents contents = Fill(keyDir, files);
        auto t = Clock::now();
        archive.ArchiveKeyFiles();
        zip.push_back(Ms(t));
        Check(static_cast<std::size_t>(archive.KeyFiles().size()) == contents.size() &&
                  QFile(archive.ZipPath()).size() > 0,
              "the ZIP alone: not every key file in archive.zip");
        t = Clock::now();
        EncryptArchiveFile(password, archive.ZipPath(), archive.AscPartPath());
        encrypt.push_back(Ms(t));
        Check(QFile(archive.AscPartPath()).size() > QFile(archive.ZipPath()).size(),
              "the encryption alone wrote no sealed file");
        durable::Remove(archive.AscPartPath());
        t = Clock::now();
        const QStringList scrubFailures = archive.DeleteKeyFiles();
        scrub.push_back(Ms(t));
        Check(scrubFailures.isEmpty(), "the scrubs alone: " + scrubFailures.join("; ").toStdString());
        CheckOnly(keyDir, {}, "after the scrubs alone");

        // The whole close.
        contents = Fill(keyDir, files);
        flushes.Start();
        t = Clock::now();
        const QStringList sealFailures = SealKeyDirectory(archive, password);
        seal.push_back(Ms(t));
        flushes.Stop();
        sealFlushMs.push_back(flushes.ms);
        sealFileFlushes = flushes.fileFlushes;
        sealFolderFlushes = flushes.folderFlushes;
        Check(sealFailures.isEmpty(), "the close: " + sealFailures.join("; ").toStdString());
        CheckOnly(keyDir, {kArchiveAscName}, "after the close");

        // The start: decryption alone, then the whole unsealing.
        ::sync();
        t = Clock::now();
        const Decrypted decrypted = DecryptArchiveFile(password, archive.AscPath(), archive.ZipPath());
        decrypt.push_back(Ms(t));
        Check(decrypted == Decrypted::Done && QFile(archive.ZipPath()).size() > 0,
              "the decryption alone wrote no archive.zip");
        durable::Remove(archive.ZipPath());
        flushes.Start();
        t = Clock::now();
        const Unsealed unsealed = UnsealKeyDirectory(archive, password);
        unseal.push_back(Ms(t));
        flushes.Stop();
        unsealFileFlushes = flushes.fileFlushes;
        unsealFolderFlushes = flushes.folderFlushes;
        Check(unsealed.decrypted == Decrypted::Done, "the start: the password was refused");
        Check(unsealed.skippedEntries.isEmpty(),
              "the start skipped " + unsealed.skippedEntries.join(", ").toStdString());
        Check(unsealed.cleanupFailures.isEmpty(),
              "the start: " + unsealed.cleanupFailures.join("; ").toStdString());
        CheckRestored(keyDir, contents);
    }

    const double parts = Median(zip) + Median(encrypt) + Median(scrub);
    const double bar = parts + Median(sealFlushMs);
    std::printf("key directory of %d key files and %d others, median of %d runs\n", files, kPeerFiles, runs);
    std::printf("  close (seal)           %9.1f ms  (%d file and %d folder flushes)\n", Median(seal),
                sealFileFlushes, sealFolderFlushes);
    std::printf("    ZIP alone            %9.1f ms\n", Median(zip));
    std::printf("    encryption alone     %9.1f ms\n", Median(encrypt));
    std::printf("    scrubs alone         %9.1f ms\n", Median(scrub));
    std::printf("    flushes in the close %9.1f ms\n", Median(sealFlushMs));
    std::printf("    close - parts        %9.1f ms\n", Median(seal) - parts);
    std::printf("  start (unseal)         %9.1f ms  (%d file and %d folder flushes)\n", Median(unseal),
                unsealFileFlushes, unsealFolderFlushes);
    std::printf("    decryption alone     %9.1f ms\n", Median(decrypt));
    std::printf("goal: the close at most %.1f times its parts and flushes (%.1f ms; x%.2f): %s\n", kGoalRatio,
                bar, Median(seal) / bar, Median(seal) <= kGoalRatio * bar ? "PASS" : "MISS");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::RunMeasure(Measure, argc, argv);
}
