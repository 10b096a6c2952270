#include "window/MainWindow.h"

#include "armour/ArmourLines.h"
#include "base/DeskError.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/SettingsStore.h"
#include "base/WorkFiles.h"
#include "dialogs/AddPeerDialog.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "flows/DecryptFlow.h"
#include "flows/EncryptFlow.h"
#include "flows/HelpPage.h"
#include "flows/KeyDirectorySteps.h"
#include "flows/UndoCopy.h"
#include "flows/WindowToFile.h"
#include "keys/KeyListSnapshot.h"
#include "platform/SingleInstance.h"
#include "platform/XTestInput.h"
#include "settings/KeyBoxFiles.h"
#include "transfer/TransferGesture.h"
#include "widgets/ClickLabel.h"
#include "widgets/ErrorReport.h"
#include "widgets/Looks.h"
#include "window/KeyBox.h"
#include "window/MousePanel.h"
#include "window/WindowFlowUi.h"
#include "window/WindowTransfer.h"
#include "window/WorkArea.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>
#include <utility>

namespace desk {

const QString MainWindow::kCaption = QStringLiteral("Vexa Box Encryption  v2.0 ");

namespace {

// The tooltip of a key box held read-only because its file was not loaded.
QString NotLoadedTip(const QString& reason)
{
    return reason + QStringLiteral("\nThis key box is read-only: its file was not loaded, so nothing typed "
                                   "here could be stored.");
}

// What ending the program at once does; tests replace it.
std::function<void()>& EndAtOnceFunction()
{
    static std::function<void()> end = [] { std::_Exit(0); };
    return end;
}

const QColor kPanelColor{0xE7, 0xDB, 0xAD};
const QColor kDarkRed{0x80, 0x00, 0x00};
const QColor kDarkerRed{0x40, 0x00, 0x00};
const QColor kYellow{0xFF, 0xFF, 0x00};
// The File button's caption while file mode is on and off.
const QColor kFileModeOnColor{0xFF, 0x00, 0x00};
const QColor kFileModeOffColor{0x00, 0x00, 0x80};
constexpr int kToolbarFontPixels = 9;

// The File button's caption in all its looks (normal, under the mouse,
// pressed): red and bold while file mode is on, navy and plain while off.
void ShowFileModeLook(QPushButton* button)
{
    const bool on = button->isChecked();
    StyleGradientButton(button, on ? kFileModeOnColor : kFileModeOffColor, kToolbarFontPixels, on);
}

QWidget* MakePanel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(geometry);
    return panel;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    StyleGradientButton(button);
    return button;
}

// A pale woven texture for the strip behind the key boxes.
QPixmap StripTexture()
{
    QPixmap pixmap(64, 16);
    pixmap.fill(QColor(0xF1, 0xEC, 0xCB));
    QPainter painter(&pixmap);
    painter.setPen(QColor(0xE9, 0xE2, 0xBA));
    for (int x = -16; x < 64; x += 4)
        painter.drawLine(x, 16, x + 16, 0);
    painter.setPen(QColor(0xF6, 0xF2, 0xDA));
    for (int x = 0; x < 64; x += 8)
        painter.drawLine(x, 0, x + 16, 16);
    return pixmap;
}

// A 16 x 16 arrow icon: into the window (retrieve) or out of it (send).
QPixmap ArrowIcon(bool outward, const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    QPolygonF arrow;
    if (outward)
        arrow << QPointF(2, 6) << QPointF(8, 6) << QPointF(8, 2) << QPointF(14, 8) << QPointF(8, 14)
              << QPointF(8, 10) << QPointF(2, 10);
    else
        arrow << QPointF(14, 6) << QPointF(8, 6) << QPointF(8, 2) << QPointF(2, 8) << QPointF(8, 14)
              << QPointF(8, 10) << QPointF(14, 10);
    painter.drawPolygon(arrow);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1));
    painter.drawRect(outward ? QRectF(0.5, 0.5, 3, 15) : QRectF(12.5, 0.5, 3, 15));
    return pixmap;
}

