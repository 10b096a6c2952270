// The colour chooser's list of custom colours, in the order the chooser's
// slots are preset from it. Twenty entries; the chooser has 16 slots, so the
// last four are kept but never shown.
#pragma once

#include <QColor>
#include <array>

namespace desk {

constexpr int kCustomColourCount = 20;

std::array<QColor, kCustomColourCount> DesignCustomColours();

} // namespace desk
