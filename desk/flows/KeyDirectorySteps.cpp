#include "flows/KeyDirectorySteps.h"

#include "archive/KeyDirectorySeal.h"
#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/FlowUi.h"
#include "flows/FlowTexts.h"

#include <utility>

namespace desk {

KeyDirectorySteps::KeyDirectorySteps(FlowUi& ui, KeyArchive archive) : ui_(ui), archive_(std::move(archive))
{
}

KeyDirectorySteps::StartUp KeyDirectorySteps::AtStartUp(bool encryptKeys,
                                                        const std::function<void()>& keysRestored)
{
    // Checked without an archive: a run that had unsealed the directory
    // never reached its close. The keys are plain; sealing starts over.
    if (encryptKeys && !durable::Exists(archive_.AscPath())) {
        ui_.Notice(kUncleanEndNotice);
        return StartUp::UncheckSaveAndEndAtOnce;
    }
    while (encryptKeys) {
        const FlowUi::Answer answer = ui_.AskPassword(kStartPasswordPrompt, password_);
        if (answer != FlowUi::Answer::First) {
            password_.Clear();
            return StartUp::EndAtOnce;
        }
        Unsealed unsealed;
        try {
            unsealed = UnsealKeyDirectory(archive_, password_);
        } catch (const DeskError& error) {
            // Nothing was half restored and archive.asc is kept: the run
            // ends with the directory sealed, as after Cancel.
            password_.Clear();
            ui_.ReportError(error.Message());
            return StartUp::EndAtOnce;
        }
        if (unsealed.decrypted == Decrypted::WrongPassword) {
            password_.Clear();
            if (ui_.Ask(kInvalidPasswordQuestion, {kRetryCaption, kCancelCaption}) == FlowUi::Answer::First)
                continue;
            return StartUp::EndAtOnce;
        }
        // The reports below wait on the user; an end of the run that comes
        // meanwhile must find the keys counted as out.
        if (keysRestored) keysRestored();
        for (const QString& failure : unsealed.cleanupFailures)
            ui_.ReportError(failure);
        // Told once, all together: the keys are back, these were no keys.
        if (!unsealed.skippedEntries.isEmpty())
            ui_.Notice(kSkippedEntriesNotice.arg(unsealed.skippedEntries.join(u'\r')));
        break;
    }
    return StartUp::Continue;
}

KeyDirectorySteps::Close KeyDirectorySteps::AtClose(bool encryptKeys)
{
    while (encryptKeys) {
        if (!password_.IsBlank()) {
            Seal();
            return Close::Done;
        }
        ui_.MaskPasswordField();
        if (ui_.AskPassword(kClosePasswordPrompt, password_) != FlowUi::Answer::First) {
            password_.Clear();
            ui_.Notice(kNotEncryptedNotice);
            return Close::Uncheck;
        }
        // A blank password asks again.
    }
    return Close::Done;
}

void KeyDirectorySteps::Seal()
{
    // The password as typed, spaces included, is the key.
    const QStringList failures = SealKeyDirectory(archive_, password_);
    for (const QString& failure : failures)
        ui_.ReportError(failure);
}

} // namespace desk
