/*
 * Owns a zero-filled heap buffer and wipes it before freeing, whether on destruction, move
 * assignment or an explicit clear.
 */
#include "archive/SecureBytes.h"

#include <sodium.h>

#include <utility>

namespace desk {

SecureBytes::SecureBytes(std::size_t size) : bytes_(std::make_unique<std::uint8_t[]>(size)), size_(size) {}

SecureBytes::~SecureBytes()
{
    Clear();
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0))
{
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept
{
    if (this != &other) {
        // The move alone would free the old bytes unwiped.
        Clear();
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void SecureBytes::Clear()
{
    // A plain memset before the free could be optimised away.
    if (bytes_) sodium_memzero(bytes_.get(), size_);
    bytes_.reset();
    size_ = 0;
}

} // namespace desk
