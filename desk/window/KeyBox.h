// One key box of the main window: a plain multi-line field whose lines each
// name an own identity and a peer. It reports the caret line at every mouse
// press (after the press has placed the caret), a left click, and can refuse
// a new line while the caret is on the fifth line so the box stays within
// the five lines it shows.
#pragma once

#include <QPlainTextEdit>

namespace desk {

class KeyBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit KeyBox(QWidget* parent = nullptr);

    // Line (from 0) that holds the caret.
    int CaretLine() const;
    // The text of a line (from 0); empty for a line the box does not have.
    QString LineText(int line) const;
    // When on, Enter is swallowed while the caret is on line number 4.
    void SetSwallowEnterOnFifthLine(bool on) { swallowEnterOnFifthLine_ = on; }
    bool SwallowsEnterOnFifthLine() const { return swallowEnterOnFifthLine_; }

    // The read-only state the lock and the settings ask for. A held box stays
    // read-only whatever they ask; what they asked is still what is stored.
    void SetReadOnlyAsked(bool readOnly);
    bool ReadOnlyAsked() const { return readOnlyAsked_; }
    // Holds the box read-only for the rest of the run, the tooltip telling
    // why: its file was not loaded, so nothing typed here could be stored.
    void HoldReadOnly(const QString& why);
    bool Held() const { return held_; }

signals:
    // Any mouse button went down; line is the caret line after the press.
    void pressed(int line);
    // The left button went down and up inside the box.
    void clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool swallowEnterOnFifthLine_ = false;
    bool readOnlyAsked_ = false;
    bool held_ = false;
    bool leftPressInside_ = false;
};

} // namespace desk
