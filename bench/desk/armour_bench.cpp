// The armour's base64 in memory and on work files, beside coreutils
// base64 on the same bytes from the page cache:
//  - encode: sealed bytes to one line of text (base64 -w 0 >/dev/null);
//  - decode: armour lines with CR LF to bytes (base64 -d >/dev/null, fed
//    the same lines with LF, which it needs);
//  - on files: the plain two steps of the tests' reference (encode, then
//    cut into lines), the one pass of ArmourEncoder that the encrypt flow
//    uses, and DecodeBase64File.
// Figures in MB/s of input (10^6 bytes a second), medians of 5 runs; the
// portable kernels are shown beside the wide ones.
// Every output is checked, untimed: each kernel's encoding against Qt's
// base64 of the same bytes, its decoding against the bytes, both files of
// each encoder against the expected lines, the decoded file against the
// bytes, and coreutils' exit status. A wrong output breaks the benchmark
// (status 1, no figures).
//   armour_bench [--size-mib N]   (default 256)
#include "ArmourReference.h"
#include "BenchOptions.h"
#include "DeskRun.h"

#include "armour/ArmourFiles.h"
#include "armour/Base64Codec.h"
#include "base/DeskError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kRuns = 5;
// A multiple of 3, so every full piece encodes without padding: 786,432 bytes become exactly
// 1,048,576 characters.
constexpr std::size_t kPiece = 3 * 256 * 1024;

using bench::Check;

QByteArray RandomBytes(std::size_t n)
{
    QByteArray bytes(static_cast<qsizetype>(n), Qt::Uninitialized);
    // A fixed start value makes the input the same in every run. It must not be 0, since the
    // shifts and XORs below would then yield nothing but zeros.
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    // Fills whole 8-byte words, so n should be a multiple of 8; main passes whole MiB.
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(bytes.data() + i, &x, 8);
    }
    return bytes;
}

QByteArray ArmourLines(const QByteArray& text, const char* lineEnd)
{
    QByteArray lines;
    // Two bytes of line end for each 64 characters are size / 32, and the 2 more cover a short
    // last line. For 100 characters that reserves 105 bytes, and two lines with CR LF take 104.
    lines.reserve(text.size() + text.size() / 32 + 2);
    for (qsizetype at = 0; at < text.size(); at += 64)
        lines += text.mid(at, 64) + lineEnd;
    return lines;
}

// The armour's lines as the encoders write them: CR LF after each full 64
// characters, none after the rest.
QByteArray ExpectedLines(const QByteArray& text)
{
    QByteArray lines = ArmourLines(text, "\r\n");
    if (text.size() % 64 != 0) lines.chop(2);
    return lines;
}

// The file holds exactly these bytes (read in pieces, so no second copy of
// a large file is held).
bool FileEquals(const QString& path, const QByteArray& expected)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != expected.size()) return false;
    constexpr qint64 kReadPiece = 4 * 1024 * 1024;
    QByteArray piece;
    for (qint64 at = 0; at < expected.size(); at += piece.size()) {
        piece = file.read(kReadPiece);
        if (piece.isEmpty() || std::memcmp(piece.constData(), expected.constData() + at,
                                           static_cast<std::size_t>(piece.size())) != 0)
            return false;
    }
    return true;
}

double MBps(std::size_t bytes, double ms)
{
    // 268,435,456 bytes in 100 ms give about 2684 MB/s.
    return static_cast<double>(bytes) / 1e6 / (ms / 1e3);
}

// The timed pass encodes piece by piece into one buffer, as the work files
// do; an untimed pass of the same loop, each piece compared where it
// belongs in text, checks what it wrote.
double EncodeInMemory(const QByteArray& bytes, const QByteArray& text, const char* kernels)
{
    auto out = std::make_unique<char[]>(desk::Base64EncodedSize(kPiece));
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    const auto encodeAll = [&](const std::function<void(std::size_t, std::size_t)>& written) {
        for (std::size_t at = 0, textAt = 0; at < size; at += kPiece) {
            const std::size_t n = desk::EncodeBase64(in + at, std::min(kPiece, size - at), out.get());
            if (written) written(textAt, n);
            textAt += n;
        }
    };
    const double ms = bench::MedianMs(kRuns, [&] { encodeAll({}); });
    std::size_t total = 0;
    bool same = true;
    encodeAll([&](std::size_t textAt, std::size_t n) {
        same = same && textAt + n <= static_cast<std::size_t>(text.size()) &&
               std::memcmp(out.get(), text.constData() + textAt, n) == 0;
        total = textAt + n;
    });
    Check(same && total == static_cast<std::size_t>(text.size()),
          std::string("in-memory encoding (") + kernels + " kernels) differs from base64 of the bytes");
    return MBps(size, ms);
}

