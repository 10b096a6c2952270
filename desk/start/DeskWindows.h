// The windows of one run, the objects they work with, and their one owner.
// The windows are created in their fixed order (the main window, the key
// list, new identity, add peer and parameters dialogs, the message box),
// each window's creation step running as it is created; then the objects
// they work with are made and handed to them; all are destroyed in reverse
// order.
#pragma once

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
    KeyListDialog& KeyList() const { return *keyList_; }
    NewIdentityDialog& NewIdentity() const { return *newIdentity_; }
    AddPeerDialog& AddPeer() const { return *addPeer_; }
    ParamsDialog& Params() const { return *params_; }
    MessageBox& Box() const { return *messageBox_; }

private:
    // In creation order: members are destroyed in reverse.
    std::function<void()> endAtOnce_;
    // Held for the run, from the main window's creation step on.
    std::unique_ptr<SingleInstanceLock> instanceLock_;

    std::unique_ptr<MainWindow> main_;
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
