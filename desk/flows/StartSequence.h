// The key directory's start-up as the window runs it at its first
// activation: with "Encrypt Keys" checked the archive is unsealed (the
// password asked), or the run ends at once. Made by the composition root
// with what it needs; the window only runs it.
#pragma once

#include <functional>

namespace desk {

class FlowUi;
class KeyDirectorySteps;
class StoredSettings;

class StartSequence {
public:
    // endAtOnce ends the program at once (no close, nothing stored) and
    // does not return normally.
    StartSequence(FlowUi& ui, StoredSettings& settings, KeyDirectorySteps& keyDirectory,
                  std::function<void()> endAtOnce);

    // Returns when the key boxes may be loaded. keysRestored is called the
    // moment the keys are back on disk, before any report of the unsealing.
    // A cancelled prompt unchecks "Encrypt Keys" and saves the settings
    // (a failure reported) before the end. Throws DeskError.
    void Run(const std::function<void()>& keysRestored);

private:
    FlowUi& ui_;
    StoredSettings& settings_;
    KeyDirectorySteps& keyDirectory_;
    std::function<void()> endAtOnce_;
};

} // namespace desk
