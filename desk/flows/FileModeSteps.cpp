#include "flows/FileModeSteps.h"

#include "base/DeskError.h"
#include "base/FlowUi.h"
#include "base/OwnFiles.h"
#include "base/ScrubFile.h"
#include "base/WorkFiles.h"
#include "flows/FlowTexts.h"
#include "flows/StatusPanel.h"
#include "flows/StepProgress.h"

namespace desk {

namespace {

// False when the chooser was cancelled. A file that cannot be copied (it
// cannot be read, or the disk is full) throws its error, after what the
// copy left of workFile is scrubbed.
bool CopyChosenFile(FlowUi& ui, StatusPanel& status, const QString& workFile)
{
    const QString chosen = ui.ChooseFileToOpen();
    if (chosen.isEmpty()) return false;
    StepProgress progress(status, kReadingFileStatus, false);
    try {
        CopyWorkFile(chosen, workFile, progress.Callback());
    } catch (const DeskError& error) {
        // A copy cut short (a full disk) leaves no part of the file behind.
        try {
            ScrubFile(workFile);
        } catch (const DeskError& scrubError) {
            throw DeskError(error.Message() + u'\n' + scrubError.Message());
        }
        throw;
    }
    return true;
}

} // namespace

bool TakeFileToWorkOn(FlowUi& ui, StatusPanel& status, const QString& question, const QString& workFile)
{
    if (ui.Ask(question) != FlowUi::Answer::First) {
        ui.SwitchFileModeOff();
        return false;
    }
    if (CopyChosenFile(ui, status, workFile)) return true;
    ui.Notice(kOpenCanceledNotice);
    ui.SwitchFileModeOff();
    return false;
}

QString ChooseOutputFile(FlowUi& ui)
{
    for (;;) {
        const QString chosen = ui.ChooseFileToSave();
        if (chosen.isEmpty() || !IsOwnFile(chosen)) return chosen;
        ui.Notice(kOwnWorkFileNotice);
    }
}

OutputChoice AskFileOrWindow(FlowUi& ui, StatusPanel& status, const QString& question)
{
    if (ui.Ask(question, {kFileCaption, kWindowCaption}) != FlowUi::Answer::First)
        return {OutputChoice::To::Window, QString()};
    const QString chosen = ChooseOutputFile(ui);
    if (!chosen.isEmpty()) return {OutputChoice::To::File, chosen};
    status.Hide();
    ui.Notice(kSaveCanceledNotice);
    ui.SwitchFileModeOff();
    return {OutputChoice::To::Nowhere, QString()};
}

} // namespace desk