MousePanel* MakeToolPanel(QWidget* parent, const char* name, const char* iconName, const QString& caption,
                          const QColor& textColor, bool outward, int x)
{
    auto* panel = new MousePanel(caption, parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(x, 0, 82, 19);
    panel->setFont(SansFont(11, true));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    SetBackground(panel, kPanelColor);
    SetTextColor(panel, textColor);
    auto* icon = new QLabel(panel);
    icon->setObjectName(QLatin1String(iconName));
    icon->setGeometry(2, 2, 16, 16);
    icon->setPixmap(ArrowIcon(outward, textColor));
    return panel;
}

QLabel* MakeStatusPanel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                        const QColor& textColor, const QColor& background)
{
    auto* panel = new QLabel(text, parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(geometry);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFont(SansFont(13, true));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    SetBackground(panel, background);
    SetTextColor(panel, textColor);
    panel->hide();
    return panel;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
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
    Relayout();
    memo1_->setFocus();
    ui_ = std::make_unique<WindowFlowUi>(*this, *workArea_, *messagePanal1_, *file1_);
    keyDirectory_ = std::make_unique<KeyDirectorySteps>(*ui_);
    input_ = XTestInput::ForApplication();
    transferWindow_ = std::make_unique<WindowTransfer>(*this);
    transfer_ = std::make_unique<TransferGesture>(*ui_, *transferWindow_, *input_);

    FormCreate();
}

MainWindow::~MainWindow() = default;

void MainWindow::Attach(KeyListDialog& keyList, NewIdentityDialog& newIdentity, AddPeerDialog& addPeer,
                        ParamsDialog& params, MessageBox& messageBox)
{
    keyList_ = &keyList;
    newIdentity_ = &newIdentity;
    addPeer_ = &addPeer;
    params_ = &params;
    ui_->Attach(messageBox, params);
}

FlowUi& MainWindow::Ui()
{
    return *ui_;
}

// ---- layout --------------------------------------------------------------

void MainWindow::BuildKeyStrip()
{
    panel4_ = MakePanel(this, "Panel4", QRect(11, 0, 926, 106));

    image1_ = new QLabel(panel4_);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(0, 17, 925, 79);
    image1_->setPixmap(StripTexture());
    image1_->setScaledContents(true);

    const MainSettings design = MainSettings::Design();
    for (int i = 0; i < kKeyBoxCount; ++i) {
        auto* group = new QGroupBox(design.captions[i], panel4_);
        group->setObjectName(QStringLiteral("GroupBox%1").arg(i + 1));
        group->setFont(SansFont(12, true));
        SetTextColor(group, kCaptionColor);
        group->setFixedSize(kGroupBoxWidth, kGroupBoxHeight);
        group->setVisible(design.visible[i]);
        groupBoxes_[i] = group;

        auto* box = new KeyBox(group);
        box->setObjectName(QStringLiteral("MemoUserPeer%1").arg(i + 1));
        // The key box sits at 4,0 of the group box's client area, under the
        // caption.
        box->setGeometry(6, 20, 173, 78);
        box->setFont(SansFont(12, true));
        SetTextColor(box, kCaptionColor);
        box->SetReadOnlyAsked(design.readOnly[i]);
        // Boxes 1 to 4 show five lines and take no sixth; box 5 scrolls.
        box->SetSwallowEnterOnFifthLine(i < kKeyBoxCount - 1);
        if (i == kKeyBoxCount - 1) box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(box, &KeyBox::pressed, this, [this, box](int line) { MemoUserPeer1MouseDown(box, line); });
        connect(box, &KeyBox::clicked, this, &MainWindow::KeyBoxClicked);
        memoUserPeers_[i] = box;
    }
}

void MainWindow::BuildToolbar()
{
    panel20_ = MakePanel(this, "Panel20", QRect(1, 106, 947, 19));

    clear1_ = MakeButton(panel20_, "Clear1", QStringLiteral("Clear"), QRect(4, 0, 39, 19));
    copy1_ = MakeButton(panel20_, "Copy1", QStringLiteral("Copy"), QRect(44, 0, 39, 19));
    rtnData1_ = MakeButton(panel20_, "RtnData1", QStringLiteral("\u21B6"), QRect(84, 0, 28, 19));
    StyleGradientButton(rtnData1_, kCaptionColor, 14, true);
    rtnData1_->setToolTip(QStringLiteral("Undo last encryption"));
    addQuotePrefix1_ =
        MakeButton(panel20_, "AddQuotePrefix1", QStringLiteral("\u275D"), QRect(113, 0, 28, 19));
    StyleGradientButton(addQuotePrefix1_, kCaptionColor, 13);
    genButton1_ = MakeButton(panel20_, "GenButton1", QStringLiteral("GEN"), QRect(147, 0, 36, 19));
    StyleGradientButton(genButton1_, kDarkRed, 9, false, true);
    addButton1_ = MakeButton(panel20_, "AddButton1", QStringLiteral("Add"), QRect(184, 0, 36, 19));
    dsplyKeys1_ = MakeButton(panel20_, "DsplyKeys1", QStringLiteral("Keys"), QRect(221, 0, 36, 19));
    file1_ = MakeButton(panel20_, "File1", QStringLiteral("File"), QRect(263, 0, 36, 19));
    file1_->setCheckable(true);
    ShowFileModeLook(file1_);
    // Every switch of file mode, by a click or by a flow, runs File1Click.
    connect(file1_, &QPushButton::toggled, this, &MainWindow::File1Click);

    popupMenu3_ = new QMenu(this);
    popupMenu3_->setObjectName(QStringLiteral("PopupMenu3"));
    encryptKeys1_ = popupMenu3_->addAction(QStringLiteral("Encrypt Keys"));
    encryptKeys1_->setObjectName(QStringLiteral("EncryptKeys1"));
    encryptKeys1_->setCheckable(true);
    connect(encryptKeys1_, &QAction::triggered, this, &MainWindow::EncryptKeys1Click);
    dsplyKeys1_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dsplyKeys1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu3_->popup(dsplyKeys1_->mapToGlobal(at)); });

    retrievePanel1_ = MakeToolPanel(panel20_, "RetrievePanel1", "RetrieveImage1",
                                    QStringLiteral("     Retrieve"), kDarkerRed, false, 394);
    sendPanel1_ =
        MakeToolPanel(panel20_, "SendPanel1", "SendImage1", QStringLiteral("     Send"), kDarkRed, true, 480);

    lockCkB1_ = new QCheckBox(panel20_);
    lockCkB1_->setObjectName(QStringLiteral("LockCkB1"));
    lockCkB1_->setGeometry(856, 2, 14, 15);
    lockCkB1_->setToolTip(QStringLiteral("Lock Key Memos"));
    lockCkB1_->setChecked(true);

    label19_ = new ClickLabel(QStringLiteral("Lock"), panel20_);
    label19_->setObjectName(QStringLiteral("Label19"));
    label19_->setGeometry(873, 2, 34, 15);
    label19_->setFont(SansFont(12));
    SetTextColor(label19_, kCaptionColor);

    margin1_ = MakeButton(panel20_, "Margin1", QStringLiteral("\u21A9"), QRect(914, 0, 28, 19));
    StyleGradientButton(margin1_, kCaptionColor, 13, true);
    margin1_->setCheckable(true);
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
    connect(sendPanel1_, &MousePanel::mouseDown, this, &MainWindow::SendPanel1MouseDown);
    connect(sendPanel1_, &MousePanel::mouseUp, this, &MainWindow::SendPanel1MouseUp);
    connect(retrievePanel1_, &MousePanel::mouseDown, this, &MainWindow::RetrievePanel1MouseDown);
    connect(retrievePanel1_, &MousePanel::mouseUp, this, &MainWindow::RetrievePanel1MouseUp);
}

