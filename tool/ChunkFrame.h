// Framing of the sealed stream: a run of length-prefixed chunks, a header
// chunk "v0" followed by body chunks (boxes, see ChunkBox.h). A chunk frame
// is a 2-byte little-endian content length L (at most kMaxChunk), two bytes
// written as zero and ignored when read, then L content bytes. The sizes
// are in StreamFormat.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Status.h"
#include "StreamFormat.h"

namespace sealtool {

// Writes the frame prefix and content of one chunk.
Status EmitChunk(int fd, const uint8_t* content, size_t size);

// A frame prefix for a content of the given size.
void WriteFramePrefix(uint8_t* prefix, size_t size);

// Buffered reader over a descriptor. A read is made only when the bytes
// asked for are not buffered yet, and takes what the descriptor returns, so
// a stream arriving through a pipe is processed as it arrives.
class ChunkReader {
public:
    static constexpr size_t kBufferSize = 256 * 1024;

    explicit ChunkReader(int fd);

    enum class Result { Chunk, End, Failed };
    // Reads one chunk's content into buffer (kMaxChunk bytes). On Failed,
    // error holds the reason ("unexpected EOF", "Chunk is too big", or the
    // system's description).
    Result ReadChunk(uint8_t* buffer, size_t& size, Status& error);

    // As ReadChunk, but hands out the content where it lies: inside the
    // reader's buffer when the whole chunk is there (no copy), else in a
    // buffer of the reader's own. The view holds until the next call.
    Result NextChunk(const uint8_t*& content, size_t& size, Status& error);

    // True when the next chunk (prefix and content) is wholly buffered, so
    // ReadChunk will return it without reading from the descriptor.
    bool HasWholeChunkBuffered() const;

    // Bytes read from the descriptor and not yet handed out.
    size_t Buffered() const { return end_ - begin_; }

    // From now on a read that would wait for input gives up with a failure
    // once stopFd turns readable (-1: never).
    void SetStopSignal(int stopFd) { stopFd_ = stopFd; }

private:
    // Copies exactly n bytes to dst unless the input ends or fails first;
    // got tells how many arrived.
    Status ReadFull(uint8_t* dst, size_t n, size_t& got);

    int fd_;
    std::unique_ptr<uint8_t[]> buffer_;
    std::unique_ptr<uint8_t[]> straddling_; // a chunk cut by the buffer's end
    size_t begin_ = 0;
    size_t end_ = 0;
    int stopFd_ = -1;
};

} // namespace sealtool
