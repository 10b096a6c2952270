// Simulated keyboard and mouse input to whatever window has the input at
// that moment, normally another program's. Send and Retrieve drive the other
// program through it; tests record the calls instead.
#pragma once

namespace desk {

// X11 keysyms of the keys Send and Retrieve press (values of the X11 keysym
// table, so callers need no X11 header).
using Keysym = unsigned long;
constexpr Keysym kKeyA = 0x0061;   // XK_a: select all
constexpr Keysym kKeyC = 0x0063;   // XK_c: copy
constexpr Keysym kKeyV = 0x0076;   // XK_v: paste
constexpr Keysym kKeyEnd = 0xff57; // XK_End: caret to the end

class SimulatedInput {
public:
    virtual ~SimulatedInput() = default;

    // Whether simulated input reaches the display the program runs on.
    // When false the other calls do nothing.
    virtual bool Available() const = 0;
    // Control down, the key down and up, Control up.
    virtual void PressWithCtrl(Keysym key) = 0;
    // Button 1 down and up where the pointer is; the window there takes the
    // input.
    virtual void ClickAtPointer() = 0;
    // Whether a program's window that can take the input lies under the
    // pointer: false over the root window or the desktop, and over a
    // window the display does not see (a native Wayland program's, which
    // XWayland shows as the root); false without simulated input.
    virtual bool WindowAtPointer() const = 0;
};

} // namespace desk
