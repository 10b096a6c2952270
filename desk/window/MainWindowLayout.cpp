// The main window's controls as the design places them, and the handlers
// they are bound to.
#include "window/MainWindow.h"

#include "base/CaptionTexts.h"
#include "settings/MainSettings.h"
#include "widgets/ClickLabel.h"
#include "widgets/Controls.h"
#include "widgets/Looks.h"
#include "widgets/MousePanel.h"
#include "window/KeyStrip.h"
#include "window/WindowTexts.h"
#include "window/WorkArea.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace desk {

// The window is the strip's parent, so it deletes the strip. Clicks inside the strip come back to
// the window through lineClicked.
void MainWindow::BuildKeyStrip()
{
    panel4_ = new KeyStrip(this);
    connect(panel4_, &KeyStrip::lineClicked, this, &MainWindow::MemoUserPeer1Click);
}

// Creates the controls with their starting states first and connects most handlers at the end, so
// setting a starting state here runs no handler. Keep that order when adding a control: a
// setChecked after its toggled connection would call into a window still being built.
void MainWindow::BuildToolbar()
{
    // Children are placed in the panel's own coordinates. The panel ends at y 106 + 19 = 125 and
    // the work area starts at 126, so a taller toolbar would overlap it.
    panel20_ = MakePanel(this, "Panel20", QRect(1, 106, 947, 19));

    // Buttons within a group stand one pixel apart, groups six: Clear1 ends at 4 + 39 = 43 and
    // Copy1 starts at 44, while AddQuotePrefix1 ends at 113 + 28 = 141 and GenButton1 starts at
    // 147. Widening a button means shifting those to its right.
    clear1_ = MakeButton(panel20_, "Clear1", kClearCaption, QRect(4, 0, 39, 19));
    copy1_ = MakeButton(panel20_, "Copy1", kCopyCaption, QRect(44, 0, 39, 19));
    rtnData1_ = MakeButton(panel20_, "RtnData1", kUndoCaption, QRect(84, 0, 28, 19));
    StyleGradientButton(rtnData1_, kCaptionColor, 14, true);
    rtnData1_->setToolTip(kUndoTip);
    rtnData1_->setAccessibleName(kUndoTip);
    addQuotePrefix1_ = MakeButton(panel20_, "AddQuotePrefix1", kQuotePrefixCaption, QRect(113, 0, 28, 19));
    StyleGradientButton(addQuotePrefix1_, kCaptionColor, 13);
    addQuotePrefix1_->setAccessibleName(kQuotePrefixName);
    genButton1_ = MakeButton(panel20_, "GenButton1", kGenCaption, QRect(147, 0, 36, 19));
    StyleGradientButton(genButton1_, kDarkRed, 9, false, true);
    addButton1_ = MakeButton(panel20_, "AddButton1", kAddCaption, QRect(184, 0, 36, 19));
    dsplyKeys1_ = MakeButton(panel20_, "DsplyKeys1", kKeysCaption, QRect(221, 0, 36, 19));
    file1_ = MakeButton(panel20_, "File1", kFileCaption, QRect(263, 0, 36, 19));
    // The checked state is itself the record of file mode: WindowFlowUi::FileMode reads it
    // straight from the button.
    file1_->setCheckable(true);
    StyleFileModeButton(file1_);
    // Every switch of file mode, by a click or by a flow, runs File1Click.
    connect(file1_, &QPushButton::toggled, this, &MainWindow::File1Click);

    popupMenu3_ = new QMenu(this);
    popupMenu3_->setObjectName(QStringLiteral("PopupMenu3"));
    encryptKeys1_ = popupMenu3_->addAction(kEncryptKeysItem);
    encryptKeys1_->setObjectName(QStringLiteral("EncryptKeys1"));
    encryptKeys1_->setCheckable(true);
    // Unlike toggled, triggered stays silent when code calls setChecked on the item, so setting
    // the tick from code does not run this handler.
    connect(encryptKeys1_, &QAction::triggered, this, &MainWindow::EncryptKeys1Click);
    // Without this policy the button never emits customContextMenuRequested. A left click is
    // separate and runs ListKeys1Click.
    dsplyKeys1_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives relative to the button, while popup wants screen coordinates. popup
    // returns at once, and the choice arrives later through the item's triggered signal.
    connect(dsplyKeys1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu3_->popup(dsplyKeys1_->mapToGlobal(at)); });

    retrievePanel1_ = MakeToolPanel(panel20_, "RetrievePanel1", "RetrieveImage1", kRetrieveCaption,
                                    kDarkerRed, ArrowDirection::IntoWindow, QRect(394, 0, 82, 19));
    sendPanel1_ = MakeToolPanel(panel20_, "SendPanel1", "SendImage1", kSendCaption, kDarkRed,
                                ArrowDirection::OutOfWindow, QRect(480, 0, 82, 19));

    // The box is 14 pixels wide and has no text of its own; label19_ beside it carries the word
    // and reports its clicks through Label19Click.
    lockCkB1_ = new QCheckBox(panel20_);
    lockCkB1_->setObjectName(QStringLiteral("LockCkB1"));
    lockCkB1_->setGeometry(856, 2, 14, 15);
    lockCkB1_->setToolTip(kLockTip);
    lockCkB1_->setAccessibleName(kLockTip);
    // Set before toggled is connected below, so LockCkB1Change does not run for the starting
    // state.
    lockCkB1_->setChecked(true);

    label19_ = new ClickLabel(kLockCaption, panel20_);
    label19_->setObjectName(QStringLiteral("Label19"));
    label19_->setGeometry(873, 2, 34, 15);
    label19_->setFont(SansFont(12));
    SetTextColor(label19_, kCaptionColor);

    margin1_ = MakeButton(panel20_, "Margin1", kWordWrapCaption, QRect(914, 0, 28, 19));
    StyleGradientButton(margin1_, kCaptionColor, 13, true);
    margin1_->setCheckable(true);
    margin1_->setAccessibleName(kWordWrapName);
    // Has to match the WidgetWidth mode that BuildWorkArea gives the memo; change both together,
    // or the button shows the opposite of the real wrapping. Margin1Click is bound to clicked, so
    // a setChecked from code moves the button without running it.
    margin1_->setChecked(true);

    connect(clear1_, &QPushButton::clicked, this, &MainWindow::ClearWorkArea1Click);
    connect(addQuotePrefix1_, &QPushButton::clicked, this, &MainWindow::AddQuotePrefix1Click);
    connect(copy1_, &QPushButton::clicked, this, &MainWindow::Clipboard1Click);
    connect(genButton1_, &QPushButton::clicked, this, &MainWindow::GenButton1Click);
    connect(addButton1_, &QPushButton::clicked, this, &MainWindow::AddButton1Click);
    connect(dsplyKeys1_, &QPushButton::clicked, this, &MainWindow::ListKeys1Click);
    connect(lockCkB1_, &QCheckBox::toggled, this, &MainWindow::LockCkB1Change);
    connect(label19_, &ClickLabel::clicked, this, &MainWindow::Label19Click);
    connect(margin1_, &QPushButton::clicked, this, &MainWindow::Margin1Click);
    connect(rtnData1_, &QPushButton::clicked, this, &MainWindow::RtnData1Click);
    // Press and release are bound separately because the gesture is a drag: it starts on the panel
    // and may end over another window.
    connect(sendPanel1_, &MousePanel::mouseDown, this, &MainWindow::SendPanel1MouseDown);
    connect(sendPanel1_, &MousePanel::mouseUp, this, &MainWindow::SendPanel1MouseUp);
    connect(retrievePanel1_, &MousePanel::mouseDown, this, &MainWindow::RetrievePanel1MouseDown);
    connect(retrievePanel1_, &MousePanel::mouseUp, this, &MainWindow::RetrievePanel1MouseUp);
}

