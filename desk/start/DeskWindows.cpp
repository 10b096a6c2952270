#include "start/DeskWindows.h"

#include "dialogs/AddPeerDialog.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "flows/CloseSequence.h"
#include "flows/KeyDirectorySteps.h"
#include "flows/StartSequence.h"
#include "msgbox/MessageBox.h"
#include "platform/InstanceRaise.h"
#include "platform/SingleInstance.h"
#include "platform/XTestInput.h"
#include "transfer/TransferGesture.h"
#include "window/MainWindow.h"
#include "window/WindowFlowUi.h"
#include "window/WindowTransfer.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <utility>

namespace desk {

namespace {

// Runs then once, in the event loop's next turn after the watched window's
// first paint, and goes.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QObject* window, std::function<void()> then) : QObject(window), then_(std::move(then)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && then_) {
            QTimer::singleShot(0, parent(), std::exchange(then_, {}));
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then_;
};

} // namespace

DeskWindows::DeskWindows(std::function<void()> endAtOnce)
    : endAtOnce_(std::move(endAtOnce)),
      main_(std::make_unique<MainWindow>([this] { instanceLock_ = CheckSingleInstance(endAtOnce_); })),
      storedParams_(ParamsDialog::Stored())
{
    // What the parameters dialog's creation step restores shapes the main
    // window's first paint, so it is shown there now; the dialog itself,
    // made later, restores the same values.
    ParamsDialog::EachChangeFromDesign(
        storedParams_,
        [this](int index, const QString& caption) { main_->SetGroupBoxCaption(index, caption); },
        [this](int index, bool visible) { main_->SetGroupBoxVisible(index, visible); });

    // The objects the windows work with are made once the windows that
    // shape the first paint exist: the main window and the key dialogs need
    // the flows' seam, which reaches the message box through Box(). Made
    // here, before anything is shown, they leave the windows' order and
    // their creation steps as they are; the windows made before them take
    // them through one setter each.
    ui_ = std::make_unique<WindowFlowUi>(
        main_->FlowUiParts(), [this]() -> MessageBox& { return Box(); },
        [this]() -> const ParamsDialog& { return Params(); });
    keyDirectory_ = std::make_unique<KeyDirectorySteps>(*ui_);
    input_ = XTestInput::ForApplication();
    transferWindow_ = std::make_unique<WindowTransfer>(*main_);
    transfer_ = std::make_unique<TransferGesture>(*ui_, *transferWindow_, *input_);
    close_ = std::make_unique<CloseSequence>(*ui_, *main_, main_->KeyBoxes(), *keyDirectory_);
    // The run's archive password is wiped before the program ends.
    const auto forgetAndEnd = [this] {
        keyDirectory_->ForgetPassword();
        endAtOnce_();
    };
    start_ = std::make_unique<StartSequence>(*ui_, *main_, *keyDirectory_, forgetAndEnd);

    main_->SetLinks(MainWindow::Links{
        .ui = *ui_,
        .keyDirectory = *keyDirectory_,
        .close = *close_,
        .start = *start_,
        .transfer = *transfer_,
        .keyList = [this]() -> KeyListDialog& { return KeyList(); },
        .newIdentity = [this]() -> NewIdentityDialog& { return NewIdentity(); },
        .addPeer = [this]() -> AddPeerDialog& { return AddPeer(); },
        .params = [this]() -> ParamsDialog& { return Params(); },
        .endAtOnce = forgetAndEnd,
    });
    // The parameters dialog, the message box and the key dialogs follow the
    // main window's first paint.
    main_->installEventFilter(new FirstPaintWatch(main_.get(), [this] {
        (void)Params();
        (void)Box();
        MakeKeyDialogs();
    }));

    // The instance that holds the lock raises its main window when a second
    // start asks, and does nothing else for it. A minimized window comes
    // back as it was before (maximized stays maximized).
    if (instanceLock_ != nullptr) {
        raise_ = std::make_unique<RaiseListener>(instanceLock_->Path());
        QObject::connect(raise_.get(), &RaiseListener::raiseAsked, main_.get(), [this] {
            if (!main_->isVisible()) return;
            main_->setWindowState(main_->windowState() & ~Qt::WindowMinimized);
            main_->raise();
            main_->activateWindow();
            if (QWindow* window = main_->windowHandle()) TakeX11FocusWithoutWindowManager(*window);
        });
    }
}

DeskWindows::~DeskWindows() = default;

void DeskWindows::MakeKeyDialogs()
{
    if (keyList_) return;
    keyList_ = std::make_unique<KeyListDialog>();
    newIdentity_ = std::make_unique<NewIdentityDialog>();
    addPeer_ = std::make_unique<AddPeerDialog>();
    keyList_->SetUi(*ui_);
    newIdentity_->SetUi(*ui_);
    addPeer_->SetUi(*ui_);
}

ParamsDialog& DeskWindows::Params()
{
    if (params_) return *params_;
    params_ = std::make_unique<ParamsDialog>();
    // Its creation step restores what the main window already shows; its
    // later changes reach the main window through these.
    params_->FormCreate(storedParams_);
    QObject::connect(params_.get(), &ParamsDialog::groupBoxCaptionChanged, main_.get(),
                     &MainWindow::SetGroupBoxCaption);
    QObject::connect(params_.get(), &ParamsDialog::groupBoxVisibleChanged, main_.get(),
                     &MainWindow::SetGroupBoxVisible);
    QObject::connect(params_.get(), &ParamsDialog::workAreaColorChanged, main_.get(),
                     &MainWindow::SetWorkAreaColor);
    return *params_;
}

MessageBox& DeskWindows::Box()
{
    if (!messageBox_) messageBox_ = std::make_unique<MessageBox>(main_.get());
    return *messageBox_;
}

KeyListDialog& DeskWindows::KeyList()
{
    MakeKeyDialogs();
    return *keyList_;
}

NewIdentityDialog& DeskWindows::NewIdentity()
{
    MakeKeyDialogs();
    return *newIdentity_;
}

AddPeerDialog& DeskWindows::AddPeer()
{
    MakeKeyDialogs();
    return *addPeer_;
}

} // namespace desk
