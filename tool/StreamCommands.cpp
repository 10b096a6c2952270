// seal and open: the sealed stream between standard input and output.
// The first body chunks (about 1 MiB) go through on the calling thread; a
// longer stream goes on through the chunk pipeline, which writes the same
// bytes.
#include <algorithm>
#include <cerrno>
#include <memory>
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

// Opened message bytes waiting to be written; wiped when done.
class OpenedOutput {
public:
    static constexpr size_t kSize = 16 * kMaxPiece;

    explicit OpenedOutput(int fd) : fd_(fd) {}

    uint8_t* Tail() { return buffer_->data() + used_; }
    size_t Room() const { return kSize - used_; }
    void Commit(size_t n) { used_ += n; }

    Status Flush()
    {
        const Status st = WriteAll(fd_, buffer_->data(), used_, "/dev/stdout");
        used_ = 0;
        return st;
    }

private:
    int fd_;
    size_t used_ = 0;
    std::unique_ptr<SecretArray<kSize>> buffer_ = std::make_unique<SecretArray<kSize>>();
};

using Slot = ChunkPipeline::Slot;
using Filled = ChunkPipeline::Filled;

// Writes the outs of n slots, in one system call where the output takes them.
Status WriteOuts(int fd, Slot* const* slots, size_t n)
{
    iovec parts[ChunkPipeline::kSlots];
    for (size_t i = 0; i < n; ++i)
        parts[i] = {slots[i]->bytes.data() + slots[i]->outBegin, slots[i]->outSize};
    return WriteAllV(fd, parts, static_cast<int>(n), "/dev/stdout");
}

// seal's chunks in the pipeline: the reader cuts the message where the
// single thread's reads would (one read a chunk, but for a regular file,
// which fills every read) and draws each chunk's nonce in stream order;
// the workers box; the writer writes whole frames. A slot holds the frame
// as it will be written, the piece of message where its ciphertext goes.
class SealStage : public ChunkPipeline::Stage {
public:
    static constexpr size_t kNonceAt = kFrameHeader;
    static constexpr size_t kPieceAt = kFrameHeader + kNonceSize + kTagSize;

    SealStage(const Io& io, const SharedKey& key, NonceSource& nonces)
        : io_(io), key_(key), nonces_(nonces), regular_(IsRegularFile(io.in))
    {
    }

    Filled Fill(Slot* const* slots, size_t n, int stopFd) override
    {
        long got = 0;
        if (regular_) {
            // A regular file gives every read all it asks for until its end,
            // so one read of several pieces cuts the message where
            // piece-sized reads would.
            iovec parts[ChunkPipeline::kSlots];
            for (size_t i = 0; i < n; ++i)
                parts[i] = {slots[i]->bytes.data() + kPieceAt, kMaxPiece};
            got = ReadVOnce(io_.in, parts, static_cast<int>(n));
        } else {
            if (!AwaitInput(io_.in, stopFd)) return {0, Filled::Then::Failed, Status::Fail("stopped")};
            got = ReadOnce(io_.in, slots[0]->bytes.data() + kPieceAt, kMaxPiece);
        }
        if (got == 0) return {0, Filled::Then::End};
        if (got < 0)
            return {0, Filled::Then::Failed, SysError("read", "/dev/stdin", errno).Wrap("Reading chunk")};
        size_t left = static_cast<size_t>(got);
        size_t count = 0;
        for (; left > 0; ++count) {
            Slot& slot = *slots[count];
            slot.inSize = std::min(left, kMaxPiece);
            left -= slot.inSize;
            if (Status st = nonces_.Next(slot.bytes.data() + kNonceAt); !st) {
                return {count, Filled::Then::Failed, st.Wrap("Creating nonce")};
            }
        }
        return {count, Filled::Then::More};
    }

    Status Work(Slot& slot) const override
    {
        uint8_t* content = slot.bytes.data() + kNonceAt;
        const size_t size = SealChunk(key_, content, slot.bytes.data() + kPieceAt, slot.inSize, content);
        WriteFramePrefix(slot.bytes.data(), size);
        slot.outBegin = 0;
        slot.outSize = kFrameHeader + size;
        return Status::Ok();
    }