void MainWindow::BuildWorkArea()
{
    memo1_ = new QPlainTextEdit(this);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setAccessibleName(kWorkAreaName);
    memo1_->setGeometry(-1, 126, 948, 438);
    memo1_->setFont(MonoFont(13));
    SetTextColor(memo1_, kFieldTextColor);
    workArea_ = std::make_unique<WorkArea>(*memo1_);
    workArea_->SetColor(kWorkAreaColor);
    memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    LetCtrlTabMoveFocus(memo1_);

    popupMenu2_ = new QMenu(this);
    popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    windowToFile1_ = popupMenu2_->addAction(kWindowToFileItem);
    windowToFile1_->setObjectName(QStringLiteral("WindowToFile1"));
    connect(windowToFile1_, &QAction::triggered, this, &MainWindow::WindowToFile1Click);
    memo1_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu2_->popup(memo1_->mapToGlobal(at)); });
}

void MainWindow::BuildBottomRow()
{
    panel1_ = MakePanel(this, "Panel1", QRect(406, 568, 134, 30));
    decryptButton_ = MakeButton(panel1_, "DecryptButton", kDecryptCaption, QRect(0, 0, 79, 26));
    closeButton1_ = MakeButton(panel1_, "CloseButton1", kCloseCaption, QRect(81, 0, 50, 26));
    paramsButton1_ = MakeButton(this, "ParamsButton1", kParamsCaption, QRect(859, 571, 60, 20));
    helpButton1_ = MakeButton(this, "HelpButton1", kHelpCaption, QRect(921, 571, 19, 20));
    for (QPushButton* button : {decryptButton_, closeButton1_, paramsButton1_, helpButton1_})
        StyleGradientButton(button, kCaptionColor, 11);
    helpButton1_->setAccessibleName(kHelpName);

    connect(decryptButton_, &QPushButton::clicked, this, &MainWindow::DecryptButtonClick);
    connect(closeButton1_, &QPushButton::clicked, this, &MainWindow::CloseButton1Click);
    connect(paramsButton1_, &QPushButton::clicked, this, &MainWindow::ParamsButton1Click);
    connect(helpButton1_, &QPushButton::clicked, this, &MainWindow::HelpButton1Click);

    // The desktop's keys for help and for closing the window.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            &MainWindow::HelpButton1Click);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this,
            &MainWindow::CloseButton1Click);
}

void MainWindow::BuildStatusPanels()
{
    // WindowFlowUi::ShowStatus replaces this caption with its own on each call.
    messagePanal1_ = MakeStatusPanel(this, "MessagePanal1", kDecryptingPanel, QRect(376, 280, 196, 40),
                                     kFieldTextColor, kStatusYellow);
    // The two colours are passed in the reverse order of the panel above.
    exitMessage1_ = MakeStatusPanel(this, "ExitMessage1", kScrubbingPanel, QRect(375, 279, 196, 40),
                                    kStatusYellow, kFieldTextColor);
    // Raising lifts a panel over the siblings that exist by now, so the work area must already be
    // built for this to put the panels above it. The two rectangles overlap almost entirely, and
    // exitMessage1_, raised last, lies on top.
    messagePanal1_->raise();
    exitMessage1_->raise();
}

} // namespace desk
