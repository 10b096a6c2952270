// The main window's work area (Memo1) and what the window's handlers and
// the flows do with it: its text, caret, focus, colour and word wrap,
// clearing into the undo copy, copying to the clipboard.
#pragma once

#include <QColor>
#include <QString>

class QPlainTextEdit;

namespace desk {

class UndoCopy;

class WorkArea {
public:
    // The caret goes here after a word-wrap or file-mode change: the end of
    // any shorter text.
    static constexpr int kCaretParkPosition = 65000;

    explicit WorkArea(QPlainTextEdit& memo);

    QString Text() const;
    void SetText(const QString& text);
    // Replaces the whole text as one edit in the field's own history, so
    // one Ctrl+Z brings back what was there (the undo button's restoring,
    // the emptying before anything was kept included).
    void ReplaceTextUndoably(const QString& text);
    void Focus();
    // Caret to a character position, clamped to the end of the text.
    void SetCaret(int position);

    // A work area holding text hands it to undoCopy, is emptied and takes
    // the focus; an empty one is left as it is.
    void MoveTextTo(UndoCopy& undoCopy);
    // Copies all text to the clipboard as secret text (a decrypted message
    // kept out of clipboard histories); the caret ends at the start with
    // nothing selected.
    void CopyToClipboard();

    bool WordWrap() const;
    // Wraps at the window's width or not at all; the caret is parked.
    void SetWordWrap(bool wrap);

    QColor Color() const;
    void SetColor(const QColor& color);

private:
    QPlainTextEdit& memo_;
};

} // namespace desk
