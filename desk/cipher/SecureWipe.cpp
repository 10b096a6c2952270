#include "cipher/SecureWipe.h"

#include <sodium.h>

#include <cstring>

namespace cipher::detail {

void SecureZero(void* data, std::size_t size)
{
    sodium_memzero(data, size);
}

void SecureFill(void* data, std::size_t size, unsigned char value)
{
    sodium_memzero(data, size);
    std::memset(data, value, size);
    // The fill pattern is observable state, not just erasure: keep the compiler
    // from treating it as a dead store when the object is about to die.
    __asm__ __volatile__("" : : "r"(data) : "memory");
}

} // namespace cipher::detail
