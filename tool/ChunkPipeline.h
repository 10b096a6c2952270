// The many-threaded middle of seal and open. The calling thread reads: it
// fills the slots of a fixed ring with chunks, in stream order. It and the
// worker threads box or open the chunks, each chunk on its own, in any
// order. A thread that finds the oldest chunks not yet written finished
// (half a ring of them, or all that has been read) takes the writer's part
// and writes them in order, before it goes back to work; so there is one
// writer at a time, the output keeps the stream's order whatever the order
// the work ends in, and no finished chunk waits for input.
//
// The first failure in stream order ends the run: the chunks before it are
// written, nothing at or after it is, and the chunks worked on ahead of it
// are dropped. Memory is the ring, whatever the stream's length; its
// buffers are wiped when the pipeline goes away.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ChunkFrame.h"
#include "Secret.h"
#include "Status.h"
#include "UniqueFd.h"

namespace sealtool {

class ChunkPipeline {
public:
    static constexpr size_t kSlots = 16;
    static constexpr size_t kSlotBytes = kFrameHeader + kMaxChunk;
    // Finished chunks written in one go unless nothing read waits behind them.
    static constexpr size_t kWriteBatch = kSlots / 2;

    // One chunk on its way, worked on in place: the reader puts inSize
    // bytes in, the writer takes outSize bytes from outBegin on.
    struct Slot {
        SecretArray<kSlotBytes> bytes;
        size_t inSize = 0;
        size_t outBegin = 0;
        size_t outSize = 0;
    };

    // What a fill got: count slots filled, then either more to come, the end
    // of the stream, or a failure that belongs right after those slots.
    struct Filled {
        enum class Then { More, End, Failed };
        size_t count = 0;
        Then then = Then::More;
        Status failure = Status::Ok();
    };

    // What a stream does with its chunks.
    class Stage {
    public:
        virtual ~Stage() = default;
        // On the reading thread: fills slots[0], slots[1], ... (at most n,
        // n >= 1) with the next chunks. It may wait for input only before
        // the first slot, and must give up when stopFd turns readable; what
        // it returns then is not used.
        virtual Filled Fill(Slot* const* slots, size_t n, int stopFd) = 0;
        // On a worker, beside other workers on other slots: in to out. A
        // failure ends the stream at this chunk.
        virtual Status Work(Slot& slot) const = 0;
        // On the writer: writes the outs of n consecutive slots, in order.
        virtual Status Emit(Slot* const* slots, size_t n) = 0;
    };

    // threads: how many box or open at once, the calling thread included.
    ChunkPipeline(Stage& stage, unsigned threads);
    ~ChunkPipeline();
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;

    // Starts the worker threads. False when not one could start: nothing
    // has been read then, and the caller goes on alone.
    bool Start();

    // Reads the rest of the stream on the calling thread, waits until it is
    // written or has failed, and returns the outcome. After a successful
    // Start only.
    Status Run();

private:
    // Where a slot's chunk stands; guarded by mutex_.
    struct Track {
        bool done = false;
        Status failure = Status::Ok();
    };

    void WorkLoop();
    void Read(std::unique_lock<std::mutex>& lock);
    void WorkOnNext(std::unique_lock<std::mutex>& lock);
    size_t FinishedRun() const;
    bool CanWrite() const;
    void WriteInOrder(std::unique_lock<std::mutex>& lock);
    void Finish(const Status& outcome);
    size_t Room() const { return kSlots - static_cast<size_t>(read_ - written_); }
    Slot& SlotOf(uint64_t seq) { return slots_[seq % kSlots]; }
    Track& TrackOf(uint64_t seq) { return tracks_[seq % kSlots]; }
    const Track& TrackOf(uint64_t seq) const { return tracks_[seq % kSlots]; }

    Stage& stage_;
    const unsigned threadCount_;
    std::unique_ptr<Slot[]> slots_;
    std::vector<Track> tracks_;
    std::vector<std::thread> threads_;
    UniqueFd stopFd_; // readable once the run has stopped, for a reader waiting on input

    std::mutex mutex_;
    std::condition_variable workCv_; // workers: chunks to work on, or the end
    std::condition_variable roomCv_; // the reading thread: free slots, or the end
    // Chunk sequence numbers: [written_, claimed_) are being worked on or
    // wait to be written, [claimed_, read_) wait for a worker.
    uint64_t read_ = 0;
    uint64_t claimed_ = 0;
    uint64_t written_ = 0;
    bool ended_ = false; // the reader is done; endSeq_ chunks in all
    uint64_t endSeq_ = 0;
    Status endStatus_ = Status::Ok(); // the reader's failure after the last chunk, if any
    bool writing_ = false;            // a worker has the writer's part
    bool readerWaiting_ = false;      // the reading thread waits for room
    unsigned idle_ = 0;               // workers waiting for work
    bool stop_ = false;
    Status outcome_ = Status::Ok();
};

} // namespace sealtool
