// Text that is a secret (a password): its UTF-8 bytes in memory of their
// own, wiped when the text is cleared, replaced or destroyed. Not copyable,
// so no stray copy outlives the wipe.
#pragma once

#include <QString>

#include <cstddef>
#include <memory>

namespace desk {

class SecretText {
public:
    SecretText() = default;
    ~SecretText();
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    // Takes the text's UTF-8 bytes and overwrites the string's own
    // characters before emptying it.
    static SecretText Take(QString& text);
    static SecretText FromUtf8(const char* data, std::size_t size);

    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Empty once characters below 33 (spaces, control characters) are
    // removed from both ends.
    bool IsBlank() const;

    void Clear();

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

} // namespace desk
