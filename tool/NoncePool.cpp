/*
 * Draws random bytes with getrandom and deals them out as nonces from a pool refilled in batches.
 */
#include "NoncePool.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace sealtool {

Status SecureRandom(void* buf, size_t size)
{
    auto* p = static_cast<uint8_t*>(buf);
    while (size > 0) {
        const ssize_t n = ::getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SysError("getrandom", "", errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return Status::Ok();
}

Status NonceSource::Next(uint8_t* nonce)
{
    // used_ starts at kBatch, so the first call fills the pool. A failed fill leaves it there, and
    // the next call tries again.
    if (used_ == kBatch) {
        if (Status st = fill_(pool_, sizeof pool_); !st) return st;
        used_ = 0;
    }
    uint8_t* slot = pool_ + used_ * kNonceSize;
    std::memcpy(nonce, slot, kNonceSize);
    std::memset(slot, 0, kNonceSize); // handed out once
    ++used_;
    return Status::Ok();
}

} // namespace sealtool