void MainWindow::BuildWorkArea()
{
    memo1_ = new QPlainTextEdit(this);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setGeometry(-1, 126, 948, 438);
    memo1_->setFont(MonoFont(13));
    SetTextColor(memo1_, kFieldTextColor);
    workArea_ = std::make_unique<WorkArea>(*memo1_);
    workArea_->SetColor(kWorkAreaColor);
    memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    popupMenu2_ = new QMenu(this);
    popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    windowToFile1_ = popupMenu2_->addAction(QStringLiteral("Write window to file."));
    windowToFile1_->setObjectName(QStringLiteral("WindowToFile1"));
    connect(windowToFile1_, &QAction::triggered, this, &MainWindow::WindowToFile1Click);
    memo1_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu2_->popup(memo1_->mapToGlobal(at)); });
}

void MainWindow::BuildBottomRow()
{
    panel1_ = MakePanel(this, "Panel1", QRect(406, 568, 134, 30));
    decryptButton_ = MakeButton(panel1_, "DecryptButton", QStringLiteral("Decrypt"), QRect(0, 0, 79, 26));
    closeButton1_ = MakeButton(panel1_, "CloseButton1", QStringLiteral("Close"), QRect(81, 0, 50, 26));
    paramsButton1_ = MakeButton(this, "ParamsButton1", QStringLiteral("Params"), QRect(859, 571, 60, 20));
    helpButton1_ = MakeButton(this, "HelpButton1", QStringLiteral("?"), QRect(921, 571, 19, 20));
    for (QPushButton* button : {decryptButton_, closeButton1_, paramsButton1_, helpButton1_})
        StyleGradientButton(button, kCaptionColor, 11);

    connect(decryptButton_, &QPushButton::clicked, this, &MainWindow::DecryptButtonClick);
    connect(closeButton1_, &QPushButton::clicked, this, &MainWindow::CloseButton1Click);
    connect(paramsButton1_, &QPushButton::clicked, this, &MainWindow::ParamsButton1Click);
    connect(helpButton1_, &QPushButton::clicked, this, &MainWindow::HelpButton1Click);
}

