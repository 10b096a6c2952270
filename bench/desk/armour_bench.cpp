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
//   armour_bench [--size-mib N]   (default 256)
#include "ArmourReference.h"
#include "BenchSupport.h"

#include "armour/ArmourFiles.h"
#include "armour/Base64Codec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kRuns = 5;
// A multiple of 3, so every full piece encodes without padding: 786,432 bytes become exactly
// 1,048,576 characters.
constexpr std::size_t kPiece = 3 * 256 * 1024;

void Must(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "set-up failed: %s\n", what);
        std::exit(1);
    }
}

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

double MBps(std::size_t bytes, double ms)
{
    // 268,435,456 bytes in 100 ms give about 2684 MB/s.
    return static_cast<double>(bytes) / 1e6 / (ms / 1e3);
}

double EncodeInMemory(const QByteArray& bytes)
{
    // Holds one encoded piece and is overwritten by the next, so the figure does not include the
    // cost of touching a large output area.
    auto out = std::make_unique<char[]>(desk::Base64EncodedSize(kPiece));
    const double ms = bench::MedianMs(kRuns, [&] {
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
        for (std::size_t at = 0; at < static_cast<std::size_t>(bytes.size()); at += kPiece)
            desk::EncodeBase64(in + at, std::min(kPiece, static_cast<std::size_t>(bytes.size()) - at),
                               out.get());
    });
    return MBps(static_cast<std::size_t>(bytes.size()), ms);
}

double DecodeInMemory(const QByteArray& lines)
{
    // Pieces do not end on line ends: 1,048,576 bytes are 15,887 lines of 66 bytes and 34 bytes
    // more, which splits a group of four characters. One decoder must therefore see all pieces of
    // a run in order, followed by Finish, and each run begins with a new one.
    const std::size_t piece = 1024 * 1024;
    auto out = std::make_unique<unsigned char[]>(desk::LenientBase64Decoder::MaxDecodedSize(piece));
    const double ms = bench::MedianMs(kRuns, [&] {
        desk::LenientBase64Decoder decoder;
        for (std::size_t at = 0; at < static_cast<std::size_t>(lines.size()); at += piece)
            decoder.Decode(lines.constData() + at,
                           std::min(piece, static_cast<std::size_t>(lines.size()) - at), out.get());
        decoder.Finish(out.get());
    });
    return MBps(static_cast<std::size_t>(lines.size()), ms);
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t mib = 256;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--size-mib") == 0) mib = std::strtoul(argv[i + 1], nullptr, 10);
    const std::size_t size = mib * 1024 * 1024;

    QTemporaryDir temp(QDir::tempPath() + "/armour bench XXXXXX");
    Must(temp.isValid(), "temporary directory");
    const QString dir = temp.path() + "/";
    const QByteArray bytes = RandomBytes(size);
    const QByteArray text = bytes.toBase64();
    const QByteArray crlf = ArmourLines(text, "\r\n");
    const QByteArray lf = ArmourLines(text, "\n");
    // The file is closed when the lambda returns, so its data has left Qt's buffer before another
    // process reads it.
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile file(dir + name);
        Must(file.open(QIODevice::WriteOnly) && file.write(data) == data.size(), "write input");
    };
    write("sealed.bin", bytes);
    write("armour-crlf.txt", crlf);
    write("armour-lf.txt", lf);

    std::printf("armour_bench: %zu MiB of sealed bytes, %zu MB of armour; MB/s of input, median of %d\n", mib,
                static_cast<std::size_t>(crlf.size()) / 1000000, kRuns);

    const std::string cdir = dir.toStdString();
    // The shell is needed for the redirections, and its start is part of the measured time.
    // Commands run inside the folder with plain file names, so the spaces in the folder's name
    // need no quoting.
    auto shell = [&](const std::string& command) {
        return bench::MedianMs(kRuns, [&] { bench::SpawnWait({"/bin/sh", "-c", command}, cdir); });
    };
    // Page cache warm for the references.
    shell("cat sealed.bin armour-lf.txt >/dev/null");
    const double refEncode = MBps(size, shell("base64 -w 0 sealed.bin >/dev/null"));
    // Each rate counts the bytes that its own decoder reads: a full line is 65 bytes here, and 66
    // in the CR LF text given to our decoder.
    const double refDecode =
        MBps(static_cast<std::size_t>(lf.size()), shell("base64 -d armour-lf.txt >/dev/null"));

    const bool wide = desk::detail::CpuHasAvx2();
    // The kernel choice is global and stays until the next selection, so the portable figures come
    // first and the wide kernels are then left on for the file steps. Without AVX2 the second pair
    // of measurements repeats the portable kernels.
    desk::detail::SelectBase64Kernels(desk::detail::Base64Kernels::Portable);
    const double portableEncode = EncodeInMemory(bytes);
    const double portableDecode = DecodeInMemory(crlf);
    if (wide) desk::detail::SelectBase64Kernels(desk::detail::Base64Kernels::Avx2);
    const double encode = EncodeInMemory(bytes);
    const double decode = DecodeInMemory(crlf);

    // The second step reads back the one-line file that the first has written, so the text passes
    // through the file system once more than in the single pass below.
    const double fileEncode = MBps(size, bench::MedianMs(kRuns, [&] {
                                       desktest::EncodeBase64File(dir + "sealed.bin", dir + "Out0.txt");
                                       desktest::BreakBase64Lines(dir + "Out0.txt", dir + "Out64.txt");
                                   }));
    const double fileOnePass =
        MBps(size, bench::MedianMs(kRuns, [&] {
                 desk::ArmourEncoder(dir + "sealed.bin", dir + "Out0.txt", dir + "Out64.txt").Finish();
             }));
    const double fileDecode = MBps(static_cast<std::size_t>(crlf.size()), bench::MedianMs(kRuns, [&] {
                                       desk::DecodeBase64File(dir + "armour-crlf.txt", dir + "SealIn.txt");
                                   }));
    QFile check(dir + "SealIn.txt");
    // Compares what the last timed decode left on disk with the original bytes. A difference ends
    // the program with status 1 before the figures are printed.
    Must(check.open(QIODevice::ReadOnly) && check.readAll() == bytes, "decoded file equals the bytes");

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
