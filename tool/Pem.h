// PEM text blocks (RFC 7468): "-----BEGIN TYPE-----", base64 lines of at
// most 64 characters, "-----END TYPE-----", each line ended by a line feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Secret.h"

namespace sealtool {

// Appends one block, with no header lines, to out.
void PemEncode(std::string_view type, const uint8_t* data, size_t size, SecretBuffer& out);

// Iterates the decodable blocks of a text from its start. Text outside blocks
// is skipped, and so is a block that cannot be decoded (bad base64, no
// matching END line).
class PemReader {
public:
    explicit PemReader(std::string_view text) : text_(text) {}

    // Next decodable block, or false when none is left.
    bool Next(std::string& type, SecretBuffer& bytes);

private:
    std::string_view text_;
    size_t pos_ = 0;
};

} // namespace sealtool
