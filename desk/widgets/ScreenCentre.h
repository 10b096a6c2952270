// Windows that open centred on the desktop: the frame the window manager
// draws included, each time the window is shown. The frame's size is known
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

// From now on, every show of window (not a restore from minimised) centres
// it on the primary screen's available area, frame included.
void CentreOnScreen(QWidget& window);

} // namespace desk
