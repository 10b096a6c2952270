// seal and open between files: round trips at the sizes that matter, the
// exact stream layout, and every failure of the stream and its keys; open
// writing each piece out as its chunk arrives through a pipe. The command
// tests run on each thread plan.
#include <cstdlib>
#include <filesystem>
#include <future>
#include <poll.h>
#include <sodium.h>
#include <unistd.h>

#include "ChunkBox.h"
#include "ChunkFrame.h"
#include "Commands.h"
#include "KeyStore.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Every test runs once on each thread plan the tool can take (the value of
// SEALTOOL_THREADS): one thread, the machine's own plan (threads after the
// first MiB or so), and three workers from the first chunk on.
class StreamCommands : public ScratchDirTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The thread plan goes into the environment before the first RunTool call. For the machine's
    // plan the variable is removed, so a value inherited from the caller cannot override it. The
    // key files are two identities and bobpeer, which holds bob's public key without the secret
    // one.
    void SetUp() override
    {
        if (GetParam() != nullptr) {
            ::setenv("SEALTOOL_THREADS", GetParam(), 1);
        } else {
            ::unsetenv("SEALTOOL_THREADS");
        }
        ScratchDirTest::SetUp();
        ASSERT_EQ(RunTool({"new-identity", "-name", "alice"}).status, 0);
        ASSERT_EQ(RunTool({"new-identity", "-name", "bob"}).status, 0);
        // The output is 64 hex digits and a line feed, which the cut removes.
        bobPublic_ = RunTool({"list", "-only-key", "bob"}).out.substr(0, 64);
        ASSERT_EQ(RunTool({"add-peer", "-name", "bobpeer", "-key", bobPublic_}).status, 0);
    }

    // For seals that must succeed: status and error output are checked here, so callers can use
    // the stream directly. Tests of failing seals call RunTool themselves.
    std::string Seal(const std::string& message, const std::string& from = "alice",
                     const std::string& to = "bob")
    {
        const RunResult r = RunTool({"seal", "-from", from, "-to", to}, message);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.out;
    }

    // Takes the names in the same roles as Seal: from is the sender and to the receiver, whose
    // secret key opens the stream. Nothing is checked here, since many callers expect a failure.
    RunResult Open(const std::string& sealed, const std::string& from = "alice",
                   const std::string& to = "bob")
    {
        return RunTool({"open", "-from", from, "-to", to}, sealed);
    }

    // The environment belongs to the whole process, so the plan must not leak into tests that run
    // later.
    void TearDown() override
    {
        ScratchDirTest::TearDown();
        ::unsetenv("SEALTOOL_THREADS");
    }

    std::string bobPublic_;
};

// Gives Threads1, MachinePlan and Threads3. The null parameter needs its own branch because it
// cannot be appended to a string.
std::string PlanName(const ::testing::TestParamInfo<const char*>& info)
{
    return info.param == nullptr ? "MachinePlan" : std::string("Threads") + info.param;
}

INSTANTIATE_TEST_SUITE_P(Plans, StreamCommands,
                         ::testing::Values(static_cast<const char*>("1"), nullptr, "3"), PlanName);

// The four-byte little-endian length before a chunk. Two bytes are filled in, enough for lengths
// up to 65535: 16385 is 0x4001 and becomes 01 40 00 00.
std::string Prefix(size_t length)
{
    return {static_cast<char>(length & 0xff), static_cast<char>(length >> 8), '\0', '\0'};
}

// The length is given because the text contains zero bytes. It is a prefix of 2 followed by the
// version "v0".
const std::string kHeader("\x02\x00\x00\x00v0", 6);

