/*
 * Holds text in one heap block that is zeroed before release; the destructor, move assignment and
 * Clear share that path. A move hands over the block and leaves the source with size 0, so one
 * object at a time owns the bytes.
 */
#include "flows/SecretText.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace desk {

SecretText::~SecretText()
{
    Clear();
}

SecretText::SecretText(SecretText&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0))
{
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    if (this != &other) {
        Clear();
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SecretText SecretText::Take(QString& text)
{
    QByteArray utf8 = text.toUtf8();
    SecretText secret = FromUtf8(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    sodium_memzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    std::fill(text.begin(), text.end(), QChar(u'\0'));
    text.clear();
    return secret;
}

SecretText SecretText::FromUtf8(const char* data, std::size_t size)
{
    SecretText secret;
    // One allocation of the exact size: nothing is left behind by growth.
    secret.bytes_ = std::make_unique<char[]>(size + 1);
    // make_unique zero-fills the block, so its extra last byte already ends the text with a zero.
    if (size > 0) std::memcpy(secret.bytes_.get(), data, size);
    secret.size_ = size;
    return secret;
}

bool SecretText::IsBlank() const
{
    // The cast matters where char is signed: UTF-8 bytes from 128 up would compare as negative and
    // count as blank.
    return std::all_of(data(), data() + size_, [](char c) { return static_cast<unsigned char>(c) < 33; });
}

void SecretText::Clear()
{
    if (bytes_) sodium_memzero(bytes_.get(), size_ + 1);
    bytes_.reset();
    size_ = 0;
}

} // namespace desk
