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
#include "flows/StepProgress.h"
#include "keys/CommandLines.h"
#include "keys/KeyLine.h"
#include "keys/KeyListSnapshot.h"

#include <QSet>

namespace desk {

namespace {

const QString kEncryptFileQuestion = QStringLiteral("C*Encrypt a file?");
const QString kOpenCanceled = QStringLiteral("C*Open canceled!");
const QString kNoMessage = QStringLiteral("C*No message in window to encrypt!");
const QString kNoKeyFound = QStringLiteral("C*No key found for one or both selected key names!");
const QString kNameMissing = QStringLiteral("C*UserName or PeerName missing!");
const QString kMessageCanceled = QStringLiteral("C*Message canceled");
const QString kSealFailed =
    QStringLiteral("C*Unable to encrypt!  The selected keys could not seal the message.");
const QString kOutputQuestion =
    QStringLiteral("C*A file was encrypted. Do you want to output to a file or to the main window?");
const QString kSaveCanceled = QStringLiteral("C*Save canceled!");

const QString kEncrypting = QStringLiteral("Encrypting...");
const QString kOutputToFile = QStringLiteral("Output to file...");
const QString kLoadingWindow = QStringLiteral("Loading main window...");
// Captions of the file steps that show only their progress, when slow.
const QString kReadingFile = QStringLiteral("Reading file...");
const QString kEncoding = QStringLiteral("Encoding...");

QString ConfirmQuestion(bool fileMode, const QString& identity, const QString& peer)
{
    const QString what = fileMode ? QStringLiteral("the selected file") : QStringLiteral("the message");
    return QStringLiteral("C*Do you want to encrypt %1 from '%2' to '%3'?").arg(what, identity, peer);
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

std::optional<QString> EncryptFlow::Run(const QString& keyLine)
{
    try {
        return Steps(keyLine);
    } catch (const DeskError&) {
        ui_.HideStatus();
        throw;
    }
}

std::optional<QString> EncryptFlow::Steps(const QString& keyLine)
{
    // The note of the last decryption is never part of a message.
    QStringList lines = TextLines(ui_.WorkAreaText());
    const qsizetype lineCount = lines.size();
    RemoveDecryptKeysLines(lines);
    if (lines.size() != lineCount) ui_.SetWorkAreaText(JoinLines(lines));

    const bool fileMode = ui_.FileMode();
    if (fileMode) {
        if (ui_.Ask(kEncryptFileQuestion) != FlowUi::Answer::First) {
            ui_.SwitchFileModeOff();
            return std::nullopt;
        }
        if (!CopyChosenFile()) {
            EndCancelledOpen();
            return std::nullopt;
        }
    } else if (TrimValue(ui_.WorkAreaText()).isEmpty()) {
        ui_.Notice(kNoMessage);
        ui_.FocusWorkArea();
        return std::nullopt;
    }

    const KeyLineNames names = SplitKeyLine(keyLine);
    QSet<QString> nameTable;
    for (const QString& line : TakeKeyListSnapshot())
        nameTable.insert(NameOfLine(line));
    if (IsUnknownName(names.identity, nameTable) || IsUnknownName(names.peer, nameTable)) {
        ui_.Notice(kNoKeyFound);
        return std::nullopt;
    }
    if (names.identity.isEmpty() || names.peer.isEmpty()) {
        ui_.Notice(kNameMissing);
        ui_.FocusWorkArea();
        return std::nullopt;
    }

    if (!fileMode) SaveLines(ProgramPath(workfile::kMessageOut), TextLines(ui_.WorkAreaText()));
    // Both names passed the key-name rule, so the line is always built.
    WriteCommandFile(ProgramPath(workfile::kSealCommand),
                     SealCommandLine(names.identity, names.peer).value());

    ui_.SetButtons(QStringLiteral("Yes"), QStringLiteral("Cancel"));
    if (ui_.Ask(ConfirmQuestion(fileMode, names.identity, names.peer)) != FlowUi::Answer::First) {
        ui_.Notice(kMessageCanceled);
        ui_.SwitchFileModeOff();
        ui_.FocusWorkArea();
        return std::nullopt;
    }
    const QString undoCopy = ui_.WorkAreaText();

    if (!SealAndEncode()) {
        // A failed seal leaves the work area as it is and outputs nothing.
        ui_.Notice(kSealFailed);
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
        ui_.SetButtons(QStringLiteral("File"), QStringLiteral("Window"));
        if (ui_.Ask(kOutputQuestion) == FlowUi::Answer::First) {
            const QString chosen = ui_.ChooseFileToSave();
            if (chosen.isEmpty()) {
                ui_.HideStatus();
                ui_.Notice(kSaveCanceled);
                ui_.SwitchFileModeOff();
                return undoCopy;
            }
            ui_.ShowStatus(kOutputToFile);
            StepProgress progress(ui_, kOutputToFile, true);
            CopyWorkFile(ProgramPath(workfile::kEncodeOut64), chosen, progress.Callback());
        } else {
            // The bare armour, whatever "Encase result" says.
            ui_.ShowStatus(kLoadingWindow);
            ui_.SetWorkAreaText(JoinLines(ArmourLinesOfFile()));
        }
        Pause(kPauseAfterRunMs);
        ui_.HideStatus();
        ui_.ProcessPendingEvents();
    }

    ui_.SwitchFileModeOff();
    ui_.FocusWorkArea();
    return undoCopy;
}

bool EncryptFlow::CopyChosenFile()
{
    const QString chosen = ui_.ChooseFileToOpen();
    if (chosen.isEmpty()) return false;
    StepProgress progress(ui_, kReadingFile, false);
    try {
        CopyWorkFile(chosen, ProgramPath(workfile::kMessageOut), progress.Callback());
    } catch (const DeskError&) {
        progress.Finish();
        return false;
    }
    progress.Finish();
    return true;
}

void EncryptFlow::EndCancelledOpen()
{
    ui_.Notice(kOpenCanceled);
    ui_.SwitchFileModeOff();
}

bool EncryptFlow::SealAndEncode()
{
    const QString sealed = ProgramPath(workfile::kSealOut);
    const qint64 expected = SealedSize(WorkFileSize(ProgramPath(workfile::kMessageOut)));
    // The armour is encoded while the tool still writes the sealed bytes;
    // emptied first, the file holds nothing but this run's bytes.
    WriteWorkFile(sealed, QByteArray());
    ArmourEncoder encoder(sealed, ProgramPath(workfile::kEncodeOut0), ProgramPath(workfile::kEncodeOut64));

    ui_.ShowStatus(kEncrypting);
    StepProgress running(ui_, kEncrypting, true);
    const int status = RunSeal([&] {
        running.Update(WorkFileSize(sealed), expected);
        encoder.EncodeArrived();
    });
    Pause(kPauseAfterRunMs);
    ui_.HideStatus();
    ui_.ProcessPendingEvents();

    StepProgress encoding(ui_, kEncoding, false);
    encoder.Finish(encoding.Callback());
    encoding.Finish();
    // sealtool reports a failure by its exit status; a run that leaves no
    // sealed bytes (not even the header) failed too.
    return status == 0 && WorkFileSize(sealed) > 0;
}

} // namespace desk
