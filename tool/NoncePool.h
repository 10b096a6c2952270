// Fresh nonces for the chunk boxes, and the system's secure random source
// they are drawn from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "ChunkBox.h"
#include "Status.h"

namespace sealtool {

// Fills buf from the system's secure random source (getrandom).
Status SecureRandom(void* buf, size_t size);

// Fresh nonces, drawn in batches to save system calls; every nonce is handed
// out once. The bytes come from the secure random source; tests hand in a
// source of their own to get a known sequence or a failure.
class NonceSource {
public:
    static constexpr size_t kBatch = 128;
    using Fill = std::function<Status(void* buf, size_t size)>;

    NonceSource() : fill_(SecureRandom) {}
    explicit NonceSource(Fill fill) : fill_(std::move(fill)) {}

    Status Next(uint8_t* nonce);

private:
    Fill fill_;
    uint8_t pool_[kBatch * kNonceSize];
    size_t used_ = kBatch;
};

} // namespace sealtool
