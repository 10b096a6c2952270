// One running instance per user: an exclusive, non-blocking flock on
// $XDG_RUNTIME_DIR/<title>.lock (or /tmp/<title>-<uid>.lock), held with the
// descriptor open for the life of the process. The kernel drops it when the
// process ends, however it ends.
#pragma once

#include <QString>

namespace desk {

class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    enum class Outcome {
        Acquired,      // this process holds the lock now
        HeldElsewhere, // another instance holds it
        Unavailable    // the lock file cannot be opened or locked: Error() says why
    };

    static QString LockPath(const QString& title);
    Outcome TryAcquire(const QString& title);
    // The errno value of the last Unavailable outcome.
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

} // namespace desk
