// The windows' side of the flows' seam: the message box, the file choosers,
// the main window's status panel MessagePanal1, work area and File button,
// and the parameters dialog's "Encase result". Start-up makes one once the
// main window exists; the main window hands it to its flows
// (MainWindow::Ui()) and the key dialogs prompt through it.
#pragma once

#include "base/FlowUi.h"

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace desk {

class MessageBox;
class ParamsDialog;
class WorkArea;

class WindowFlowUi final : public FlowUi {
public:
    // The main window's controls the flows work through.
    struct WindowParts {
        // The main window: parent of the file choosers and the error report.
        QWidget& window;
        WorkArea& workArea;
        QLabel& statusPanel;
        // ExitMessage1, shown while the close scrubs.
        QLabel& exitPanel;
        // The checkable File1, whose down state is file mode; its handler
        // runs on every change of that state.
        QPushButton& fileButton;
    };

    // messageBox and params give the message box and the parameters dialog,
    // each made when it is first asked for (start-up makes them after the
    // main window's first paint).
    WindowFlowUi(const WindowParts& parts, std::function<MessageBox&()> messageBox,
                 std::function<const ParamsDialog&()> params);

    // While set (the close of a session's end), error reports also go to
    // standard error and close by themselves after kUnattendedReportMs, so
    // the end never waits for a user who may not be there.
    void SetUnattended(bool unattended) { unattended_ = unattended; }
    static constexpr int kUnattendedReportMs = 10000;

    Answer Notice(const QString& text, const Buttons& buttons) override;
    Answer Ask(const QString& text, const Buttons& buttons) override;
    Answer AskPassword(const QString& text, SecretBytes& typed, const Buttons& buttons) override;
    void MaskPasswordField() override;
    void ReportError(const QString& text) override;

    QString ChooseFileToOpen() override;
    QString ChooseFileToSave(const QString& suggestedName) override;

    void ShowStatus(const QString& caption) override;
    void ShowProgress(const QString& caption, int percent) override;
    void HideStatus() override;
    void ShowExitMessage() override;
    void HideExitMessage() override;
    void ProcessPendingEvents() override;

    QString WorkAreaText() const override;
    void SetWorkAreaText(const QString& text) override;
    void FocusWorkArea() override;
    void SetWorkAreaCaret(int position) override;

    bool FileMode() const override;
    void SwitchFileModeOff() override;

    bool EncaseResult() const override;

private:
    // One showing of the message box through its own three steps (captions,
    // showing, result); its answer.
    Answer Show(int kind, const QString& text, const Buttons& buttons, QString& answer);
    static void Paint(QLabel& panel);

    QWidget& window_;
    WorkArea& workArea_;
    QLabel& statusPanel_;
    QLabel& exitPanel_;
    QPushButton& fileButton_;
    std::function<MessageBox&()> messageBox_;
    std::function<const ParamsDialog&()> params_;
    bool unattended_ = false;
};

} // namespace desk