// Decodes the lines in pieces, as the work files do, timed; then an untimed
// pass of the same loop compared piece by piece with the bytes.
double DecodeInMemory(const QByteArray& lines, const QByteArray& bytes, const char* kernels)
{
    const std::size_t piece = 1024 * 1024;
    auto out = std::make_unique<unsigned char[]>(desk::LenientBase64Decoder::MaxDecodedSize(piece));
    const std::size_t size = static_cast<std::size_t>(lines.size());
    const auto decodeAll = [&](const std::function<void(std::size_t)>& written) {
        desk::LenientBase64Decoder decoder;
        for (std::size_t at = 0; at < size; at += piece) {
            const std::size_t n =
                decoder.Decode(lines.constData() + at, std::min(piece, size - at), out.get());
            if (written) written(n);
        }
        const std::size_t n = decoder.Finish(out.get());
        if (written) written(n);
    };
    const double ms = bench::MedianMs(kRuns, [&] { decodeAll({}); });
    std::size_t total = 0;
    bool same = true;
    decodeAll([&](std::size_t n) {
        same = same && total + n <= static_cast<std::size_t>(bytes.size()) &&
               std::memcmp(out.get(), bytes.constData() + total, n) == 0;
        total += n;
    });
    Check(same && total == static_cast<std::size_t>(bytes.size()),
          std::string("in-memory decoding (") + kernels + " kernels) differs from the bytes");
    return MBps(size, ms);
}

int Measure(int argc, char** argv)
{
    uint64_t mib = 256;
    bench::Options("usage: armour_bench [--size-mib N]\n").Count("--size-mib", mib).Parse(argc, argv);
    const std::size_t size = mib * 1024 * 1024;

    QTemporaryDir temp(QDir::tempPath() + "/armour bench XXXXXX");
    Check(temp.isValid(), "temporary directory");
    const QString dir = temp.path() + "/";
    const QByteArray bytes = RandomBytes(size);
    const QByteArray text = bytes.toBase64();
    const QByteArray crlf = ArmourLines(text, "\r\n");
    const QByteArray lf = ArmourLines(text, "\n");
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile file(dir + name);
        Check(file.open(QIODevice::WriteOnly) && file.write(data) == data.size(), "write input");
    };
    write("sealed.bin", bytes);
    write("armour-crlf.txt", crlf);
    write("armour-lf.txt", lf);

    std::printf("armour_bench: %zu MiB of sealed bytes, %zu MB of armour; MB/s of input, median of %d\n", mib,
                static_cast<std::size_t>(crlf.size()) / 1000000, kRuns);

    const std::string cdir = dir.toStdString();
    auto shell = [&](const std::string& command) {
        return bench::MedianMs(kRuns, [&] { bench::SpawnChecked({"/bin/sh", "-c", command}, cdir); });
    };
    // Page cache warm for the references.
    shell("cat sealed.bin armour-lf.txt >/dev/null");
    const double refEncode = MBps(size, shell("base64 -w 0 sealed.bin >/dev/null"));
    const double refDecode =
        MBps(static_cast<std::size_t>(lf.size()), shell("base64 -d armour-lf.txt >/dev/null"));

    const bool wide = desk::detail::CpuHasAvx2();
    desk::detail::SelectBase64Kernels(desk::detail::Base64Kernels::Portable);
    const double portableEncode = EncodeInMemory(bytes, text, "portable");
    const double portableDecode = DecodeInMemory(crlf, bytes, "portable");
    if (wide) Check(desk::detail::SelectBase64Kernels(desk::detail::Base64Kernels::Avx2), "AVX2 kernels");
    const char* kernels = wide ? "AVX2" : "portable";
    const double encode = EncodeInMemory(bytes, text, kernels);
    const double decode = DecodeInMemory(crlf, bytes, kernels);

    // Each file step's outputs are removed before its runs and checked after
    // them (every run writes the same files from the same input).
    const QByteArray lines = ExpectedLines(text);
    const auto checkEncoded = [&](const char* who) {
        Check(FileEquals(dir + "Out0.txt", text), std::string(who) + ": Out0.txt is not the one-line text");
        Check(FileEquals(dir + "Out64.txt", lines),
              std::string(who) + ": Out64.txt is not the armour's lines");
        QFile::remove(dir + "Out0.txt");
        QFile::remove(dir + "Out64.txt");
    };
    const double fileEncode = MBps(size, bench::MedianMs(kRuns, [&] {
                                       desktest::EncodeBase64File(dir + "sealed.bin", dir + "Out0.txt");
                                       desktest::BreakBase64Lines(dir + "Out0.txt", dir + "Out64.txt");
                                   }));
    checkEncoded("the two-step reference");
    const double fileOnePass =
        MBps(size, bench::MedianMs(kRuns, [&] {
                 desk::ArmourEncoder(dir + "sealed.bin", dir + "Out0.txt", dir + "Out64.txt").Finish();
             }));
    checkEncoded("ArmourEncoder");
    const double fileDecode = MBps(static_cast<std::size_t>(crlf.size()), bench::MedianMs(kRuns, [&] {
                                       desk::DecodeBase64File(dir + "armour-crlf.txt", dir + "SealIn.txt");
                                   }));
    Check(FileEquals(dir + "SealIn.txt", bytes), "DecodeBase64File: SealIn.txt is not the bytes");

    std::printf("  encode  in memory %8.0f (portable %6.0f)   coreutils base64 %6.0f   x%.1f\n", encode,
                portableEncode, refEncode, encode / refEncode);
    std::printf("  decode  in memory %8.0f (portable %6.0f)   coreutils base64 %6.0f   x%.1f\n", decode,
                portableDecode, refDecode, decode / refDecode);
    std::printf("  files   encode, then lines %6.0f   both in one pass %6.0f   decode %6.0f"
                "   (work files in the page cache)\n",
                fileEncode, fileOnePass, fileDecode);
    std::printf("  kernels: %s\n", wide ? "AVX2" : "portable only");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::RunMeasure(Measure, argc, argv);
}
