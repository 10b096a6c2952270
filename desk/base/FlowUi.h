// What a flow asks of the window: the message box, the file choosers, the
// status panel and the work area. The main window implements it over its
// widgets and the message box; tests answer it from a script. Everything
// runs on the user-interface thread and returns when done.
#pragma once

#include "base/CaptionTexts.h"

#include <QString>

namespace desk {

class SecretBytes;

// Captions of one showing of the message box: the first button (the lone
// button of a notice) and the right one. The usual captions are "OK" and
// "Cancel"; a one-button box reading "Cancel" gives "Cancel" for both.
struct MessageButtons {
    QString first = kOkCaption;
    QString second = kCancelCaption;
};

class FlowUi {
public:
    // Answers of the message box: the first button, or any other ending
    // (the second button, Esc in a box with two, closed by the window system).
    enum class Answer { First, Other };

    virtual ~FlowUi() = default;

    using Buttons = MessageButtons;

    // ---- message box: one call a showing, with its text and captions; the
    // result is the answer. Texts beginning "C*" are centred.
    // A notice with one button.
    virtual Answer Notice(const QString& text, const Buttons& buttons = Buttons()) = 0;
    // A question with two buttons.
    virtual Answer Ask(const QString& text, const Buttons& buttons = Buttons()) = 0;
    // A password prompt; typed receives what the field held (the field is
    // emptied).
    virtual Answer AskPassword(const QString& text, SecretBytes& typed,
                               const Buttons& buttons = Buttons()) = 0;
    // Masks the password field for the next prompt (its "Show" box checked,
    // then unchecked).
    virtual void MaskPasswordField() = 0;
    // The error report of a failed step (a file that cannot be read or
    // written): a critical box with the text, which names the file.
    virtual void ReportError(const QString& text) = 0;

    // ---- file choosers: initial folder FileChooserFolder(), default
    // extension "*.*", no filter. Empty when cancelled. The save chooser
    // offers suggestedName (a name without a folder; empty offers none).
    virtual QString ChooseFileToOpen() = 0;
    virtual QString ChooseFileToSave(const QString& suggestedName) = 0;

    // ---- status panel (MessagePanal1), painted before the window blocks.
    virtual void ShowStatus(const QString& caption) = 0;
    // The caption with the share done (0 to 100) of a long step.
    virtual void ShowProgress(const QString& caption, int percent) = 0;
    virtual void HideStatus() = 0;
    // The close's own panel (ExitMessage1), painted before the scrubbing
    // blocks the window, and hidden again when the close is refused.
    virtual void ShowExitMessage() = 0;
    virtual void HideExitMessage() = 0;
    // Lets the window process its pending events, user input excepted.
    virtual void ProcessPendingEvents() = 0;

    // ---- work area (Memo1)
    virtual QString WorkAreaText() const = 0;
    virtual void SetWorkAreaText(const QString& text) = 0;
    virtual void FocusWorkArea() = 0;
    // Caret to a character position (clamped to the end of the text).
    virtual void SetWorkAreaCaret(int position) = 0;

    // ---- file mode (the File button); every switch goes through its
    // handler, which also recolours the button and moves the caret.
    virtual bool FileMode() const = 0;
    virtual void SwitchFileModeOff() = 0;

    // ---- parameters: enclose an encrypted result in marker lines.
    virtual bool EncaseResult() const = 0;
};

} // namespace desk
