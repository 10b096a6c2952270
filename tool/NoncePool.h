// Fresh nonces for the chunk boxes, and the system's secure random source
// they are drawn from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ChunkBox.h"
#include "Status.h"

namespace sealtool {

// Fresh nonces from the system's secure random source, drawn in batches to
// save system calls; every nonce is handed out once.
class NonceSource {
public:
    static constexpr size_t kBatch = 128;
    Status Next(uint8_t* nonce);

private:
    uint8_t pool_[kBatch * kNonceSize];
    size_t used_ = kBatch;
};

// Fills buf from the system's secure random source (getrandom).
Status SecureRandom(void* buf, size_t size);

} // namespace sealtool
