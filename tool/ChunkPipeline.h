// The one path of seal and open, for every number of threads. The calling
// thread reads: it fills the slots of a fixed ring with chunks, in stream
// order. It and the worker threads box or open the chunks, each chunk on
// its own, a few in a row at a time, in any order. A thread that finds the
// oldest chunks not yet written finished (a quarter of the ring of them, or
// all that has been read) takes the writer's part and writes them in
// order, before it goes back to work; so there is one writer at a time, the
// output keeps the stream's order whatever the order the work ends in, and
// no finished chunk waits for input.
//
// Alone (one thread, or before the workers start) the calling thread
// writes what is finished, then works on what is read, and reads only when
// nothing else is left: a chunk read is written before the next read can
// wait for input. The workers start once the stream has passed a given
// number of chunks, so a short message never pays for starting threads.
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
    // The ring: kSlotsPerThread slots a thread, between kMinSlots and
    // kMaxSlots (2 MiB of chunks at most).
    static constexpr size_t kSlotsPerThread = 16;
    static constexpr size_t kMinSlots = 32;
    static constexpr size_t kMaxSlots = 128;
    // Chunks a worker takes at once at most (fewer while few wait), so the
    // lock is taken once for several chunks.
    static constexpr size_t kMaxClaim = 4;
    // A chunk's message bytes lie at kPieceAt in its slot, at the start of
    // a cache line, and its frame right before them: the big copies (the
    // input read in, the opened message written out) go line by line.
    static constexpr size_t kPieceAt = 64;
    static constexpr size_t kSlotBytes = kPieceAt + kMaxPiece;

    // One chunk on its way, worked on in place: the reader puts inSize
    // bytes in (or tells where in the input they lie, inAt, for the worker
    // to read), the writer takes outSize bytes from outBegin on.
    struct Slot {
        alignas(64) SecretArray<kSlotBytes> bytes;
        uint64_t inAt = 0;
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
        // the first slot, and must give up when stopFd turns readable (-1:
        // no other thread runs); what it returns then is not used.
        virtual Filled Fill(Slot* const* slots, size_t n, int stopFd) = 0;
        // On any thread, beside others on other slots: in to out. A failure
        // ends the stream at this chunk.
        virtual Status Work(Slot& slot) const = 0;
        // On the writer: writes the outs of n consecutive slots, in order.
        virtual Status Emit(Slot* const* slots, size_t n) = 0;
    };

    // The ring's slots for a number of threads.
    static size_t SlotsFor(unsigned threads);

    // threads: how many box or open at once, the calling thread included;
    // the others start once startAfter chunks have been read.
    ChunkPipeline(Stage& stage, unsigned threads, size_t startAfter);
    ~ChunkPipeline();
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;

    // Reads the whole stream on the calling thread, waits until it is
    // written or has failed, and returns the outcome. Once only. Where no
    // thread can start, the calling thread does it all.
    Status Run();

private:
    // Where a slot's chunk stands; guarded by mutex_.
    struct Track {
        bool done = false;
        Status failure = Status::Ok();
    };

    void StartWorkers();
    void WorkLoop();
    void Read(std::unique_lock<std::mutex>& lock);
    void WorkOnNext(std::unique_lock<std::mutex>& lock);
    size_t FinishedRun() const;
    bool CanWrite() const;
    void WriteInOrder(std::unique_lock<std::mutex>& lock);
    void Finish(const Status& outcome);
    size_t Room() const { return slotCount_ - static_cast<size_t>(read_ - written_); }
    Slot& SlotOf(uint64_t seq) { return slots_[seq % slotCount_]; }
    Track& TrackOf(uint64_t seq) { return tracks_[seq % slotCount_]; }
    const Track& TrackOf(uint64_t seq) const { return tracks_[seq % slotCount_]; }

    Stage& stage_;
    const unsigned threadCount_;
    const size_t startAfter_;
    const size_t slotCount_;
    const size_t writeBatch_; // finished chunks written in one go unless nothing read waits behind them
    std::unique_ptr<Slot[]> slots_;
    std::vector<Track> tracks_;
    std::vector<std::thread> threads_; // the calling thread's alone
    UniqueFd stopFd_;                  // readable once the run has stopped, for a reader waiting on input

    std::mutex mutex_;
    std::condition_variable workCv_; // workers: chunks to work on, or the end
    std::condition_variable roomCv_; // the reading thread: free slots, or the end
    // Chunk sequence numbers: [written_, claimed_) are being worked on or
    // wait to be written, [claimed_, read_) wait for a thread.
    uint64_t read_ = 0;
    uint64_t claimed_ = 0;
    uint64_t written_ = 0;
    bool started_ = false; // the workers have been started (or could not be)
    bool ended_ = false;   // the reader is done; endSeq_ chunks in all
    uint64_t endSeq_ = 0;
    Status endStatus_ = Status::Ok(); // the reader's failure after the last chunk, if any
    bool writing_ = false;            // a thread has the writer's part
    bool readerWaiting_ = false;      // the reading thread waits for room
    unsigned idle_ = 0;               // workers waiting for work
    bool stop_ = false;
    Status outcome_ = Status::Ok();
};

} // namespace sealtool
