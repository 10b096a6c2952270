// The Send and Retrieve panels: the user presses the left button on a panel,
// drags the pointer onto another program's window and releases it there.
// The release clicks where the pointer is, so that window takes the input
// and its caret, minimises this program, carries out SendText or
// RetrieveText, and brings the window back. The panels' four mouse handlers
// hand their events to one gesture object.
#pragma once

#include <QString>
#include <Qt>

#include <optional>

class QPoint;

namespace desk {

class FlowUi;
class SimulatedInput;
class TransferWindow;

enum class TransferPanel { Send, Retrieve };

// The pointer of a drag, in the program directory.
inline const QString kSightPointerFile = QStringLiteral("System/Sight.cur");

class TransferGesture {
public:
    TransferGesture(FlowUi& ui, TransferWindow& window, SimulatedInput& input);

    // A mouse button went down on a panel. The left one starts a drag: the
    // sight pointer is read from its file (the default pointer stays when it
    // cannot be) and shown. Presses while the gesture is carried out are
    // ignored, so its own click cannot start a second one. A left press
    // during a drag means the drag's release was lost (another program took
    // the mouse): that drag ends and the new one starts.
    void Press(TransferPanel panel, Qt::MouseButton button);
    // A mouse button went up on a panel, the pointer at the global position
    // at. The left one ends the drag started on that panel and carries it
    // out. Without simulated input it only shows kNoDisplayNotice, over no
    // window that can take the input kNoWindowThereNotice (TransferTexts.h).
    void Release(TransferPanel panel, Qt::MouseButton button, const QPoint& at);

    bool Dragging() const { return dragging_.has_value(); }

private:
    void EndDrag();
    void CarryOut(TransferPanel panel);

    FlowUi& ui_;
    TransferWindow& window_;
    SimulatedInput& input_;
    std::optional<TransferPanel> dragging_;
    bool dragPointerShown_ = false;
    bool carryingOut_ = false;
};

} // namespace desk
