#include "platform/CloseRequest.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <xcb/xcb.h>

namespace desk {

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

CloseRequestWatch::CloseRequestWatch(QWindow& window, std::function<void()> requested)
    : requested_(std::move(requested))
{
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || window.handle() == nullptr) return;
    names_ = {std::uint32_t(window.winId()), Atom(connection, "WM_PROTOCOLS"),
              Atom(connection, "WM_DELETE_WINDOW")};
    if (names_.protocols == XCB_ATOM_NONE || names_.deleteWindow == XCB_ATOM_NONE) return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
}

CloseRequestWatch::CloseRequestWatch(const X11Names& names, std::function<void()> requested)
    : names_(names), requested_(std::move(requested))
{
}

CloseRequestWatch::~CloseRequestWatch()
{
    if (installed_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CloseRequestWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The window manager sends it: the "sent" bit is set.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->window == names_.window && client->type == names_.protocols && client->format == 32 &&
        client->data.data32[0] == names_.deleteWindow && requested_)
        requested_();
    return false;
}

} // namespace desk
