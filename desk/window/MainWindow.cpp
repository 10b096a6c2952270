#include "window/MainWindow.h"

#include "dialogs/AddPeerDialog.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "flows/DeskError.h"
#include "flows/ProgramDir.h"
#include "flows/Runner.h"
#include "flows/SettingsStore.h"
#include "flows/WorkFiles.h"
#include "platform/SingleInstance.h"
#include "widgets/ClickLabel.h"
#include "widgets/ErrorReport.h"
#include "window/KeyBox.h"
#include "flows/KeyBoxFiles.h"
#include "widgets/Looks.h"
#include "flows/ScrubFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <cstdlib>

namespace desk {

TForm1* Form1 = nullptr;

const QString TForm1::kCaption = QStringLiteral("Vexa Box Encryption  v2.0 ");

namespace {

// Work and command files that may hold message text, sealed bytes or key
// names; each is overwritten and left empty when the window closes.
const char* const kScrubbedAtClose[] = {
    "EncodeMessageOut0.txt", "EncodeMessageOut64.txt", "ListKeys.txt",
    "MessageIn.txt",         "MessageOut.txt",         "SealIn.txt",
    "sealout.txt",           "System/xaddpeer.bat",    "System/xcreate.bat",
    "System/xreceive.bat",   "System/xseal.bat",
};
constexpr int kScrubPasses = 3;
// The caret goes here after a word-wrap change (the end of shorter texts).
constexpr int kCaretParkPosition = 65000;

const QColor kPanelColor{0xE7, 0xDB, 0xAD};
const QColor kDarkRed{0x80, 0x00, 0x00};
const QColor kDarkerRed{0x40, 0x00, 0x00};
const QColor kYellow{0xFF, 0xFF, 0x00};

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

QPlainTextEdit* MakeHiddenHolder(QWidget* parent, const char* name)
{
    auto* holder = new QPlainTextEdit(parent);
    holder->setObjectName(QLatin1String(name));
    holder->setUndoRedoEnabled(false);
    holder->hide();
    return holder;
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

QLabel* MakeToolPanel(QWidget* parent, const char* name, const char* iconName, const QString& caption,
                      const QColor& textColor, bool outward, int x)
{
    auto* panel = new QLabel(caption, parent);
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

void SetBase(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, color);
    widget->setPalette(palette);
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent)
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

    BuildHiddenHolders();
    BuildKeyStrip();
    BuildToolbar();
    BuildWorkArea();
    BuildBottomRow();
    BuildStatusPanels();
    Relayout();
    Memo1->setFocus();

    FormCreate();
}

TForm1::~TForm1() = default;

// ---- layout --------------------------------------------------------------

void TForm1::BuildHiddenHolders()
{
    // ListBox1 lies behind the work area; it is only a container of names.
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(20, 200, 120, 80);
    ListBox1->hide();
    Memo2 = MakeHiddenHolder(this, "Memo2");
    Memo3 = MakeHiddenHolder(this, "Memo3");
    Memo4 = MakeHiddenHolder(this, "Memo4");
}

void TForm1::BuildKeyStrip()
{
    Panel4 = MakePanel(this, "Panel4", QRect(11, 0, 926, 106));

    Image1 = new QLabel(Panel4);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 17, 925, 79);
    Image1->setPixmap(StripTexture());
    Image1->setScaledContents(true);

