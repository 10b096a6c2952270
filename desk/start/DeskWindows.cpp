#include "start/DeskWindows.h"

#include "dialogs/AddPeerDialog.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "msgbox/MessageBox.h"
#include "window/MainWindow.h"

namespace desk {

DeskWindows::DeskWindows()
    : main_(std::make_unique<MainWindow>()), keyList_(std::make_unique<KeyListDialog>()),
      newIdentity_(std::make_unique<NewIdentityDialog>()), addPeer_(std::make_unique<AddPeerDialog>()),
      params_(std::make_unique<ParamsDialog>())
{
    // The parameters dialog's restored values reach the main window through
    // these, so they are connected before its creation step runs.
    QObject::connect(params_.get(), &ParamsDialog::groupBoxCaptionChanged, main_.get(),
                     &MainWindow::SetGroupBoxCaption);
    QObject::connect(params_.get(), &ParamsDialog::groupBoxVisibleChanged, main_.get(),
                     &MainWindow::SetGroupBoxVisible);
    QObject::connect(params_.get(), &ParamsDialog::workAreaColorChanged, main_.get(),
                     &MainWindow::SetWorkAreaColor);
    params_->FormCreate();
    messageBox_ = std::make_unique<MessageBox>(main_.get());
    main_->Attach(*keyList_, *newIdentity_, *addPeer_, *params_, *messageBox_);
    // The key dialogs prompt through the main window's seam.
    keyList_->Attach(main_->Ui());
    newIdentity_->Attach(main_->Ui());
    addPeer_->Attach(main_->Ui());
}

DeskWindows::~DeskWindows() = default;

} // namespace desk
