/*
 * Growth moves the bytes into a fresh locked block, and Release wipes and frees the old one.
 */
#include "Secret.h"

#include <algorithm>
#include <new>

namespace sealtool {

void* LockedAllocate(size_t size)
{
    if (sodium_init() < 0) throw std::bad_alloc();
    void* bytes = sodium_malloc(size);
    if (bytes == nullptr) throw std::bad_alloc();
    return bytes;
}

void SecretBuffer::Reserve(size_t capacity)
{
    if (capacity <= capacity_) return;
    // Allocated first, so a throw leaves the buffer unchanged.
    auto* fresh = static_cast<uint8_t*>(LockedAllocate(capacity));
    if (size_ > 0) std::memcpy(fresh, data_, size_);
    // Release zeroes size_, so the count is carried across it.
    const size_t keep = size_;
    Release();
    size_ = keep;
    data_ = fresh;
    capacity_ = capacity;
}

void SecretBuffer::Resize(size_t size)
{
    if (size > capacity_) Reserve(std::max(size, capacity_ * 2));
    // Shrinking leaves old bytes in place; this zeroes them on regrowth.
    if (size > size_) std::memset(data_ + size_, 0, size - size_);
    size_ = size;
}

void SecretBuffer::Append(const void* bytes, size_t count)
{
    // With 100 of 100 bytes used, adding 1 reserves 200, adding 150 reserves 250.
    if (size_ + count > capacity_) Reserve(std::max(size_ + count, capacity_ * 2));
    if (count > 0) std::memcpy(data_ + size_, bytes, count);
    size_ += count;
}

void SecretBuffer::Release()
{
    if (data_ != nullptr) sodium_free(data_); // wipes and unlocks
    // Cleared so that a repeated Release does nothing and the buffer can grow again.
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

} // namespace sealtool
