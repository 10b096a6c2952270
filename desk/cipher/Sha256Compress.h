#pragma once

// SHA-256 compression functions (FIPS 180-2 section 6.2.2) and the choice
// between the portable one and the x86 SHA instructions.

#include <cstddef>
#include <cstdint>

namespace cipher::detail {

/// Runs the compression function over `count` consecutive 64-byte blocks.
using Sha256CompressFn = void (*)(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);

void Sha256CompressPortable(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);

/// True when the processor has the SHA extensions (with SSSE3 and SSE4.1).
bool CpuHasShaExtensions();

/// Only to be called when CpuHasShaExtensions().
void Sha256CompressShaExt(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);

enum class Sha256Backend { Portable, ShaExtensions };

/// The compression function that digests started from now on use: the
/// fastest available, unless SelectSha256Backend chose otherwise.
Sha256CompressFn CurrentSha256Compress();

/// Makes digests started from now on use `backend`, so that tests and
/// benchmarks can exercise both. Returns false, changing nothing, when the
/// processor lacks it.
bool SelectSha256Backend(Sha256Backend backend);

} // namespace cipher::detail
