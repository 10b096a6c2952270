#include "window/KeyBox.h"

#include "widgets/Controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>

namespace desk {

namespace {

constexpr int kLastEnterLine = 4;

bool IsEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

KeyBox::KeyBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LetCtrlTabMoveFocus(this);
}

int KeyBox::CaretLine() const
{
    return textCursor().blockNumber();
}

QString KeyBox::LineText(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line);
    return block.isValid() ? block.text() : QString();
}

void KeyBox::SetReadOnlyAsked(bool readOnly)
{
    readOnlyAsked_ = readOnly;
    // With held_ true, a request for false is stored yet the box stays read-only: false || true is
    // true.
    setReadOnly(readOnly || held_);
}

void KeyBox::HoldReadOnly(const QString& why)
{
    held_ = true;
    setReadOnly(true);
    setToolTip(why);
}

void KeyBox::keyPressEvent(QKeyEvent* event)
{
    if (IsEnter(event)) {
        if (swallowEnterOnFifthLine_ && CaretLine() == kLastEnterLine) {
            event->accept();
            return;
        }
        // Shift+Enter would insert a soft line break inside one line; every
        // Enter starts a new line of its own, as the box's files hold them.
        if (event->modifiers() & Qt::ShiftModifier) {
            QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                            event->text(), event->isAutoRepeat(), ushort(event->count()));
            QPlainTextEdit::keyPressEvent(&plain);
            // The base class handled the copy, so its verdict is carried back to the event the
            // caller holds.
            event->setAccepted(plain.isAccepted());
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void KeyBox::mousePressEvent(QMouseEvent* event)
{
    QPlainTextEdit::mousePressEvent(event);
    // The second press of a double click comes as a double-click event instead, so its release
    // finds the flag false and clicked is emitted once.
    leftPressInside_ = event->button() == Qt::LeftButton;
    emit pressed(CaretLine());
}

void KeyBox::mouseReleaseEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    const bool click = leftPressInside_ && event->button() == Qt::LeftButton &&
                       viewport()->rect().contains(event->position().toPoint());
    leftPressInside_ = false;
    if (click) emit clicked();
}

} // namespace desk