TEST_P(StreamCommands, RoundTripsAtChunkBoundaries)
{
    // A full piece is 16344 bytes: a chunk of 16384 less 24 for the nonce and 16 for the tag. The
    // sizes sit just below, at and above that edge.
    for (const size_t size :
         {size_t(0), size_t(1), size_t(16343), size_t(16344), size_t(16345), size_t(3 * 16344 + 7)}) {
        SCOPED_TRACE(size);
        std::string message(size, '\0');
        // Random content makes swapped or repeated chunks visible, which equal bytes would hide.
        randombytes_buf(message.data(), size);
        const std::string sealed = Seal(message);
        // Rounds up: 16344 bytes need one chunk, 16345 need two, and 0 need none.
        const size_t chunks = (size + 16343) / 16344;
        // Each chunk adds 4 bytes of prefix, 24 of nonce and 16 of tag.
        EXPECT_EQ(sealed.size(), 6 + size + chunks * 44);
        EXPECT_EQ(sealed.substr(0, 6), kHeader);
        const RunResult r = Open(sealed);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, message);
    }
}

TEST_P(StreamCommands, LayoutOfChunksFromAFile)
{
    EXPECT_EQ(Seal(""), kHeader); // the empty message: the header chunk alone

    std::string sealed = Seal(std::string(16344, 'a'));
    // Header 6, prefix 4 and a full chunk of 16384.
    EXPECT_EQ(sealed.size(), 16394u);
    // 16384 is 0x4000, lowest byte first.
    EXPECT_EQ(sealed.substr(6, 4), std::string("\x00\x40\x00\x00", 4));

    sealed = Seal(std::string(16345, 'a'));
    // The one byte left over makes a second chunk of 24 + 16 + 1 = 41 bytes.
    ASSERT_EQ(sealed.size(), 16394u + 4 + 41);
    EXPECT_EQ(sealed.substr(16394, 4), Prefix(41));

    // Every chunk draws a new nonce: the same message seals differently.
    const std::string again = Seal(std::string(16345, 'a'));
    EXPECT_NE(again, sealed);
    // The first nonce follows the header and the first prefix, at 6 + 4 = 10; the second is at
    // 16394 + 4 = 16398.
    EXPECT_NE(again.substr(10, 24), sealed.substr(10, 24));
    EXPECT_NE(sealed.substr(10, 24), sealed.substr(16398, 24));
    EXPECT_EQ(Open(again).out, Open(sealed).out);
}

