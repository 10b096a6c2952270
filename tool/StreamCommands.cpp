// seal and open: the sealed stream between standard input and output.
// Every body chunk goes through the chunk pipeline, on one thread or many:
// the bytes written do not depend on how many.
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "ChunkBox.h"
#include "ChunkFrame.h"
#include "ChunkPipeline.h"
#include "Commands.h"
#include "Files.h"
#include "KeyStore.h"
#include "NoncePool.h"
#include "Quote.h"
#include "Usage.h"

namespace sealtool {
namespace {

// Checks -from and -to; an empty one gets the usage text first.
Status RequireFromTo(const Io& io, const std::string& from, const std::string& to)
{
    if (from.empty()) {
        PrintUsage(io);
        return Status::Fail("-from required");
    }
    if (to.empty()) {
        PrintUsage(io);
        return Status::Fail("-to required");
    }
    return Status::Ok();
}

using Slot = ChunkPipeline::Slot;
using Filled = ChunkPipeline::Filled;

// Writes the outs of n slots, in one system call where the output takes them.
Status WriteOuts(int fd, Slot* const* slots, size_t n)
{
    iovec parts[ChunkPipeline::kMaxSlots];
    for (size_t i = 0; i < n; ++i)
        parts[i] = {slots[i]->bytes.data() + slots[i]->outBegin, slots[i]->outSize};
    return WriteAllV(fd, parts, static_cast<int>(n), "/dev/stdout");
}

// Where reading a regular file starts, for reads at a position: its offset
// now, less what a buffer holds of it already; -1 for any other input
// (reads in the stream's order), or where the offset cannot be had.
int64_t PositionedStart(int fd, size_t buffered)
{
    if (!IsRegularFile(fd)) return -1;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<int64_t>(at) - static_cast<int64_t>(buffered);
}

// seal's chunks. A regular file is cut into full pieces but the last: the
// reader gives each chunk its place in the file and its nonce, in stream
// order, and the workers read their own pieces (the copy out of the file
// is spread over the threads) and box. Any other input is cut one read a
// chunk, as it arrives, on the reader. The writer writes whole frames. A
// slot holds the frame as it will be written, the piece of message where
// its ciphertext goes.
class SealStage : public ChunkPipeline::Stage {
public:
    static constexpr size_t kPieceAt = ChunkPipeline::kPieceAt;
    static constexpr size_t kNonceAt = kPieceAt - kNonceSize - kTagSize;
    static constexpr size_t kFrameAt = kNonceAt - kFrameHeader;

    SealStage(const Io& io, const SharedKey& key, NonceSource& nonces)
        : io_(io), key_(key), nonces_(nonces), at_(PositionedStart(io.in, 0)), positioned_(at_ >= 0)
    {
    }

    Filled Fill(Slot* const* slots, size_t n, int stopFd) override
    {
        if (positioned_) return FillPlaces(slots, n);
        if (!AwaitInput(io_.in, stopFd)) return {0, Filled::Then::Failed, Status::Fail("stopped")};
        const long got = ReadOnce(io_.in, slots[0]->bytes.data() + kPieceAt, kMaxPiece);
        if (got == 0) return {0, Filled::Then::End};
        if (got < 0) return {0, Filled::Then::Failed, ReadFailure(errno)};
        slots[0]->inSize = static_cast<size_t>(got);
        if (Status st = nonces_.Next(slots[0]->bytes.data() + kNonceAt); !st) {
            return {0, Filled::Then::Failed, st.Wrap("Creating nonce")};
        }
        return {1, Filled::Then::More};
    }

    Status Work(Slot& slot) const override
    {
        if (positioned_) {
            const long got = PReadFull(io_.in, slot.bytes.data() + kPieceAt, slot.inSize, slot.inAt);
            if (got < 0) return ReadFailure(errno);
            // Less than the size the file had: it was cut while being read,
            // and what this chunk holds is not what the file held.
            if (static_cast<size_t>(got) < slot.inSize) {
                return Status::Fail("read /dev/stdin: the file shrank while it was read")
                    .Wrap("Reading chunk");
            }
        }
        uint8_t* content = slot.bytes.data() + kNonceAt;
        const size_t size = SealChunk(key_, content, slot.bytes.data() + kPieceAt, slot.inSize, content);
        WriteFramePrefix(slot.bytes.data() + kFrameAt, size);
        slot.outBegin = kFrameAt;
        slot.outSize = kFrameHeader + size;
        return Status::Ok();
    }

    Status Emit(Slot* const* slots, size_t n) override
    {
        return WriteOuts(io_.out, slots, n).Wrap("Emitting chunk");
    }

private:
    static Status ReadFailure(int error)
    {
        return SysError("read", "/dev/stdin", error).Wrap("Reading chunk");
    }

