/*
 * Turns mouse events into signals, accepting them so they do not travel on to the parent widget;
 * the release position is rounded to whole pixels.
 */
#include "widgets/MousePanel.h"

#include <QMouseEvent>

namespace desk {

void MousePanel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit mouseDown(event->button());
}

void MousePanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    emit mouseUp(event->button(), event->globalPosition().toPoint());
}

} // namespace desk
