#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cipher {

/// Standard base64 (RFC 4648 section 4): A-Z a-z 0-9 + /, "=" padding, one line.
std::string Base64Encode(std::string_view bytes);

/// Strict inverse of Base64Encode: the length must be a multiple of 4, "="
/// may only end the text, unused bits must be zero, and nothing else (no
/// whitespace) is allowed. Returns nothing for any other text.
std::optional<std::string> Base64Decode(std::string_view text);

} // namespace cipher
