/*
 * Keeps the process-wide choice of SHA-256 compression function, which digests read when they
 * start.
 */
#include "cipher/Sha256Compress.h"

#include <atomic>

namespace cipher::detail {

namespace {

std::atomic<Sha256CompressFn>& ActiveCompress()
{
    // Initialised on first use, so the processor is probed before any load or store.
    static std::atomic<Sha256CompressFn> active{CpuHasShaExtensions() ? Sha256CompressShaExt
                                                                      : Sha256CompressPortable};
    return active;
}

} // namespace

Sha256CompressFn CurrentSha256Compress()
{
    // Relaxed order is enough: the pointer publishes no other data.
    return ActiveCompress().load(std::memory_order_relaxed);
}

bool SelectSha256Backend(Sha256Backend backend)
{
    if (backend == Sha256Backend::ShaExtensions && !CpuHasShaExtensions()) return false;
    ActiveCompress().store(backend == Sha256Backend::Portable ? Sha256CompressPortable : Sha256CompressShaExt,
                           std::memory_order_relaxed);
    return true;
}

} // namespace cipher::detail