    // The next pieces of the file as long as it is now; the end leaves the
    // descriptor's offset at the end, where reading it would.
    Filled FillPlaces(Slot* const* slots, size_t n)
    {
        struct stat info {};
        if (::fstat(io_.in, &info) != 0) return {0, Filled::Then::Failed, ReadFailure(errno)};
        const int64_t end = info.st_size;
        size_t count = 0;
        for (; count < n && at_ < end; ++count) {
            Slot& slot = *slots[count];
            slot.inAt = static_cast<uint64_t>(at_);
            slot.inSize = static_cast<size_t>(std::min<int64_t>(end - at_, kMaxPiece));
            if (Status st = nonces_.Next(slot.bytes.data() + kNonceAt); !st) {
                return {count, Filled::Then::Failed, st.Wrap("Creating nonce")};
            }
            at_ += static_cast<int64_t>(slot.inSize);
        }
        if (count > 0) return {count, Filled::Then::More};
        (void)::lseek(io_.in, static_cast<off_t>(at_), SEEK_SET);
        return {0, Filled::Then::End};
    }

    const Io& io_;
    const SharedKey& key_;
    NonceSource& nonces_;
    int64_t at_;            // the next piece's place in a regular file (the reader's)
    const bool positioned_; // a regular file, read at each chunk's place; else reads in order
};

// open's chunks. From a regular file the reader reads each frame's prefix
// where it lies and the workers read the chunks' contents; from any other
// input the reader hands on each chunk as soon as it is whole. The workers
// open, the writer writes the pieces. A slot holds the chunk's content;
// its piece of message opens where the ciphertext was.
class OpenStage : public ChunkPipeline::Stage {
public:
    static constexpr size_t kContentAt = ChunkPipeline::kPieceAt - kNonceSize - kTagSize;

    OpenStage(ChunkReader& reader, const SharedKey& key, const Io& io)
        : reader_(reader), key_(key), in_(io.in), out_(io.out),
          at_(PositionedStart(io.in, reader.Buffered())), positioned_(at_ >= 0)
    {
    }

    Filled Fill(Slot* const* slots, size_t n, int stopFd) override
    {
        if (positioned_) return FillPlaces(slots, n);
        reader_.SetStopSignal(stopFd);
        size_t count = 0;
        // Only the first chunk may wait for input: the ones behind it are
        // taken while they are already buffered.
        for (; count < n && (count == 0 || reader_.HasWholeChunkBuffered()); ++count) {
            Status error = Status::Ok();
            switch (reader_.ReadChunk(slots[count]->bytes.data() + kContentAt, slots[count]->inSize, error)) {
            case ChunkReader::Result::End:
                return {count, Filled::Then::End};
            case ChunkReader::Result::Failed:
                return {count, Filled::Then::Failed, error.Wrap("Reading sealed chunk")};
            case ChunkReader::Result::Chunk:
                break;
            }
        }
        return {count, Filled::Then::More};
    }

    Status Work(Slot& slot) const override
    {
        uint8_t* content = slot.bytes.data() + kContentAt;
        if (positioned_) {
            const long got = PReadFull(in_, content, slot.inSize, slot.inAt);
            if (got < 0) return SysError("read", "/dev/stdin", errno).Wrap("Reading sealed chunk");
            if (static_cast<size_t>(got) < slot.inSize)
                return Status::Fail("unexpected EOF").Wrap("Reading sealed chunk");
        }
        slot.outBegin = ChunkPipeline::kPieceAt;
        return OpenChunk(key_, content, slot.inSize, slot.bytes.data() + slot.outBegin, slot.outSize);
    }

    Status Emit(Slot* const* slots, size_t n) override
    {
        return WriteOuts(out_, slots, n).Wrap("Writing out message");
    }

private:
    // The next frames' places, from their prefixes; a prefix cut short or
    // too big fails as the reader in order would.
    Filled FillPlaces(Slot* const* slots, size_t n)
    {
        for (size_t count = 0; count < n; ++count) {
            uint8_t prefix[kFrameHeader];
            const long got = PReadFull(in_, prefix, sizeof prefix, static_cast<uint64_t>(at_));
            if (got < 0) {
                return {count, Filled::Then::Failed,
                        SysError("read", "/dev/stdin", errno).Wrap("Reading sealed chunk")};
            }
            if (got == 0) {
                (void)::lseek(in_, static_cast<off_t>(at_), SEEK_SET);
                return {count, Filled::Then::End};
            }
            if (static_cast<size_t>(got) < sizeof prefix) {
                return {count, Filled::Then::Failed,
                        Status::Fail("unexpected EOF").Wrap("Reading sealed chunk")};
            }
            const size_t length = prefix[0] | static_cast<size_t>(prefix[1]) << 8;
            if (length > kMaxChunk) {
                return {count, Filled::Then::Failed,
                        Status::Fail("Chunk is too big").Wrap("Reading sealed chunk")};
            }
            slots[count]->inAt = static_cast<uint64_t>(at_) + kFrameHeader;
            slots[count]->inSize = length;
            at_ += static_cast<int64_t>(kFrameHeader + length);
        }
        return {n, Filled::Then::More};
    }

