// Bytes that are secret (key files, the plain ZIP of the key directory):
// one allocation of a fixed size, wiped when the buffer is dropped. Not
// copyable, so no stray copy outlives the wipe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace desk {

class SecureBytes {
public:
    SecureBytes() = default;
    explicit SecureBytes(std::size_t size);
    ~SecureBytes();
    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;
    SecureBytes(const SecureBytes&) = delete;
    SecureBytes& operator=(const SecureBytes&) = delete;

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Wipes and frees; the buffer is empty afterwards.
    void Clear();

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

} // namespace desk
