#include "window/WindowFlowUi.h"

#include "base/ProgramDir.h"
#include "base/SecretBytes.h"
#include "dialogs/ParamsDialog.h"
#include "msgbox/MessageBox.h"
#include "widgets/ErrorReport.h"
#include "window/WorkArea.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace desk {

namespace {

// The file choosers as the design prepares them each time: the folder to
// start in (the program directory of a portable copy), no filter, no
// extension added to a typed name; the save chooser offers a name.
QString ChooseFile(QWidget& parent, const char* name, QFileDialog::AcceptMode mode,
                   const QString& suggestedName = QString())
{
    QFileDialog dialog(&parent);
    dialog.setObjectName(QLatin1String(name));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDirectory(FileChooserFolder());
    dialog.setDefaultSuffix(QString());
    if (!suggestedName.isEmpty()) dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

WindowFlowUi::WindowFlowUi(const WindowParts& parts, std::function<MessageBox&()> messageBox,
                           std::function<const ParamsDialog&()> params)
    : window_(parts.window), workArea_(parts.workArea), statusPanel_(parts.statusPanel),
      exitPanel_(parts.exitPanel), fileButton_(parts.fileButton), messageBox_(std::move(messageBox)),
      params_(std::move(params))
{
}

FlowUi::Answer WindowFlowUi::Show(int kind, const QString& text, const Buttons& buttons, QString& answer)
{
    // Every showing states its captions: those of an earlier showing closed
    // without a click (the window system's close) do not carry over.
    MessageBox& box = messageBox_();
    box.ButtonParams(buttons.first, buttons.second);
    box.CentralMessagesRtn(answer, kind, text);
    // 1: the first button or Enter.
    return box.MsgBxResult() == 1 ? Answer::First : Answer::Other;
}

FlowUi::Answer WindowFlowUi::Notice(const QString& text, const Buttons& buttons)
{
    QString answer;
    return Show(MessageBox::kNotice, text, buttons, answer);
}

FlowUi::Answer WindowFlowUi::Ask(const QString& text, const Buttons& buttons)
{
    QString answer;
    return Show(MessageBox::kQuestion, text, buttons, answer);
}

FlowUi::Answer WindowFlowUi::AskPassword(const QString& text, SecretBytes& typed, const Buttons& buttons)
{
    QString answer;
    const Answer code = Show(MessageBox::kPassword, text, buttons, answer);
    typed = SecretBytes::Take(answer);
    return code;
}

void WindowFlowUi::MaskPasswordField()
{
    messageBox_().MaskPasswordField();
}

void WindowFlowUi::ReportError(const QString& text)
{
    if (unattended_)
        ShowUnattendedErrorReport(&window_, text, kUnattendedReportMs);
    else
        ShowErrorReport(&window_, text);
}

QString WindowFlowUi::ChooseFileToOpen()
{
    return ChooseFile(window_, "OpenDialog1", QFileDialog::AcceptOpen);
}

QString WindowFlowUi::ChooseFileToSave(const QString& suggestedName)
{
    return ChooseFile(window_, "SaveDialog1", QFileDialog::AcceptSave, suggestedName);
}

void WindowFlowUi::ShowStatus(const QString& caption)
{
    statusPanel_.setText(caption);
    Paint(statusPanel_);
}

void WindowFlowUi::Paint(QLabel& panel)
{
    panel.show();
    panel.raise();
    panel.repaint();
    // Painted now: the step that follows blocks the window. No user input:
    // a click must not start a second operation inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WindowFlowUi::ShowProgress(const QString& caption, int percent)
{
    // The percentage is held to 0 to 100: 130 shows as 100, -5 as 0. The last % has no digit after
    // it and stays as a plain sign, so "Saving" and 42 give "Saving 42%".
    ShowStatus(QStringLiteral("%1 %2%").arg(caption).arg(std::clamp(percent, 0, 100)));
}

void WindowFlowUi::HideStatus()
{
    statusPanel_.hide();
}

void WindowFlowUi::ShowExitMessage()
{
    Paint(exitPanel_);
}

void WindowFlowUi::HideExitMessage()
{
    exitPanel_.hide();
}

// Painting and timers still run, so their handlers may execute in the middle of a flow. Held-back
// clicks and keys are not lost; they are delivered once the normal event loop resumes.
void WindowFlowUi::ProcessPendingEvents()
{
    // No user input: a click must not start a second operation inside this
    // one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString WindowFlowUi::WorkAreaText() const
{
    return workArea_.Text();
}

void WindowFlowUi::SetWorkAreaText(const QString& text)
{
    workArea_.SetText(text);
}

void WindowFlowUi::FocusWorkArea()
{
    workArea_.Focus();
}

void WindowFlowUi::SetWorkAreaCaret(int position)
{
    workArea_.SetCaret(position);
}

bool WindowFlowUi::FileMode() const
{
    return fileButton_.isChecked();
}

// When file mode was on, File1Click has already finished by the time this returns; when it was
// off, nothing runs.
void WindowFlowUi::SwitchFileModeOff()
{
    // Through the button, so its handler runs as for a click.
    if (fileButton_.isChecked()) fileButton_.setChecked(false);
}

bool WindowFlowUi::EncaseResult() const
{
    return params_().EncaseResult();
}

} // namespace desk
