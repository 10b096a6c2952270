// The wide vector kernels of the base64 codec (x86-64 with AVX2). Each does
// the bulk of a piece and leaves the rest to the portable code; callers use
// them only when CpuHasAvx2().
#pragma once

#include <cstddef>

namespace desk::detail {

// Encodes whole 24-byte blocks while at least 28 bytes remain (each block
// loads 4 bytes past its end). Returns the bytes consumed, a multiple of 24;
// 32 characters are written for each block.
std::size_t EncodeBlocksAvx2(const unsigned char* in, std::size_t n, char* out);

// Copies the alphabet characters of 32-byte blocks to out, in order, while
// at least 64 bytes remain and until a block holds "=". Adds the characters
// copied to *written and returns the bytes consumed (a multiple of 32). out
// needs 32 bytes of room past the characters copied.
std::size_t CompactAvx2(const char* in, std::size_t n, char* out, std::size_t* written);

// Decodes blocks of 32 alphabet characters (nothing else) while at least 32
// remain. Returns the characters consumed, a multiple of 32; 24 bytes are
// decoded for each block but 32 are stored.
std::size_t DecodeBlocksAvx2(const char* in, std::size_t n, unsigned char* out);

} // namespace desk::detail
