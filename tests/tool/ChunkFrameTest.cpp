// Chunk frames: the reader on crafted inputs, the writer's bytes, and the
// reader taking a stream as it arrives through a pipe.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include "ChunkFrame.h"

using namespace sealtool;

namespace {

// Checks both directions of the chunk format: bytes built by hand go through ChunkReader, and the
// output of EmitChunk is compared byte by byte. MemFile puts the input in an anonymous memory file
// and rewinds it, so the reader starts at the first byte; the caller closes the descriptor. Frame
// builds a single frame and ReadAll turns a whole stream into a list of strings, which lets tables
// of inputs be compared with one check. ReadAll can use either the copying call or the in-place
// one, and the shared inputs are run through both.
int MemFile(const std::string& content)
{
    const int fd = ::memfd_create("chunks", MFD_CLOEXEC);
    EXPECT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// Builds a four-byte prefix, low length byte first, and then the content. The length is passed
// separately so that it can disagree with the content: Frame(3, "ab") promises a byte that never
// comes. The last two prefix bytes are set to 0x7f rather than zero, so a reader that took them as
// part of the length would fail.
std::string Frame(size_t length, const std::string& content)
{
    std::string f{static_cast<char>(length & 0xff), static_cast<char>(length >> 8), '\x7f', '\x7f'};
    return f + content;
}

// Reads chunks until the end or a failure; "E" marks the end, "!msg" a failure.
std::vector<std::string> ReadAll(const std::string& input, bool view = false)
{
    const int fd = MemFile(input);
    ChunkReader reader(fd);
    std::vector<std::string> seen;
    std::vector<uint8_t> buf(kMaxChunk);
    for (;;) {
        size_t size = 0;
        Status error = Status::Ok();
        const uint8_t* content = buf.data();
        // ReadChunk fills buf, where content already points; NextChunk moves content to wherever
        // the chunk lies.
        const auto r =
            view ? reader.NextChunk(content, size, error) : reader.ReadChunk(buf.data(), size, error);
        if (r == ChunkReader::Result::End) {
            seen.push_back("E");
            break;
        }
        if (r == ChunkReader::Result::Failed) {
            seen.push_back("!" + error.Message());
            break;
        }
        // Copied into a string at once, because the next call may reuse the memory that content
        // points to.
        seen.emplace_back(reinterpret_cast<const char*>(content), size);
    }
    ::close(fd);
    return seen;
}

using V = std::vector<std::string>;

} // namespace

TEST(ChunkReader, CraftedInputs)
{
    const std::string big(kMaxChunk, 'b');
    // The input may end only between frames. No bytes at all is a plain end, while one or three
    // bytes of a prefix, or a prefix without its full content, is an unexpected EOF. The size
    // limit is judged from the prefix alone: 0xffff with no content reports a chunk that is too
    // big, not a missing one.
    const std::pair<std::string, V> cases[] = {
        {"", {"E"}},
        {"\x02", {"!unexpected EOF"}},
        {std::string("\x02\x00\x00", 3), {"!unexpected EOF"}},
        {Frame(2, "v0"), {"v0", "E"}}, // bytes 3 and 4 of the prefix are ignored
        {Frame(0, "") + Frame(1, "x"), {"", "x", "E"}},
        {Frame(3, "ab"), {"!unexpected EOF"}},
        {Frame(3, ""), {"!unexpected EOF"}},
        {Frame(kMaxChunk, big), {big, "E"}},
        {Frame(kMaxChunk + 1, big + "b"), {"!Chunk is too big"}},
        {Frame(0xffff, ""), {"!Chunk is too big"}},
    };
    for (const auto& [input, want] : cases) {
        SCOPED_TRACE(input.size());
        EXPECT_EQ(ReadAll(input), want);
        EXPECT_EQ(ReadAll(input, true), want);
    }
}

TEST(ChunkReader, ManyChunksAcrossItsBufferBoundary)
{
    // Frames of 16384 content bytes do not divide the reader's buffer, so
    // some frames straddle two reads.
    std::string input;
    V want;
    for (int i = 0; i < 40; ++i) {
        // Even turns give short chunks of 1000, 1002 and so on, odd turns full ones of 16384, so
        // frame starts fall at uneven offsets. The changing letter shows up chunks that are mixed
        // or out of order.
        const std::string content(i % 2 ? kMaxChunk : 1000 + i, static_cast<char>('a' + i % 26));
        input += Frame(content.size(), content);
        want.push_back(content);
    }
    want.push_back("E");
    EXPECT_EQ(ReadAll(input), want);
    EXPECT_EQ(ReadAll(input, true), want); // in place, and copied where a chunk straddles
}

TEST(ChunkReader, TakesEachChunkAsItArrivesThroughAPipe)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ChunkReader reader(fds[0]);
    std::vector<uint8_t> buf(kMaxChunk);
    const std::string first = Frame(5, "hello");
    // Byte by byte, then the writer pauses with the pipe still open: the
    // reader must hand over the chunk without waiting for more input.
    std::thread writer([&] {
        for (char c : first) {
            ASSERT_EQ(::write(fds[1], &c, 1), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto got = std::async(std::launch::async, [&] {
        size_t size = 0;
        Status error = Status::Ok();
        const auto r = reader.ReadChunk(buf.data(), size, error);
        return r == ChunkReader::Result::Chunk ? std::string(reinterpret_cast<char*>(buf.data()), size)
                                               : std::string("?");
    });
    // The write end is still open here, so a reader that tried to fill its buffer first would not
    // be ready.
    ASSERT_EQ(got.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(got.get(), "hello");
    writer.join();
    ::close(fds[1]);
    // With the write end closed after a whole frame, the same reader now reports a plain end.
    size_t size = 0;
    Status error = Status::Ok();
    EXPECT_EQ(reader.ReadChunk(buf.data(), size, error), ChunkReader::Result::End);
    ::close(fds[0]);
}

TEST(EmitChunk, PrefixThenContent)
{
    const int fd = ::memfd_create("out", MFD_CLOEXEC);
    const uint8_t content[] = {'v', '0'};
    ASSERT_TRUE(EmitChunk(fd, content, 2));
    const std::string big(kMaxChunk, 'z');
    ASSERT_TRUE(EmitChunk(fd, reinterpret_cast<const uint8_t*>(big.data()), big.size()));
    ASSERT_TRUE(EmitChunk(fd, content, 0));
    // Three frames: 6 bytes for "v0", 4 + 16384 for the full chunk and 4 for the empty one, 16398
    // in all.
    std::string out(6 + 4 + kMaxChunk + 4, '\0');
    ASSERT_EQ(::pread(fd, out.data(), out.size() + 1, 0), ssize_t(out.size()));
    EXPECT_EQ(out.substr(0, 6), std::string("\x02\x00\x00\x00v0", 6));
    // 16384 is 0x4000, so the low byte is 00 and the next 40.
    EXPECT_EQ(out.substr(6, 4), std::string("\x00\x40\x00\x00", 4));
    EXPECT_EQ(out.substr(10, kMaxChunk), big);
    // An empty chunk is still written, as a prefix of four zero bytes.
    EXPECT_EQ(out.substr(10 + kMaxChunk), std::string(4, '\0'));
    ::close(fd);

    // A descriptor opened only for reading makes the write fail. The message names /dev/stdout
    // whatever descriptor was passed in.
    const int closed = ::open("/dev/null", O_RDONLY);
    EXPECT_EQ(EmitChunk(closed, content, 2).Message(), "write /dev/stdout: Bad file descriptor");
    ::close(closed);
}

TEST(EmitChunkDeathTest, RefusesOversizedContent)
{
    // One byte over the limit ends the process instead of returning a Status, so callers must
    // split their data first.
    const std::string big(kMaxChunk + 1, 'z');
    EXPECT_DEATH((void)EmitChunk(1, reinterpret_cast<const uint8_t*>(big.data()), big.size()),
                 "chunk too big");
}
