// What the Send and Retrieve gesture asks of the main window besides the
// flows' seam: the application's pointer, whether a place on the screen is
// the program's own, and minimising and showing again. The main window
// implements it; tests record it.
#pragma once

class QCursor;
class QPoint;

namespace desk {

class TransferWindow {
public:
    virtual ~TransferWindow() = default;

    // Makes the pointer the application's pointer, until ShowDefaultPointer.
    virtual void ShowDragPointer(const QCursor& pointer) = 0;
    virtual void ShowDefaultPointer() = 0;
    // Whether one of the program's own windows lies at the global position.
    virtual bool OwnWindowAt(const QPoint& at) const = 0;
    // Minimises the application, so the other program stays in front.
    virtual void Minimise() = 0;
    // Shows the main window normally again, raises and activates it.
    virtual void ShowAndActivate() = 0;
};

} // namespace desk
