#include "window/MainWindow.h"

#include "armour/ArmourLines.h"
#include "base/DeskError.h"
#include "base/ProgramDir.h"
#include "base/SettingsStore.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "dialogs/AddPeerDialog.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "flows/CloseSequence.h"
#include "flows/DecryptFlow.h"
#include "flows/EncryptFlow.h"
#include "flows/HelpPage.h"
#include "flows/KeyDirectorySteps.h"
#include "flows/StartSequence.h"
#include "flows/UndoCopy.h"
#include "flows/WindowToFile.h"
#include "keys/KeyListSnapshot.h"
#include "platform/CloseRequest.h"
#include "transfer/TransferGesture.h"
#include "widgets/ErrorReport.h"
#include "widgets/Looks.h"
#include "window/KeyStrip.h"
#include "window/WindowTexts.h"
#include "window/WorkArea.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <stdexcept>
#include <utility>

namespace desk {

MainWindow::MainWindow(const std::function<void()>& checkSingleInstance, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kMainWindowTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    SetBackground(this, kFormColor);
    setFont(SansFont(11));
    SetTextColor(this, kCaptionColor);
    if (QFile::exists(QStringLiteral(":/sealdesk.png")))
        setWindowIcon(QIcon(QStringLiteral(":/sealdesk.png")));

    BuildKeyStrip();
    BuildToolbar();
    BuildWorkArea();
    BuildBottomRow();
    BuildStatusPanels();
    workArea_->Focus();

    FormCreate(checkSingleInstance);
}

MainWindow::~MainWindow() = default;

void MainWindow::SetLinks(Links links)
{
    if (links_) throw std::logic_error("MainWindow::SetLinks called twice");
    links_.emplace(std::move(links));
}

const MainWindow::Links& MainWindow::Linked() const
{
    if (!links_) throw std::logic_error("MainWindow used before SetLinks");
    return *links_;
}

WindowFlowUi::WindowParts MainWindow::FlowUiParts()
{
    return {*this, *workArea_, *messagePanal1_, *exitMessage1_, *file1_};
}

KeyBoxStore& MainWindow::KeyBoxes()
{
    return *panel4_;
}

FlowUi& MainWindow::Ui()
{
    return Linked().ui;
}

// ---- settings --------------------------------------------------------------

MainSettings MainWindow::CurrentSettings() const
{
    MainSettings current;
    panel4_->CollectSettings(current);
    current.marginDown = margin1_->isChecked();
    current.memoColor = WorkAreaColor();
    current.wordWrap = workArea_->WordWrap();
    current.encryptKeys = encryptKeys1_->isChecked();
    return current;
}

void MainWindow::ApplySettings(const MainSettings& settings)
{
    panel4_->ApplySettings(settings);
    margin1_->setChecked(settings.marginDown);
    SetWorkAreaColor(settings.memoColor);
    workArea_->SetWordWrap(settings.wordWrap);
    encryptKeys1_->setChecked(settings.encryptKeys);
}

void MainWindow::SaveSettings()
{
    SettingsStore store;
    CurrentSettings().Save(store);
    store.Commit();
}

bool MainWindow::EncryptKeys() const
{
    return encryptKeys1_->isChecked();
}

void MainWindow::UncheckEncryptKeys()
{
    encryptKeys1_->setChecked(false);
}

void MainWindow::RestoreSettings()
{
    MainSettings restored = CurrentSettings();
    restored.Load(SettingsStore());
    ApplySettings(restored);
}

void MainWindow::SetGroupBoxCaption(int index, const QString& caption)
{
    panel4_->SetGroupBoxCaption(index, caption);
}

void MainWindow::SetGroupBoxVisible(int index, bool visible)
{
    panel4_->SetGroupBoxVisible(index, visible);
}

void MainWindow::SetWorkAreaColor(const QColor& color)
{
    workArea_->SetColor(color);
}

QColor MainWindow::WorkAreaColor() const
{
    return workArea_->Color();
}

// ---- creation and activation -------------------------------------------------

void MainWindow::FormCreate(const std::function<void()>& checkSingleInstance)
{
    // Message.txt must be present; only whether it is empty decides on the
    // check, so it is not read (it may hold a large opened message).
    const QString message = ProgramPath(workfile::kMessage);
    const qint64 size = WorkFileSize(message);
    if (size < 0) ReadWorkFile(message); // cannot be opened: raises the error naming the file
    if (size == 0) checkSingleInstance();
    RestoreSettings();
}

bool MainWindow::event(QEvent* e)
{
    if (e->type() == QEvent::Show && stage_ == RunStage::Closed) stage_ = RunStage::Running;
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate && stage_ == RunStage::NotActivated) {
        // Run once the activation itself is done, outside its delivery.
        QMetaObject::invokeMethod(this, &MainWindow::FormActivate, Qt::QueuedConnection);
    }
    return handled;
}

