/*
 * Replaces both X11 name properties with zero-length values over Qt's own xcb connection, leaving
 * early when there is no such connection or native window. Atom names are first resolved to ids,
 * each by a blocking round trip to the server.
 */
#include "platform/NativeTitle.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace desk {

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    // The 0 (only_if_exists) lets the server create a missing atom, so a null reply means the
    // request failed.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

void ClearNativeTitle(QWindow& window)
{
    // Only the xcb platform names windows after the application; others
    // (offscreen among them) may still answer for X11 without a connection.
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    // handle() is tested before winId(), which would create a native window where none exists.
    if (connection == nullptr || window.handle() == nullptr) return;
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t netWmName = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    if (netWmName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netWmName, utf8, 8, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    // xcb queues requests in a buffer; without the flush the change could wait for later traffic.
    xcb_flush(connection);
}

} // namespace desk
