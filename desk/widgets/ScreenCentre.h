// Windows that open centred on the desktop: the frame the window manager
// draws included, each time the window is shown, and never outside the
// screen's available area. A window that does not fit there (a large scale
// factor on a small screen) keeps its designed layout inside a scroll area
// and opens with its top-left corner on the screen. The frame's size is known
// only once the window manager has framed the window, so a window is first
// placed with the frame of a window already shown (or none) and placed again
// when its own frame turns out different.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace desk {

// The top-left of the client area that centres the frame (the client area
// and the frame's margins) on area; halves truncated toward zero.
QPoint CentredClientPos(const QRect& area, QSize client, const QMargins& frame);

// clientPos moved as little as it takes for the frame (the client area and
// the frame's margins) to lie within area; a frame larger than area gets
// its top-left corner on area's.
QPoint KeptOnArea(QPoint clientPos, QSize client, const QMargins& frame, const QRect& area);

// The largest client size, up to design, whose frame fits on area.
QSize FittedClientSize(QSize design, const QMargins& frame, const QRect& area);

// The size window is designed at: that of its scrolled content once it
// scrolls, else its own.
QSize DesignSizeOf(const QWidget& window);

// Gives window the fixed client size design where its frame fits on area.
// Where it does not, the window takes the part that fits and its controls,
// laid out as designed, scroll inside it: on the first need they move into
// the content of a scroll area that fills the window. A window that fits
// is left as it is built, pixel for pixel.
void FitOnArea(QWidget& window, QSize design, const QMargins& frame, const QRect& area);

// From now on, every show of window (not a restore from minimised) centres
// it on the primary screen's available area, frame included.
void CentreOnScreen(QWidget& window);

} // namespace desk
