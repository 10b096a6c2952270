#include "transfer/TextTransfer.h"

#include "base/FlowUi.h"
#include "base/Pauses.h"
#include "platform/SecretClipboard.h"
#include "platform/SimulatedInput.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <chrono>
#include <thread>

namespace desk {

namespace {

QString ClipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

} // namespace

void SendText(FlowUi& ui, SimulatedInput& input)
{
    if (ClipboardText().isEmpty()) return;
    PutSecretTextOnClipboard(ui.WorkAreaText());
    ui.ProcessPendingEvents();
    ui.SetWorkAreaCaret(0);
    input.PressWithCtrl(kKeyV);
    ui.ProcessPendingEvents();
    Pause(kPauseSendLongMs);
}

bool RetrieveText(FlowUi& ui, SimulatedInput& input)
{
    if (ClipboardText().isEmpty()) return true;
    // Kept to be put back when nothing comes: the work area has no undo.
    const QString earlier = ui.WorkAreaText();
    ui.SetWorkAreaText(QString());
    input.PressWithCtrl(kKeyA);
    ui.ProcessPendingEvents();
    Pause(kPauseSendShortMs);
    input.PressWithCtrl(kKeyC);
    ui.ProcessPendingEvents();
    Pause(kPauseSendShortMs);
    input.PressWithCtrl(kKeyEnd);
    ui.ProcessPendingEvents();
    Pause(kPauseSendLongMs);

    // The other program may answer the clipboard late or not at all. The
    // waits between tries are not among the fixed pauses: they only run
    // when a try fails, and keep their length whatever the scale.
    QElapsedTimer elapsed;
    elapsed.start();
    for (int tries = 1;; ++tries) {
        const QString text = ClipboardText();
        if (!text.isEmpty()) {
            ui.SetWorkAreaText(text);
            ui.SetWorkAreaCaret(static_cast<int>(text.size()));
            return true;
        }
        if (tries >= kRetrieveTries || elapsed.elapsed() >= kRetrieveWindowMs) {
            ui.SetWorkAreaText(earlier);
            return false;
        }
        ui.ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetrieveRetryMs));
    }
}

} // namespace desk
