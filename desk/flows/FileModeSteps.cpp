#include "flows/FileModeSteps.h"

#include "base/DeskError.h"
#include "base/FlowUi.h"
#include "base/WorkFiles.h"
#include "flows/FlowTexts.h"
#include "flows/StatusPanel.h"
#include "flows/StepProgress.h"

namespace desk {

namespace {

// False when the chooser was cancelled or the file could not be read.
bool CopyChosenFile(FlowUi& ui, StatusPanel& status, const QString& workFile)
{
    const QString chosen = ui.ChooseFileToOpen();
    if (chosen.isEmpty()) return false;
    StepProgress progress(status, kReadingFileStatus, false);
    try {
        CopyWorkFile(chosen, workFile, progress.Callback());
    } catch (const DeskError&) {
        return false;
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

OutputChoice AskFileOrWindow(FlowUi& ui, StatusPanel& status, const QString& question)
{
    ui.SetButtons(kFileCaption, kWindowCaption);
    if (ui.Ask(question) != FlowUi::Answer::First) return {OutputChoice::To::Window, QString()};
    const QString chosen = ui.ChooseFileToSave();
    if (!chosen.isEmpty()) return {OutputChoice::To::File, chosen};
    status.Hide();
    ui.Notice(kSaveCanceledNotice);
    ui.SwitchFileModeOff();
    return {OutputChoice::To::Nowhere, QString()};
}

} // namespace desk
