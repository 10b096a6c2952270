#include "window/WindowTransfer.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace desk {

void WindowTransfer::ShowDragPointer(const QCursor& pointer)
{
    // The override pointer also shows while the drag is over other
    // programs' windows: the window system keeps the pointer of the window
    // that holds the mouse since the press.
    QGuiApplication::setOverrideCursor(pointer);
}

void WindowTransfer::ShowDefaultPointer()
{
    QGuiApplication::restoreOverrideCursor();
}

bool WindowTransfer::OwnWindowAt(const QPoint& at) const
{
    return QApplication::topLevelAt(at) != nullptr;
}

void WindowTransfer::Minimise()
{
    window_.showMinimized();
}

void WindowTransfer::ShowAndActivate()
{
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

} // namespace desk
