// Pictures the windows draw in code rather than ship as files: the woven
// texture behind the key boxes, the arrows of the Send and Retrieve panels
// and the message box's warning sign.
#pragma once

#include <QColor>
#include <QPixmap>

namespace desk {

// A pale woven texture, 64 x 16, stretched over the key strip.
QPixmap StripTexture();

enum class ArrowDirection { IntoWindow, OutOfWindow };

// A 16 x 16 arrow icon in color: into the window (Retrieve) or out of it
// (Send), with the window's edge drawn on the side it leaves or enters.
QPixmap ArrowIcon(ArrowDirection direction, const QColor& color);

// A 30 x 31 warning sign: a yellow triangle with an exclamation mark.
QPixmap WarningIcon();

} // namespace desk
