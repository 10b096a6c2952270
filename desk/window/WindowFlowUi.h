// The main window's side of the flows' seam: the message box, the file
// choosers, the status panel MessagePanal1, the work area, the File button
// and the parameters dialog's "Encase result". The main window owns one and
// hands it to its flows (MainWindow::Ui()).
#pragma once

#include "base/FlowUi.h"

class QLabel;
class QPushButton;
class QWidget;

namespace desk {

class MessageBox;
class ParamsDialog;
class WorkArea;

class WindowFlowUi final : public FlowUi {
public:
    // window: the main window, parent of the file choosers and the error
    // report. fileButton: the checkable File1, whose down state is file
    // mode; its handler runs on every change of that state.
    WindowFlowUi(QWidget& window, WorkArea& workArea, QLabel& statusPanel, QPushButton& fileButton);

    // The message box and the parameters dialog, created after the main
    // window; given before the first showing.
    void Attach(MessageBox& messageBox, const ParamsDialog& params);

    // While set (the close of a session's end), error reports also go to
    // standard error and close by themselves after kUnattendedReportMs, so
    // the end never waits for a user who may not be there.
    void SetUnattended(bool unattended) { unattended_ = unattended; }
    static constexpr int kUnattendedReportMs = 10000;

    void SetButtons(const QString& first, const QString& second = QString()) override;
    Answer Notice(const QString& text) override;
    Answer Ask(const QString& text) override;
    Answer AskPassword(const QString& text, SecretBytes& typed) override;
    void MaskPasswordField() override;
    void ReportError(const QString& text) override;

    QString ChooseFileToOpen() override;
    QString ChooseFileToSave() override;

    void ShowStatus(const QString& caption) override;
    void ShowProgress(const QString& caption, int percent) override;
    void HideStatus() override;
    void ProcessPendingEvents() override;

    QString WorkAreaText() const override;
    void SetWorkAreaText(const QString& text) override;
    void FocusWorkArea() override;
    void SetWorkAreaCaret(int position) override;

    bool FileMode() const override;
    void SwitchFileModeOff() override;

    bool EncaseResult() const override;

private:
    // One showing of the message box; its answer.
    Answer Show(int kind, const QString& text, QString& answer);

    QWidget& window_;
    WorkArea& workArea_;
    QLabel& statusPanel_;
    QPushButton& fileButton_;
    MessageBox* messageBox_ = nullptr;
    const ParamsDialog* params_ = nullptr;
    bool unattended_ = false;
};

} // namespace desk