    const MainSettings design = MainSettings::Design();
    for (int i = 0; i < kKeyBoxCount; ++i) {
        auto* group = new QGroupBox(design.captions[i], Panel4);
        group->setObjectName(QStringLiteral("GroupBox%1").arg(i + 1));
        group->setFont(SansFont(12, true));
        SetTextColor(group, kCaptionColor);
        group->setFixedSize(kGroupBoxWidth, kGroupBoxHeight);
        group->setVisible(design.visible[i]);
        GroupBoxes[i] = group;

        auto* box = new KeyBox(group);
        box->setObjectName(QStringLiteral("MemoUserPeer%1").arg(i + 1));
        // The key box sits at 4,0 of the group box's client area, under the
        // caption.
        box->setGeometry(6, 20, 173, 78);
        box->setFont(SansFont(12, true));
        SetTextColor(box, kCaptionColor);
        box->setReadOnly(design.readOnly[i]);
        // Boxes 1 to 4 show five lines and take no sixth; box 5 scrolls.
        box->SetSwallowEnterOnFifthLine(i < kKeyBoxCount - 1);
        if (i == kKeyBoxCount - 1) box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(box, &KeyBox::pressed, this, [this, box](int line) { KeyBoxPressed(box, line); });
        connect(box, &KeyBox::clicked, this, &TForm1::KeyBoxClicked);
        MemoUserPeers[i] = box;
    }
}

void TForm1::BuildToolbar()
{
    Panel20 = MakePanel(this, "Panel20", QRect(1, 106, 947, 19));

    Clear1 = MakeButton(Panel20, "Clear1", QStringLiteral("Clear"), QRect(4, 0, 39, 19));
    Copy1 = MakeButton(Panel20, "Copy1", QStringLiteral("Copy"), QRect(44, 0, 39, 19));
    RtnData1 = MakeButton(Panel20, "RtnData1", QStringLiteral("\u21B6"), QRect(84, 0, 28, 19));
    StyleGradientButton(RtnData1, kCaptionColor, 14, true);
    AddQuotePrefix1 = MakeButton(Panel20, "AddQuotePrefix1", QStringLiteral("\u275D"), QRect(113, 0, 28, 19));
    StyleGradientButton(AddQuotePrefix1, kCaptionColor, 13);
    GenButton1 = MakeButton(Panel20, "GenButton1", QStringLiteral("GEN"), QRect(147, 0, 36, 19));
    StyleGradientButton(GenButton1, kDarkRed, 9, false, true);
    AddButton1 = MakeButton(Panel20, "AddButton1", QStringLiteral("Add"), QRect(184, 0, 36, 19));
    DsplyKeys1 = MakeButton(Panel20, "DsplyKeys1", QStringLiteral("Keys"), QRect(221, 0, 36, 19));
    File1 = MakeButton(Panel20, "File1", QStringLiteral("File"), QRect(263, 0, 36, 19));
    File1->setCheckable(true);

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    EncryptKeys1 = PopupMenu3->addAction(QStringLiteral("Encrypt Keys"));
    EncryptKeys1->setObjectName(QStringLiteral("EncryptKeys1"));
    EncryptKeys1->setCheckable(true);
    DsplyKeys1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DsplyKeys1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu3->popup(DsplyKeys1->mapToGlobal(at)); });

    RetrievePanel1 = MakeToolPanel(Panel20, "RetrievePanel1", "RetrieveImage1",
                                   QStringLiteral("     Retrieve"), kDarkerRed, false, 394);
    SendPanel1 =
        MakeToolPanel(Panel20, "SendPanel1", "SendImage1", QStringLiteral("     Send"), kDarkRed, true, 480);

    LockCkB1 = new QCheckBox(Panel20);
    LockCkB1->setObjectName(QStringLiteral("LockCkB1"));
    LockCkB1->setGeometry(856, 2, 14, 15);
    LockCkB1->setToolTip(QStringLiteral("Lock Key Memos"));
    LockCkB1->setChecked(true);

    Label19 = new ClickLabel(QStringLiteral("Lock"), Panel20);
    Label19->setObjectName(QStringLiteral("Label19"));
    Label19->setGeometry(873, 2, 34, 15);
    Label19->setFont(SansFont(12));
    SetTextColor(Label19, kCaptionColor);

    Margin1 = MakeButton(Panel20, "Margin1", QStringLiteral("\u21A9"), QRect(914, 0, 28, 19));
    StyleGradientButton(Margin1, kCaptionColor, 13, true);
    Margin1->setCheckable(true);
    Margin1->setChecked(true);

    connect(Clear1, &QPushButton::clicked, this, &TForm1::ClearWorkArea1Click);
    connect(Copy1, &QPushButton::clicked, this, &TForm1::Clipboard1Click);
    connect(GenButton1, &QPushButton::clicked, this, &TForm1::GenButton1Click);
    connect(AddButton1, &QPushButton::clicked, this, &TForm1::AddButton1Click);
    connect(DsplyKeys1, &QPushButton::clicked, this, &TForm1::ListKeys1Click);
    connect(LockCkB1, &QCheckBox::toggled, this, &TForm1::LockCkB1Change);
    connect(Label19, &ClickLabel::clicked, this, &TForm1::Label19Click);
    connect(Margin1, &QPushButton::clicked, this, &TForm1::Margin1Click);
}

