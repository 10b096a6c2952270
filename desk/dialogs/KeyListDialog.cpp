/*
 * Shows the key listing as read-only text, one row per line, and turns mouse clicks and menu
 * choices into calls on KeyListCommands. ShowListing gives the same listing to the text field and
 * to the commands object, so a clicked line is passed on simply as its block number. The commands
 * answer with an optional text or line number, which PutOnClipboard and RemoveLine apply to the
 * widgets; an answer without a value changes nothing. SetUi creates the commands object and has to
 * run before a menu item is used.
 */
#include "dialogs/KeyListDialog.h"

#include "base/CaptionTexts.h"
#include "dialogs/DialogTexts.h"
#include "flows/KeyListCommands.h"
#include "settings/MainSettings.h"
#include "widgets/Controls.h"
#include "widgets/ErrorReport.h"
#include "widgets/Looks.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

namespace desk {

KeyListDialog::KeyListDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    SetUpFixedDialog(this, kKeyListTitle, 800, 295);

    label5_ = MakeLabel(this, QStringLiteral("Label5"), kKeyringListLabel, 7, 5, SansFont(12), kCaptionColor);

    // Created before Memo1, so it lies behind it.
    edit1_ = new QLineEdit(this);
    edit1_->setObjectName(QStringLiteral("Edit1"));
    edit1_->setGeometry(89, 212, 140, 23);
    edit1_->setFocusPolicy(Qt::NoFocus);
    edit1_->setAccessibleName(kCopiedFieldName);

    memo1_ = new QPlainTextEdit(this);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setAccessibleName(NameFromLabel(kKeyringListLabel));
    memo1_->setGeometry(7, 23, 787, 247);
    memo1_->setReadOnly(true);
    memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1_->setFocusPolicy(Qt::ClickFocus);
    memo1_->setFont(MonoFont(13));
    SetTextColor(memo1_, kFieldTextColor);
    // Edits a copy of the field's current palette, so that only the background role changes and
    // the other colours stay as set so far.
    QPalette palette = memo1_->palette();
    palette.setColor(QPalette::Base, kWorkAreaColor);
    memo1_->setPalette(palette);
    // A read-only field shows no caret by itself; the clicked line holds it.
    memo1_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo1_->viewport()->installEventFilter(this);
    LetCtrlTabMoveFocus(memo1_);

    popupMenu1_ = new QMenu(memo1_);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    // One row per menu item, in menu order. A further item needs a row here and a handler without
    // parameters; the loop below creates the action, names it and connects it.
    const struct {
        const char* name;
        const QString* caption;
        void (KeyListDialog::*handler)();
    } items[] = {
        {"CopyName1", &kCopyNameItem, &KeyListDialog::CopyName1Click},
        {"CopyPublicKey1", &kCopyPublicKeyItem, &KeyListDialog::CopyPublicKey1Click},
        {"DeleteKey1", &kDeleteKeyItem, &KeyListDialog::DeleteKey1Click},
    };
    for (const auto& item : items) {
        QAction* action = popupMenu1_->addAction(*item.caption);
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, item.handler);
    }
    // A right click opens the menu and leaves the caret where it is.
    memo1_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, as for every scroll area, so it is mapped
    // through the viewport and not through memo1_ itself. popup() returns at once; the chosen
    // action fires its handler later.
    connect(memo1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu1_->popup(memo1_->viewport()->mapToGlobal(at)); });

    keyListClose1_ =
        MakeButton(this, QStringLiteral("KeyListClose1"), kCloseCaption, QRect(371, 275, 58, 17));
    connect(keyListClose1_, &QPushButton::clicked, this, &QDialog::close);

    panel1_ = new QFrame(this);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setGeometry(525, 275, 24, 16);
    panel1_->setFrameShape(QFrame::NoFrame);
    panel1_->setFocusPolicy(Qt::ClickFocus);
    // The list has the focus at every opening (its keys scroll it); Enter closes.
    keyListClose1_->setDefault(true);
    FocusFirstOnShow(this, memo1_);
}

// Defined here because the header only forward-declares KeyListCommands, and unique_ptr needs the
// complete type to delete it.
KeyListDialog::~KeyListDialog() = default;

void KeyListDialog::SetUi(FlowUi& ui)
{
    commands_ = std::make_unique<KeyListCommands>(ui);
}

void KeyListDialog::ShowListing(const std::function<KeyListing()>& takeListing)
{
    memo1_->clear();
    const KeyListing listing = takeListing();
    const QStringList lines = listing.Lines();
    // Reached only when takeListing has returned. If it throws, the commands object still holds
    // the listing from the previous opening while the field is already empty.
    if (commands_) commands_->SetListing(listing);
    // The list ends with the listing's last line end: an empty line stands
    // below the last row.
    memo1_->setPlainText(lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n');
    // Blocks in its own event loop until the dialog closes, so the text and the commands object
    // must both be ready before this call.
    exec();
}

bool KeyListDialog::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

// The filter sits on the viewport because a scroll area's mouse events go there first. It only
// observes: the event continues to the text field, which still does its own selection handling.
bool KeyListDialog::eventFilter(QObject* watched, QEvent* e)
{
    // The caret has moved with the press; the click ends with the release.
    if (watched == memo1_->viewport() && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        Memo1Click();
    return QDialog::eventFilter(watched, e);
}

void KeyListDialog::FormActivate()
{
    if (commands_) commands_->Activate();
}

void KeyListDialog::Memo1Click()
{
    // With wrapping off and one block per row, the block number is the zero-based row in the
    // listing text.
    if (commands_) commands_->ClickLine(memo1_->textCursor().blockNumber());
}

void KeyListDialog::CopyName1Click()
{
    RunGuarded(this, [this] { PutOnClipboard(commands_->CopyName()); });
}

void KeyListDialog::CopyPublicKey1Click()
{
    RunGuarded(this, [this] { PutOnClipboard(commands_->CopyPublicKey()); });
}

void KeyListDialog::DeleteKey1Click()
{
    RunGuarded(this, [this] { RemoveLine(commands_->DeleteKey()); });
}

// No value and an empty text differ: without a value nothing is touched, while an empty text still
// clears Edit1 and moves the focus, leaving the clipboard as it was.
void KeyListDialog::PutOnClipboard(const std::optional<QString>& text)
{
    if (!text) return;
    edit1_->setText(*text);
    // Exactly the text, as plain text on the clipboard; nothing for none.
    if (!text->isEmpty()) QGuiApplication::clipboard()->setText(*text, QClipboard::Clipboard);
    edit1_->setCursorPosition(0);
    panel1_->setFocus();
}

void KeyListDialog::RemoveLine(const std::optional<int>& line)
{
    if (!line) return;
    const QTextBlock block = memo1_->document()->findBlockByNumber(*line);
    if (!block.isValid()) return;
    // The line with the line end before it (a row is never line 0).
    QTextCursor cursor(memo1_->document());
    cursor.setPosition(block.position() - 1);
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

} // namespace desk
