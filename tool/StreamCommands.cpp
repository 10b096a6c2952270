// seal and open: the sealed stream between standard input and output.
#include <memory>
#include <unistd.h>

#include "ChunkBox.h"
#include "ChunkFrame.h"
#include "Commands.h"
#include "Files.h"
#include "KeyStore.h"
#include "NoncePool.h"
#include "Quote.h"
#include "Usage.h"

namespace sealtool {
namespace {

const uint8_t kHeader[] = {'v', '0'};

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
    if (::isatty(io.in)) WriteErr(io, "Note: reading payload from stdin\n");
    if (::isatty(io.out)) return Status::Fail("Refusing to write sealed data to a terminal");

    if (Status st = EmitChunk(io.out, kHeader, sizeof kHeader); !st) return st.Wrap("Emitting header chunk");

    // Fixed buffers, allocated once: the message piece and the chunk content.
    SecretArray<kMaxPiece> piece;
    std::unique_ptr<uint8_t[]> content(new uint8_t[kMaxChunk]);
    NonceSource nonces;
    uint8_t nonce[kNonceSize];
    for (;;) {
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
    if (size != sizeof kHeader || chunk[0] != kHeader[0] || chunk[1] != kHeader[1]) {
        return Status::Fail("Unknown version; got chunk " +
                            Quote(std::string_view(reinterpret_cast<const char*>(chunk), size)));
    }

    // Opened pieces are gathered while their chunks are already in the
    // reader's buffer and written out before the tool could wait for more
    // input, before it fails, and at the end: the output keeps pace with the
    // input, and a piece costs no system call of its own.
    OpenedOutput output(io.out);
    for (;;) {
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
