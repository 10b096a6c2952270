/*
 * Writes chunks as a length prefix plus content and reads them back through one buffer. ReadFull
 * is the only place that refills it; ReadChunk copies a chunk out through ReadFull, while
 * NextChunk skips the copy when the whole chunk is already buffered. begin_ and end_ bound the
 * unread bytes and are shared by all of them.
 */
#include "ChunkFrame.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/uio.h>

#include "Files.h"

namespace sealtool {

void WriteFramePrefix(uint8_t* prefix, size_t size)
{
    // Low byte first: a size of 1000 (0x03E8) is stored as E8 03. The size must fit in 16 bits.
    prefix[0] = static_cast<uint8_t>(size & 0xFF);
    prefix[1] = static_cast<uint8_t>(size >> 8);
    prefix[2] = 0;
    prefix[3] = 0;
}

Status EmitChunk(int fd, const uint8_t* content, size_t size)
{
    if (size > kMaxChunk) {
        // Only a programming error gets here: every caller bounds its content.
        std::fputs("chunk too big\n", stderr);
        std::abort();
    }
    uint8_t prefix[kFrameHeader];
    WriteFramePrefix(prefix, size);
    // Prefix and content leave in one system call where the output takes them.
    struct iovec parts[2] = {{prefix, sizeof prefix}, {const_cast<uint8_t*>(content), size}};
    return WriteAllV(fd, parts, 2, "/dev/stdout");
}

ChunkReader::ChunkReader(int fd)
    : fd_(fd), buffer_(new uint8_t[kBufferSize]), straddling_(new uint8_t[kMaxChunk])
{
}

Status ChunkReader::ReadFull(uint8_t* dst, size_t n, size_t& got)
{
    got = 0;
    while (got < n) {
        // Refilling starts at the front of the buffer, which is only right once every buffered
        // byte has been consumed.
        if (begin_ == end_) {
            begin_ = end_ = 0;
            // Checked only when a read is due, so bytes already buffered are still delivered after
            // a stop.
            if (stopFd_ >= 0 && !AwaitInput(fd_, stopFd_)) return Status::Fail("stopped");
            const long r = ReadOnce(fd_, buffer_.get(), kBufferSize);
            if (r < 0) return SysError("read", "/dev/stdin", errno);
            if (r == 0) return Status::Ok(); // end of input; got < n tells
            end_ = static_cast<size_t>(r);
        }
        const size_t take = std::min(n - got, end_ - begin_);
        std::memcpy(dst + got, buffer_.get() + begin_, take);
        begin_ += take;
        got += take;
    }
    return Status::Ok();
}

ChunkReader::Result ChunkReader::ReadChunk(uint8_t* buffer, size_t& size, Status& error)
{
    size = 0;
    uint8_t prefix[kFrameHeader];
    size_t got = 0;
    // A Status tests true on success, so !error here means that the read failed.
    if (error = ReadFull(prefix, kFrameHeader, got); !error) return Result::Failed;
    // The stream may end only between chunks: no prefix byte is a normal end, one to three are a
    // truncated frame.
    if (got == 0) return Result::End;
    if (got < kFrameHeader) {
        error = Status::Fail("unexpected EOF");
        return Result::Failed;
    }
    const size_t length = prefix[0] | static_cast<size_t>(prefix[1]) << 8;
    // This must precede the read, since the caller's buffer holds only kMaxChunk bytes.
    if (length > kMaxChunk) {
        error = Status::Fail("Chunk is too big");
        return Result::Failed;
    }
    if (error = ReadFull(buffer, length, got); !error) return Result::Failed;
    if (got < length) {
        error = Status::Fail("unexpected EOF");
        return Result::Failed;
    }
    size = length;
    return Result::Chunk;
}

ChunkReader::Result ChunkReader::NextChunk(const uint8_t*& content, size_t& size, Status& error)
{
    if (HasWholeChunkBuffered()) {
        const uint8_t* prefix = buffer_.get() + begin_;
        const size_t length = prefix[0] | static_cast<size_t>(prefix[1]) << 8;
        // An oversized length falls through to ReadChunk, which reports the error.
        if (length <= kMaxChunk) {
            content = prefix + kFrameHeader;
            size = length;
            // Advancing only marks the bytes as consumed; they stay in place until a later call
            // refills the buffer, which is why the view remains valid until then.
            begin_ += kFrameHeader + length;
            return Result::Chunk;
        }
    }
    content = straddling_.get();
    return ReadChunk(straddling_.get(), size, error);
}

bool ChunkReader::HasWholeChunkBuffered() const
{
    const size_t buffered = end_ - begin_;
    if (buffered < kFrameHeader) return false;
    const uint8_t* prefix = buffer_.get() + begin_;
    const size_t length = prefix[0] | static_cast<size_t>(prefix[1]) << 8;
    return length > kMaxChunk || buffered >= kFrameHeader + length; // too big fails without a read
}

} // namespace sealtool