void TForm1::BuildWorkArea()
{
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(-1, 126, 948, 438);
    Memo1->setFont(MonoFont(13));
    SetTextColor(Memo1, kFieldTextColor);
    SetBase(Memo1, kWorkAreaColor);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    WindowToFile1 = PopupMenu2->addAction(QStringLiteral("Write window to file."));
    WindowToFile1->setObjectName(QStringLiteral("WindowToFile1"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(Memo1->mapToGlobal(at)); });
}

void TForm1::BuildBottomRow()
{
    Panel1 = MakePanel(this, "Panel1", QRect(406, 568, 134, 30));
    DecryptButton = MakeButton(Panel1, "DecryptButton", QStringLiteral("Decrypt"), QRect(0, 0, 79, 26));
    CloseButton1 = MakeButton(Panel1, "CloseButton1", QStringLiteral("Close"), QRect(81, 0, 50, 26));
    ParamsButton1 = MakeButton(this, "ParamsButton1", QStringLiteral("Params"), QRect(859, 571, 60, 20));
    HelpButton1 = MakeButton(this, "HelpButton1", QStringLiteral("?"), QRect(921, 571, 19, 20));
    for (QPushButton* button : {DecryptButton, CloseButton1, ParamsButton1, HelpButton1})
        StyleGradientButton(button, kCaptionColor, 11);

    connect(CloseButton1, &QPushButton::clicked, this, &TForm1::CloseButton1Click);
    connect(ParamsButton1, &QPushButton::clicked, this, &TForm1::ParamsButton1Click);
    connect(HelpButton1, &QPushButton::clicked, this, &TForm1::HelpButton1Click);
}

void TForm1::BuildStatusPanels()
{
    MessagePanal1 = MakeStatusPanel(this, "MessagePanal1", QStringLiteral("Decrypting..."),
                                    QRect(376, 280, 196, 40), kFieldTextColor, kYellow);
    ExitMessage1 = MakeStatusPanel(this, "ExitMessage1", QStringLiteral("Scrubbing work files!"),
                                   QRect(375, 279, 196, 40), kYellow, kFieldTextColor);
    MessagePanal1->raise();
    ExitMessage1->raise();
}

void TForm1::Relayout()
{
    std::array<bool, kKeyBoxCount> visible{};
    for (int i = 0; i < kKeyBoxCount; ++i)
        visible[i] = !GroupBoxes[i]->isHidden();
    const auto lefts = GroupBoxLefts(visible);
    for (int i = 0; i < kKeyBoxCount; ++i)
        GroupBoxes[i]->move(lefts[i], 0);
}

// ---- settings --------------------------------------------------------------

MainSettings TForm1::CurrentSettings() const
{
    MainSettings current;
    for (int i = 0; i < kKeyBoxCount; ++i) {
        current.captions[i] = GroupBoxes[i]->title();
        current.visible[i] = !GroupBoxes[i]->isHidden();
        current.readOnly[i] = MemoUserPeers[i]->isReadOnly();
    }
    current.marginDown = Margin1->isChecked();
    current.memoColor = WorkAreaColor();
    current.wordWrap = Memo1->lineWrapMode() != QPlainTextEdit::NoWrap;
    current.encryptKeys = EncryptKeys1->isChecked();
    return current;
}

