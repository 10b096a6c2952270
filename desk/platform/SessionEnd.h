// Log-off and shutdown: the session manager's commit-data request, SIGTERM
// and SIGHUP all become one signal on the UI thread, on which the main window
// runs its whole close. Signals are caught with a self-pipe and arrive through
// the event loop; nothing runs inside the signal handler but a write. One
// watcher per process; its destruction restores the previous handlers.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace desk {

class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    explicit SessionEndWatcher(QObject* parent = nullptr);
    ~SessionEndWatcher() override;

signals:
    // On the UI thread, once per request. For SIGTERM/SIGHUP it comes from the
    // event loop (signals arriving together count once); for the session
    // manager's request it is emitted inside that request, so the close ends
    // before the session manager is answered.
    void endRequested();

private:
    void OnSignalPipe();
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace desk
