// Simulated input through the X11 XTest extension, on a connection of its
// own to the X display. Every call is flushed to the server before it
// returns, so the events are queued there when the caller goes on. A click
// also waits (at most a second) until the window under the pointer has the
// keyboard focus, so keys that follow reach it. The window under the
// pointer is the program window found down the pointer's child chain: the
// one a window manager marks with WM_STATE, or, where none runs, the
// root's child itself.
#pragma once

#include "platform/SimulatedInput.h"

#include <QByteArray>

#include <memory>

namespace desk {

class XTestInput : public SimulatedInput {
public:
    // Connects to the display of that name ("" = $DISPLAY). Unavailable when
    // there is no such display or it lacks XTest.
    explicit XTestInput(const QByteArray& displayName = QByteArray());
    ~XTestInput() override;
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    // The display the running QGuiApplication shows its windows on; an
    // unavailable input when it does not run on X11 (Wayland, offscreen).
    static std::unique_ptr<XTestInput> ForApplication();

    bool Available() const override;
    void PressWithCtrl(Keysym key) override;
    void ClickAtPointer() override;
    bool WindowAtPointer() const override;

private:
    struct NoDisplay {};
    explicit XTestInput(NoDisplay);

    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace desk