TEST_P(StreamCommands, PairsThatMayAndMayNotOpen)
{
    // An identity sealing to itself, and a peer file as the receiver.
    EXPECT_EQ(Open(Seal("to me", "alice", "alice"), "alice", "alice").out, "to me");
    // Sealing needs just the receiver's public key, so the peer file serves for it, and the
    // identity bob opens the result.
    EXPECT_EQ(Open(Seal("to bob's peer file", "alice", "bobpeer")).out, "to bob's peer file");

    const std::string sealed = Seal("secret");
    // A wrong name on either side gives another shared key, so the tag check fails before anything
    // is written.
    RunResult r = Open(sealed, "bob", "bob"); // wrong sender
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: Failed to unseal chunk\n");
    r = Open(sealed, "alice", "alice"); // wrong receiver
    EXPECT_EQ(r.err, "Error: Failed to unseal chunk\n");

    // Only body chunks are authenticated: a bare header opens with any pair.
    r = Open(kHeader, "bob", "alice");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_P(StreamCommands, EarlierChunksStayWhenALaterOneFails)
{
    const std::string message(3 * 16344, 'm');
    std::string sealed = Seal(message);
    // Where the third chunk's prefix starts: 6 + 2 * 16388 = 32782.
    const size_t third = 6 + 2 * (4 + 16384);
    // The tag starts 4 + 24 = 28 bytes into the chunk, so this flips a bit in its third byte.
    sealed[third + 4 + 30] ^= 0x01; // inside the third chunk's tag
    const RunResult r = Open(sealed);
    EXPECT_EQ(r.status, 1);
    // This must hold with several workers too: the two good pieces come out whole and in order,
    // and nothing of the third.
    EXPECT_EQ(r.out, message.substr(0, 2 * 16344));
    EXPECT_EQ(r.err, "Error: Failed to unseal chunk\n");
}

TEST_P(StreamCommands, MalformedStreamsTable)
{
    // 45 bytes: a prefix of 4 and a content of 41.
    const std::string body = Seal("x").substr(6); // one valid body chunk
    struct Case {
        std::string name, input;
        int status;
        std::string out, err;
    };
    // Content shorter than the 24-byte nonce is too small; from 24 to 39 bytes the tag is
    // incomplete and opening fails instead. A length of 16385, one above the limit, is refused
    // from the prefix alone, as no content follows it. In the first cut case the piece "x" is
    // already written when the stray prefix byte (0x29, the start of a length of 41) runs into the
    // end of input.
    const Case cases[] = {
        {"empty input", "", 1, "", "Error: Expected header chunk\n"},
        {"short prefix", "\x02\x00", 1, "", "Error: Reading header chunk: unexpected EOF\n"},
        {"header too big", Prefix(16385), 1, "", "Error: Reading header chunk: Chunk is too big\n"},
        {"other version", Prefix(3) + "abc", 1, "", "Error: Unknown version; got chunk \"abc\"\n"},
        {"binary version", Prefix(2) + std::string("v\0", 2), 1, "",
         "Error: Unknown version; got chunk \"v\\x00\"\n"},
        {"empty version", Prefix(0), 1, "", "Error: Unknown version; got chunk \"\"\n"},
        {"body cut in prefix", kHeader + body + "\x29", 1, "x",
         "Error: Reading sealed chunk: unexpected EOF\n"},
        {"body cut in content", kHeader + body.substr(0, body.size() - 1), 1, "",
         "Error: Reading sealed chunk: unexpected EOF\n"},
        {"body too big", kHeader + Prefix(16385), 1, "", "Error: Reading sealed chunk: Chunk is too big\n"},
        {"23 content bytes", kHeader + Prefix(23) + std::string(23, 'n'), 1, "",
         "Error: Chunk is too small\n"},
        {"24 content bytes", kHeader + Prefix(24) + std::string(24, 'n'), 1, "",
         "Error: Failed to unseal chunk\n"},
        {"39 content bytes", kHeader + Prefix(39) + std::string(39, 'n'), 1, "",
         "Error: Failed to unseal chunk\n"},
        {"empty chunk", kHeader + Prefix(0), 1, "", "Error: Chunk is too small\n"},
        {"two valid chunks", kHeader + body + body, 0, "xx", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Open(c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_P(StreamCommands, KeyFailuresTable)
{
    ASSERT_EQ(RunTool({"add-peer", "-name", "zero", "-key", std::string(64, '0')}).status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // An omitted name falls back to self, which this fixture does not create. seal loads the
    // identity first and open loads the peer first: with both files missing, "open -from nobody"
    // complains about the peer.
    const Case cases[] = {
        {{"seal", "-from", "nobody", "-to", "bob"},
         "Error: Loading identity: open .UserKeys/nobody: No such file or directory\n"},
        {{"seal", "-from", "bobpeer", "-to", "bob"}, "Error: Sender is not an identity\n"},
        {{"seal", "-from", "alice", "-to", "nobody"},
         "Error: Loading peer: open .UserKeys/nobody: No such file or directory\n"},
        {{"seal", "-to", "bob"}, "Error: Loading identity: open .UserKeys/self: No such file or directory\n"},
        {{"open", "-from", "nobody"},
         "Error: Loading peer: open .UserKeys/nobody: No such file or directory\n"},
        {{"open", "-from", "alice", "-to", "bobpeer"}, "Error: Receiver is not an identity\n"},
        {{"open", "-from", "alice"},
         "Error: Loading identity: open .UserKeys/self: No such file or directory\n"},
        // A small-order public key would make the shared key public.
        {{"seal", "-from", "alice", "-to", "zero"},
         "Error: Deriving shared key: public key has small order\n"},
        {{"open", "-from", "zero", "-to", "alice"},
         "Error: Deriving shared key: public key has small order\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // The bare header is a valid stream for open, so its failures here come from the keys. For
        // seal it is merely a message, and the empty output shows that no header goes out before
        // the keys are settled.
        const RunResult r = RunTool(c.args, kHeader);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }

    // A directory and a file without blocks reach different errors: the first cannot be read,
    // while the second loads but yields no key.
    fs::create_directory(".UserKeys/notes");
    WriteFile(".UserKeys/notes.txt", "no blocks");
    EXPECT_EQ(RunTool({"seal", "-from", "alice", "-to", "notes.txt"}).err, "Error: Receiver is not a peer\n");
    EXPECT_EQ(RunTool({"open", "-from", "notes.txt", "-to", "alice"}, kHeader).err,
              "Error: Sender is not a peer\n");
    EXPECT_EQ(RunTool({"seal", "-from", "notes", "-to", "bob"}).err,
              "Error: Loading identity: read .UserKeys/notes: Is a directory\n");
}

TEST_P(StreamCommands, ChunkOfAnEmptyPieceOpensToNothing)
{
    // seal writes no body chunk for an empty message, so this chunk is built by hand with the
    // sealing functions.
    sealtool::Entity alice, bob;
    ASSERT_TRUE(sealtool::LoadEntity(".UserKeys/alice", alice));
    ASSERT_TRUE(sealtool::LoadEntity(".UserKeys/bob", bob));
    sealtool::SharedKey key;
    // Uses the receiver's public and the sender's secret key. open gets the same shared key from
    // the opposite halves.
    ASSERT_TRUE(sealtool::DeriveSharedKey(bob.publicKey, alice.secretKey.data(), key));
    uint8_t nonce[sealtool::kNonceSize] = {1, 2, 3};
    uint8_t content[sealtool::kMaxChunk];
    const size_t size = sealtool::SealChunk(key, nonce, nullptr, 0, content);
    // Nonce and tag alone: 24 + 16.
    ASSERT_EQ(size, 40u);
    const std::string chunk = Prefix(40) + std::string(reinterpret_cast<char*>(content), size);
    // The second stream's header is cut off, since a stream has one header. The piece that follows
    // proves that an empty one does not end the stream.
    const RunResult r = Open(kHeader + chunk + Seal("after").substr(6));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "after");
}

TEST_P(StreamCommands, ArgumentsAfterTheOptionsAreIgnored)
{
    const RunResult r = RunTool({"seal", "-from", "alice", "-to", "bob", "extra"}, "hi");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(Open(r.out).out, "hi");
}

TEST(OpenStream, WritesEachPieceBeforeWaitingForMoreInput)
{
    using namespace sealtool;
    ASSERT_GE(sodium_init(), 0);
    SharedKey key;
    // Random bytes will do as the key, because the same key seals and opens and no key files take
    // part.
    randombytes_buf(key.data(), key.size());
    std::string stream("\x02\x00\x00\x00v0", 6);
    const uint8_t nonce[kNonceSize] = {7};
    std::vector<uint8_t> content(kMaxChunk);
    const size_t size = SealChunk(key, nonce, reinterpret_cast<const uint8_t*>("first"), 5, content.data());
    std::string frame(4, '\0');
    // The prefix holds the size of the sealed content, 5 + 40 = 45, not that of the piece.
    WriteFramePrefix(reinterpret_cast<uint8_t*>(frame.data()), size);
    stream += frame + std::string(reinterpret_cast<char*>(content.data()), size);

    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    // OpenStream runs in its own thread because it keeps reading until the input's write end is
    // closed, which happens further down.
    auto opened = std::async(std::launch::async, [&] {
        return OpenStream(Io{in[0], out[1], -1}, key).IsOk();
    });
    // 6 + 4 + 45 = 55 bytes fit in the pipe's buffer, so this write does not depend on the
    // reader's progress.
    ASSERT_EQ(::write(in[1], stream.data(), stream.size()), ssize_t(stream.size()));
    // The input stays open: the piece must arrive all the same.
    pollfd p{out[0], POLLIN, 0};
    // Waits up to 20 seconds for output; a result of 0 would mean that the piece was held back.
    ASSERT_EQ(::poll(&p, 1, 20000), 1);
    char buf[16] = {};
    EXPECT_EQ(::read(out[0], buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "first");
    ::close(in[1]);
    // Closing the write end gives end of input between two chunks, which is a regular end of the
    // stream. get() waits for the thread, so the remaining descriptors are closed after their last
    // use.
    EXPECT_TRUE(opened.get());
    for (int fd : {in[0], out[0], out[1]})
        ::close(fd);
}

} // namespace
