#include "transfer/TransferGesture.h"

#include "base/FlowUi.h"
#include "base/ProgramDir.h"
#include "platform/CursorFile.h"
#include "platform/SimulatedInput.h"
#include "transfer/TextTransfer.h"
#include "transfer/TransferTexts.h"
#include "transfer/TransferWindow.h"

#include <QPoint>

namespace desk {

TransferGesture::TransferGesture(FlowUi& ui, TransferWindow& window, SimulatedInput& input)
    : ui_(ui), window_(window), input_(input)
{
}

void TransferGesture::Press(TransferPanel panel, Qt::MouseButton button)
{
    if (button != Qt::LeftButton || carryingOut_) return;
    // Nothing to drag without simulated input; the release tells the user.
    if (!input_.Available()) return;
    if (dragging_) EndDrag();
    dragging_ = panel;
    if (const std::optional<QCursor> sight = LoadCursorFile(ProgramPath(kSightPointerFile))) {
        window_.ShowDragPointer(*sight);
        dragPointerShown_ = true;
    }
}

void TransferGesture::Release(TransferPanel panel, Qt::MouseButton button, const QPoint& at)
{
    if (button != Qt::LeftButton || carryingOut_) return;
    if (!input_.Available()) {
        ui_.Notice(kNoDisplayNotice);
        return;
    }
    if (dragging_ != panel) return;

    // Released over this program's own window: clicking there would hand the
    // text to ourselves, and the click would come back to the panel as a new
    // press once the gesture is over. Nothing to carry out.
    if (window_.OwnWindowAt(at)) {
        EndDrag();
        return;
    }
    // Over the desktop, or a window the display does not see (a native
    // Wayland program's), a click would hand the input to nobody.
    if (!input_.WindowAtPointer()) {
        EndDrag();
        ui_.Notice(kNoWindowThereNotice);
        return;
    }
    CarryOut(panel);
}

void TransferGesture::CarryOut(TransferPanel panel)
{
    // The window comes back and the drag ends however the steps end.
    struct Restore {
        TransferGesture& gesture;
        ~Restore()
        {
            gesture.window_.ShowAndActivate();
            gesture.EndDrag();
            gesture.carryingOut_ = false;
        }
    };

    carryingOut_ = true;
    bool retrieved = true;
    {
        Restore restore{*this};
        input_.ClickAtPointer();
        window_.Minimise();
        ui_.ProcessPendingEvents();
        if (panel == TransferPanel::Send)
            SendText(ui_, input_);
        else
            retrieved = RetrieveText(ui_, input_);
    }
    // Shown over the window again, not over the other program.
    if (!retrieved) ui_.Notice(kNothingRetrievedNotice);
}

void TransferGesture::EndDrag()
{
    if (dragPointerShown_) window_.ShowDefaultPointer();
    dragPointerShown_ = false;
    dragging_.reset();
}

} // namespace desk
