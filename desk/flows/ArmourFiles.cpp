#include "flows/ArmourFiles.h"

#include "flows/Base64Codec.h"
#include "flows/DeskError.h"
#include "flows/FileIo.h"
#include "flows/ProgramDir.h"
#include "flows/WorkFileNames.h"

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
constexpr std::size_t kEncodePiece = 3 * 256 * 1024;
constexpr std::size_t kLine = 64;
constexpr std::size_t kLinesPiece = kLine * 16384;
constexpr std::size_t kDecodePiece = 1024 * 1024;

class Source {
public:
    explicit Source(const QString& path) : path_(path), fd_(fileio::OpenFile(path, O_RDONLY))
    {
        if (!fd_.IsValid()) throw FileError("open", path_, errno);
        struct stat st {};
        if (::fstat(fd_.Get(), &st) != 0) throw FileError("read", path_, errno);
        if (S_ISDIR(st.st_mode)) throw FileError("open", path_, EISDIR);
        size_ = S_ISREG(st.st_mode) ? static_cast<qint64>(st.st_size) : 0;
        ::posix_fadvise(fd_.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    qint64 Size() const { return size_; }

    // Fills the buffer unless the file ends first; returns the bytes read.
    std::size_t ReadFull(char* buffer, std::size_t size)
    {
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd_.Get(), buffer + got, size - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw FileError("read", path_, errno);
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

private:
    QString path_;
    UniqueFd fd_;
    qint64 size_ = 0;
};

class Target {
public:
    explicit Target(const QString& path) : path_(path), fd_(fileio::CreateOrTruncate(path))
    {
        if (!fd_.IsValid()) throw FileError("create", path_, errno);
    }

    void Write(const char* data, std::size_t size)
    {
        if (const int error = fileio::WriteAll(fd_.Get(), data, size)) throw FileError("write", path_, error);
    }

    void Close()
    {
        if (const int error = fd_.Close()) throw FileError("write", path_, error);
    }

private:
    QString path_;
    UniqueFd fd_;
};

void Report(const ByteProgress& progress, qint64 done, qint64 total)
{
    if (progress) progress(done, total);
}

} // namespace

void EncodeBase64File(const QString& from, const QString& to, const ByteProgress& progress)
{
    Source source(from);
    Target target(to);
    const auto in = std::make_unique_for_overwrite<char[]>(kEncodePiece);
    const auto out = std::make_unique_for_overwrite<char[]>(Base64EncodedSize(kEncodePiece));
    qint64 done = 0;
    for (;;) {
        // Every piece but the last is a multiple of 3 bytes, so the pieces'
        // texts join into the text of the whole file.
        const std::size_t got = source.ReadFull(in.get(), kEncodePiece);
        if (got == 0) break;
        target.Write(out.get(),
                     EncodeBase64(reinterpret_cast<const unsigned char*>(in.get()), got, out.get()));
        done += static_cast<qint64>(got);
        Report(progress, done, source.Size());
        if (got < kEncodePiece) break;
    }
    target.Close();
}

void BreakBase64Lines(const QString& from, const QString& to, const ByteProgress& progress)
{
    Source source(from);
    Target target(to);
    const auto in = std::make_unique_for_overwrite<char[]>(kLinesPiece);
    const auto out = std::make_unique_for_overwrite<char[]>(kLinesPiece / kLine * (kLine + 2));
    qint64 done = 0;
    for (;;) {
        // Pieces are whole lines; only the last may end inside a line.
        const std::size_t got = source.ReadFull(in.get(), kLinesPiece);
        char* o = out.get();
        std::size_t i = 0;
        for (; got - i >= kLine; i += kLine) {
            std::memcpy(o, in.get() + i, kLine);
            o[kLine] = '\r';
            o[kLine + 1] = '\n';
            o += kLine + 2;
        }
        std::memcpy(o, in.get() + i, got - i);
        o += got - i;
        target.Write(out.get(), static_cast<std::size_t>(o - out.get()));
        done += static_cast<qint64>(got);
        Report(progress, done, source.Size());
        if (got < kLinesPiece) break;
    }
    target.Close();
}

void DecodeBase64File(const QString& from, const QString& to, const ByteProgress& progress)
{
    Source source(from);
    Target target(to);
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
    target.Close();
}

void EncodeSealedOutput(const ByteProgress& progress)
{
    EncodeBase64File(ProgramPath(workfile::kSealOut), ProgramPath(workfile::kEncodeOut0), progress);
}

void BreakArmourLines(const ByteProgress& progress)
{
    BreakBase64Lines(ProgramPath(workfile::kEncodeOut0), ProgramPath(workfile::kEncodeOut64), progress);
}

void DecodeMessageInput(const ByteProgress& progress)
{
    DecodeBase64File(ProgramPath(workfile::kMessageIn), ProgramPath(workfile::kSealIn), progress);
}

} // namespace desk
