/*
 * Turns a fixed table of RGB values into QColor objects and returns them by value, so each caller
 * gets an array of its own to edit.
 */
#include "dialogs/CustomColours.h"

namespace desk {

std::array<QColor, kCustomColourCount> DesignCustomColours()
{
    // "ColorA" to "ColorT" of the design, as RGB.
    static const QRgb values[kCustomColourCount] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080, 0xC0C0C0, 0xFF0000,
        0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4,
    };
    std::array<QColor, kCustomColourCount> colours;
    // fromRgb ignores the alpha byte, so 0x800000 becomes an opaque red of 128.
    for (int i = 0; i < kCustomColourCount; ++i)
        colours[i] = QColor::fromRgb(values[i]);
    return colours;
}

} // namespace desk
