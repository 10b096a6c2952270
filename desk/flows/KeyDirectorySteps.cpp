#include "flows/KeyDirectorySteps.h"

#include "archive/KeyDirectorySeal.h"
#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/FlowUi.h"
#include "flows/FlowTexts.h"

#include <algorithm>
#include <utility>

namespace desk {

namespace {

bool SameBytes(const SecretBytes& one, const SecretBytes& other)
{
    return one.size() == other.size() && std::equal(one.data(), one.data() + one.size(), other.data());
}

} // namespace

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
        // No password remembered: the one typed now is new and becomes the
        // only way back to the keys, so it is typed twice.
        ui_.MaskPasswordField();
        if (ui_.AskPassword(kClosePasswordPrompt, password_) != FlowUi::Answer::First) return CancelAtClose();
        // A blank password asks again.
        if (password_.IsBlank()) continue;
        SecretBytes again;
        ui_.MaskPasswordField();
        if (ui_.AskPassword(kConfirmPasswordPrompt, again) != FlowUi::Answer::First) return CancelAtClose();
        if (!SameBytes(password_, again)) {
            password_.Clear();
            ui_.Notice(kPasswordsDifferNotice);
        }
    }
    return Close::Done;
}

KeyDirectorySteps::Close KeyDirectorySteps::CancelAtClose()
{
    password_.Clear();
    ui_.Notice(kNotEncryptedNotice);
    return Close::Uncheck;
}

void KeyDirectorySteps::Seal()
{
    // The password as typed, spaces included, is the key.
    const QStringList failures = SealKeyDirectory(archive_, password_);
    for (const QString& failure : failures)
        ui_.ReportError(failure);
}

} // namespace desk
