// A second start asks the running instance to raise its main window. The
// running instance listens on a Linux abstract-namespace unix socket whose
// name comes from its instance lock's path and the user id, so a second
// start of the same copy finds it, without a file or a path length limit.
//
// The abstract namespace has no permissions: both sides check the other's
// credentials. The listener heeds only a peer of its own user id; the asker
// sends only to a listener of its own user id (another user may have taken
// the name first). The only message is one fixed byte; anything else is
// ignored. The listener never blocks: one non-blocking read per
// connection, then the connection is closed.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class QSocketNotifier;
class QWindow;

namespace desk {

// The socket's name for a lock path, with its leading NUL byte.
QByteArray RaiseSocketName(const QString& lockPath);

class RaiseListener : public QObject {
    Q_OBJECT

public:
    // Listens on the lock path's name; Listening() tells whether that
    // worked (the name may be taken).
    explicit RaiseListener(const QString& lockPath, QObject* parent = nullptr);
    ~RaiseListener() override;
    RaiseListener(const RaiseListener&) = delete;
    RaiseListener& operator=(const RaiseListener&) = delete;

    bool Listening() const { return fd_ >= 0; }

signals:
    // A process of this user asked for the raise.
    void raiseAsked();

private:
    void AcceptAll();
    void ReadOnce(int connection);
    void Drop(int connection);

    int fd_ = -1;
    QSocketNotifier* accepting_ = nullptr;
    // Accepted connections waiting for their one byte.
    std::map<int, std::unique_ptr<QSocketNotifier>> waiting_;
};

enum class RaiseAsk {
    Sent,       // the ask reached a listener of this user
    NoListener, // nobody listens on the name
    NotOurs,    // the listener is another user's: nothing was sent
    Failed      // the socket could not be made, or the send failed
};

// Asks the instance that holds the lock path to raise its window; never
// waits for an answer.
RaiseAsk AskToRaise(const QString& lockPath);

// Gives the window the X input focus at the server's current time when no
// window manager handles activation requests (the toolkit's own request
// carries the time of the last event it saw, which an X server ignores
// once another client has taken the focus since). Elsewhere it does
// nothing: a window manager decides.
void TakeX11FocusWithoutWindowManager(QWindow& window);

} // namespace desk
