// The close of the main window as one sequence of steps, and what a failed
// step does to it. Every failure is reported (it names the file and the
// reason). A settings file that cannot be written never stops the close.
// A close the user started keeps the window open when the key boxes cannot
// be stored, unless the user then chooses to close without them, and when
// the key directory step or the scrubbing fails. A close started by the
// session's end or a signal is never refused: it runs every step, scrubs,
// reports what failed in one report and ends. Which end runs the close, in
// which stage of the run, is the table OutcomeOfEnd.
#pragma once

#include <functional>

namespace desk {

class FlowUi;
class KeyDirectorySteps;

enum class CloseStart { ByUser, BySessionEnd };

// Where a run of the main window is, from its creation to its close, as far
// as an end of the run is concerned.
enum class RunStage {
    // Created; the first activation has not begun.
    NotActivated,
    // The key directory's start-up steps, no key restored: the unclean-end
    // notice, the password prompt, a wrong password's question, a damaged
    // archive's report.
    StartUpSteps,
    // The keys are back on disk and archive.asc is gone; the start-up steps
    // still tell what the unsealing found (clean-up failures, skipped
    // entries). An end from here on must seal them again.
    KeysRestored,
    // The key boxes loaded (or held unloaded): the run's ordinary life.
    Running,
    // An operation of the window (encrypt, decrypt, a tool run) is under
    // way: its steps process pending events while the tool runs.
    Operating,
    // The same, and a user's close came during it.
    OperatingCloseWaiting,
    // A close the user started is under way.
    ClosingByUser,
    // The same, and a session's end came during it.
    ClosingByUserEndWaiting,
    // The close of a session's end is under way.
    ClosingBySessionEnd,
    // A close went through; the window has not been shown since.
    Closed,
};

// How the run is asked to end: the user's close (the Close button, the
// window's close), or the session's end (log-off, shutdown, SIGTERM, SIGHUP,
// SIGINT, all one request of the session end watcher).
enum class EndKind { UserClose, SessionEnd };

enum class EndOutcome {
    // The program ends now, storing nothing: no key of the run is out, and
    // the next start asks again.
    EndAtOnce,
    // The whole close (settings, key boxes, sealing, scrubbing); a session's
    // is never refused, and the program ends after it.
    RunClose,
    // Waits for the user's close under way: accepted, the program ends;
    // refused, the session's close follows at once.
    AfterThisClose,
    // A user's close during an operation: held until the operation ends,
    // then the whole close runs as for a close asked then.
    AfterThisOperation,
    // Nothing: the close under way ends the run, or (for a user's close) a
    // start-up step's box waits on its answer.
    Ignore,
    // Everything was stored by a close that went through: the program only
    // ends.
    EndOnly,
};

// What an end of the given kind does in the given stage.
EndOutcome OutcomeOfEnd(RunStage stage, EndKind kind);

// The steps of a close, in the order RunClose takes them.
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

// The stored values of the main window as the close writes them: the
// settings file, and its "Encrypt Keys" item, which decides on the key
// directory's sealing and which a cancelled password prompt unchecks (the
// settings written last keep that).
class StoredSettings {
public:
    virtual ~StoredSettings() = default;
    // Writes the stored values to the settings file. Throws DeskError.
    virtual void SaveSettings() = 0;
    virtual bool EncryptKeys() const = 0;
    virtual void UncheckEncryptKeys() = 0;
};

// The key boxes, written to their files. Throws DeskError.
class KeyBoxStore {
public:
    virtual ~KeyBoxStore() = default;
    virtual void WriteKeyBoxes() = 0;
};

// The close of the main window with what it stores: made once by start-up
// and handed to the window, which runs it from its close query.
class CloseSequence {
public:
    // scrub: the work files' scrubbing (ScrubWorkFilesAtClose but in tests).
    CloseSequence(FlowUi& ui, StoredSettings& settings, KeyBoxStore& keyBoxes,
                  KeyDirectorySteps& keyDirectory, std::function<void()> scrub = ScrubWorkFilesAtClose);

    // The steps of RunClose; the exit panel goes again when the close is
    // refused. True when the window may close; every failure was reported.
    bool Run(CloseStart start);

private:
    // Sealing while "Encrypt Keys" is checked; a cancelled prompt unchecks it.
    void KeyDirectoryStep();

    FlowUi& ui_;
    StoredSettings& settings_;
    KeyBoxStore& keyBoxes_;
    KeyDirectorySteps& keyDirectory_;
    std::function<void()> scrub_;
};

} // namespace desk