void MainWindow::BuildStatusPanels()
{
    messagePanal1_ = MakeStatusPanel(this, "MessagePanal1", QStringLiteral("Decrypting..."),
                                     QRect(376, 280, 196, 40), kFieldTextColor, kYellow);
    exitMessage1_ = MakeStatusPanel(this, "ExitMessage1", QStringLiteral("Scrubbing work files!"),
                                    QRect(375, 279, 196, 40), kYellow, kFieldTextColor);
    messagePanal1_->raise();
    exitMessage1_->raise();
}

void MainWindow::Relayout()
{
    std::array<bool, kKeyBoxCount> visible{};
    for (int i = 0; i < kKeyBoxCount; ++i)
        visible[i] = !groupBoxes_[i]->isHidden();
    const auto lefts = GroupBoxLefts(visible);
    for (int i = 0; i < kKeyBoxCount; ++i)
        groupBoxes_[i]->move(lefts[i], 0);
}

// ---- settings --------------------------------------------------------------

MainSettings MainWindow::CurrentSettings() const
{
    MainSettings current;
    for (int i = 0; i < kKeyBoxCount; ++i) {
        current.captions[i] = groupBoxes_[i]->title();
        current.visible[i] = !groupBoxes_[i]->isHidden();
        current.readOnly[i] = memoUserPeers_[i]->ReadOnlyAsked();
    }
    current.marginDown = margin1_->isChecked();
    current.memoColor = WorkAreaColor();
    current.wordWrap = workArea_->WordWrap();
    current.encryptKeys = encryptKeys1_->isChecked();
    return current;
}

