// The close of the main window as one sequence of steps, and what a failed
// step does to it. Every failure is reported (it names the file and the
// reason). A settings file that cannot be written never stops the close.
// A close the user started keeps the window open when the key boxes cannot
// be stored, unless the user then chooses to close without them, and when
// the key directory step or the scrubbing fails. A close started by the
// session's end or a signal is never refused: it runs every step, scrubs,
// reports what failed in one report and ends.
#pragma once

#include <functional>

namespace desk {

class FlowUi;

enum class CloseStart { ByUser, BySessionEnd };

struct CloseSteps {
    std::function<void()> saveSettings;
    std::function<void()> storeKeyBoxes;
    std::function<void()> keyDirectory;
    // Shows the "Scrubbing work files!" panel and gets it painted.
    std::function<void()> showExitMessage;
    std::function<void()> scrubWorkFiles;
};

// Runs the steps in order: settings, key boxes, key directory, exit panel,
// scrubbing, settings once more (so a setting changed by the key directory
// step is what the next start reads). Steps throw DeskError (or another
// std::exception) on failure. True when the window may close.
bool RunClose(FlowUi& ui, CloseStart start, const CloseSteps& steps);

// The close's scrubbing: every file of workfile::kScrubbedAtClose in the
// program directory, in order. A file that cannot be scrubbed leaves the
// others to be scrubbed; then DeskError names each that failed (their
// errors one a line).
void ScrubWorkFilesAtClose();

} // namespace desk
