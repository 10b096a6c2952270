/*
 * Brackets a file-mode flow: at its start a picked file is copied onto a work file, at its end the
 * user sends the result to a file or the window. Nothing is remembered here between the calls; the
 * picked path goes back to the caller, which can turn it into a suggested name for the output
 * question. Refusals and cancels switch file mode off here, so the caller only has to return. A
 * DeskError from the copy passes through with file mode still on, for the caller to end.
 */
#include "flows/FileModeSteps.h"

#include "base/DeskError.h"
#include "base/FlowUi.h"
#include "base/OwnFiles.h"
#include "base/ScrubFile.h"
#include "base/WorkFiles.h"
#include "flows/FlowTexts.h"
#include "flows/StatusPanel.h"
#include "flows/StepProgress.h"

#include <QFileInfo>

namespace desk {

namespace {

// The ending of a sealed file's name.
const QString kSealedFileSuffix = QStringLiteral(".asc");

// False when the chooser was cancelled. A file that cannot be copied (it
// cannot be read, or the disk is full) throws its error, after what the
// copy left of workFile is scrubbed.
bool CopyChosenFile(FlowUi& ui, StatusPanel& status, const QString& workFile, QString& chosen,
                    const ByteProgress& copied)
{
    chosen = ui.ChooseFileToOpen();
    if (chosen.isEmpty()) return false;
    StepProgress progress(status, kReadingFileStatus, false);
    const ByteProgress shown = progress.Callback();
    try {
        CopyWorkFile(chosen, workFile, [&](qint64 done, qint64 total) {
            if (shown) shown(done, total);
            if (copied) copied(done, total);
        });
    } catch (const DeskError& error) {
        // A copy cut short (a full disk) leaves no part of the file behind.
        try {
            ScrubFile(workFile);
        } catch (const DeskError& scrubError) {
            // Thrown in place of the copy's error, so its text comes first and the failed scrub is
            // still reported.
            throw DeskError(error.Message() + u'\n' + scrubError.Message());
        }
        throw;
    }
    return true;
}

} // namespace

bool TakeFileToWorkOn(FlowUi& ui, StatusPanel& status, const QString& question, const QString& workFile,
                      QString* chosen, const ByteProgress& copied)
{
    if (ui.Ask(question) != FlowUi::Answer::First) {
        ui.SwitchFileModeOff();
        return false;
    }
    QString file;
    const bool taken = CopyChosenFile(ui, status, workFile, file, copied);
    // Cleared on a cancel, so a path from an earlier run cannot supply the suggested name. When
    // the copy throws, this is not reached and the caller's string keeps its old value.
    if (chosen != nullptr) *chosen = taken ? file : QString();
    if (taken) return true;
    ui.Notice(kOpenCanceledNotice);
    ui.SwitchFileModeOff();
    return false;
}

QString SuggestedSealedName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? QString() : name + kSealedFileSuffix;
}

QString SuggestedOpenedName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Case is ignored: "note.txt.ASC" gives "note.txt", while "note.txt" and a bare ".asc" give no
    // suggestion.
    if (name.size() <= kSealedFileSuffix.size() || !name.endsWith(kSealedFileSuffix, Qt::CaseInsensitive))
        return QString();
    return name.chopped(kSealedFileSuffix.size());
}

QString ChooseOutputFile(FlowUi& ui, const QString& suggestedName)
{
    for (;;) {
        const QString chosen = ui.ChooseFileToSave(suggestedName);
        // The empty path of a cancel is tested first, so it ends the loop without reaching the
        // own-file check.
        if (chosen.isEmpty() || !IsOwnFile(chosen)) return chosen;
        ui.Notice(kOwnWorkFileNotice);
    }
}

OutputChoice AskFileOrWindow(FlowUi& ui, StatusPanel& status, const QString& question,
                             const QString& suggestedName)
{
    // Any answer but the first counts as Window, so Nowhere comes only from a cancelled save
    // dialog.
    if (ui.Ask(question, {kFileCaption, kWindowCaption}) != FlowUi::Answer::First)
        return {OutputChoice::To::Window, QString()};
    const QString chosen = ChooseOutputFile(ui, suggestedName);
    if (!chosen.isEmpty()) return {OutputChoice::To::File, chosen};
    status.Hide();
    ui.Notice(kSaveCanceledNotice);
    ui.SwitchFileModeOff();
    return {OutputChoice::To::Nowhere, QString()};
}

} // namespace desk