    Status Emit(Slot* const* slots, size_t n) override
    {
        return WriteOuts(io_.out, slots, n).Wrap("Emitting chunk");
    }

private:
    const Io& io_;
    const SharedKey& key_;
    NonceSource& nonces_;
    const bool regular_;
};

// open's chunks in the pipeline: the reader hands on each chunk as soon as
// it is whole, the workers open, the writer writes the pieces. A slot holds
// the chunk's content; its piece of message opens where the ciphertext was.
class OpenStage : public ChunkPipeline::Stage {
public:
    OpenStage(ChunkReader& reader, const SharedKey& key, const Io& io)
        : reader_(reader), key_(key), out_(io.out), regular_(IsRegularFile(io.in))
    {
    }

    Filled Fill(Slot* const* slots, size_t n, int stopFd) override
    {
        if (!regular_) reader_.SetStopSignal(stopFd); // a regular file never keeps a read waiting
        size_t count = 0;
        // Only the first chunk may wait for input: the ones behind it are
        // taken while they are already buffered.
        for (; count < n && (count == 0 || reader_.HasWholeChunkBuffered()); ++count) {
            Status error = Status::Ok();
            switch (reader_.ReadChunk(slots[count]->bytes.data(), slots[count]->inSize, error)) {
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
        slot.outBegin = kNonceSize + kTagSize;
        return OpenChunk(key_, slot.bytes.data(), slot.inSize, slot.bytes.data() + slot.outBegin,
                         slot.outSize);
    }

    Status Emit(Slot* const* slots, size_t n) override
    {
        return WriteOuts(out_, slots, n).Wrap("Writing out message");
    }

private:
    ChunkReader& reader_;
    const SharedKey& key_;
    const int out_;
    const bool regular_;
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

    // Fixed buffers, allocated once: the message piece and the chunk content.
    SecretArray<kMaxPiece> piece;
    std::unique_ptr<uint8_t[]> content(new uint8_t[kMaxChunk]);
    uint8_t nonce[kNonceSize];
    for (size_t chunks = 0;; ++chunks) {
        if (plan.workers > 1 && chunks == plan.inlineChunks) {
            SealStage stage(io, key, nonces);
            ChunkPipeline pipeline(stage, plan.workers);
            if (pipeline.Start()) return pipeline.Run();
        }
        const long n = ReadOnce(io.in, piece.data(), kMaxPiece);
        if (n == 0) return Status::Ok();
        if (n < 0) return SysError("read", "/dev/stdin", errno).Wrap("Reading chunk");
        if (Status st = nonces.Next(nonce); !st) return st.Wrap("Creating nonce");
        const size_t size = SealChunk(key, nonce, piece.data(), static_cast<size_t>(n), content.get());
        if (Status st = EmitChunk(io.out, content.get(), size); !st) return st.Wrap("Emitting chunk");
    }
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

    // Opened pieces are gathered while their chunks are already in the
    // reader's buffer and written out before the tool could wait for more
    // input, before it fails, and at the end: the output keeps pace with the
    // input, and a piece costs no system call of its own.
    OpenedOutput output(io.out);
    for (size_t chunks = 0;; ++chunks) {
        if (plan.workers > 1 && chunks == plan.inlineChunks) {
            if (Status st = output.Flush(); !st) return st.Wrap("Writing out message");
            OpenStage stage(reader, key, io);
            ChunkPipeline pipeline(stage, plan.workers);
            if (pipeline.Start()) return pipeline.Run();
        }
        if (!reader.HasWholeChunkBuffered()) {
            if (Status st = output.Flush(); !st) return st.Wrap("Writing out message");
        }
        switch (reader.NextChunk(chunk, size, error)) {
        case ChunkReader::Result::End:
            return output.Flush().Wrap("Writing out message");
        case ChunkReader::Result::Failed:
            (void)output.Flush();
            return error.Wrap("Reading sealed chunk");
        case ChunkReader::Result::Chunk:
            break;
        }
        if (output.Room() < kMaxPiece) {
            if (Status st = output.Flush(); !st) return st.Wrap("Writing out message");
        }
        size_t opened = 0;
        if (Status st = OpenChunk(key, chunk, size, output.Tail(), opened); !st) {
            (void)output.Flush();
            return st;
        }
        output.Commit(opened);
    }
}

} // namespace sealtool
