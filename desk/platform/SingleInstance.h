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

    static QString LockPath(const QString& title);
    // True when this process now holds the lock; false when another does
    // (or the lock file cannot be opened).
    bool TryAcquire(const QString& title);

private:
    int fd_ = -1;
};

} // namespace desk
