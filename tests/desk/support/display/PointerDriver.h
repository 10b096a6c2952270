// The test's own hand on the X display: moves the pointer and presses its
// buttons as a user would (through XTest, so the program under test gets
// real pointer events, grabs included), and reads the pointer image the
// server shows.
#pragma once

#include <QImage>
#include <QPoint>

namespace desktest {

struct ShownPointer {
    QImage image; // ARGB32, premultiplied as the server keeps it
    QPoint hotspot;
};

class PointerDriver {
public:
    // Connects to $DISPLAY.
    PointerDriver();
    ~PointerDriver();
    PointerDriver(const PointerDriver&) = delete;
    PointerDriver& operator=(const PointerDriver&) = delete;

    bool Connected() const { return display_ != nullptr; }
    void MoveTo(const QPoint& global);
    // button: 1 left, 2 middle, 3 right.
    void Press(int button);
    void Release(int button);
    QPoint Position() const;
    // The pointer as the server shows it now (XFixes).
    ShownPointer Shown() const;

private:
    void* display_ = nullptr;
};

} // namespace desktest
