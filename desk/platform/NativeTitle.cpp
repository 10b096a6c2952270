#include "platform/NativeTitle.h"

#include "platform/XcbConnection.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace desk {

void ClearNativeTitle(QWindow& window)
{
    // Only the xcb platform names windows after the application; others
    // (offscreen among them) may still answer for X11 without a connection.
    xcb_connection_t* connection = ApplicationXcbConnection();
    if (connection == nullptr || window.handle() == nullptr) return;
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t netWmName = InternAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = InternAtom(connection, "UTF8_STRING");
    if (netWmName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netWmName, utf8, 8, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(connection);
}

} // namespace desk