void TForm1::ApplySettings(const MainSettings& settings)
{
    for (int i = 0; i < kKeyBoxCount; ++i) {
        GroupBoxes[i]->setTitle(settings.captions[i]);
        GroupBoxes[i]->setVisible(settings.visible[i]);
        MemoUserPeers[i]->setReadOnly(settings.readOnly[i]);
    }
    Relayout();
    Margin1->setChecked(settings.marginDown);
    SetWorkAreaColor(settings.memoColor);
    Memo1->setLineWrapMode(settings.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    EncryptKeys1->setChecked(settings.encryptKeys);
}

void TForm1::SaveSettings()
{
    SettingsStore store;
    CurrentSettings().Save(store);
    store.Commit();
}

void TForm1::RestoreSettings()
{
    MainSettings restored = CurrentSettings();
    restored.Load(SettingsStore());
    ApplySettings(restored);
}

void TForm1::SetGroupBoxCaption(int index, const QString& caption)
{
    GroupBoxes[index]->setTitle(caption);
}

void TForm1::SetGroupBoxVisible(int index, bool visible)
{
    GroupBoxes[index]->setVisible(visible);
    Relayout();
}

void TForm1::SetWorkAreaColor(const QColor& color)
{
    SetBase(Memo1, color);
}

QColor TForm1::WorkAreaColor() const
{
    return Memo1->palette().color(QPalette::Active, QPalette::Base);
}

// ---- creation and activation -------------------------------------------------

void TForm1::FormCreate()
{
    // Message.txt must be present; only whether it is empty decides on the
    // check, so it is not read (it may hold a large opened message).
    const QString message = ProgramPath(QStringLiteral("Message.txt"));
    const qint64 size = WorkFileSize(message);
    if (size < 0) ReadWorkFile(message); // cannot be opened: raises the error naming the file
    if (size == 0) CheckSingleInstance();
    RestoreSettings();
}

void TForm1::CheckSingleInstance()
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

bool TForm1::event(QEvent* e)
{
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate && !firstActivation_) {
        // Run once the activation itself is done, outside its delivery.
        QMetaObject::invokeMethod(this, &TForm1::FormActivate, Qt::QueuedConnection);
    }
    return handled;
}

void TForm1::FormActivate()
{
    if (firstActivation_) return;
    firstActivation_ = true;
    RunGuarded(this, [this] {
        StartUpKeyDirectorySteps();
        LoadKeyBoxes();
    });
}

void TForm1::StartUpKeyDirectorySteps()
{
    // KEY ARCHIVE STEPS AT START-UP go here: the unclean-end check and, while
    // EncryptKeys1 is checked, the password prompt and the unsealing of the
    // key directory. Each may end the program at once (exit code 0).
}

void TForm1::LoadKeyBoxes()
{
    for (int i = 0; i < kKeyBoxCount; ++i) {
        MemoUserPeers[i]->setPlainText(ReadKeyBoxFile(KeyBoxFilePath(i)).join(QLatin1Char('\n')));
        keyBoxLoaded_[i] = true;
    }
}

// ---- close -------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->ignore();
        return;
    }
    closing_ = true;
    const bool mayClose = FormCloseQuery();
    closing_ = false;
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

bool TForm1::FormCloseQuery()
{
    const bool done = RunGuarded(this, [this] {
        SaveSettings();
        WriteKeyBoxes();
        CloseKeyDirectoryStep();
        ShowExitMessage();
        ScrubWorkFiles();
        // Once more, so a setting changed by the key directory step is what
        // the next start reads.
        SaveSettings();
    });
    if (!done) ExitMessage1->hide();
    return done;
}

