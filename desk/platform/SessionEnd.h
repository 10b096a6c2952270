// Log-off and shutdown: the session manager's commit-data request, SIGTERM,
// SIGHUP and SIGINT (Ctrl+C in a terminal) all become one signal on the UI
// thread, on which the main window runs its whole close. Signals are caught
// with a self-pipe and arrive through the event loop; nothing runs inside
// the signal handler but a write. Requests that come while an earlier one is
// still being handled (its close may run nested event loops) are absorbed:
// the close under way ends the program, and a second Ctrl+C or SIGTERM cannot
// cut its scrubbing short. One watcher per process; its destruction restores
// the previous handlers.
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
    // On the UI thread, once per request, never while a slot connected to it
    // is still running. For the signals it comes from the event loop
    // (signals arriving together count once); for the session manager's
    // request it is emitted inside that request, so the close ends before the
    // session manager is answered.
    void endRequested();

private:
    void OnSignalPipe();
    void RequestEnd();
    // Reads what the signal handler wrote; true when there was anything.
    static bool DrainSignals();
    QSocketNotifier* notifier_ = nullptr;
    bool handling_ = false;
};

} // namespace desk
