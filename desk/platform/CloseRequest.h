// The window manager's request to close a window (WM_DELETE_WINDOW on
// X11), seen as it is taken from the display's queue. The toolkit holds
// that request back while a running operation lets only non-input events
// through, and drops it when it is then taken inside a modal box's loop
// (the box blocks the window): a watcher keeps it from being lost.
#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

class QWindow;

namespace desk {

class CloseRequestWatch final : public QAbstractNativeEventFilter {
public:
    // The X11 names the watch compares with.
    struct X11Names {
        std::uint32_t window = 0;
        std::uint32_t protocols = 0;    // WM_PROTOCOLS
        std::uint32_t deleteWindow = 0; // WM_DELETE_WINDOW
    };

    // Watches the window's native window on the xcb platform (it must
    // exist); elsewhere it watches nothing. requested runs for each request
    // the toolkit takes from the queue, whatever it then does with it.
    CloseRequestWatch(QWindow& window, std::function<void()> requested);
    // The same with names given (tests).
    CloseRequestWatch(const X11Names& names, std::function<void()> requested);
    ~CloseRequestWatch() override;
    CloseRequestWatch(const CloseRequestWatch&) = delete;
    CloseRequestWatch& operator=(const CloseRequestWatch&) = delete;

    // Never takes an event away from the toolkit.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11Names names_;
    std::function<void()> requested_;
    bool installed_ = false;
};

} // namespace desk