void TForm1::WriteKeyBoxes()
{
    for (int i = 0; i < kKeyBoxCount; ++i) {
        // A box whose file could not be read holds nothing of it; writing it
        // would wipe that file.
        if (!keyBoxLoaded_[i]) continue;
        WriteKeyBoxFile(KeyBoxFilePath(i), KeyBoxLines(MemoUserPeers[i]->toPlainText()));
    }
}

void TForm1::CloseKeyDirectoryStep()
{
    // KEY ARCHIVE STEP AT THE CLOSE goes here: while EncryptKeys1 is checked,
    // the sealing of the key directory (with a password prompt when no
    // password is remembered).
}

void TForm1::ShowExitMessage()
{
    ExitMessage1->show();
    ExitMessage1->raise();
    ExitMessage1->repaint();
    // One pass so the panel is drawn; user input waits until the close is
    // over, so no second close can start inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::ScrubWorkFiles()
{
    for (const char* name : kScrubbedAtClose)
        ScrubFile(ProgramPath(QLatin1String(name)), kScrubPasses);
}

// ---- handlers ----------------------------------------------------------------

void TForm1::ClearWorkArea1Click()
{
    if (Memo1->document()->isEmpty()) return;
    Memo3->setPlainText(Memo1->toPlainText());
    Memo1->clear();
    Memo1->setFocus();
}

void TForm1::Clipboard1Click()
{
    Memo1->selectAll();
    Memo1->copy();
    QTextCursor cursor = Memo1->textCursor();
    cursor.movePosition(QTextCursor::Start);
    Memo1->setTextCursor(cursor);
}

void TForm1::LockCkB1Change()
{
    const bool locked = LockCkB1->isChecked();
    const QColor background = locked ? QApplication::palette(MemoUserPeers[0]).color(QPalette::Base)
                                     : QApplication::palette().color(QPalette::Midlight);
    for (KeyBox* box : MemoUserPeers) {
        SetBase(box, background);
        box->setReadOnly(locked);
    }
    keyBoxClicksBound_ = locked;
    if (locked) Memo1->setFocus();
}

void TForm1::Label19Click()
{
    LockCkB1->toggle();
}

void TForm1::Margin1Click()
{
    const bool wrap = Margin1->isChecked();
    Memo1->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    QTextCursor cursor = Memo1->textCursor();
    cursor.setPosition(std::min(kCaretParkPosition, Memo1->document()->characterCount() - 1));
    Memo1->setTextCursor(cursor);
}

void TForm1::ListKeys1Click()
{
    if (Form2 == nullptr) return;
    Form2->Memo1->clear();
    const bool loaded = RunGuarded(this, [] {
        RunKeyList();
        const QStringList lines = ReadLines(ProgramPath(QStringLiteral("ListKeys.txt")));
        Form2->Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    });
    if (loaded) Form2->exec();
}

void TForm1::AddButton1Click()
{
    if (Form4 != nullptr) Form4->exec();
}

void TForm1::GenButton1Click()
{
    if (Form3 != nullptr) Form3->exec();
}

void TForm1::ParamsButton1Click()
{
    if (Form5 != nullptr) Form5->exec();
}

void TForm1::HelpButton1Click()
{
    RunGuarded(this,
               [] { RunHidden(QStringLiteral("Quiet.exe"), ProgramPath(QStringLiteral("Help/Help.html"))); });
}

void TForm1::CloseButton1Click()
{
    close();
}

void TForm1::MemoUserPeer1Click()
{
    // The encrypt flow: seal the work area (or a chosen file) for the pairing
    // on the line recorded in lastPress_. Comes with the encrypt flow.
}

void TForm1::KeyBoxPressed(KeyBox* box, int line)
{
    lastPress_ = KeyBoxPress{box, line};
}

void TForm1::KeyBoxClicked()
{
    if (keyBoxClicksBound_) MemoUserPeer1Click();
}

} // namespace desk
