/*
 * Records simulated key presses, clicks and window changes as log entries instead of carrying them
 * out. Both classes append to a list owned by the test, which must outlive them.
 */
#include "RecordingInput.h"

namespace desktest {

QString RecordingInput::KeyName(desk::Keysym key)
{
    switch (key) {
    case desk::kKeyA:
        return QStringLiteral("ctrl+a");
    case desk::kKeyC:
        return QStringLiteral("ctrl+c");
    case desk::kKeyV:
        return QStringLiteral("ctrl+v");
    case desk::kKeyEnd:
        return QStringLiteral("ctrl+end");
    default:
        // Other keys are logged by their value in hexadecimal, so 0x62 reads "ctrl+0x62".
        return QStringLiteral("ctrl+0x%1").arg(key, 0, 16);
    }
}

void RecordingInput::PressWithCtrl(desk::Keysym key)
{
    // Logged before the callback, so anything onKey adds to the log follows its key.
    log_ << KeyName(key);
    if (onKey) onKey(key);
}

void RecordingInput::ClickAtPointer()
{
    log_ << QStringLiteral("click");
}

void RecordingTransferWindow::ShowDragPointer(const QCursor& pointer)
{
    log_ << QStringLiteral("pointer:drag");
    dragPointer = pointer;
}

void RecordingTransferWindow::ShowDefaultPointer()
{
    log_ << QStringLiteral("pointer:default");
    dragPointer.reset();
}

bool RecordingTransferWindow::OwnWindowAt(const QPoint& at) const
{
    // Only the exact point matches; while none is set, the answer is false everywhere.
    return ownWindowAt && *ownWindowAt == at;
}

void RecordingTransferWindow::Minimise()
{
    log_ << QStringLiteral("minimise");
    minimised = true;
}

void RecordingTransferWindow::ShowAndActivate()
{
    log_ << QStringLiteral("show");
    minimised = false;
}

} // namespace desktest
