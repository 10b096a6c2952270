/*
 * Turns the outcome of the key directory's start-up into an action: return to the caller, or end
 * the run through the callback, in one case after storing the unchecked setting.
 */
#include "flows/StartSequence.h"

#include "base/DeskError.h"
#include "base/FlowUi.h"
#include "flows/CloseSequence.h"
#include "flows/KeyDirectorySteps.h"

#include <utility>

namespace desk {

StartSequence::StartSequence(FlowUi& ui, StoredSettings& settings, KeyDirectorySteps& keyDirectory,
                             std::function<void()> endAtOnce)
    : ui_(ui), settings_(settings), keyDirectory_(keyDirectory), endAtOnce_(std::move(endAtOnce))
{
}

void StartSequence::Run(const std::function<void()>& keysRestored)
{
    switch (keyDirectory_.AtStartUp(settings_.EncryptKeys(), keysRestored)) {
    case KeyDirectorySteps::StartUp::Continue:
        return;
    case KeyDirectorySteps::StartUp::UncheckSaveAndEndAtOnce:
        settings_.UncheckEncryptKeys();
        try {
            settings_.SaveSettings();
        } catch (const DeskError& error) {
            // A failed save is only reported, not rethrown, so the run still reaches endAtOnce_
            // below.
            ui_.ReportError(error.Message());
        }
        break;
    case KeyDirectorySteps::StartUp::EndAtOnce:
        break;
    }
    endAtOnce_();
}

} // namespace desk
