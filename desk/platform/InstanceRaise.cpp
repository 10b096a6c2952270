#include "platform/InstanceRaise.h"

#include "platform/XcbConnection.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace desk {

namespace {

// The one message: raise the main window.
constexpr char kRaiseByte = 'R';
// Connections of this user kept waiting for their byte at most; more are
// closed at once.
constexpr std::size_t kMaxWaiting = 8;

// The address of the name; its length goes with it (abstract names are
// counted, not NUL-terminated).
socklen_t Address(const QByteArray& name, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(std::size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + length);
}

// The user id of the socket's peer, or -1 when it cannot be told.
long PeerUid(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return -1;
    return long(credentials.uid);
}

bool SameUser(int fd)
{
    return PeerUid(fd) == long(::geteuid());
}

void CloseFd(int fd)
{
    // Linux closes the descriptor even when close reports EINTR.
    ::close(fd);
}

} // namespace

QByteArray RaiseSocketName(const QString& lockPath)
{
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(lockPath), QCryptographicHash::Sha256).left(16).toHex();
    return QByteArray(1, '\0') + "sealdesk-raise-" + QByteArray::number(qulonglong(::geteuid())) + '-' + hash;
}

RaiseListener::RaiseListener(const QString& lockPath, QObject* parent) : QObject(parent)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un address;
    const socklen_t length = Address(RaiseSocketName(lockPath), address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0) {
        CloseFd(fd);
        return;
    }
    fd_ = fd;
    accepting_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
    connect(accepting_, &QSocketNotifier::activated, this, [this] { AcceptAll(); });
}

RaiseListener::~RaiseListener()
{
    for (auto& [connection, notifier] : waiting_) {
        notifier.reset();
        CloseFd(connection);
    }
    delete accepting_;
    if (fd_ >= 0) CloseFd(fd_);
}

void RaiseListener::AcceptAll()
{
    for (;;) {
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return; // EAGAIN: none left; anything else: try again at the next notice
        }
        // Only a process of this user may ask.
        if (!SameUser(connection) || waiting_.size() >= kMaxWaiting) {
            CloseFd(connection);
            continue;
        }
        // The byte may not have arrived yet: wait for it without blocking.
        auto notifier = std::make_unique<QSocketNotifier>(qintptr(connection), QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this,
                [this, connection] { ReadOnce(connection); });
        waiting_.emplace(connection, std::move(notifier));
    }
}

void RaiseListener::ReadOnce(int connection)
{
    // One read: the fixed byte alone is an ask; more, less or other bytes
    // are not.
    char bytes[2] = {};
    ssize_t got;
    do {
        got = ::recv(connection, bytes, sizeof bytes, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    Drop(connection);
    if (got == 1 && bytes[0] == kRaiseByte) emit raiseAsked();
}

void RaiseListener::Drop(int connection)
{
    const auto found = waiting_.find(connection);
    if (found == waiting_.end()) return;
    // Off before its descriptor is closed, and deleted later: this may run
    // inside the notifier's own signal.
    found->second->setEnabled(false);
    found->second.release()->deleteLater();
    waiting_.erase(found);
    CloseFd(connection);
}

RaiseAsk AskToRaise(const QString& lockPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return RaiseAsk::Failed;
    sockaddr_un address;
    const socklen_t length = Address(RaiseSocketName(lockPath), address);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        CloseFd(fd);
        return error == ECONNREFUSED || error == ENOENT ? RaiseAsk::NoListener : RaiseAsk::Failed;
    }
    // The name may have been taken by another user: send nothing to it.
    if (!SameUser(fd)) {
        CloseFd(fd);
        return RaiseAsk::NotOurs;
    }
    ssize_t sent;
    do {
        sent = ::send(fd, &kRaiseByte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    CloseFd(fd);
    return sent == 1 ? RaiseAsk::Sent : RaiseAsk::Failed;
}

namespace {

// Whether a window manager says it handles activation requests.
bool WindowManagerActivates(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_atom_t supported = InternAtom(connection, "_NET_SUPPORTED", true);
    const xcb_atom_t active = InternAtom(connection, "_NET_ACTIVE_WINDOW", true);
    if (supported == XCB_ATOM_NONE || active == XCB_ATOM_NONE) return false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    bool found = false;
    if (reply != nullptr && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count && !found; ++i)
            found = atoms[i] == active;
    }
    std::free(reply);
    return found;
}

} // namespace

void TakeX11FocusWithoutWindowManager(QWindow& window)
{
    xcb_connection_t* connection = ApplicationXcbConnection();
    if (connection == nullptr || window.handle() == nullptr || !window.isVisible()) return;
    const xcb_window_t id = xcb_window_t(window.winId());
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (WindowManagerActivates(connection, root)) return;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

} // namespace desk
