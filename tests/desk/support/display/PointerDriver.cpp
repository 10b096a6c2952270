/*
 * Feeds made-up pointer input to the X server and reads back where the pointer is and how it
 * looks. Everything but the destructor uses the connection unchecked, so Connected must be true
 * first.
 */
#include "PointerDriver.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

namespace desktest {

namespace {

Display* Dpy(void* display)
{
    return static_cast<Display*>(display);
}

} // namespace

PointerDriver::PointerDriver() : display_(XOpenDisplay(nullptr)) {}

PointerDriver::~PointerDriver()
{
    if (display_ != nullptr) XCloseDisplay(Dpy(display_));
}

void PointerDriver::MoveTo(const QPoint& global)
{
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(Dpy(display_), -1, global.x(), global.y(), CurrentTime);
    // XSync returns after the server has handled the request; the program under the pointer may
    // still have the event to process.
    XSync(Dpy(display_), False);
}

void PointerDriver::Press(int button)
{
    XTestFakeButtonEvent(Dpy(display_), static_cast<unsigned>(button), True, CurrentTime);
    XSync(Dpy(display_), False);
}

void PointerDriver::Release(int button)
{
    XTestFakeButtonEvent(Dpy(display_), static_cast<unsigned>(button), False, CurrentTime);
    XSync(Dpy(display_), False);
}

QPoint PointerDriver::Position() const
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(Dpy(display_), DefaultRootWindow(Dpy(display_)), &root, &child, &rootX, &rootY, &x, &y,
                  &mask);
    return QPoint(rootX, rootY);
}

ShownPointer PointerDriver::Shown() const
{
    ShownPointer shown;
    XFixesCursorImage* cursor = XFixesGetCursorImage(Dpy(display_));
    // Without a cursor image the caller gets a null QImage.
    if (cursor == nullptr) return shown;
    shown.image = QImage(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
    // Each pixel is an unsigned long with the colour in its low 32 bits, so the array cannot be
    // used as image memory and is copied singly.
    for (int y = 0; y < cursor->height; ++y)
        for (int x = 0; x < cursor->width; ++x)
            shown.image.setPixel(x, y, static_cast<QRgb>(cursor->pixels[y * cursor->width + x]));
    shown.hotspot = QPoint(cursor->xhot, cursor->yhot);
    XFree(cursor);
    return shown;
}

} // namespace desktest
