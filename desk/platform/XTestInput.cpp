#include "platform/XTestInput.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// X11 headers last: they define macros (None, Bool, Status) that clash with Qt.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

namespace desk {

namespace {

// How long a click waits for the window under the pointer to take the
// keyboard focus, and how often it looks.
constexpr std::chrono::milliseconds kFocusWait(1000);
constexpr std::chrono::milliseconds kFocusPoll(5);

// The child of the root that holds the window (the window itself when it is
// one); 0 for none.
Window TopLevelOf(Display* display, Window window)
{
    const Window root = DefaultRootWindow(display);
    while (window != 0 && window != root) {
        Window windowRoot = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &windowRoot, &parent, &children, &count)) return 0;
        if (children != nullptr) XFree(children);
        if (parent == root) return window;
        window = parent;
    }
    return 0;
}

int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// Windows may go away while they are looked at; the default handler would
// end the program on the error that follows.
class IgnoredErrors {
public:
    explicit IgnoredErrors(Display* display) : display_(display), old_(XSetErrorHandler(IgnoreError)) {}
    ~IgnoredErrors()
    {
        XSync(display_, False);
        XSetErrorHandler(old_);
    }
    IgnoredErrors(const IgnoredErrors&) = delete;
    IgnoredErrors& operator=(const IgnoredErrors&) = delete;

private:
    Display* display_;
    XErrorHandler old_;
};

bool HasProperty(Display* display, Window window, Atom property)
{
    int count = 0;
    Atom* properties = XListProperties(display, window, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = properties[i] == property;
    if (properties != nullptr) XFree(properties);
    return found;
}

// Whether the window is a desktop's background window
// (_NET_WM_WINDOW_TYPE_DESKTOP of the window manager conventions).
bool IsDesktopWindow(Display* display, Window window)
{
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", True);
    const Atom desktop = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", True);
    if (type == None || desktop == None) return false;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, type, 0, 32, False, XA_ATOM, &actualType, &format, &count, &after,
                           &data) != Success)
        return false;
    bool found = false;
    if (data != nullptr && actualType == XA_ATOM && format == 32) {
        const auto* types = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = types[i] == desktop;
    }
    if (data != nullptr) XFree(data);
    return found;
}

// The program window under the pointer, 0 for none. Down the chain of
// children under the pointer from the root, the first window with WM_STATE
// is the program's own (a window manager puts it in a frame of its own);
// where no window manager marks windows, the root's child is the program's.
Window ProgramWindowAtPointer(Display* display)
{
    // Deep enough for any frame and decoration nesting.
    constexpr int kMaxDepth = 16;
    const IgnoredErrors ignored(display);
    const Atom wmState = XInternAtom(display, "WM_STATE", True);
    Window program = 0;
    Window window = DefaultRootWindow(display);
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        // False: the pointer is on another screen.
        if (!XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask)) return 0;
        if (child == None) break;
        if (program == 0) program = child;
        if (wmState != None && HasProperty(display, child, wmState)) {
            program = child;
            break;
        }
        window = child;
    }
    return program != 0 && !IsDesktopWindow(display, program) ? program : 0;
}

// Whether keys now go to the window under the pointer: the focus is in the
// same top-level window, or follows the pointer.
bool FocusIsUnderPointer(Display* display)
{
    const IgnoredErrors ignored(display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == PointerRoot) return true;
    if (focus == None) return false;
    Window root = 0, underPointer = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &underPointer, &rootX, &rootY, &x, &y,
                       &mask))
        return false;
    return underPointer != 0 && TopLevelOf(display, focus) == underPointer;
}

} // namespace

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
    // On X11 the window under the pointer takes the focus some time after
    // the click (the window manager, or the program itself, gives it), not
    // with it. Keys sent before then would go to the window that had the
    // focus, this program's own: wait until the focus has moved, briefly.
    const auto deadline = std::chrono::steady_clock::now() + kFocusWait;
    while (!FocusIsUnderPointer(display) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kFocusPoll);
}

bool XTestInput::WindowAtPointer() const
{
    Display* display = connection_->display;
    return display != nullptr && ProgramWindowAtPointer(display) != 0;
}

} // namespace desk
