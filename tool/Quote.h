// Double-quoted, escaped rendering of arbitrary bytes for messages (%q):
// '"' and '\' get a backslash, printable characters stay, everything else
// becomes a backslash escape, so a message stays one readable line.
#pragma once

#include <string>
#include <string_view>

namespace sealtool {

std::string Quote(std::string_view bytes);

} // namespace sealtool
