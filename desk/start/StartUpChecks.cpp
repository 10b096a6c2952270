#include "start/StartUpChecks.h"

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
    if (lock->TryAcquire(title)) return lock;
    QMessageBox::information(nullptr, title, kSecondInstanceText.arg(title.toUpper()));
    endAtOnce();
    return lock;
}

} // namespace desk
