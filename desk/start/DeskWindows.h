// The windows of one run, the objects they work with, and their one owner.
// The main window is created first, its creation step running as it is
// created; what the parameters dialog's creation step restores (the key
// boxes' titles and shown states) is read and shown in it next; then the
// objects the windows work with are made and handed to it. The parameters
// dialog, the message box and the key list, new identity and add peer
// dialogs, which nothing shows at start and whose creation has no further
// visible effect, come right after the main window's first paint, off the
// way to it, or sooner when first asked for. All are destroyed in reverse
// order of their members.
#pragma once

#include "settings/ParamsSettings.h"
#include "start/StartUpChecks.h"

#include <functional>
#include <memory>

namespace desk {

class AddPeerDialog;
class CloseSequence;
class StartSequence;
class KeyDirectorySteps;
class KeyListDialog;
class MainWindow;
class MessageBox;
class NewIdentityDialog;
class ParamsDialog;
class RaiseListener;
class SimulatedInput;
class SingleInstanceLock;
class TransferGesture;
class WindowFlowUi;
class WindowTransfer;

class DeskWindows {
public:
    // endAtOnce: what ending the program at once does (a second instance,
    // or the key directory steps at start-up say so); it must not return
    // normally. Throws DeskError when the main window cannot be created;
    // then no window is left.
    explicit DeskWindows(std::function<void()> endAtOnce = EndAtOnce);
    ~DeskWindows();
    DeskWindows(const DeskWindows&) = delete;
    DeskWindows& operator=(const DeskWindows&) = delete;

    MainWindow& Main() const { return *main_; }
    // The key dialogs, made now if they are not yet.
    KeyListDialog& KeyList();
    NewIdentityDialog& NewIdentity();
    AddPeerDialog& AddPeer();
    // The parameters dialog, made now if it is not yet.
    ParamsDialog& Params();
    // The message box, made now if it is not yet.
    MessageBox& Box();

private:
    // Makes the three key dialogs and hands them the flows' seam, once.
    void MakeKeyDialogs();

    // Members are destroyed in reverse order.
    std::function<void()> endAtOnce_;
    // Held for the run, from the main window's creation step on.
    std::unique_ptr<SingleInstanceLock> instanceLock_;

    std::unique_ptr<MainWindow> main_;
    // Read with the main window; shown in it before the first paint, and
    // restored by the parameters dialog when it is made.
    ParamsSettings storedParams_;
    std::unique_ptr<KeyListDialog> keyList_;
    std::unique_ptr<NewIdentityDialog> newIdentity_;
    std::unique_ptr<AddPeerDialog> addPeer_;
    std::unique_ptr<ParamsDialog> params_;
    std::unique_ptr<MessageBox> messageBox_;

    // The flows' seam, the key directory's steps (with the run's archive
    // password), Send and Retrieve (simulated input, the main window's side,
    // the gesture), and the close with what it stores.
    std::unique_ptr<WindowFlowUi> ui_;
    std::unique_ptr<KeyDirectorySteps> keyDirectory_;
    std::unique_ptr<SimulatedInput> input_;
    std::unique_ptr<WindowTransfer> transferWindow_;
    std::unique_ptr<TransferGesture> transfer_;
    std::unique_ptr<CloseSequence> close_;
    std::unique_ptr<StartSequence> start_;
    // A second start's ask to raise the main window (none without the lock).
    std::unique_ptr<RaiseListener> raise_;
};

} // namespace desk