void MainWindow::FormActivate()
{
    if (stage_ != RunStage::NotActivated) return;
    stage_ = RunStage::StartUpSteps;
    const bool stepsDone = RunGuarded(this, [this] { StartUpKeyDirectorySteps(); });
    // A session's end during a report of the steps ran the close: the keys
    // are sealed again and nothing is left to load.
    if (stage_ != RunStage::StartUpSteps && stage_ != RunStage::KeysRestored) return;
    stage_ = RunStage::Running;
    if (stepsDone)
        RunGuarded(this, [this] { panel4_->LoadKeyBoxes(); });
    else
        panel4_->HoldKeyBoxesUnloaded();
}

void MainWindow::StartUpKeyDirectorySteps()
{
    Linked().start.Run([this] { stage_ = RunStage::KeysRestored; });
}

// ---- close -------------------------------------------------------------------

void MainWindow::EndSession()
{
    switch (OutcomeOfEnd(stage_, EndKind::SessionEnd)) {
    case EndOutcome::EndAtOnce:
        Linked().endAtOnce();
        return;
    case EndOutcome::AfterThisClose:
        stage_ = RunStage::ClosingByUserEndWaiting;
        return;
    case EndOutcome::Ignore:
        return;
    // A user's close only waits for an operation; a session's is never put
    // off.
    case EndOutcome::AfterThisOperation:
    case EndOutcome::RunClose:
        closeStart_ = CloseStart::BySessionEnd;
        close();
        closeStart_ = CloseStart::ByUser;
        break;
    case EndOutcome::EndOnly:
        break;
    }
    emit sessionEnded();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A session's end asked the table already, in EndSession.
    const CloseStart start = std::exchange(closeStart_, CloseStart::ByUser);
    if (start == CloseStart::ByUser) {
        const EndOutcome outcome = OutcomeOfEnd(stage_, EndKind::UserClose);
        if (outcome == EndOutcome::AfterThisOperation) stage_ = RunStage::OperatingCloseWaiting;
        if (outcome != EndOutcome::RunClose) {
            event->ignore();
            return;
        }
    }
    const RunStage before = stage_;
    stage_ = start == CloseStart::ByUser ? RunStage::ClosingByUser : RunStage::ClosingBySessionEnd;
    const bool mayClose = FormCloseQuery(start);
    const bool endWaiting = stage_ == RunStage::ClosingByUserEndWaiting;
    if (mayClose)
        stage_ = RunStage::Closed;
    else
        stage_ = before == RunStage::Closed ? RunStage::Running : before;
    event->setAccepted(mayClose);
    // A session's end that came during a user's close: refused, the close
    // runs again as the session's; accepted, the program ends as it asked.
    if (endWaiting)
        QMetaObject::invokeMethod(this, mayClose ? &MainWindow::sessionEnded : &MainWindow::EndSession,
                                  Qt::QueuedConnection);
}

bool MainWindow::FormCloseQuery(CloseStart start)
{
    // Nobody may be there to answer at a session's end: reports close by
    // themselves.
    Linked().ui.SetUnattended(start == CloseStart::BySessionEnd);
    const bool done = Linked().close.Run(start);
    Linked().ui.SetUnattended(false);
    return done;
}

