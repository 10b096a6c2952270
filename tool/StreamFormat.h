// The sizes of the sealed stream, shared with the front end, which measures
// the tool's growing output against them. The stream is a run of chunk
// frames: a frame header (2-byte little-endian content length, two bytes
// written as zero) and the content. The first chunk is the header chunk
// "v0"; every other chunk is a box of up to kMaxPiece message bytes: nonce,
// tag, ciphertext. Nothing but constants: the front end sees this header
// alone of the tool's sources.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sealtool {

inline constexpr std::size_t kFrameHeader = 4;
// Content bytes a chunk holds at most.
inline constexpr std::size_t kMaxChunk = 16384;
inline constexpr std::size_t kNonceSize = 24;
inline constexpr std::size_t kTagSize = 16;
// Message bytes a body chunk holds at most: 16344.
inline constexpr std::size_t kMaxPiece = kMaxChunk - kNonceSize - kTagSize;

inline constexpr std::uint8_t kHeaderChunk[] = {'v', '0'};
// The header chunk with its frame, the stream's first 6 bytes.
inline constexpr std::size_t kFramedHeaderChunk = kFrameHeader + sizeof kHeaderChunk;

} // namespace sealtool