    ChunkReader& reader_;
    const SharedKey& key_;
    const int in_;
    const int out_;
    int64_t at_;            // the next frame's place in a regular file (the reader's)
    const bool positioned_; // a regular file, read at each chunk's place; else reads in order
};

} // namespace

Status Seal(const Io& io, const FlagSet& flags)
{
    const std::string& from = flags.Text("from");
    const std::string& to = flags.Text("to");
    if (Status st = RequireFromTo(io, from, to); !st) return st;

    SharedKey key;
    {
        Entity sender;
        if (Status st = LoadEntity(KeyFilePath(from), sender); !st) return st.Wrap("Loading identity");
        if (!sender.IsIdentity()) return Status::Fail("Sender is not an identity");
        Entity receiver; // a secret key in it is never used
        if (Status st = LoadEntity(KeyFilePath(to), receiver); !st) return st.Wrap("Loading peer");
        receiver.Wipe();
        if (!receiver.hasPublic) return Status::Fail("Receiver is not a peer");
        if (Status st = DeriveSharedKey(receiver.publicKey, sender.secretKey.data(), key); !st) return st;
    } // the secret key is wiped here

    return SealStream(io, key);
}

Status SealStream(const Io& io, const SharedKey& key)
{
    NonceSource nonces;
    return SealStream(io, key, nonces, ThreadPlanFromEnvironment());
}

Status SealStream(const Io& io, const SharedKey& key, NonceSource& nonces, const ThreadPlan& plan)
{
    if (::isatty(io.in)) WriteErr(io, "Note: reading payload from stdin\n");
    if (::isatty(io.out)) return Status::Fail("Refusing to write sealed data to a terminal");

    if (Status st = EmitChunk(io.out, kHeaderChunk, sizeof kHeaderChunk); !st)
        return st.Wrap("Emitting header chunk");

    SealStage stage(io, key, nonces);
    ChunkPipeline pipeline(stage, plan.workers, plan.inlineChunks);
    return pipeline.Run();
}

Status Open(const Io& io, const FlagSet& flags)
{
    const std::string& from = flags.Text("from");
    const std::string& to = flags.Text("to");
    if (Status st = RequireFromTo(io, from, to); !st) return st;

    SharedKey key;
    {
        Entity sender; // only its public key is used
        if (Status st = LoadEntity(KeyFilePath(from), sender); !st) return st.Wrap("Loading peer");
        sender.Wipe();
        if (!sender.hasPublic) return Status::Fail("Sender is not a peer");
        Entity receiver;
        if (Status st = LoadEntity(KeyFilePath(to), receiver); !st) return st.Wrap("Loading identity");
        if (!receiver.IsIdentity()) return Status::Fail("Receiver is not an identity");
        if (Status st = DeriveSharedKey(sender.publicKey, receiver.secretKey.data(), key); !st) return st;
    }

    return OpenStream(io, key);
}

Status OpenStream(const Io& io, const SharedKey& key)
{
    return OpenStream(io, key, ThreadPlanFromEnvironment());
}

Status OpenStream(const Io& io, const SharedKey& key, const ThreadPlan& plan)
{
    if (::isatty(io.in)) return Status::Fail("Refusing to read sealed payload from terminal");

    ChunkReader reader(io.in);
    const uint8_t* chunk = nullptr;
    size_t size = 0;
    Status error = Status::Ok();

    switch (reader.NextChunk(chunk, size, error)) {
    case ChunkReader::Result::End:
        return Status::Fail("Expected header chunk");
    case ChunkReader::Result::Failed:
        return error.Wrap("Reading header chunk");
    case ChunkReader::Result::Chunk:
        break;
    }
    if (size != sizeof kHeaderChunk || chunk[0] != kHeaderChunk[0] || chunk[1] != kHeaderChunk[1]) {
        return Status::Fail("Unknown version; got chunk " +
                            Quote(std::string_view(reinterpret_cast<const char*>(chunk), size)));
    }

    OpenStage stage(reader, key, io);
    ChunkPipeline pipeline(stage, plan.workers, plan.inlineChunks);
    return pipeline.Run();
}

} // namespace sealtool
