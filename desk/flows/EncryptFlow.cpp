#include "flows/EncryptFlow.h"

#include "armour/ArmourFiles.h"
#include "armour/ArmourLines.h"
#include "base/DeskError.h"
#include "base/FlowUi.h"
#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/FileModeSteps.h"
#include "flows/FlowTexts.h"
#include "flows/StatusPanel.h"
#include "flows/StepProgress.h"
#include "flows/UndoCopy.h"
#include "keys/CommandLines.h"
#include "keys/KeyLine.h"
#include "keys/KeyListSnapshot.h"

#include <QSet>

namespace desk {

namespace {

QString ConfirmQuestion(bool fileMode, const QString& identity, const QString& peer)
{
    return kEncryptQuestion.arg(fileMode ? kTheSelectedFile : kTheMessage, identity, peer);
}

// A name the check refuses: given, but no key name or not in the listing.
bool IsUnknownName(const QString& name, const QSet<QString>& names)
{
    return !name.isEmpty() && (!IsKeyName(name) || !names.contains(name));
}

QStringList ArmourLinesOfFile()
{
    return ReadLines(ProgramPath(workfile::kEncodeOut64));
}

} // namespace

void EncryptFlow::Run(const QString& keyLine)
{
    StatusPanel status(ui_);
    if (const std::optional<QString> confirmed = Steps(keyLine, status)) undo_.Keep(*confirmed);
}

std::optional<QString> EncryptFlow::Steps(const QString& keyLine, StatusPanel& status)
{
    // The note of the last decryption is never part of a message.
    QStringList lines = TextLines(ui_.WorkAreaText());
    const qsizetype lineCount = lines.size();
    RemoveDecryptKeysLines(lines);
    if (lines.size() != lineCount) ui_.SetWorkAreaText(JoinLines(lines));

    const bool fileMode = ui_.FileMode();
    if (fileMode) {
        if (!TakeFileToWorkOn(ui_, status, kEncryptFileQuestion, ProgramPath(workfile::kMessageOut)))
            return std::nullopt;
    } else if (TrimValue(ui_.WorkAreaText()).isEmpty()) {
        ui_.Notice(kNoMessageToEncryptNotice);
        ui_.FocusWorkArea();
        return std::nullopt;
    }

    const KeyLineNames names = SplitKeyLine(keyLine);
    QSet<QString> nameTable;
    for (const QString& line : TakeKeyListSnapshot())
        nameTable.insert(NameOfLine(line));
    if (IsUnknownName(names.identity, nameTable) || IsUnknownName(names.peer, nameTable)) {
        ui_.Notice(kNoKeyFoundNotice);
        return std::nullopt;
    }
    if (names.identity.isEmpty() || names.peer.isEmpty()) {
        ui_.Notice(kNameMissingNotice);
        ui_.FocusWorkArea();
        return std::nullopt;
    }

    if (!fileMode) SaveLines(ProgramPath(workfile::kMessageOut), TextLines(ui_.WorkAreaText()));
    // Both names passed the key-name rule, so the line is always built.
    WriteCommandFile(ProgramPath(workfile::kSealCommand),
                     SealCommandLine(names.identity, names.peer).value());

    ui_.SetButtons(kYesCaption, kCancelCaption);
    if (ui_.Ask(ConfirmQuestion(fileMode, names.identity, names.peer)) != FlowUi::Answer::First) {
        ui_.Notice(kMessageCanceledNotice);
        ui_.SwitchFileModeOff();
        ui_.FocusWorkArea();
        return std::nullopt;
    }
    const QString undoCopy = ui_.WorkAreaText();

    if (!SealAndEncode(status)) {
        // A failed seal leaves the work area as it is and outputs nothing.
        ui_.Notice(kSealFailedNotice);
        ui_.SwitchFileModeOff();
        ui_.FocusWorkArea();
        return undoCopy;
    }

    if (!fileMode) {
        QStringList armour = ArmourLinesOfFile();
        if (ui_.EncaseResult()) {
            armour.prepend(kBeginMarker);
            armour.append(kEndMarker);
        }
        ui_.SetWorkAreaText(JoinLines(armour));
    } else {
        const OutputChoice output = AskFileOrWindow(ui_, status, kEncryptedOutputQuestion);
        if (output.to == OutputChoice::To::Nowhere) return undoCopy;
        if (output.to == OutputChoice::To::File) {
            status.Show(kOutputToFileStatus);
            StepProgress progress(status, kOutputToFileStatus, true);
            CopyWorkFile(ProgramPath(workfile::kEncodeOut64), output.file, progress.Callback());
        } else {
            // The bare armour, whatever "Encase result" says.
            status.Show(kLoadingWindowStatus);
            ui_.SetWorkAreaText(JoinLines(ArmourLinesOfFile()));
        }
        Pause(kPauseAfterRunMs);
        status.Hide();
        ui_.ProcessPendingEvents();
    }

    ui_.SwitchFileModeOff();
    ui_.FocusWorkArea();
    return undoCopy;
}

bool EncryptFlow::SealAndEncode(StatusPanel& status)
{
    const QString sealed = ProgramPath(workfile::kSealOut);
    const qint64 expected = SealedSize(WorkFileSize(ProgramPath(workfile::kMessageOut)));
    // The armour is encoded while the tool still writes the sealed bytes;
    // emptied first, the file holds nothing but this run's bytes.
    WriteWorkFile(sealed, QByteArray());
    ArmourEncoder encoder(sealed, ProgramPath(workfile::kEncodeOut0), ProgramPath(workfile::kEncodeOut64));

    status.Show(kEncryptingStatus);
    StepProgress running(status, kEncryptingStatus, true);
    const int exitStatus = RunSeal([&] {
        running.Update(WorkFileSize(sealed), expected);
        encoder.EncodeArrived();
    });
    Pause(kPauseAfterRunMs);
    status.Hide();
    ui_.ProcessPendingEvents();

    StepProgress encoding(status, kEncodingStatus, false);
    encoder.Finish(encoding.Callback());
    // sealtool reports a failure by its exit status; a run that leaves no
    // sealed bytes (not even the header) failed too.
    return exitStatus == 0 && WorkFileSize(sealed) > 0;
}

} // namespace desk
