// seal and open on every thread plan against the single thread: the same
// bytes for the same nonces, from a file (read at each chunk's place) and
// from a stream (read in order); the first failure in stream order ending the
// run with exactly the chunks before it written, also while workers are
// ahead of it and while the input stays open; a slowly fed pipe seeing each
// chunk come out before the next goes in.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ChunkBox.h"
#include "ChunkFrame.h"
#include "ChunkPipeline.h"
#include "Commands.h"
#include "NoncePool.h"
#include "ThreadPlan.h"

using namespace sealtool;

namespace {

constexpr size_t kFrame = kFrameHeader + kMaxChunk; // a whole body chunk of a full piece
const std::string kHeader("\x02\x00\x00\x00v0", 6);

// Held against the single thread: workers from the first chunk on, as many
// as the machine has cores and more, and the machine's kind of plan with
// its first chunks on the calling thread alone.
const ThreadPlan kOneThread{1, 0};
const ThreadPlan kPlans[] = {{2, 0}, {3, 0}, {8, 0}, {15, 0}, {2, kInlineChunks}, {15, kInlineChunks}};
const ThreadPlan kEveryPlan[] = {
    {1, 0}, {2, 0}, {3, 0}, {8, 0}, {15, 0}, {2, kInlineChunks}, {15, kInlineChunks}};

std::string PlanText(const ThreadPlan& plan)
{
    return std::to_string(plan.workers) + " threads after " + std::to_string(plan.inlineChunks) + " chunks";
}

// A known nonce sequence, batch after batch; the draw of batch failAt fails.
// onDraw, when given, runs as each batch is drawn (its number, from 0).
NonceSource KnownNonces(int failAt = -1, std::function<void(int)> onDraw = {})
{
    auto batches = std::make_shared<int>(0);
    return NonceSource([batches, failAt, onDraw](void* buf, size_t size) {
        if (onDraw) onDraw(*batches);
        if (*batches == failAt) return Status::Fail("no entropy");
        uint8_t seed[randombytes_SEEDBYTES] = {};
        std::memcpy(seed, batches.get(), sizeof(int));
        ++*batches;
        randombytes_buf_deterministic(buf, size, seed);
        return Status::Ok();
    });
}

std::string RandomText(size_t size, uint8_t salt = 1)
{
    std::string text(size, '\0');
    uint8_t seed[randombytes_SEEDBYTES] = {salt};
    randombytes_buf_deterministic(text.data(), size, seed);
    return text;
}

int MemFile(const std::string& content)
{
    const int fd = ::memfd_create("stream", MFD_CLOEXEC);
    EXPECT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string Contents(int fd)
{
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()))) > 0;) {
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

// The frames of a sealed stream after its header: each one's content length.
std::vector<size_t> FrameLengths(const std::string& sealed)
{
    std::vector<size_t> lengths;
    for (size_t at = 6; at + kFrameHeader <= sealed.size();) {
        const size_t length =
            static_cast<uint8_t>(sealed[at]) | static_cast<size_t>(static_cast<uint8_t>(sealed[at + 1])) << 8;
        lengths.push_back(length);
        at += kFrameHeader + length;
    }
    return lengths;
}

// A stream socket carrying bytes, fed by a thread of its own until they are
// all sent or the reading end goes: an input that is no regular file, read
// in order as it arrives.
class FedSocket {
public:
    explicit FedSocket(std::string bytes) : bytes_(std::move(bytes))
    {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
        feeder_ = std::thread([this] {
            for (size_t at = 0; at < bytes_.size();) {
                const ssize_t n = ::send(fds_[1], bytes_.data() + at,
                                         std::min<size_t>(bytes_.size() - at, 65536), MSG_NOSIGNAL);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
            ::shutdown(fds_[1], SHUT_WR);
        });
    }
    ~FedSocket()
    {
        feeder_.join();
        ::close(fds_[1]);
    }
    // The reading end, for the run to close.
    int In() const { return fds_[0]; }

private:
    std::string bytes_;
    int fds_[2] = {-1, -1};
    std::thread feeder_;
};

// Long byte strings compared without printing them.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want)
{
    if (got == want) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    return ::testing::AssertionFailure() << got.size() << " bytes where " << want.size()
                                         << " were wanted; the first difference at byte " << at;
}

// What a run left: its output, and its failure message ("" for success).
struct Outcome {
    std::string out;
    std::string error;
};

Outcome Finish(const Status& st, int in, int out)
{
    Outcome o{Contents(out), st ? "" : st.Message()};
    ::close(in);
    ::close(out);
    return o;
}

// A file size limit for the duration of a run: writes past it fail with
// "File too large".
class OutputLimit {
public:
    explicit OutputLimit(size_t bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        const rlimit limited{bytes, old_.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~OutputLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

class StreamThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(sodium_init(), 0);
        randombytes_buf(key_.data(), key_.size());
    }

    Outcome Seal(int in, const ThreadPlan& plan, int nonceFailAt = -1)
    {
        const int out = MemFile("");
        NonceSource nonces = KnownNonces(nonceFailAt);
        const Status st = SealStream(Io{in, out, -1}, key_, nonces, plan);
        return Finish(st, in, out);
    }
    Outcome Seal(const std::string& message, const ThreadPlan& plan, int nonceFailAt = -1)
    {
        return Seal(MemFile(message), plan, nonceFailAt);
    }

    Outcome Open(int in, const ThreadPlan& plan)
    {
        const int out = MemFile("");
        const Status st = OpenStream(Io{in, out, -1}, key_, plan);
        return Finish(st, in, out);
    }
    Outcome Open(const std::string& sealed, const ThreadPlan& plan) { return Open(MemFile(sealed), plan); }

    // One body chunk carrying piece, framed, under a nonce of its own.
    std::string Chunk(const std::string& piece, uint8_t nonceByte)
    {
        uint8_t nonce[kNonceSize] = {nonceByte, 0x5a};
        std::vector<uint8_t> content(kMaxChunk);
        const size_t size = SealChunk(key_, nonce, reinterpret_cast<const uint8_t*>(piece.data()),
                                      piece.size(), content.data());
        std::string frame(kFrameHeader, '\0');
        WriteFramePrefix(reinterpret_cast<uint8_t*>(frame.data()), size);
        return frame + std::string(reinterpret_cast<char*>(content.data()), size);
    }

    SharedKey key_;
};

TEST_F(StreamThreads, EveryPlanWritesTheSingleThreadsBytes)
{
    // Around a chunk, the few chunks a worker takes at once, the chunks the
    // calling thread takes alone, the rings of 1, 3 and 8 threads and more
    // (an eighth of one: a read; a quarter: a write), a refill of the nonce
    // batch, and many rings.
    const size_t claim = ChunkPipeline::kMaxClaim * kMaxPiece;
    std::vector<size_t> sizes = {0,
                                 1,
                                 kMaxPiece - 1,
                                 kMaxPiece,
                                 kMaxPiece + 1,
                                 claim - 1,
                                 claim,
                                 claim + 1,
                                 kInlineChunks * kMaxPiece,
                                 kInlineChunks * kMaxPiece + 1,
                                 ChunkPipeline::SlotsFor(8) / 8 * kMaxPiece + 1,
                                 ChunkPipeline::SlotsFor(8) / 4 * kMaxPiece - 1,
                                 NonceSource::kBatch * kMaxPiece + 1,
                                 300 * kMaxPiece + 11};
    for (const unsigned threads : {1u, 3u, 8u, 15u}) {
        const size_t ring = ChunkPipeline::SlotsFor(threads) * kMaxPiece;
        sizes.insert(sizes.end(), {ring - 1, ring, ring + 1});
    }
    for (const size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string message = RandomText(size);
        const Outcome single = Seal(message, kOneThread);
        ASSERT_EQ(single.error, "");
        ASSERT_EQ(single.out.size(), 6 + size + (size + kMaxPiece - 1) / kMaxPiece * 44);
        EXPECT_TRUE(SameBytes(Open(single.out, kOneThread).out, message));
        for (const ThreadPlan& plan : kPlans) {
            SCOPED_TRACE(PlanText(plan));
            const Outcome sealed = Seal(message, plan);
            EXPECT_EQ(sealed.error, "");
            EXPECT_TRUE(SameBytes(sealed.out, single.out));
            const Outcome opened = Open(single.out, plan);
            EXPECT_EQ(opened.error, "");
            EXPECT_TRUE(SameBytes(opened.out, message));
            // From a stream, read in order as it arrives: the same message.
            FedSocket socket(single.out);
            const Outcome streamed = Open(socket.In(), plan);
            EXPECT_EQ(streamed.error, "");
            EXPECT_TRUE(SameBytes(streamed.out, message));
        }
    }
}

TEST_F(StreamThreads, FreshNoncesKeepTheFramingAndDiffer)
{
    // The tool's own nonces: every plan frames the message as one thread
    // does, no nonce comes twice, and what is sealed opens.
    const std::string message = RandomText(200 * kMaxPiece + 77);
    const auto sealFresh = [&](const ThreadPlan& plan) {
        const int out = MemFile("");
        NonceSource nonces;
        const Status st = SealStream(Io{MemFile(message), out, -1}, key_, nonces, plan);
        EXPECT_TRUE(st) << st.Message();
        std::string sealed = Contents(out);
        ::close(out);
        return sealed;
    };
    const std::string single = sealFresh(kOneThread);
    const std::vector<size_t> framing = FrameLengths(single);
    ASSERT_EQ(framing.size(), 201u);
    std::set<std::string> nonces;
    for (const ThreadPlan& plan : kEveryPlan) {
        SCOPED_TRACE(PlanText(plan));
        const std::string sealed = sealFresh(plan);
        EXPECT_EQ(sealed.substr(0, 6), kHeader);
        EXPECT_EQ(FrameLengths(sealed), framing);
        for (size_t at = 6; at < sealed.size(); at += kFrameHeader + kMaxChunk)
            EXPECT_TRUE(nonces.insert(sealed.substr(at + kFrameHeader, kNonceSize)).second) << "at " << at;
        EXPECT_TRUE(SameBytes(Open(sealed, kOneThread).out, message));
    }
}

TEST_F(StreamThreads, AFileIsReadFromItsOffsetAndLeftAtItsEnd)
{
    // Standard input may come with bytes before it already read (a shell
    // reading a line first): seal and open start where the offset is, and
    // leave it where reading in order would.
    const std::string message = RandomText(40 * kMaxPiece + 3);
    const std::string sealed = Seal(message, kOneThread).out;
    const std::string before = "a line read before\n";
    for (const ThreadPlan& plan : kEveryPlan) {
        SCOPED_TRACE(PlanText(plan));
        int in = MemFile(before + message);
        ::lseek(in, static_cast<off_t>(before.size()), SEEK_SET);
        int out = MemFile("");
        NonceSource nonces = KnownNonces();
        EXPECT_TRUE(SealStream(Io{in, out, -1}, key_, nonces, plan));
        EXPECT_EQ(::lseek(in, 0, SEEK_CUR), off_t(before.size() + message.size()));
        EXPECT_TRUE(SameBytes(Finish(Status::Ok(), in, out).out, sealed));

        in = MemFile(before + sealed);
        ::lseek(in, static_cast<off_t>(before.size()), SEEK_SET);
        out = MemFile("");
        EXPECT_TRUE(OpenStream(Io{in, out, -1}, key_, plan));
        EXPECT_EQ(::lseek(in, 0, SEEK_CUR), off_t(before.size() + sealed.size()));
        EXPECT_TRUE(SameBytes(Finish(Status::Ok(), in, out).out, message));
    }
}

TEST_F(StreamThreads, ChunksFollowTheReadsOfAStreamInput)
{
    // A packet socket hands over one writer's record a read: the chunks must
    // be the records on every plan, as the single thread cuts them.
    std::vector<std::string> records;
    for (size_t i = 0; i < 60; ++i) {
        const size_t sizes[] = {1, kMaxPiece, 500, kMaxPiece - 1, 7000};
        records.push_back(RandomText(sizes[i % 5], static_cast<uint8_t>(i)));
    }
    const auto sealThroughSocket = [&](const ThreadPlan& plan) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        std::thread feeder([&] {
            for (const std::string& r : records)
                EXPECT_EQ(::write(fds[1], r.data(), r.size()), ssize_t(r.size()));
            ::shutdown(fds[1], SHUT_WR);
        });
        const Outcome o = Seal(fds[0], plan);
        feeder.join();
        ::close(fds[1]);
        return o;
    };
    const Outcome single = sealThroughSocket(kOneThread);
    ASSERT_EQ(single.error, "");
    size_t at = 6;
    for (const std::string& r : records) {
        ASSERT_EQ(single.out.substr(at, 2), std::string({static_cast<char>((r.size() + 40) & 0xff),
                                                         static_cast<char>((r.size() + 40) >> 8)}));
        at += 44 + r.size();
    }
    EXPECT_EQ(at, single.out.size());
    for (const ThreadPlan& plan : kPlans) {
        SCOPED_TRACE(PlanText(plan));
        const Outcome sealed = sealThroughSocket(plan);
        EXPECT_EQ(sealed.error, "");
        EXPECT_TRUE(SameBytes(sealed.out, single.out));
    }
}

TEST_F(StreamThreads, OpenStopsAtTheFirstFailureInStreamOrder)
{
    constexpr size_t kChunks = 200;
    const std::string message = RandomText(kChunks * kMaxPiece);
    const std::string sealed = Seal(message, kOneThread).out;
    ASSERT_EQ(sealed.size(), 6 + kChunks * kFrame);
    const auto at = [](size_t chunk) { return 6 + chunk * kFrame; };
    const auto alterTag = [&](std::string& s, size_t chunk) { s[at(chunk) + kFrameHeader + 30] ^= 0x01; };
    const auto tooSmall = [&](std::string& s, size_t chunk) {
        s.replace(at(chunk), kFrame, std::string("\x17\x00\x00\x00", 4) + std::string(23, 'n'));
    };

    struct Case {
        std::string name;
        std::function<void(std::string&)> damage;
        size_t goodChunks;
        std::string error;
    };
    const Case cases[] = {
        {"tag altered after many good chunks", [&](std::string& s) { alterTag(s, 150); }, 150,
         "Failed to unseal chunk"},
        {"the first body chunk altered", [&](std::string& s) { alterTag(s, 0); }, 0,
         "Failed to unseal chunk"},
        {"the last chunk altered", [&](std::string& s) { alterTag(s, kChunks - 1); }, kChunks - 1,
         "Failed to unseal chunk"},
        {"a chunk too small", [&](std::string& s) { tooSmall(s, 120); }, 120, "Chunk is too small"},
        {"cut inside a chunk", [&](std::string& s) { s.resize(at(170) + 100); }, 170,
         "Reading sealed chunk: unexpected EOF"},
        {"a length over the limit", [&](std::string& s) { s[at(90) + 1] = 0x41; }, 90,
         "Reading sealed chunk: Chunk is too big"},
        {"cut inside a frame prefix", [&](std::string& s) { s.resize(at(140) + 3); }, 140,
         "Reading sealed chunk: unexpected EOF"},
        {"cut inside the last chunk", [&](std::string& s) { s.resize(s.size() - 1); }, kChunks - 1,
         "Reading sealed chunk: unexpected EOF"},
        {"cut right after a whole chunk", [&](std::string& s) { s.resize(at(130)); }, 130, ""},
        // The reader meets the later failure first; the earlier one counts.
        {"altered, then cut further on",
         [&](std::string& s) {
             alterTag(s, 100);
             s.resize(at(104) + 9);
         },
         100, "Failed to unseal chunk"},
        {"altered, then too small further on",
         [&](std::string& s) {
             alterTag(s, 60);
             tooSmall(s, 61);
         },
         60, "Failed to unseal chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = sealed;
        c.damage(damaged);
        for (const ThreadPlan& plan : kEveryPlan) {
            SCOPED_TRACE(PlanText(plan));
            const Outcome o = Open(damaged, plan);
            EXPECT_EQ(o.error, c.error);
            EXPECT_TRUE(SameBytes(o.out, message.substr(0, c.goodChunks * kMaxPiece)));
            // The same from a stream, read in order.
            FedSocket socket(damaged);
            const Outcome streamed = Open(socket.In(), plan);
            EXPECT_EQ(streamed.error, c.error);
            EXPECT_TRUE(SameBytes(streamed.out, message.substr(0, c.goodChunks * kMaxPiece)));
        }
    }
}

TEST_F(StreamThreads, FailuresWhileSealingOrWritingKeepExactlyWhatCameBefore)
{
    const std::string message = RandomText(200 * kMaxPiece);
    const std::string sealed = Seal(message, kOneThread).out;
    const size_t sealLimit = 6 + 150 * kFrame + 1000; // inside the 151st chunk
    const size_t openLimit = 150 * kMaxPiece + 1000;
    for (const ThreadPlan& plan : kEveryPlan) {
        SCOPED_TRACE(PlanText(plan));
        // The second batch of nonces cannot be drawn: its first chunk is
        // the first not written.
        Outcome o = Seal(message, plan, 1);
        EXPECT_EQ(o.error, "Creating nonce: no entropy");
        EXPECT_TRUE(SameBytes(o.out, sealed.substr(0, 6 + NonceSource::kBatch * kFrame)));
        // The output is limited, the input written before.
        int in = MemFile(message);
        {
            const OutputLimit limit(sealLimit);
            o = Seal(in, plan);
        }
        EXPECT_EQ(o.error, "Emitting chunk: write /dev/stdout: File too large");
        EXPECT_TRUE(SameBytes(o.out, sealed.substr(0, sealLimit)));
        in = MemFile(sealed);
        {
            const OutputLimit limit(openLimit);
            o = Open(in, plan);
        }
        EXPECT_EQ(o.error, "Writing out message: write /dev/stdout: File too large");
        EXPECT_TRUE(SameBytes(o.out, message.substr(0, openLimit)));
    }
}

TEST_F(StreamThreads, AFileCutWhileItIsSealedFailsAndNoChunkGoesOutShort)
{
    // The file loses its tail while the tool reads it (cut as the second
    // batch of nonces is drawn, with the reader up to a ring ahead of the
    // workers): the run fails at a chunk past the new end, never boxing a
    // chunk it could not read whole as if it were; what is written is the
    // single thread's sealing of the file as it was, chunk for chunk.
    constexpr size_t kChunks = 200;
    constexpr size_t kCutAt = 100 * kMaxPiece + 5;
    const std::string message = RandomText(kChunks * kMaxPiece);
    const std::string whole = Seal(message, kOneThread).out;
    for (const ThreadPlan& plan : kEveryPlan) {
        SCOPED_TRACE(PlanText(plan));
        const int in = MemFile(message);
        const int out = MemFile("");
        NonceSource nonces = KnownNonces(-1, [in](int batch) {
            if (batch == 1) {
                EXPECT_EQ(::ftruncate(in, kCutAt), 0);
            }
        });
        const Outcome o = Finish(SealStream(Io{in, out, -1}, key_, nonces, plan), in, out);
        EXPECT_EQ(o.error, "Reading chunk: read /dev/stdin: the file shrank while it was read");
        // Whole frames only, the first 100 at least (read before the cut)
        // and none from the second batch of nonces on.
        const size_t frames = (o.out.size() - 6) / kFrame;
        EXPECT_EQ(o.out.size(), 6 + frames * kFrame);
        EXPECT_GE(frames, 100u);
        EXPECT_LE(frames, NonceSource::kBatch);
        EXPECT_TRUE(SameBytes(o.out, whole.substr(0, o.out.size())));
    }
}

// Reads exactly size bytes from fd, waiting at most 20 s for each part: far
// beyond any prompt answer, short of a hang.
std::string ReadPromptly(int fd, size_t size)
{
    std::string got;
    char buf[65536];
    while (got.size() < size) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1) break;
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, size - got.size()));
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

TEST_F(StreamThreads, ASlowlyFedPipeSeesEachChunkBeforeTheNextGoesIn)
{
    constexpr size_t kPieces = 40; // beyond the first chunks and a ring of slots
    for (const ThreadPlan& plan : kEveryPlan) {
        SCOPED_TRACE(PlanText(plan));
        int in[2], out[2];
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        NonceSource nonces;
        auto sealing = std::async(std::launch::async, [&] {
            return SealStream(Io{in[0], out[1], -1}, key_, nonces, plan).Message();
        });
        // On a failure the input is closed all the same, so the run ends.
        std::string sealed = ReadPromptly(out[0], 6);
        std::string message;
        for (size_t i = 0; i < kPieces; ++i) {
            const std::string piece = RandomText(100 + i, static_cast<uint8_t>(i));
            message += piece;
            EXPECT_EQ(::write(in[1], piece.data(), piece.size()), ssize_t(piece.size()));
            // The input stays open: its chunk must come out all the same.
            const std::string chunk = ReadPromptly(out[0], 44 + piece.size());
            sealed += chunk;
            if (chunk.size() != 44 + piece.size()) {
                ADD_FAILURE() << "piece " << i << " was not sealed in time";
                break;
            }
        }
        ::close(in[1]);
        EXPECT_EQ(sealing.get(), "");
        EXPECT_EQ(Open(sealed, kOneThread).out, message);

        // And back: each chunk fed opens before the next is fed.
        int back[2];
        ASSERT_EQ(::pipe2(back, O_CLOEXEC), 0);
        auto opening = std::async(std::launch::async, [&] {
            return OpenStream(Io{out[0], back[1], -1}, key_, plan).Message();
        });
        EXPECT_EQ(::write(out[1], kHeader.data(), kHeader.size()), 6);
        for (size_t i = 0; i < kPieces; ++i) {
            const std::string piece = RandomText(100 + i, static_cast<uint8_t>(i));
            const std::string chunk = Chunk(piece, static_cast<uint8_t>(i));
            EXPECT_EQ(::write(out[1], chunk.data(), chunk.size()), ssize_t(chunk.size()));
            if (ReadPromptly(back[0], piece.size()) != piece) {
                ADD_FAILURE() << "piece " << i << " was not opened in time";
                break;
            }
        }
        ::close(out[1]);
        EXPECT_EQ(opening.get(), "");
        for (int fd : {in[0], out[0], back[0], back[1]})
            ::close(fd);
    }
}

TEST_F(StreamThreads, AFailureEndsTheRunWhileTheInputStaysOpen)
{
    for (const ThreadPlan& plan : kEveryPlan) {
        SCOPED_TRACE(PlanText(plan));
        int in[2];
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        const int out = MemFile("");
        // open: a damaged chunk after good ones, more input never coming.
        auto opening = std::async(std::launch::async, [&] {
            return OpenStream(Io{in[0], out, -1}, key_, plan).Message();
        });
        std::string stream = kHeader;
        for (uint8_t i = 0; i < 20; ++i)
            stream += Chunk("good", i);
        std::string bad = Chunk("bad", 20);
        bad[kFrameHeader + 30] ^= 0x01;
        stream += bad + Chunk("never written", 21);
        EXPECT_EQ(::write(in[1], stream.data(), stream.size()), ssize_t(stream.size()));
        EXPECT_EQ(opening.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        ::close(in[1]); // only now: the run had to end without it
        EXPECT_EQ(opening.get(), "Failed to unseal chunk");
        std::string good;
        for (int i = 0; i < 20; ++i)
            good += "good";
        EXPECT_EQ(Contents(out), good);
        ::close(out);
        ::close(in[0]);

        // seal: the output fails after a few chunks, more input never coming.
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        const std::string message = RandomText(10 * kMaxPiece);
        EXPECT_GE(::fcntl(in[1], F_SETPIPE_SZ, 1 << 20), 1 << 20);
        EXPECT_EQ(::write(in[1], message.data(), message.size()), ssize_t(message.size()));
        const int sealedOut = MemFile("");
        const OutputLimit limit(6 + 5 * kFrame);
        NonceSource nonces;
        auto sealing = std::async(std::launch::async, [&] {
            return SealStream(Io{in[0], sealedOut, -1}, key_, nonces, plan).Message();
        });
        EXPECT_EQ(sealing.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        ::close(in[1]);
        EXPECT_EQ(sealing.get(), "Emitting chunk: write /dev/stdout: File too large");
        EXPECT_EQ(Contents(sealedOut).size(), 6 + 5 * kFrame);
        ::close(sealedOut);
        ::close(in[0]);
    }
}

} // namespace
