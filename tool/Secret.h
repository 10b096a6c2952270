// Buffers for secret bytes that are wiped when they go away or grow, so no
// copy of a secret outlives its use. Keys and key-file text live in locked
// memory (LockedArray, SecretBuffer: libsodium's guarded allocation, kept
// out of swap where the locked-memory limit allows); message bytes, which
// may be many megabytes, in SecretArray, wiped only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sodium.h>

namespace sealtool {

// sodium_malloc, after sodium_init (which it needs; this may come first):
// guard pages around, locked where the limit allows. Throws std::bad_alloc.
void* LockedAllocate(size_t size);

template <size_t N> class SecretArray {
public:
    SecretArray() { std::memset(bytes_, 0, N); }
    ~SecretArray() { sodium_memzero(bytes_, N); }
    SecretArray(const SecretArray& other) { std::memcpy(bytes_, other.bytes_, N); }
    SecretArray& operator=(const SecretArray& other)
    {
        std::memcpy(bytes_, other.bytes_, N);
        return *this;
    }

    uint8_t* data() { return bytes_; }
    const uint8_t* data() const { return bytes_; }
    static constexpr size_t size() { return N; }
    void Wipe() { sodium_memzero(bytes_, N); }

private:
    uint8_t bytes_[N];
};

// Fixed secret bytes in locked, guarded memory of their own (a key): zero
// at first, wiped and unlocked when they go away.
template <size_t N> class LockedArray {
public:
    LockedArray() : bytes_(static_cast<uint8_t*>(LockedAllocate(N))) { std::memset(bytes_, 0, N); }
    ~LockedArray() { sodium_free(bytes_); }
    LockedArray(const LockedArray& other) : LockedArray() { std::memcpy(bytes_, other.bytes_, N); }
    LockedArray& operator=(const LockedArray& other)
    {
        std::memcpy(bytes_, other.bytes_, N);
        return *this;
    }

    uint8_t* data() { return bytes_; }
    const uint8_t* data() const { return bytes_; }
    static constexpr size_t size() { return N; }
    void Wipe() { sodium_memzero(bytes_, N); }

private:
    uint8_t* bytes_;
};

// Growable byte buffer in locked memory; old storage is wiped before it is freed.
class SecretBuffer {
public:
    SecretBuffer() = default;
    ~SecretBuffer() { Release(); }
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    size_t Capacity() const { return capacity_; }

    void Reserve(size_t capacity);
    void Resize(size_t size); // grows with zero bytes
    void Append(const void* bytes, size_t count);
    void Append(const char* text) { Append(text, std::strlen(text)); }
    void Release();

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace sealtool
