#include "Secret.h"

#include <algorithm>
#include <new>

namespace sealtool {

void SecretBuffer::reserve(size_t capacity)
{
    if (capacity <= capacity_) return;
    auto* fresh = new uint8_t[capacity];
    if (size_ > 0) std::memcpy(fresh, data_, size_);
    const size_t keep = size_;
    release();
    size_ = keep;
    data_ = fresh;
    capacity_ = capacity;
}

void SecretBuffer::resize(size_t size)
{
    if (size > capacity_) reserve(std::max(size, capacity_ * 2));
    if (size > size_) std::memset(data_ + size_, 0, size - size_);
    size_ = size;
}

void SecretBuffer::append(const void* bytes, size_t count)
{
    if (size_ + count > capacity_) reserve(std::max(size_ + count, capacity_ * 2));
    if (count > 0) std::memcpy(data_ + size_, bytes, count);
    size_ += count;
}

void SecretBuffer::release()
{
    if (data_ != nullptr) {
        sodium_memzero(data_, capacity_);
        delete[] data_;
    }
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

} // namespace sealtool
