#include "flows/DecryptFlow.h"

#include "armour/ArmourFiles.h"
#include "armour/ArmourLines.h"
#include "base/DeskError.h"
#include "base/FlowUi.h"
#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/ScrubFile.h"
#include "base/TextLines.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/FileModeSteps.h"
#include "flows/FlowTexts.h"
#include "flows/StatusPanel.h"
#include "flows/StepProgress.h"
#include "keys/CommandLines.h"
#include "keys/KeyListSnapshot.h"

#include <sodium.h>

namespace desk {

namespace {

QString MessagePath()
{
    return ProgramPath(workfile::kMessage);
}

// The opened message as the work area's text: UTF-8 without a leading
// byte-order mark, lines ending at CR LF, LF or CR, a final line end
// adding no line. The bytes read are wiped.
QString MessageText()
{
    QByteArray bytes = ReadWorkFile(MessagePath());
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QString text = QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
    sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return NormalisedLines(text);
}

} // namespace

DecryptTables DecryptTablesOf(const KeyListing& snapshot)
{
    DecryptTables tables;
    for (const KeyRow& row : snapshot.KeyRows()) {
        if (!IsKeyName(row.name)) continue;
        if (row.IsIdentity()) tables.identities << row.name;
        if (row.IsPeer()) tables.peers << row.name;
    }
    return tables;
}

void DecryptFlow::Run()
{
    try {
        // The panel is hidden before the handler below runs.
        StatusPanel status(ui_);
        Steps(status);
    } catch (const DeskError& error) {
        // The decoding thread ends before its file is scrubbed.
        decoding_.reset();
        // An opened message does not stay on disk after a failed output,
        // nor the armour and the sealed bytes after any failure.
        if (opened_) written_.Add(MessagePath());
        opened_ = false;
        // Ended as a cancel ends it: the next Decrypt starts afresh.
        ui_.SwitchFileModeOff();
        throw written_.ScrubAfter(error);
    }
}

void DecryptFlow::Steps(StatusPanel& status)
{
    keysLine_.clear();
    const bool fileMode = ui_.FileMode();
    if (!TakeArmour(fileMode, status)) return;
    DecodeInput(status);

    if (!OpenWithSomePair(status)) {
        // File mode stays on, so the user can try again.
        status.Hide();
        ui_.Notice(kNoDecryptKeyNotice);
        return;
    }
    status.Hide();
    ui_.ProcessPendingEvents();

    const std::optional<QString> below = OutputMessage(fileMode, status);
    if (!below) {
        ScrubMessage();
        return;
    }
    ui_.SetWorkAreaText(below->isEmpty() ? keysLine_ : keysLine_ + u'\n' + *below);
    ui_.SwitchFileModeOff();
    ScrubMessage();
    // What was opened is shown or written; that it is not the whole
    // message is never left unsaid.
    if (partly_) ui_.Notice(kPartlyOpenedNotice);
}

bool DecryptFlow::TakeArmour(bool fileMode, StatusPanel& status)
{
    const QString armour = ProgramPath(workfile::kMessageIn);
    if (fileMode) {
        // An armour the copy takes in more than one piece is decoded while
        // the rest comes in.
        const QString sealed = ProgramPath(workfile::kSealIn);
        const auto follow = [&](qint64 done, qint64 total) {
            if (!decoding_ && done < total) {
                written_.Add(sealed);
                decoding_ = std::make_unique<ArmourDecoder>(armour, sealed);
            }
            if (decoding_) decoding_->Arrived(done);
        };
        if (!TakeFileToWorkOn(ui_, status, kDecryptFileQuestion, armour, &chosenFile_, follow)) {
            decoding_.reset();
            return false;
        }
        written_.Add(armour);
        return true;
    }
    const QString text = ui_.WorkAreaText();
    if (TrimValue(text).isEmpty()) {
        ui_.Notice(kNoMessageToDecryptNotice);
        return false;
    }
    QStringList lines = TextLines(text);
    RemoveMarkerLines(lines);
    written_.Add(armour);
    SaveLines(armour, lines);
    return true;
}

std::optional<QString> DecryptFlow::OutputMessage(bool fileMode, StatusPanel& status)
{
    if (!fileMode) return MessageText();
    const OutputChoice output =
        AskFileOrWindow(ui_, status, kDecryptedOutputQuestion, SuggestedOpenedName(chosenFile_));
    if (output.to == OutputChoice::To::Nowhere) return std::nullopt;
    if (output.to == OutputChoice::To::Window) return MessageText();
    {
        StepProgress progress(status, kOutputToFileStatus, false);
        CopyToChosenFile(MessagePath(), output.file, progress.Callback());
    }
    // The work area keeps its text below the note.
    return ui_.WorkAreaText();
}

void DecryptFlow::DecodeInput(StatusPanel& status)
{
    StepProgress progress(status, kDecodingStatus, false);
    written_.Add(ProgramPath(workfile::kSealIn));
    if (const std::unique_ptr<ArmourDecoder> decoding = std::move(decoding_))
        decoding->Finish(progress.Callback());
    else
        DecodeBase64File(ProgramPath(workfile::kMessageIn), ProgramPath(workfile::kSealIn),
                         progress.Callback());
}

bool DecryptFlow::OpenWithSomePair(StatusPanel& status)
{
    const DecryptTables tables = DecryptTablesOf(TakeKeyListSnapshot());
    const QString message = MessagePath();
    const qint64 expected = OpenedSize(WorkFileSize(ProgramPath(workfile::kSealIn)));
    for (const QString& identity : tables.identities) {
        for (const QString& peer : tables.peers) {
            // Throws when it cannot be written: the file there names the
            // pair of an earlier attempt.
            WriteCommandFile(ProgramPath(workfile::kReceiveCommand),
                             ReceiveCommandLine(peer, identity).value());
            status.Show(kDecryptingStatus);
            StepProgress progress(status, kDecryptingStatus, true);
            const int exitStatus = RunReceive([&] { progress.Update(WorkFileSize(message), expected); });
            // The fixed pause is the opening run's; a pair that opened
            // nothing goes on to the next at once.
            if (WorkFileSize(message) > 0) {
                Pause(kPauseAfterRunMs);
                keysLine_ = DecryptKeysLine(identity, peer);
                opened_ = true;
                // Chunks opened, then one failed (damaged, cut short or
                // reordered): the first part only.
                partly_ = exitStatus != 0;
                return true;
            }
        }
    }
    return false;
}

void DecryptFlow::ScrubMessage()
{
    // A scrub that fails is reported by its own error, not tried again.
    opened_ = false;
    ScrubFile(MessagePath());
}

} // namespace desk