void MainWindow::ApplySettings(const MainSettings& settings)
{
    for (int i = 0; i < kKeyBoxCount; ++i) {
        groupBoxes_[i]->setTitle(settings.captions[i]);
        groupBoxes_[i]->setVisible(settings.visible[i]);
        memoUserPeers_[i]->SetReadOnlyAsked(settings.readOnly[i]);
    }
    Relayout();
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

void MainWindow::RestoreSettings()
{
    MainSettings restored = CurrentSettings();
    restored.Load(SettingsStore());
    ApplySettings(restored);
}

void MainWindow::SetGroupBoxCaption(int index, const QString& caption)
{
    groupBoxes_[index]->setTitle(caption);
}

void MainWindow::SetGroupBoxVisible(int index, bool visible)
{
    groupBoxes_[index]->setVisible(visible);
    Relayout();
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

void MainWindow::FormCreate()
{
    // Message.txt must be present; only whether it is empty decides on the
    // check, so it is not read (it may hold a large opened message).
    const QString message = ProgramPath(QStringLiteral("Message.txt"));
    const qint64 size = WorkFileSize(message);
    if (size < 0) ReadWorkFile(message); // cannot be opened: raises the error naming the file
    if (size == 0) CheckSingleInstance();
    RestoreSettings();
}

void MainWindow::CheckSingleInstance()
{
    const QString title = QCoreApplication::applicationName();
    instanceLock_ = std::make_unique<SingleInstanceLock>();
    if (instanceLock_->TryAcquire(title)) return;
    // Another instance runs: tell the user and end at once, storing nothing.
    QMessageBox::information(
        nullptr, title,
        QStringLiteral("You can only have one instance of [%1] running at a time.").arg(title.toUpper()));
    std::_Exit(0);
}

bool MainWindow::event(QEvent* e)
{
    if (e->type() == QEvent::Show) closed_ = false;
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate && !firstActivation_) {
        // Run once the activation itself is done, outside its delivery.
        QMetaObject::invokeMethod(this, &MainWindow::FormActivate, Qt::QueuedConnection);
    }
    return handled;
}

void MainWindow::FormActivate()
{
    if (firstActivation_) return;
    firstActivation_ = true;
    if (!RunGuarded(this, [this] { StartUpKeyDirectorySteps(); })) {
        // The key boxes' files may not be there as they should: none is
        // loaded, and none may take edits that could not be stored.
        for (int i = 0; i < kKeyBoxCount; ++i)
            memoUserPeers_[i]->HoldReadOnly(NotLoadedTip(
                QStringLiteral("\"%1\" was not loaded: the key directory steps at start-up failed.")
                    .arg(KeyBoxFilePath(i))));
        return;
    }
    RunGuarded(this, [this] { LoadKeyBoxes(); });
}

void MainWindow::StartUpKeyDirectorySteps()
{
    switch (keyDirectory_->AtStartUp(encryptKeys1_->isChecked())) {
    case KeyDirectorySteps::StartUp::Continue:
        return;
    case KeyDirectorySteps::StartUp::UncheckSaveAndEndAtOnce:
        encryptKeys1_->setChecked(false);
        RunGuarded(this, [this] { SaveSettings(); });
        break;
    case KeyDirectorySteps::StartUp::EndAtOnce:
        break;
    }
    EndAtOnce();
}

void MainWindow::SetEndAtOnce(std::function<void()> end)
{
    EndAtOnceFunction() = end ? std::move(end) : [] { std::_Exit(0); };
}

void MainWindow::EndAtOnce()
{
    keyDirectory_->ForgetPassword();
    EndAtOnceFunction()();
}

void MainWindow::LoadKeyBoxes()
{
    QStringList failures;
    for (int i = 0; i < kKeyBoxCount; ++i) {
        try {
            memoUserPeers_[i]->setPlainText(ReadKeyBoxFile(KeyBoxFilePath(i)).join(QLatin1Char('\n')));
            keyBoxLoaded_[i] = true;
        } catch (const DeskError& error) {
            memoUserPeers_[i]->HoldReadOnly(NotLoadedTip(error.Message()));
            failures << error.Message();
        }
    }
    if (!failures.isEmpty()) throw DeskError(failures.join(QLatin1Char('\n')));
}

// ---- close -------------------------------------------------------------------

void MainWindow::EndSession()
{
    if (closing_) {
        sessionEndPending_ = true;
        return;
    }
    // A close that went through already stored and scrubbed everything.
    if (!closed_) {
        closeStart_ = CloseStart::BySessionEnd;
        close();
        closeStart_ = CloseStart::ByUser;
    }
    emit sessionEnded();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->ignore();
        return;
    }
    closing_ = true;
    const bool mayClose = FormCloseQuery(closeStart_);
    closing_ = false;
    closed_ = mayClose;
    event->setAccepted(mayClose);
    // A session's end that came during a user's close: refused, the close
    // runs again as the session's; accepted, the program ends as it asked.
    if (std::exchange(sessionEndPending_, false) && closeStart_ == CloseStart::ByUser)
        QMetaObject::invokeMethod(this, mayClose ? &MainWindow::sessionEnded : &MainWindow::EndSession,
                                  Qt::QueuedConnection);
}

bool MainWindow::FormCloseQuery(CloseStart start)
{
    // Nobody may be there to answer at a session's end: reports close by
    // themselves.
    ui_->SetUnattended(start == CloseStart::BySessionEnd);
    const bool done = RunClose(*ui_, start,
                               CloseSteps{
                                   .saveSettings = [this] { SaveSettings(); },
                                   .storeKeyBoxes = [this] { WriteKeyBoxes(); },
                                   .keyDirectory = [this] { CloseKeyDirectoryStep(); },
                                   .showExitMessage = [this] { ShowExitMessage(); },
                                   .scrubWorkFiles = [this] { ScrubWorkFiles(); },
                               });
    ui_->SetUnattended(false);
    if (!done) exitMessage1_->hide();
    return done;
}

