#include "window/WorkArea.h"

#include "flows/UndoCopy.h"

#include "platform/SecretClipboard.h"
#include "widgets/Looks.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace desk {

WorkArea::WorkArea(QPlainTextEdit& memo) : memo_(memo) {}

QString WorkArea::Text() const
{
    // The characters as they stand, no-break spaces and line separators
    // (Shift+Enter) included: the field's plain-text view would turn them
    // into spaces and line feeds, and a message must be sealed, sent, saved
    // and kept for undo exactly as shown. Only the blocks' ends become line
    // feeds.
    QString text;
    for (QTextBlock block = memo_.document()->begin(); block.isValid(); block = block.next()) {
        if (block != memo_.document()->begin()) text += u'\n';
        text += block.text();
    }
    return text;
}

void WorkArea::SetText(const QString& text)
{
    memo_.setPlainText(text);
}

void WorkArea::ReplaceTextUndoably(const QString& text)
{
    // Through a cursor, not setPlainText or clear: those drop the history.
    QTextCursor cursor(memo_.document());
    cursor.select(QTextCursor::Document);
    if (text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(text);
    // The caret at the start, as after a whole new text.
    cursor.movePosition(QTextCursor::Start);
    memo_.setTextCursor(cursor);
}

void WorkArea::Focus()
{
    memo_.setFocus();
}

void WorkArea::SetCaret(int position)
{
    QTextCursor cursor = memo_.textCursor();
    // A document always holds one character more than its text (the last
    // paragraph's end).
    cursor.setPosition(std::clamp(position, 0, memo_.document()->characterCount() - 1));
    memo_.setTextCursor(cursor);
}

void WorkArea::MoveTextTo(UndoCopy& undoCopy)
{
    if (memo_.document()->isEmpty()) return;
    undoCopy.Keep(Text());
    memo_.clear();
    memo_.setFocus();
}

void WorkArea::CopyToClipboard()
{
    memo_.selectAll();
    PutSecretTextOnClipboard(memo_.toPlainText());
    QTextCursor cursor = memo_.textCursor();
    cursor.movePosition(QTextCursor::Start);
    memo_.setTextCursor(cursor);
}

bool WorkArea::WordWrap() const
{
    return memo_.lineWrapMode() != QPlainTextEdit::NoWrap;
}

void WorkArea::SetWordWrap(bool wrap)
{
    memo_.setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    SetCaret(kCaretParkPosition);
}

QColor WorkArea::Color() const
{
    return memo_.palette().color(QPalette::Active, QPalette::Base);
}

void WorkArea::SetColor(const QColor& color)
{
    SetFieldBackground(&memo_, color);
}

} // namespace desk
