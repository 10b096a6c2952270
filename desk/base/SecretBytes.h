// Secret bytes (a password, a key file, the plain ZIP of the key directory):
// one allocation of a fixed size in memory that is locked (never swapped
// out), fenced by guard pages, and wiped when the buffer is cleared,
// replaced or dropped. Not copyable, so no stray copy outlives the wipe.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace desk {

class SecretBytes {
public:
    SecretBytes() = default;
    // size zero bytes.
    explicit SecretBytes(std::size_t size);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    // Takes the text's UTF-8 bytes and overwrites the string's own
    // characters before emptying it.
    static SecretBytes Take(QString& text);
    static SecretBytes FromUtf8(const char* data, std::size_t size);

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Empty once bytes below 33 (spaces, control characters) are removed
    // from both ends.
    bool IsBlank() const;

    // Wipes and frees; the buffer is empty afterwards.
    void Clear();

private:
    struct LockedFree {
        void operator()(std::uint8_t* bytes) const;
    };
    std::unique_ptr<std::uint8_t[], LockedFree> bytes_;
    std::size_t size_ = 0;
};

} // namespace desk
