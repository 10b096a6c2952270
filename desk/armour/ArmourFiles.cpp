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
#include <optional>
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

// What a caller shares with the threads that follow a source still being
// written: how much of it is complete and whether it has ended, a stop
// asked for, and the first failure of a thread.
class Following {
public:
    // Where the source stands, as a thread sees it.
    struct Mark {
        qint64 complete = 0;
        bool ended = false;
    };

    // The caller: the first complete bytes may be taken. Returns the first
    // failure of a thread, if any.
    std::exception_ptr Publish(qint64 complete)
    {
        std::exception_ptr failure;
        {
            const std::lock_guard lock(mutex_);
            mark_.complete = complete;
            failure = failure_;
        }
        changed_.notify_all();
        return failure;
    }
    // The caller: the source is complete at size.
    void End(qint64 size)
    {
        {
            const std::lock_guard lock(mutex_);
            mark_ = {size, true};
        }
        changed_.notify_all();
    }
    // The caller: the threads are to end.
    void Stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
    }
    // A thread: waits until ready(mark) holds; nothing when the thread is
    // to end instead (a stop was asked for, or a thread failed).
    template <typename Ready> std::optional<Mark> Wait(Ready ready)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || failure_ || ready(mark_); });
        if (stop_ || failure_) return std::nullopt;
        return mark_;
    }
    // The caller, before it starts a thread.
    void ThreadStarting()
    {
        const std::lock_guard lock(mutex_);
        ++running_;
    }
    // A thread has ended, with failure if it failed (the first is kept).
    // Taken under the lock, so that a caller between its test and its wait
    // cannot miss the news.
    void ThreadEnded(std::exception_ptr failure)
    {
        {
            const std::lock_guard lock(mutex_);
            if (failure && !failure_) failure_ = failure;
            --running_;
        }
        changed_.notify_all();
    }
    // The caller, once the source has ended: waits about a tenth of a
    // second (for a progress report) until every thread has ended or one
    // has failed; true then.
    bool WaitAWhile()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(100),
                                 [&] { return failure_ || running_ == 0; });
    }
    std::exception_ptr Failure()
    {
        const std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Mark mark_;
    bool stop_ = false;
    int running_ = 0;
    std::exception_ptr failure_;
};

// The piece a follower of the source takes next, at done: whole, or the
// rest once the source has ended.
bool PieceReady(const Following::Mark& mark, qint64 done, std::size_t piece)
{
    return mark.ended || mark.complete - done >= static_cast<qint64>(piece);
}

// That piece is the source's last.
bool LastPiece(const Following::Mark& mark, qint64 done, std::size_t piece)
{
    return mark.ended && mark.complete - done < static_cast<qint64>(piece);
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
    Following following;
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
    f.following.Stop();
    for (Target* t : {&f.text, &f.lines})
        if (t->writer.joinable()) t->writer.join();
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
    Following& following = files_->following;
    std::exception_ptr failure;
    try {
        for (;;) {
            const auto mark = following.Wait(
                [&](const Following::Mark& m) { return PieceReady(m, t.done.load(), kEncodePiece); });
            if (!mark) break;
            const bool last = LastPiece(*mark, t.done.load(), kEncodePiece);
            const std::size_t got = EncodePiece(t, kEncodePiece);
            if (last || got < kEncodePiece) break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    following.ThreadEnded(failure);
}

bool ArmourEncoder::Started() const
{
    return files_->text.writer.joinable();
}

void ArmourEncoder::EncodeArrived()
{
    Files& f = *files_;
    const qint64 size = f.source.CurrentSize();
    if (!Started()) {
        // The first piece of each file is written here, in this order, as
        // soon as it is whole; the writers take over from there.
        if (size < static_cast<qint64>(kEncodePiece)) return;
        EncodePiece(f.text, kEncodePiece);
        EncodePiece(f.lines, kEncodePiece);
        f.following.Publish(size);
        for (Target* t : {&f.text, &f.lines}) {
            f.following.ThreadStarting();
            t->writer = std::thread([this, t] { WriterThread(*t); });
        }
        return;
    }
    if (const std::exception_ptr failure = f.following.Publish(size)) {
        StopWriters();
        std::rethrow_exception(failure);
    }
}

void ArmourEncoder::Finish(const ByteProgress& progress)
{
    Files& f = *files_;
    const qint64 size = f.source.CurrentSize();
    if (!Started()) {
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
    f.following.End(size);
    auto encoded = [&] { return std::min(f.text.done.load(), f.lines.done.load()); };
    do
        Report(progress, encoded(), size);
    while (!f.following.WaitAWhile());
    StopWriters();
    if (const std::exception_ptr failure = f.following.Failure()) std::rethrow_exception(failure);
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
    Following following;
    std::thread thread;
};

ArmourDecoder::ArmourDecoder(const QString& from, const QString& to)
    : state_(std::make_unique<State>(from, to))
{
    state_->following.ThreadStarting();
    state_->thread = std::thread([this] { DecoderThread(); });
}

ArmourDecoder::~ArmourDecoder()
{
    Stop();
}

void ArmourDecoder::Stop()
{
    State& s = *state_;
    s.following.Stop();
    if (s.thread.joinable()) s.thread.join();
}

void ArmourDecoder::DecoderThread()
{
    State& s = *state_;
    std::exception_ptr failure;
    try {
        while (!s.decoder.Ended()) {
            const auto mark = s.following.Wait(
                [&](const Following::Mark& m) { return PieceReady(m, s.done.load(), kDecodePiece); });
            if (!mark) break;
            const bool last = LastPiece(*mark, s.done.load(), kDecodePiece);
            const std::size_t got = s.source.ReadAt(s.in.get(), kDecodePiece, s.done.load());
            std::size_t bytes = s.decoder.Decode(s.in.get(), got, s.out.get());
            if (last || got < kDecodePiece) bytes += s.decoder.Finish(s.out.get() + bytes);
            s.target.Write(reinterpret_cast<const char*>(s.out.get()), bytes);
            s.done.fetch_add(static_cast<qint64>(got));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    s.following.ThreadEnded(failure);
}

void ArmourDecoder::Arrived(qint64 complete)
{
    State& s = *state_;
    if (const std::exception_ptr failure = s.following.Publish(complete)) {
        Stop();
        std::rethrow_exception(failure);
    }
}

void ArmourDecoder::Finish(const ByteProgress& progress)
{
    State& s = *state_;
    const qint64 size = s.source.CurrentSize();
    s.following.End(size);
    do
        Report(progress, std::min(s.done.load(), size), size);
    while (!s.following.WaitAWhile());
    Stop();
    if (const std::exception_ptr failure = s.following.Failure()) std::rethrow_exception(failure);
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
