// The windows of one run and their one owner. They are created in their
// fixed order (the main window, the key list, new identity, add peer and
// parameters dialogs, the message box), each window's creation step running
// as it is created, wired to each other, and destroyed in reverse order.
#pragma once

#include <memory>

namespace desk {

class AddPeerDialog;
class KeyListDialog;
class MainWindow;
class MessageBox;
class NewIdentityDialog;
class ParamsDialog;

class DeskWindows {
public:
    // Throws DeskError when the main window cannot be created; then no
    // window is left.
    DeskWindows();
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
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<KeyListDialog> keyList_;
    std::unique_ptr<NewIdentityDialog> newIdentity_;
    std::unique_ptr<AddPeerDialog> addPeer_;
    std::unique_ptr<ParamsDialog> params_;
    std::unique_ptr<MessageBox> messageBox_;
};

} // namespace desk
