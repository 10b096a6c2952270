#include "start/StartUpChecks.h"

#include "base/ProgramDir.h"
#include "platform/InstanceRaise.h"
#include "platform/SingleInstance.h"
#include "start/StartTexts.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <cstdlib>

namespace desk {

void EndAtOnce()
{
    std::_Exit(0);
}

std::unique_ptr<SingleInstanceLock> CheckSingleInstance(const std::function<void()>& endAtOnce)
{
    const QString title = QCoreApplication::applicationName();
    auto lock = std::make_unique<SingleInstanceLock>();
    // Without a runtime folder of the user's alone, the lock lies in the
    // program directory, which a second instance of this copy shares.
    const QString fallbackDir = ProgramDir();
    switch (lock->TryAcquire(title, fallbackDir)) {
    case SingleInstanceLock::Outcome::Acquired:
        return lock;
    case SingleInstanceLock::Outcome::HeldElsewhere:
        // The running instance raises its window; the notice is shown all
        // the same, whether the ask reached it or not.
        (void)AskToRaise(SingleInstanceLock::LockPath(title, fallbackDir));
        QMessageBox::information(nullptr, title, kSecondInstanceText.arg(title.toUpper()));
        break;
    case SingleInstanceLock::Outcome::Unavailable:
        // Whether another instance runs cannot be told: the program does not
        // start, and the user learns which file stands in the way and why.
        QMessageBox::critical(nullptr, title,
                              kLockUnavailableText.arg(SingleInstanceLock::LockPath(title, fallbackDir),
                                                       qt_error_string(lock->Error())));
        break;
    }
    endAtOnce();
    return lock;
}

} // namespace desk
