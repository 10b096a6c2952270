#include "platform/XTestInput.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// X11 headers last: they define macros (None, Bool, Status) that clash with Qt.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace desk {

static_assert(kKeyA == XK_a && kKeyC == XK_c && kKeyV == XK_v && kKeyEnd == XK_End);

struct XTestInput::Connection {
    Display* display = nullptr;
};

XTestInput::XTestInput(const QByteArray& displayName) : connection_(std::make_unique<Connection>())
{
    Display* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (display == nullptr) return;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return;
    }
    connection_->display = display;
}

XTestInput::XTestInput(NoDisplay) : connection_(std::make_unique<Connection>()) {}

XTestInput::~XTestInput()
{
    if (connection_->display != nullptr) XCloseDisplay(connection_->display);
}

std::unique_ptr<XTestInput> XTestInput::ForApplication()
{
    auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return std::unique_ptr<XTestInput>(new XTestInput(NoDisplay{}));
    // The same display as the windows, also when chosen by -display.
    QByteArray name;
    if (Display* shown = x11->display(); shown != nullptr) name = DisplayString(shown);
    return std::make_unique<XTestInput>(name);
}

bool XTestInput::Available() const
{
    return connection_->display != nullptr;
}

void XTestInput::PressWithCtrl(Keysym key)
{
    Display* display = connection_->display;
    if (display == nullptr) return;
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(display, key);
    // A keyboard map without the key: nothing to press.
    if (control == 0 || code == 0) return;
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
}

void XTestInput::ClickAtPointer()
{
    Display* display = connection_->display;
    if (display == nullptr) return;
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

} // namespace desk
