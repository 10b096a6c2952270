// Sealing and unsealing a key directory of 1000 key files (the size of
// sealtool's identity files), on the file system of the temporary folder.
// The close must cost no more than building the ZIP, encrypting it, the
// scrubs of the plain files and a few flushes; the figures are printed
// beside each other.
//   archive_bench [--files N] [--runs N]
#include "archive/ArchiveCipher.h"
#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"
#include "archive/KeyFileList.h"
#include "archive/KeyZip.h"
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
#include <random>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace desk;
using Clock = std::chrono::steady_clock;

constexpr char kPassword[] = "bench password";

double Ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

void Fill(const QString& keyDir, int files)
{
    QDir(keyDir).removeRecursively();
    QDir().mkpath(keyDir);
    std::mt19937_64 rng(files);
    for (int i = 0; i < files; ++i) {
        const QString path = keyDir + QStringLiteral("key%1").arg(i, 4, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        file.write(KeyFile(rng));
        file.close();
        ::chmod(QFile::encodeName(path).constData(), 0400);
    }
    for (int i = 1; i <= 5; ++i) {
        QFile file(keyDir + QStringLiteral("UserPeer%1.txt").arg(i));
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        file.write("ann/bob\r\nann/carol\r\n");
    }
    ::sync(); // every run starts with nothing dirty
}

} // namespace

int main(int argc, char** argv)
{
    int files = 1000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--files")) files = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    }
    QTemporaryDir tmp;
    const QString keyDir = tmp.path() + QStringLiteral("/.UserKeys/");
    const SecretBytes password = SecretBytes::FromUtf8(kPassword, sizeof kPassword - 1);

    int flushes = 0;
    durable::detail::SetFaultHook([&](durable::Step step, const QString&) {
        if (step == durable::Step::Flush || step == durable::Step::FlushDirectory) ++flushes;
        return 0;
    });

    std::vector<double> seal, unseal, zip, encrypt, scrub, decrypt;
    int sealFlushes = 0, unsealFlushes = 0;
    for (int run = 0; run < runs; ++run) {
        KeyArchive archive(keyDir);

        // The parts: ZIP, encryption, scrubs, each alone.
        Fill(keyDir, files);
        auto t = Clock::now();
        archive.ArchiveKeyFiles();
        zip.push_back(Ms(t));
        t = Clock::now();
        EncryptArchiveFile(password, archive.ZipPath(), archive.AscPartPath());
        encrypt.push_back(Ms(t));
        durable::Remove(archive.AscPartPath());
        t = Clock::now();
        archive.DeleteKeyFiles();
        scrub.push_back(Ms(t));

        // The whole close.
        Fill(keyDir, files);
        flushes = 0;
        t = Clock::now();
        SealKeyDirectory(archive, password);
        seal.push_back(Ms(t));
        sealFlushes = flushes;

        // The start: decryption alone, then the whole unsealing.
        ::sync();
        t = Clock::now();
        DecryptArchiveFile(password, archive.AscPath(), archive.ZipPath());
        decrypt.push_back(Ms(t));
        durable::Remove(archive.ZipPath());
        flushes = 0;
        t = Clock::now();
        UnsealKeyDirectory(archive, password);
        unseal.push_back(Ms(t));
        unsealFlushes = flushes;
    }

    const double parts = Median(zip) + Median(encrypt) + Median(scrub);
    std::printf("key directory of %d key files, median of %d runs\n", files, runs);
    std::printf("  close (seal)           %9.1f ms  (%d flushes)\n", Median(seal), sealFlushes);
    std::printf("    ZIP alone            %9.1f ms\n", Median(zip));
    std::printf("    encryption alone     %9.1f ms\n", Median(encrypt));
    std::printf("    scrubs alone         %9.1f ms\n", Median(scrub));
    std::printf("    close - parts        %9.1f ms  (goal: about the cost of the flushes)\n",
                Median(seal) - parts);
    std::printf("  start (unseal)         %9.1f ms  (%d flushes: one a restored file, two of the folder)\n",
                Median(unseal), unsealFlushes);
    std::printf("    decryption alone     %9.1f ms\n", Median(decrypt));
    return 0;
}
