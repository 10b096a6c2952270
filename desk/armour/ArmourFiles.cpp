#include "armour/ArmourFiles.h"

#include "armour/Base64Codec.h"
#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/FileIo.h"
#include "base/WorkFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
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

    // Fills the buffer from offset at unless the file ends first; returns
    // the bytes read. Safe from several threads at once.
    std::size_t ReadAt(char* buffer, std::size_t size, qint64 at)
    {
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::pread(fd_.Get(), buffer + got, size - got, static_cast<off_t>(at) + got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw FileError("read", path_, errno);
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return got;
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

// One of the encoder's two targets and what it has written. Piece 0 is
// written by the caller's thread; the pieces after it by the target's own
// writer thread, so the kernel takes both files' pages at once.
struct ArmourEncoder::Target {
    Target(const QString& path, bool cutIntoLines) : file(path), lines(cutIntoLines) {}
    WorkFileWriter file;
    const bool lines;
    std::unique_ptr<char[]> in = std::make_unique_for_overwrite<char[]>(kEncodePiece);
    std::unique_ptr<char[]> out = std::make_unique_for_overwrite<char[]>(Base64EncodedSize(kEncodePiece));
    std::unique_ptr<char[]> broken =
        lines ? std::make_unique_for_overwrite<char[]>(LinesSize(Base64EncodedSize(kEncodePiece))) : nullptr;
    std::thread writer;
    // Source bytes encoded into this file; read by the caller for progress.
    std::atomic<qint64> done{0};
};

struct ArmourEncoder::Files {
    Files(const QString& from, const QString& textTo, const QString& linesTo)
        : source(from), text(textTo, false), lines(linesTo, true)
    {
    }
    Source source;
    Target text;
    Target lines;

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex: the source's size last seen, whether its writer has
    // ended (the size is then final), a stop asked for, and the first
    // failure of a writer thread.
    qint64 available = 0;
    bool ended = false;
    bool stop = false;
    std::exception_ptr failure;
    bool started = false; // the writer threads run (caller's thread only)
};

ArmourEncoder::ArmourEncoder(const QString& from, const QString& textTo, const QString& linesTo)
    : files_(std::make_unique<Files>(from, textTo, linesTo))
{
}

ArmourEncoder::~ArmourEncoder()
{
    StopWriters();
}

void ArmourEncoder::StopWriters()
{
    Files& f = *files_;
    if (!f.started) return;
    {
        const std::lock_guard lock(f.mutex);
        f.stop = true;
    }
    f.changed.notify_all();
    for (Target* t : {&f.text, &f.lines})
        if (t->writer.joinable()) t->writer.join();
    f.started = false;
}

// Encodes the piece of the source at the target's done mark, of size bytes
// at most, into the target; returns the bytes it read (fewer at the end).
std::size_t ArmourEncoder::EncodePiece(Target& t, std::size_t size)
{
    Files& f = *files_;
    const std::size_t got = f.source.ReadAt(t.in.get(), size, t.done.load());
    // Every piece but the last is a multiple of 48 bytes: whole groups and
    // whole lines, so the pieces' texts and lines join into the whole's.
    const std::size_t chars =
        EncodeBase64(reinterpret_cast<const unsigned char*>(t.in.get()), got, t.out.get());
    if (t.lines)
        t.file.Write(t.broken.get(), PutLines(t.out.get(), chars, t.broken.get()));
    else
        t.file.Write(t.out.get(), chars);
    t.done.fetch_add(static_cast<qint64>(got));
    return got;
}

void ArmourEncoder::WriterThread(Target& t)
{
    Files& f = *files_;
    try {
        for (;;) {
            bool last = false;
            {
                std::unique_lock lock(f.mutex);
                // A whole piece, or the rest once the source is complete.
                f.changed.wait(lock, [&] {
                    return f.stop || f.failure ||
                           f.available - t.done.load() >= static_cast<qint64>(kEncodePiece) || f.ended;
                });
                if (f.stop || f.failure) return;
                last = f.available - t.done.load() < static_cast<qint64>(kEncodePiece);
            }
            const std::size_t got = EncodePiece(t, kEncodePiece);
            if (last || got < kEncodePiece) break;
        }
    } catch (...) {
        const std::lock_guard lock(f.mutex);
        if (!f.failure) f.failure = std::current_exception();
    }
    {
        // Taken so that Finish, between its test and its wait, cannot miss
        // the news.
        const std::lock_guard lock(f.mutex);
    }
    f.changed.notify_all();
}

void ArmourEncoder::EncodeArrived()
{
    Files& f = *files_;
    const qint64 size = f.source.CurrentSize();
    if (!f.started) {
        // The first piece of each file is written here, in this order, as
        // soon as it is whole; the writers take over from there.
        if (size < static_cast<qint64>(kEncodePiece)) return;
        EncodePiece(f.text, kEncodePiece);
        EncodePiece(f.lines, kEncodePiece);
        f.available = size;
        f.started = true;
        f.text.writer = std::thread([this] { WriterThread(files_->text); });
        f.lines.writer = std::thread([this] { WriterThread(files_->lines); });
        return;
    }
    std::exception_ptr failure;
    {
        const std::lock_guard lock(f.mutex);
        f.available = size;
        failure = f.failure;
    }
    f.changed.notify_all();
    if (failure) {
        StopWriters();
        std::rethrow_exception(failure);
    }
}

void ArmourEncoder::Finish(const ByteProgress& progress)
{
    Files& f = *files_;
    const qint64 size = f.source.CurrentSize();
    if (!f.started) {
        // Nothing written yet: the source is small or came all at once. The
        // first piece goes as EncodeArrived writes it, then the rest.
        if (size <= static_cast<qint64>(kEncodePiece)) {
            EncodePiece(f.text, kEncodePiece);
            EncodePiece(f.lines, kEncodePiece);
            Report(progress, size, size);
            f.text.file.Commit();
            f.lines.file.Commit();
            return;
        }
        EncodeArrived();
    }
    {
        const std::lock_guard lock(f.mutex);
        f.available = size;
        f.ended = true;
    }
    f.changed.notify_all();
    auto encoded = [&] { return std::min(f.text.done.load(), f.lines.done.load()); };
    std::exception_ptr failure;
    for (;;) {
        Report(progress, encoded(), size);
        std::unique_lock lock(f.mutex);
        // Progress about every tenth of a second while the writers run.
        const bool over = f.changed.wait_for(lock, std::chrono::milliseconds(100),
                                             [&] { return f.failure || encoded() >= size; });
        failure = f.failure;
        if (over) break;
    }
    StopWriters();
    if (failure) std::rethrow_exception(failure);
    Report(progress, size, size);
    f.text.file.Commit();
    f.lines.file.Commit();
}

struct ArmourDecoder::State {
    State(const QString& from, const QString& to) : source(from), target(to) {}
    Source source;
    WorkFileWriter target;
    std::unique_ptr<char[]> in = std::make_unique_for_overwrite<char[]>(kDecodePiece);
    std::unique_ptr<unsigned char[]> out =
        std::make_unique_for_overwrite<unsigned char[]>(LenientBase64Decoder::MaxDecodedSize(kDecodePiece));
    LenientBase64Decoder decoder;
    std::atomic<qint64> done{0}; // text read and decoded

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex.
    qint64 complete = 0;
    bool ended = false;
    bool stop = false;
    bool over = false; // the thread has ended (decoded all, or failed)
    std::exception_ptr failure;
    std::thread thread;
};

ArmourDecoder::ArmourDecoder(const QString& from, const QString& to)
    : state_(std::make_unique<State>(from, to))
{
    state_->thread = std::thread([this] { DecoderThread(); });
}

ArmourDecoder::~ArmourDecoder()
{
    Stop();
}

void ArmourDecoder::Stop()
{
    State& s = *state_;
    {
        const std::lock_guard lock(s.mutex);
        s.stop = true;
    }
    s.changed.notify_all();
    if (s.thread.joinable()) s.thread.join();
}

void ArmourDecoder::DecoderThread()
{
    State& s = *state_;
    try {
        while (!s.decoder.Ended()) {
            bool last = false;
            {
                std::unique_lock lock(s.mutex);
                // A whole piece, or the rest once the text is complete.
                s.changed.wait(lock, [&] {
                    return s.stop || s.complete - s.done.load() >= static_cast<qint64>(kDecodePiece) ||
                           s.ended;
                });
                if (s.stop) return;
                last = s.ended && s.complete - s.done.load() < static_cast<qint64>(kDecodePiece);
            }
            const std::size_t got = s.source.ReadAt(s.in.get(), kDecodePiece, s.done.load());
            std::size_t bytes = s.decoder.Decode(s.in.get(), got, s.out.get());
            if (last || got < kDecodePiece) bytes += s.decoder.Finish(s.out.get() + bytes);
            s.target.Write(reinterpret_cast<const char*>(s.out.get()), bytes);
            s.done.fetch_add(static_cast<qint64>(got));
        }
    } catch (...) {
        const std::lock_guard lock(s.mutex);
        s.failure = std::current_exception();
    }
    {
        const std::lock_guard lock(s.mutex);
        s.over = true;
    }
    s.changed.notify_all();
}

void ArmourDecoder::Arrived(qint64 complete)
{
    State& s = *state_;
    std::exception_ptr failure;
    {
        const std::lock_guard lock(s.mutex);
        s.complete = complete;
        failure = s.failure;
    }
    s.changed.notify_all();
    if (failure) {
        Stop();
        std::rethrow_exception(failure);
    }
}

void ArmourDecoder::Finish(const ByteProgress& progress)
{
    State& s = *state_;
    const qint64 size = s.source.CurrentSize();
    {
        const std::lock_guard lock(s.mutex);
        s.complete = size;
        s.ended = true;
    }
    s.changed.notify_all();
    std::exception_ptr failure;
    for (;;) {
        Report(progress, std::min(s.done.load(), size), size);
        std::unique_lock lock(s.mutex);
        // Progress about every tenth of a second while the thread runs.
        const bool over = s.changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return s.over; });
        failure = s.failure;
        if (over) break;
    }
    Stop();
    if (failure) std::rethrow_exception(failure);
    // The data ended before the text did: the rest is not read.
    Report(progress, size, size);
    s.target.Commit();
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