void MainWindow::WriteKeyBoxes()
{
    for (int i = 0; i < kKeyBoxCount; ++i) {
        // A box whose file could not be read holds nothing of it; writing it
        // would wipe that file.
        if (!keyBoxLoaded_[i]) continue;
        WriteKeyBoxFile(KeyBoxFilePath(i), KeyBoxLines(memoUserPeers_[i]->toPlainText()));
    }
}

void MainWindow::CloseKeyDirectoryStep()
{
    // A cancelled prompt unchecks the item; the settings written at the end
    // of the close keep that.
    if (keyDirectory_->AtClose(encryptKeys1_->isChecked()) == KeyDirectorySteps::Close::Uncheck)
        encryptKeys1_->setChecked(false);
}

void MainWindow::ShowExitMessage()
{
    exitMessage1_->show();
    exitMessage1_->raise();
    exitMessage1_->repaint();
    // One pass so the panel is drawn; user input waits until the close is
    // over, so no second close can start inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::ScrubWorkFiles()
{
    ScrubWorkFilesAtClose();
}

// ---- key boxes ---------------------------------------------------------------

void MainWindow::LockKeyBoxes(bool locked)
{
    const QColor background = locked ? QApplication::palette(memoUserPeers_[0]).color(QPalette::Base)
                                     : QApplication::palette().color(QPalette::Midlight);
    for (KeyBox* box : memoUserPeers_) {
        SetFieldBackground(box, background);
        box->SetReadOnlyAsked(locked);
    }
    keyBoxClicksBound_ = locked;
    if (locked) workArea_->Focus();
}

// ---- handlers ----------------------------------------------------------------

void MainWindow::ClearWorkArea1Click()
{
    QString cleared;
    workArea_->MoveTextTo(cleared);
    if (!cleared.isEmpty()) undoCopy_.Keep(cleared);
}

void MainWindow::Clipboard1Click()
{
    workArea_->CopyToClipboard();
}

void MainWindow::LockCkB1Change()
{
    LockKeyBoxes(lockCkB1_->isChecked());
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
    ShowFileModeLook(file1_);
    workArea_->SetCaret(WorkArea::kCaretParkPosition);
}

void MainWindow::AddQuotePrefix1Click()
{
    workArea_->SetText(JoinLines(AddQuotePrefix(TextLines(workArea_->Text()))));
}

void MainWindow::DecryptButtonClick()
{
    RunGuarded(this, [this] { DecryptFlow(Ui()).Run(); });
}

void MainWindow::ListKeys1Click()
{
    RunGuarded(this, [this] { keyList_->ShowListing(TakeKeyListSnapshot); });
}

void MainWindow::AddButton1Click()
{
    addPeer_->exec();
}

void MainWindow::GenButton1Click()
{
    newIdentity_->exec();
}

void MainWindow::ParamsButton1Click()
{
    params_->exec();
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
    keyDirectory_->ForgetPassword();
}

void MainWindow::MemoUserPeer1Click()
{
    RunGuarded(this, [this] { EncryptFlow(Ui(), undoCopy_).Run(PressedKeyLine()); });
}

QString MainWindow::PressedKeyLine() const
{
    return lastPress_.box != nullptr ? lastPress_.box->LineText(lastPress_.line) : QString();
}

void MainWindow::MemoUserPeer1MouseDown(KeyBox* box, int line)
{
    lastPress_ = KeyBoxPress{box, line};
}

void MainWindow::KeyBoxClicked()
{
    if (keyBoxClicksBound_) MemoUserPeer1Click();
}

// ---- work-area tools ----------------------------------------------------------

void MainWindow::RtnData1Click()
{
    undoCopy_.Restore(Ui());
}

void MainWindow::WindowToFile1Click()
{
    RunGuarded(this, [this] { WriteWindowToFile(Ui()); });
}

void MainWindow::SendPanel1MouseDown(Qt::MouseButton button)
{
    transfer_->Press(TransferPanel::Send, button);
}

void MainWindow::SendPanel1MouseUp(Qt::MouseButton button, const QPoint& at)
{
    RunGuarded(this, [&] { transfer_->Release(TransferPanel::Send, button, at); });
}

void MainWindow::RetrievePanel1MouseDown(Qt::MouseButton button)
{
    transfer_->Press(TransferPanel::Retrieve, button);
}

void MainWindow::RetrievePanel1MouseUp(Qt::MouseButton button, const QPoint& at)
{
    RunGuarded(this, [&] { transfer_->Release(TransferPanel::Retrieve, button, at); });
}

} // namespace desk
