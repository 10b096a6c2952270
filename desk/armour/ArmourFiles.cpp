#include "armour/ArmourFiles.h"

#include "armour/Base64Codec.h"
#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/FileIo.h"
#include "base/WorkFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace desk {

using fileio::UniqueFd;

namespace {

// Pieces of about a mebibyte: few system calls, little memory.
constexpr std::size_t kLine = 64;
// A multiple of 48 bytes, so each piece but the last encodes to whole lines.
constexpr std::size_t kEncodePiece = 3 * 256 * 1024;
static_assert(kEncodePiece % 48 == 0);
constexpr std::size_t kDecodePiece = 1024 * 1024;

class Source {
public:
    explicit Source(const QString& path) : path_(path)
    {
        struct stat st {};
        fd_.Reset(fileio::OpenToRead(path, &st));
        size_ = S_ISREG(st.st_mode) ? static_cast<qint64>(st.st_size) : 0;
        ::posix_fadvise(fd_.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    qint64 Size() const { return size_; }
    // The size now, for a file that is still being written.
    qint64 CurrentSize()
    {
        struct stat st {};
        if (::fstat(fd_.Get(), &st) != 0) throw FileError("read", path_, errno);
        size_ = static_cast<qint64>(st.st_size);
        return size_;
    }

    // Fills the buffer unless the file ends first; returns the bytes read.
    std::size_t ReadFull(char* buffer, std::size_t size)
    {
        std::size_t got = 0;
        if (const int error = fileio::ReadFull(fd_.Get(), buffer, size, &got))
            throw FileError("read", path_, error);
        return got;
    }

private:
    QString path_;
    UniqueFd fd_;
    qint64 size_ = 0;
};

void Report(const ByteProgress& progress, qint64 done, qint64 total)
{
    if (progress) progress(done, total);
}

// Cuts text into lines of 64 characters, each followed by CR LF, the rest
// without; returns the bytes written.
std::size_t PutLines(const char* text, std::size_t n, char* out)
{
    char* o = out;
    std::size_t i = 0;
    for (; n - i >= kLine; i += kLine) {
        std::memcpy(o, text + i, kLine);
        o[kLine] = '\r';
        o[kLine + 1] = '\n';
        o += kLine + 2;
    }
    std::memcpy(o, text + i, n - i);
    return static_cast<std::size_t>(o - out) + (n - i);
}

constexpr std::size_t LinesSize(std::size_t n)
{
    return n + n / kLine * 2;
}

} // namespace

struct ArmourEncoder::Files {
    Files(const QString& from, const QString& textTo, const QString& linesTo)
        : source(from), text(textTo), lines(linesTo)
    {
    }
    Source source;
    WorkFileWriter text;
    WorkFileWriter lines;
    std::unique_ptr<char[]> in = std::make_unique_for_overwrite<char[]>(kEncodePiece);
    std::unique_ptr<char[]> out = std::make_unique_for_overwrite<char[]>(Base64EncodedSize(kEncodePiece));
    std::unique_ptr<char[]> broken =
        std::make_unique_for_overwrite<char[]>(LinesSize(Base64EncodedSize(kEncodePiece)));
    qint64 done = 0;
    bool ended = false;
};

ArmourEncoder::ArmourEncoder(const QString& from, const QString& textTo, const QString& linesTo)
    : files_(std::make_unique<Files>(from, textTo, linesTo))
{
}

ArmourEncoder::~ArmourEncoder() = default;

void ArmourEncoder::EncodePiece(std::size_t size)
{
    Files& f = *files_;
    const std::size_t got = f.source.ReadFull(f.in.get(), size);
    // Every piece but the last is a multiple of 48 bytes: whole groups and
    // whole lines, so the pieces' texts and lines join into the whole's.
    const std::size_t chars =
        EncodeBase64(reinterpret_cast<const unsigned char*>(f.in.get()), got, f.out.get());
    f.text.Write(f.out.get(), chars);
    f.lines.Write(f.broken.get(), PutLines(f.out.get(), chars, f.broken.get()));
    f.done += static_cast<qint64>(got);
    if (got < size) f.ended = true;
}

void ArmourEncoder::EncodeArrived()
{
    constexpr int kMostPieces = 16;
    Files& f = *files_;
    if (f.ended) return;
    const qint64 size = f.source.CurrentSize();
    for (int i = 0; i < kMostPieces && size - f.done >= static_cast<qint64>(kEncodePiece); ++i)
        EncodePiece(kEncodePiece);
}

void ArmourEncoder::Finish(const ByteProgress& progress)
{
    Files& f = *files_;
    while (!f.ended) {
        EncodePiece(kEncodePiece);
        Report(progress, f.done, std::max(f.done, f.source.Size()));
    }
    f.text.Commit();
    f.lines.Commit();
}

void DecodeBase64File(const QString& from, const QString& to, const ByteProgress& progress)
{
    Source source(from);
    WorkFileWriter target(to);
    const auto in = std::make_unique_for_overwrite<char[]>(kDecodePiece);
    const auto out =
        std::make_unique_for_overwrite<unsigned char[]>(LenientBase64Decoder::MaxDecodedSize(kDecodePiece));
    LenientBase64Decoder decoder;
    qint64 done = 0;
    while (!decoder.Ended()) {
        const std::size_t got = source.ReadFull(in.get(), kDecodePiece);
        std::size_t bytes = decoder.Decode(in.get(), got, out.get());
        if (got < kDecodePiece) bytes += decoder.Finish(out.get() + bytes);
        target.Write(reinterpret_cast<const char*>(out.get()), bytes);
        done += static_cast<qint64>(got);
        Report(progress, done, source.Size());
    }
    // The data ended before the text did: the rest is not read.
    if (done < source.Size()) Report(progress, source.Size(), source.Size());
    target.Commit();
}

} // namespace desk
