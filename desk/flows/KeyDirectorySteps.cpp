#include "flows/KeyDirectorySteps.h"

#include "archive/KeyDirectorySeal.h"
#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/FlowUi.h"

#include <utility>

namespace desk {

const QString KeyDirectorySteps::kUncleanEndText =
    QStringLiteral("There is an indication that the program did not\r"
                   "terminate correctly from the previous session.\r"
                   "'Encrypt Keys' will be unchecked and must be\r"
                   "re-checked again upon restart.");
const QString KeyDirectorySteps::kStartPromptText = QStringLiteral("C*Enter password or Cancel.");
const QString KeyDirectorySteps::kInvalidPasswordText = QStringLiteral("C*Invalid password!");
const QString KeyDirectorySteps::kClosePromptText = QStringLiteral("C*Enter password in box or Cancel.");
const QString KeyDirectorySteps::kNotEncryptedText =
    QStringLiteral("C*Keys not encrypted! 'Encrypt Keys' has been unchecked!");

KeyDirectorySteps::KeyDirectorySteps(FlowUi& ui, KeyArchive archive) : ui_(ui), archive_(std::move(archive))
{
}

KeyDirectorySteps::StartUp KeyDirectorySteps::AtStartUp(bool encryptKeys)
{
    // Checked without an archive: a run that had unsealed the directory
    // never reached its close. The keys are plain; sealing starts over.
    if (encryptKeys && !durable::Exists(archive_.AscPath())) {
        ui_.Notice(kUncleanEndText);
        return StartUp::UncheckSaveAndEndAtOnce;
    }
    while (encryptKeys) {
        ui_.SetButtons(QStringLiteral("OK"), QStringLiteral("Cancel"));
        const FlowUi::Answer answer = ui_.AskPassword(kStartPromptText, password_);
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
            ui_.SetButtons(QStringLiteral("Retry"), QStringLiteral("Cancel"));
            if (ui_.Ask(kInvalidPasswordText) == FlowUi::Answer::First) continue;
            return StartUp::EndAtOnce;
        }
        for (const QString& failure : unsealed.cleanupFailures)
            ui_.ReportError(failure);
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
        ui_.SetButtons(QStringLiteral("OK"), QStringLiteral("Cancel"));
        if (ui_.AskPassword(kClosePromptText, password_) != FlowUi::Answer::First) {
            password_.Clear();
            ui_.Notice(kNotEncryptedText);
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
