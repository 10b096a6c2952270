#include "platform/CloseRequest.h"

#include "platform/XcbConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <xcb/xcb.h>

namespace desk {

CloseRequestWatch::CloseRequestWatch(QWindow& window, std::function<void()> requested)
    : requested_(std::move(requested))
{
    xcb_connection_t* connection = ApplicationXcbConnection();
    if (connection == nullptr || window.handle() == nullptr) return;
    names_ = {std::uint32_t(window.winId()), InternAtom(connection, "WM_PROTOCOLS"),
              InternAtom(connection, "WM_DELETE_WINDOW")};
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
