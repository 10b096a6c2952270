// One running instance per user: an exclusive, non-blocking flock on
// $XDG_RUNTIME_DIR/<title>.lock, held with the descriptor open for the life
// of the process. The kernel drops it when the process ends, however it
// ends.
//
// The lock file lies only where no other user can write: the runtime
// folder counts when it is a folder (not a link) of this user's with mode
// 0700; otherwise, or when XDG_RUNTIME_DIR is unset, the lock lies in the
// fallback folder the caller names (the program directory, which a second
// instance of the same copy shares), never in a folder shared with others
// such as /tmp, where another user could plant the file first.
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

    // The lock file of the title. Without a fallback folder, a runtime
    // folder that does not count leaves no place for the lock: TryAcquire
    // is then Unavailable.
    static QString LockPath(const QString& title, const QString& fallbackDir = QString());
    Outcome TryAcquire(const QString& title, const QString& fallbackDir = QString());
    // The errno value of the last Unavailable outcome.
    int Error() const { return error_; }
    // The lock file's path once acquired (the raise socket's name comes
    // from it), else empty.
    const QString& Path() const { return path_; }

private:
    int fd_ = -1;
    int error_ = 0;
    QString path_;
};

} // namespace desk
