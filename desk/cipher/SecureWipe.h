#pragma once

#include <cstddef>

namespace cipher::detail {

/// Zeroes secret bytes; the store is kept even when the memory dies right after.
void SecureZero(void* data, std::size_t size);

/// Erases secret bytes as SecureZero does, then leaves them all set to `value`
/// (wiped cipher state reads as 0xFF bytes).
void SecureFill(void* data, std::size_t size, unsigned char value);

} // namespace cipher::detail
