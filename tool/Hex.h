// Hexadecimal text <-> bytes, for public keys on the command line and in
// the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Status.h"

namespace sealtool {

// Lowercase, two digits per byte, high digit first.
std::string HexEncode(const uint8_t* data, size_t size);

// Two digits per byte (0-9, a-f, A-F). Fails naming the first bad character,
// or saying the length is odd.
Status HexDecode(std::string_view text, std::vector<uint8_t>& out);

} // namespace sealtool
