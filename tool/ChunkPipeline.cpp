#include "ChunkPipeline.h"

#include <algorithm>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace sealtool {

size_t ChunkPipeline::SlotsFor(unsigned threads)
{
    return std::clamp(static_cast<size_t>(threads) * kSlotsPerThread, kMinSlots, kMaxSlots);
}

ChunkPipeline::ChunkPipeline(Stage& stage, unsigned threads, size_t startAfter)
    : stage_(stage), threadCount_(std::max(threads, 1u)), startAfter_(startAfter),
      slotCount_(SlotsFor(threads)), writeBatch_(slotCount_ / 4),
      slots_(std::make_unique<Slot[]>(slotCount_)), tracks_(slotCount_)
{
}

ChunkPipeline::~ChunkPipeline()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    workCv_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    // The slots' buffers wipe themselves as the ring goes.
}

// On the calling thread, before any other runs: the stop signal, then the
// workers there can be. Without the signal none start (a reader waiting on
// input could not be told to give up).
void ChunkPipeline::StartWorkers()
{
    started_ = true;
    stopFd_ = UniqueFd(::eventfd(0, EFD_CLOEXEC));
    if (!stopFd_.IsOpen()) return;
    threads_.reserve(threadCount_ - 1);
    for (unsigned i = 1; i < threadCount_; ++i) {
        try {
            threads_.emplace_back([this] { WorkLoop(); });
        } catch (const std::system_error&) {
            break; // go on with the workers there are
        }
    }
}

Status ChunkPipeline::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (!started_ && (threadCount_ == 1 || read_ >= startAfter_)) {
            if (threadCount_ > 1) StartWorkers(); // nothing else runs yet: the lock may stay
            started_ = true;
        }
        if (threads_.empty()) {
            // Alone: what is finished goes out before anything new is read.
            if (!writing_ && CanWrite()) {
                WriteInOrder(lock);
            } else if (claimed_ < read_) {
                WorkOnNext(lock);
            } else {
                // Everything read is written (else the writer had work), so
                // the ring is empty and the stream not yet ended.
                Read(lock);
            }
            continue;
        }
        // Reading is the part no other thread can take: read while the ring
        // has room for a batch (an eighth of it, or any room once the
        // workers have run out of chunks); else write or work like the
        // others, a few chunks at a time, far less than the ring holds.
        const bool starving = claimed_ == read_;
        if (!ended_ && Room() > 0 && (starving || Room() >= slotCount_ / 8)) {
            Read(lock);
        } else if (!writing_ && CanWrite()) {
            WriteInOrder(lock);
        } else if (claimed_ < read_) {
            WorkOnNext(lock);
        } else {
            // Every chunk in the ring is being worked on or written, or the
            // stream has ended and the others finish it.
            readerWaiting_ = true;
            roomCv_.wait(lock);
            readerWaiting_ = false;
        }
    }
    lock.unlock();
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    lock.lock();
    return outcome_;
}

// Fills the free slots from read_ on. They are the reading thread's alone
// until it counts them in: every worker and the writer stay before read_.
void ChunkPipeline::Read(std::unique_lock<std::mutex>& lock)
{
    Slot* batch[kMaxSlots];
    const size_t n = Room();
    for (size_t i = 0; i < n; ++i)
        batch[i] = &SlotOf(read_ + i);
    lock.unlock();
    Filled got = stage_.Fill(batch, n, stopFd_.Get());
    lock.lock();
    if (stop_) return;
    read_ += got.count;
    if (got.then != Filled::Then::More) {
        ended_ = true;
        endSeq_ = read_;
        if (got.then == Filled::Then::Failed) endStatus_ = got.failure;
        workCv_.notify_all(); // one of them writes the end, even with nothing left to work on
        return;
    }
    if (idle_ > 0 && got.count > 0) {
        if (got.count == 1) {
            workCv_.notify_one();
        } else {
            workCv_.notify_all();
        }
    }
}

void ChunkPipeline::WorkLoop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (!writing_ && CanWrite()) {
            WriteInOrder(lock);
        } else if (claimed_ < read_) {
            WorkOnNext(lock);
        } else {
            ++idle_;
            workCv_.wait(lock);
            --idle_;
        }
    }
}

// Takes the next chunks waiting, at most kMaxClaim and no more than a fair
// share among the threads, and works on them in stream order. A
// failure leaves the chunks behind it in the batch undone: the run ends at
// the failure, before them.
void ChunkPipeline::WorkOnNext(std::unique_lock<std::mutex>& lock)
{
    const size_t waiting = static_cast<size_t>(read_ - claimed_);
    const size_t count = std::clamp<size_t>(waiting / threadCount_, 1, std::min(kMaxClaim, waiting));
    const uint64_t first = claimed_;
    claimed_ += count;
    lock.unlock();
    size_t worked = 0;
    Status failure = Status::Ok();
    for (; worked < count; ++worked) {
        failure = stage_.Work(SlotOf(first + worked));
        if (!failure) break;
    }
    lock.lock();
    for (size_t i = 0; i < worked; ++i)
        TrackOf(first + i).done = true;
    if (worked < count) {
        Track& track = TrackOf(first + worked);
        track.done = true;
        track.failure = std::move(failure);
    }
}

// The chunks finished without failure in a row from the oldest one not yet
// written.
size_t ChunkPipeline::FinishedRun() const
{
    size_t n = 0;
    while (written_ + n < claimed_ && n < slotCount_) {
        const Track& track = TrackOf(written_ + n);
        if (!track.done || !track.failure.IsOk()) break;
        ++n;
    }
    return n;
}

// True when there is something for the writer: a run of finished chunks
// that is long enough, or that no chunk read after it will lengthen before
// long (the reader has nothing more, or it ends in a failure), or else the
// outcome: a failure as the oldest chunk, or every chunk written at the end.
// A shorter run waits for the workers, never for input.
bool ChunkPipeline::CanWrite() const
{
    const size_t run = FinishedRun();
    const uint64_t next = written_ + run;
    if (next < claimed_ && TrackOf(next).done) return true; // it failed
    if (run == 0) return ended_ && written_ == endSeq_;
    return run >= writeBatch_ || next == read_;
}

void ChunkPipeline::WriteInOrder(std::unique_lock<std::mutex>& lock)
{
    writing_ = true;
    Slot* run[kMaxSlots];
    while (!stop_ && CanWrite()) {
        const size_t n = FinishedRun();
        if (n == 0) {
            // The first failure in stream order, or the end.
            Finish(written_ < claimed_ ? TrackOf(written_).failure : endStatus_);
            break;
        }
        for (size_t i = 0; i < n; ++i)
            run[i] = &SlotOf(written_ + i);
        lock.unlock();
        const Status written = stage_.Emit(run, n);
        lock.lock();
        if (!written) {
            Finish(written);
            break;
        }
        for (size_t i = 0; i < n; ++i)
            TrackOf(written_ + i) = Track{};
        written_ += n;
        if (readerWaiting_) roomCv_.notify_one();
    }
    writing_ = false;
}

void ChunkPipeline::Finish(const Status& outcome)
{
    outcome_ = outcome;
    stop_ = true;
    workCv_.notify_all();
    roomCv_.notify_all();
    if (stopFd_.IsOpen()) {
        const uint64_t one = 1;
        (void)!::write(stopFd_.Get(), &one, sizeof one); // a reader waiting on input gives up
    }
}

} // namespace sealtool
