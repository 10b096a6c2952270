// Places the five key-box group boxes of the main window's key strip: each
// shown box follows the previous shown one from the strip's left edge, so a
// hidden box leaves no gap.
#pragma once

#include "settings/KeyBoxFiles.h"

#include <array>

namespace desk {

constexpr int kGroupBoxWidth = 185;
constexpr int kGroupBoxHeight = 104;

// Left edge of each group box within the strip. A hidden box gets the place
// it would take if it were shown (it does not move the boxes after it).
std::array<int, kKeyBoxCount> GroupBoxLefts(const std::array<bool, kKeyBoxCount>& visible);

} // namespace desk