void MainWindow::RunOperation(const std::function<void()>& work)
{
    if (stage_ != RunStage::Running) {
        RunGuarded(this, work);
        return;
    }
    if (!closeWatch_ && windowHandle() != nullptr)
        closeWatch_ = std::make_unique<CloseRequestWatch>(*windowHandle(), [this] {
            if (stage_ == RunStage::Operating) stage_ = RunStage::OperatingCloseWaiting;
        });
    stage_ = RunStage::Operating;
    RunGuarded(this, work);
    // A session's end that ran the close meanwhile left its own stage.
    const bool closeWaiting = stage_ == RunStage::OperatingCloseWaiting;
    if (stage_ == RunStage::Operating || closeWaiting) stage_ = RunStage::Running;
    // Outside this handler, as a close asked now.
    if (closeWaiting) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// ---- handlers ----------------------------------------------------------------

void MainWindow::ClearWorkArea1Click()
{
    workArea_->MoveTextTo(undoCopy_);
}

void MainWindow::Clipboard1Click()
{
    workArea_->CopyToClipboard();
}

void MainWindow::LockCkB1Change()
{
    panel4_->LockKeyBoxes(lockCkB1_->isChecked());
    if (lockCkB1_->isChecked()) workArea_->Focus();
}

void MainWindow::Label19Click()
{
    lockCkB1_->toggle();
}

void MainWindow::Margin1Click()
{
    workArea_->SetWordWrap(margin1_->isChecked());
}

void MainWindow::File1Click()
{
    StyleFileModeButton(file1_);
    workArea_->SetCaret(WorkArea::kCaretParkPosition);
}

void MainWindow::AddQuotePrefix1Click()
{
    workArea_->SetText(JoinLines(AddQuotePrefix(TextLines(workArea_->Text()))));
}

void MainWindow::DecryptButtonClick()
{
    RunOperation([this] { DecryptFlow(Ui()).Run(); });
}

void MainWindow::ListKeys1Click()
{
    RunGuarded(this, [this] { Linked().keyList().ShowListing(TakeKeyListSnapshot); });
}

void MainWindow::AddButton1Click()
{
    Linked().addPeer().exec();
}

void MainWindow::GenButton1Click()
{
    Linked().newIdentity().exec();
}

void MainWindow::ParamsButton1Click()
{
    Linked().params().exec();
}

void MainWindow::HelpButton1Click()
{
    RunGuarded(this, [this] { OpenHelpPage(Ui()); });
}

void MainWindow::CloseButton1Click()
{
    close();
}

void MainWindow::EncryptKeys1Click()
{
    Linked().keyDirectory.ForgetPassword();
}

void MainWindow::MemoUserPeer1Click(const QString& keyLine)
{
    RunOperation([&] { EncryptFlow(Ui(), undoCopy_).Run(keyLine); });
}

// ---- work-area tools ----------------------------------------------------------

void MainWindow::RtnData1Click()
{
    // The field's own history keeps what the restoring replaced (typed text
    // before anything was kept among it): one Ctrl+Z brings it back.
    workArea_->ReplaceTextUndoably(undoCopy_.Text());
}

void MainWindow::WindowToFile1Click()
{
    RunOperation([this] { WriteWindowToFile(Ui()); });
}

void MainWindow::SendPanel1MouseDown(Qt::MouseButton button)
{
    Linked().transfer.Press(TransferPanel::Send, button);
}

void MainWindow::SendPanel1MouseUp(Qt::MouseButton button, const QPoint& at)
{
    RunGuarded(this, [&] { Linked().transfer.Release(TransferPanel::Send, button, at); });
}

void MainWindow::RetrievePanel1MouseDown(Qt::MouseButton button)
{
    Linked().transfer.Press(TransferPanel::Retrieve, button);
}

void MainWindow::RetrievePanel1MouseUp(Qt::MouseButton button, const QPoint& at)
{
    RunGuarded(this, [&] { Linked().transfer.Release(TransferPanel::Retrieve, button, at); });
}

} // namespace desk
