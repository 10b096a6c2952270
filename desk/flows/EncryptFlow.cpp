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

namespace desk {

namespace {

QString ConfirmQuestion(bool fileMode, const QString& identity, const QString& peer)
{
    return kEncryptQuestion.arg(fileMode ? kTheSelectedFile : kTheMessage, identity, peer);
}

// A name the check refuses: given, but no key name or not in the listing.
bool IsUnknownName(const QString& name, const KeyListing& listing)
{
    return !name.isEmpty() && (!IsKeyName(name) || !listing.ListsName(name));
}

QStringList ArmourLinesOfFile()
{
    return ReadLines(ProgramPath(workfile::kEncodeOut64));
}

} // namespace

void EncryptFlow::Run(const QString& keyLine)
{
    try {
        // The panel is hidden before the handler below runs.
        StatusPanel status(ui_);
        Steps(keyLine, status);
    } catch (const DeskError& error) {
        // Ended as a cancel ends it: the next Encrypt starts afresh.
        ui_.SwitchFileModeOff();
        throw written_.ScrubAfter(error);
    }
}

void EncryptFlow::Steps(const QString& keyLine, StatusPanel& status)
{
    const QString text = WorkAreaMessage();
    const bool fileMode = ui_.FileMode();
    if (!TakeMessage(fileMode, text, status)) return;
    const std::optional<KeyLineNames> names = ListedNames(keyLine);
    if (!names) return;
    WriteSealFiles(fileMode, text, *names);
    if (!ConfirmSeal(fileMode, *names)) return;
    SealAndOutput(fileMode, status);
    // Kept once the confirmed flow has ended: an error on the way leaves
    // the copy as it was.
    undo_.Keep(text);
}

QString EncryptFlow::WorkAreaMessage()
{
    const QString text = ui_.WorkAreaText();
    QStringList lines = TextLines(text);
    const qsizetype lineCount = lines.size();
    RemoveDecryptKeysLines(lines);
    if (lines.size() == lineCount) return text;
    const QString message = JoinLines(lines);
    ui_.SetWorkAreaText(message);
    return message;
}

bool EncryptFlow::TakeMessage(bool fileMode, const QString& text, StatusPanel& status)
{
    if (fileMode) {
        if (!TakeFileToWorkOn(ui_, status, kEncryptFileQuestion, ProgramPath(workfile::kMessageOut),
                              &chosenFile_))
            return false;
        written_.Add(ProgramPath(workfile::kMessageOut));
        return true;
    }
    if (!TrimValue(text).isEmpty()) return true;
    ui_.Notice(kNoMessageToEncryptNotice);
    ui_.FocusWorkArea();
    return false;
}

std::optional<KeyLineNames> EncryptFlow::ListedNames(const QString& keyLine)
{
    const KeyLineNames names = SplitKeyLine(keyLine);
    const KeyListing listed = TakeKeyListSnapshot();
    if (IsUnknownName(names.identity, listed) || IsUnknownName(names.peer, listed)) {
        ui_.Notice(kNoKeyFoundNotice);
        return std::nullopt;
    }
    if (names.identity.isEmpty() || names.peer.isEmpty()) {
        ui_.Notice(kNameMissingNotice);
        ui_.FocusWorkArea();
        return std::nullopt;
    }
    return names;
}

void EncryptFlow::WriteSealFiles(bool fileMode, const QString& text, const KeyLineNames& names)
{
    if (!fileMode) {
        written_.Add(ProgramPath(workfile::kMessageOut));
        SaveLines(ProgramPath(workfile::kMessageOut), TextLines(text));
    }
    // Both names passed the key-name rule, so the line is always built. A
    // command file that cannot be written throws: the one there names the
    // pair of an earlier run.
    WriteCommandFile(ProgramPath(workfile::kSealCommand),
                     SealCommandLine(names.identity, names.peer).value());
}

bool EncryptFlow::ConfirmSeal(bool fileMode, const KeyLineNames& names)
{
    if (ui_.Ask(ConfirmQuestion(fileMode, names.identity, names.peer), {kYesCaption, kCancelCaption}) ==
        FlowUi::Answer::First)
        return true;
    ui_.Notice(kMessageCanceledNotice);
    ui_.SwitchFileModeOff();
    ui_.FocusWorkArea();
    return false;
}

void EncryptFlow::SealAndOutput(bool fileMode, StatusPanel& status)
{
    QStringList scrubFailures;
    if (!SealAndEncode(status)) {
        // The work area stays as it is; the message and whatever the tool
        // left go at once.
        ui_.Notice(kSealFailedNotice);
        scrubFailures = written_.Scrub();
    } else if (!fileMode) {
        ShowArmour();
    } else if (!OutputArmour(status)) {
        return; // file mode has ended with the notice
    }
    ui_.SwitchFileModeOff();
    ui_.FocusWorkArea();
    if (!scrubFailures.isEmpty()) throw DeskError(scrubFailures.join(QLatin1Char('\n')));
}

bool EncryptFlow::SealAndEncode(StatusPanel& status)
{
    const QString sealed = ProgramPath(workfile::kSealOut);
    for (const QString& name : {workfile::kSealOut, workfile::kEncodeOut0, workfile::kEncodeOut64})
        written_.Add(ProgramPath(name));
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

void EncryptFlow::ShowArmour()
{
    QStringList armour = ArmourLinesOfFile();
    if (ui_.EncaseResult()) {
        armour.prepend(kBeginMarker);
        armour.append(kEndMarker);
    }
    ui_.SetWorkAreaText(JoinLines(armour));
}

bool EncryptFlow::OutputArmour(StatusPanel& status)
{
    const OutputChoice output =
        AskFileOrWindow(ui_, status, kEncryptedOutputQuestion, SuggestedSealedName(chosenFile_));
    if (output.to == OutputChoice::To::Nowhere) return false;
    if (output.to == OutputChoice::To::File) {
        status.Show(kOutputToFileStatus);
        StepProgress progress(status, kOutputToFileStatus, true);
        CopyToChosenFile(ProgramPath(workfile::kEncodeOut64), output.file, progress.Callback());
    } else {
        // The bare armour, whatever "Encase result" says.
        status.Show(kLoadingWindowStatus);
        ui_.SetWorkAreaText(JoinLines(ArmourLinesOfFile()));
    }
    Pause(kPauseAfterRunMs);
    status.Hide();
    ui_.ProcessPendingEvents();
    return true;
}

} // namespace desk
