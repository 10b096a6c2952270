/*
 * Holds secret bytes in libsodium memory owned by a unique_ptr whose deleter gives it back. Take
 * and FromUtf8 copy bytes in, a move hands the allocation over, and Clear, which the destructor
 * and move assignment also use, wipes it.
 */
#include "base/SecretBytes.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace desk {

namespace {

// Locked, guarded memory of libsodium, zero-filled.
std::uint8_t* LockedAllocation(std::size_t size)
{
    // Static, so sodium_init runs once and before the first sodium_malloc; it returns 1 when
    // already initialised, hence >= 0.
    static const bool ready = sodium_init() >= 0;
    void* bytes = ready ? sodium_malloc(size) : nullptr;
    if (!bytes) throw std::bad_alloc();
    std::memset(bytes, 0, size);
    return static_cast<std::uint8_t*>(bytes);
}

} // namespace

void SecretBytes::LockedFree::operator()(std::uint8_t* bytes) const
{
    // Wipes, unlocks and unmaps.
    sodium_free(bytes);
}

SecretBytes::SecretBytes(std::size_t size) : bytes_(LockedAllocation(size)), size_(size) {}

SecretBytes::~SecretBytes()
{
    Clear();
}

// Moving nulls the source's pointer but would leave its size, so the size is set to 0 by hand.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0))
{
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    // Without this test a self-move would wipe the secret.
    if (this != &other) {
        Clear();
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SecretBytes SecretBytes::Take(QString& text)
{
    QByteArray utf8 = text.toUtf8();
    SecretBytes secret = FromUtf8(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // toUtf8 made a copy in ordinary memory, wiped here before utf8 releases it.
    sodium_memzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    std::fill(text.begin(), text.end(), QChar(u'\0'));
    text.clear();
    return secret;
}

SecretBytes SecretBytes::FromUtf8(const char* data, std::size_t size)
{
    // One allocation of the exact size: nothing is left behind by growth.
    SecretBytes secret(size);
    if (size > 0) std::memcpy(secret.data(), data, size);
    return secret;
}

bool SecretBytes::IsBlank() const
{
    // An empty buffer counts as blank, since all_of over no bytes is true.
    return std::all_of(data(), data() + size_, [](std::uint8_t c) { return c < 33; });
}

void SecretBytes::Clear()
{
    if (bytes_) sodium_memzero(bytes_.get(), size_);
    bytes_.reset();
    size_ = 0;
}

} // namespace desk
