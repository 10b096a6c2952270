#include "flows/DecryptFlow.h"

#include "armour/ArmourFiles.h"
#include "armour/ArmourLines.h"
#include "base/DeskError.h"
#include "base/FlowUi.h"
#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/ScrubFile.h"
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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n')) text.chop(1);
    return text;
}

} // namespace

DecryptTables DecryptTablesOf(const QStringList& snapshot)
{
    DecryptTables tables;
    for (const QString& line : snapshot) {
        const QString name = NameOfLine(line);
        if (!IsKeyName(name)) continue;
        if (IsIdentityLine(line)) tables.identities << name;
        if (IsPeerLine(line)) tables.peers << name;
    }
    return tables;
}

void DecryptFlow::Run()
{
    try {
        // The panel is hidden before the handler below runs.
        StatusPanel status(ui_);
        Steps(status);
    } catch (const DeskError&) {
        // An opened message does not stay on disk after a failed output.
        if (opened_) {
            try {
                ScrubMessage();
            } catch (const DeskError&) {
            }
        }
        throw;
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
    if (fileMode)
        return TakeFileToWorkOn(ui_, status, kDecryptFileQuestion, ProgramPath(workfile::kMessageIn));
    const QString text = ui_.WorkAreaText();
    if (TrimValue(text).isEmpty()) {
        ui_.Notice(kNoMessageToDecryptNotice);
        return false;
    }
    QStringList lines = TextLines(text);
    RemoveMarkerLines(lines);
    SaveLines(ProgramPath(workfile::kMessageIn), lines);
    return true;
}

std::optional<QString> DecryptFlow::OutputMessage(bool fileMode, StatusPanel& status)
{
    if (!fileMode) return MessageText();
    const OutputChoice output = AskFileOrWindow(ui_, status, kDecryptedOutputQuestion);
    if (output.to == OutputChoice::To::Nowhere) return std::nullopt;
    if (output.to == OutputChoice::To::Window) return MessageText();
    {
        StepProgress progress(status, kOutputToFileStatus, false);
        CopyWorkFile(MessagePath(), output.file, progress.Callback());
    }
    // The work area keeps its text below the note.
    return ui_.WorkAreaText();
}

void DecryptFlow::DecodeInput(StatusPanel& status)
{
    StepProgress progress(status, kDecodingStatus, false);
    DecodeBase64File(ProgramPath(workfile::kMessageIn), ProgramPath(workfile::kSealIn), progress.Callback());
}

bool DecryptFlow::OpenWithSomePair(StatusPanel& status)
{
    const DecryptTables tables = DecryptTablesOf(TakeKeyListSnapshot());
    const QString message = MessagePath();
    const qint64 expected = OpenedSize(WorkFileSize(ProgramPath(workfile::kSealIn)));
    for (const QString& identity : tables.identities) {
        for (const QString& peer : tables.peers) {
            WriteCommandFile(ProgramPath(workfile::kReceiveCommand),
                             ReceiveCommandLine(peer, identity).value());
            status.Show(kDecryptingStatus);
            StepProgress progress(status, kDecryptingStatus, true);
            const int exitStatus = RunReceive([&] { progress.Update(WorkFileSize(message), expected); });
            Pause(kPauseAfterRunMs);
            if (WorkFileSize(message) > 0) {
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
    ScrubFile(MessagePath());
    opened_ = false;
}

} // namespace desk
