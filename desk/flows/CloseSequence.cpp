#include "flows/CloseSequence.h"

#include "base/DeskError.h"
#include "base/FlowUi.h"
#include "base/ProgramDir.h"
#include "base/ScrubFile.h"
#include "base/WorkFileNames.h"
#include "flows/FlowTexts.h"
#include "flows/KeyDirectorySteps.h"

#include <QStringList>

#include <exception>
#include <utility>

namespace desk {

namespace {

// Runs a step; the text of its failure, empty when it succeeded.
QString FailureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const DeskError& error) {
        return error.Message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
    return QString();
}

// Reports each failure once: at once to a user who is there, all together
// at the end of a session's close, which must not wait on a box between
// its steps.
class Reports {
public:
    Reports(FlowUi& ui, bool atOnce) : ui_(ui), atOnce_(atOnce) {}

    // True when there was a failure.
    bool Add(const QString& failure)
    {
        if (failure.isEmpty()) return false;
        if (seen_.contains(failure)) return true;
        seen_ << failure;
        if (atOnce_) ui_.ReportError(failure);
        return true;
    }

    void Flush()
    {
        if (!atOnce_ && !seen_.isEmpty()) ui_.ReportError(seen_.join(u'\n'));
    }

private:
    FlowUi& ui_;
    bool atOnce_;
    QStringList seen_;
};

bool CloseWithoutKeyBoxes(FlowUi& ui)
{
    return ui.Ask(kCloseWithoutKeyBoxesQuestion, {kCloseCaption, kCancelCaption}) == FlowUi::Answer::First;
}

} // namespace

EndOutcome OutcomeOfEnd(RunStage stage, EndKind kind)
{
    const bool bySession = kind == EndKind::SessionEnd;
    switch (stage) {
    case RunStage::NotActivated:
        return bySession ? EndOutcome::EndAtOnce : EndOutcome::RunClose;
    case RunStage::StartUpSteps:
        // The keys are as the last run left them: ending here stores
        // nothing, as a cancelled prompt does. A close would answer its own
        // password question and leave "Encrypt Keys" unchecked.
        return bySession ? EndOutcome::EndAtOnce : EndOutcome::Ignore;
    case RunStage::KeysRestored:
        // The plain keys are on disk and no archive is left: only the
        // close seals them again.
        return bySession ? EndOutcome::RunClose : EndOutcome::Ignore;
    case RunStage::Running:
        return EndOutcome::RunClose;
    case RunStage::Operating:
        // Never a close in the middle of the operation's steps, nor is the
        // user's lost: it waits for the operation's end.
        return bySession ? EndOutcome::RunClose : EndOutcome::AfterThisOperation;
    case RunStage::OperatingCloseWaiting:
        return bySession ? EndOutcome::RunClose : EndOutcome::Ignore;
    case RunStage::ClosingByUser:
        return bySession ? EndOutcome::AfterThisClose : EndOutcome::Ignore;
    case RunStage::ClosingByUserEndWaiting:
    case RunStage::ClosingBySessionEnd:
        return EndOutcome::Ignore;
    case RunStage::Closed:
        return bySession ? EndOutcome::EndOnly : EndOutcome::RunClose;
    }
    return EndOutcome::RunClose;
}

bool RunClose(FlowUi& ui, CloseStart start, const CloseSteps& steps)
{
    const bool byUser = start == CloseStart::ByUser;
    Reports reports(ui, byUser);

    reports.Add(FailureOf(steps.saveSettings));
    if (reports.Add(FailureOf(steps.storeKeyBoxes)) && byUser && !CloseWithoutKeyBoxes(ui)) return false;
    if (reports.Add(FailureOf(steps.keyDirectory)) && byUser) return false;
    steps.showExitMessage();
    if (reports.Add(FailureOf(steps.scrubWorkFiles)) && byUser) return false;
    reports.Add(FailureOf(steps.saveSettings));
    reports.Flush();
    return true;
}

CloseSequence::CloseSequence(FlowUi& ui, StoredSettings& settings, KeyBoxStore& keyBoxes,
                             KeyDirectorySteps& keyDirectory, std::function<void()> scrub)
    : ui_(ui), settings_(settings), keyBoxes_(keyBoxes), keyDirectory_(keyDirectory), scrub_(std::move(scrub))
{
}

bool CloseSequence::Run(CloseStart start)
{
    const bool done = RunClose(ui_, start,
                               CloseSteps{
                                   .saveSettings = [this] { settings_.SaveSettings(); },
                                   .storeKeyBoxes = [this] { keyBoxes_.WriteKeyBoxes(); },
                                   .keyDirectory = [this] { KeyDirectoryStep(); },
                                   .showExitMessage = [this] { ui_.ShowExitMessage(); },
                                   .scrubWorkFiles = scrub_,
                               });
    if (!done) ui_.HideExitMessage();
    return done;
}

void CloseSequence::KeyDirectoryStep()
{
    if (keyDirectory_.AtClose(settings_.EncryptKeys()) == KeyDirectorySteps::Close::Uncheck)
        settings_.UncheckEncryptKeys();
}

void ScrubWorkFilesAtClose()
{
    QStringList failures;
    for (const QString& name : workfile::kScrubbedAtClose) {
        try {
            ScrubFile(ProgramPath(name));
        } catch (const DeskError& error) {
            failures << error.Message();
        }
    }
    if (!failures.isEmpty()) throw DeskError(failures.join(QLatin1Char('\n')));
}

} // namespace desk
