/*
 * Sums the widths of shown boxes: with 1, 2 and 5 visible, lefts are 0, 185, 370, 370, 370.
 */
#include "window/KeyStripLayout.h"

namespace desk {

std::array<int, kKeyBoxCount> GroupBoxLefts(const std::array<bool, kKeyBoxCount>& visible)
{
    std::array<int, kKeyBoxCount> lefts{};
    int x = 0;
    for (int i = 0; i < kKeyBoxCount; ++i) {
        lefts[i] = x;
        if (visible[i]) x += kGroupBoxWidth;
    }
    return lefts;
}

} // namespace desk
