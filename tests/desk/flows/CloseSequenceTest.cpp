// The close's steps and what a failed step does to them, for a close the
// user started and one the session's end started: which steps run, what is
// reported and asked, and whether the window may close. What each kind of
// end does in each stage of a run. Then the close's scrubbing of the work
// files.
#include "flows/CloseSequence.h"
#include "base/DeskError.h"
#include "base/ScrubFile.h"
#include "base/WorkFileNames.h"
#include "flows/FlowTexts.h"
#include "flows/KeyDirectorySteps.h"
#include "flows/StartSequence.h"

#include "FlowsTestSupport.h"
#include "ScriptedFlowUi.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <iterator>

namespace {

using desk::CloseStart;
using desktest::ScriptedFlowUi;

// Steps that note themselves in the scripted UI's log and fail when named.
desk::CloseSteps RecordingSteps(ScriptedFlowUi& ui, const QSet<QString>& failing)
{
    auto step = [&ui, failing](const char* name) {
        return [&ui, failing, name = QString::fromLatin1(name)] {
            ui.log << QStringLiteral("step:") + name;
            if (failing.contains(name)) throw desk::DeskError(QStringLiteral("Unable to %1").arg(name));
        };
    };
    return desk::CloseSteps{
        .saveSettings = step("settings"),
        .storeKeyBoxes = step("keyboxes"),
        .keyDirectory = step("keydir"),
        .showExitMessage = step("panel"),
        .scrubWorkFiles = step("scrub"),
    };
}

const QString kAsk = ScriptedFlowUi::Showing(QStringLiteral("ask"), desk::kCloseWithoutKeyBoxesQuestion,
                                             {desk::kCloseCaption, desk::kCancelCaption});
const QStringList kAllSteps = {"step:settings", "step:keyboxes", "step:keydir",
                               "step:panel",    "step:scrub",    "step:settings"};

struct Case {
    const char* name;
    CloseStart start;
    QSet<QString> failing;
    std::deque<desk::FlowUi::Answer> answers;
    QStringList log;
    bool closes;
};

class CloseSequenceTest : public ::testing::TestWithParam<Case> {};

TEST_P(CloseSequenceTest, StepsReportsAndOutcome)
{
    const Case& c = GetParam();
    ScriptedFlowUi ui;
    ui.answers = c.answers;
    EXPECT_EQ(desk::RunClose(ui, c.start, RecordingSteps(ui, c.failing)), c.closes);
    EXPECT_EQ(ui.log, c.log) << ui.log.join(u'\n').toStdString();
    EXPECT_TRUE(ui.answers.empty());
}

const CloseStart kUser = CloseStart::ByUser;
const CloseStart kSession = CloseStart::BySessionEnd;

INSTANTIATE_TEST_SUITE_P(
    Close, CloseSequenceTest,
    ::testing::Values(Case{"UserAllWell", kUser, {}, {}, kAllSteps, true},
                      Case{"SessionAllWell", kSession, {}, {}, kAllSteps, true},
                      // A settings file that cannot be written: reported once, the close
                      // goes on.
                      Case{"UserSettingsFail",
                           kUser,
                           {"settings"},
                           {},
                           {"step:settings", "error:Unable to settings", "step:keyboxes", "step:keydir",
                            "step:panel", "step:scrub", "step:settings"},
                           true},
                      // Key boxes that cannot be stored: the error, then the offer to close
                      // without them; the default keeps the window.
                      Case{"UserKeyBoxesFailKeepWindow",
                           kUser,
                           {"keyboxes"},
                           {ScriptedFlowUi::Answer::Other},
                           {"step:settings", "step:keyboxes", "error:Unable to keyboxes", kAsk},
                           false},
                      Case{"UserKeyBoxesFailCloseAnyway",
                           kUser,
                           {"keyboxes"},
                           {ScriptedFlowUi::Answer::First},
                           {"step:settings", "step:keyboxes", "error:Unable to keyboxes", kAsk, "step:keydir",
                            "step:panel", "step:scrub", "step:settings"},
                           true},
                      Case{"UserKeyDirectoryFail",
                           kUser,
                           {"keydir"},
                           {},
                           {"step:settings", "step:keyboxes", "step:keydir", "error:Unable to keydir"},
                           false},
                      Case{"UserScrubFail",
                           kUser,
                           {"scrub"},
                           {},
                           {"step:settings", "step:keyboxes", "step:keydir", "step:panel", "step:scrub",
                            "error:Unable to scrub"},
                           false},
                      // The session's end: nothing refuses it and nothing is asked; every
                      // step runs, the scrubbing included, and what failed is reported
                      // once, together, at the end.
                      Case{"SessionEverythingFails",
                           kSession,
                           {"settings", "keyboxes", "keydir", "scrub"},
                           {},
                           kAllSteps +
                               QStringList{"error:Unable to settings\nUnable to keyboxes\nUnable to keydir\n"
                                           "Unable to scrub"},
                           true},
                      Case{"SessionKeyBoxesFail",
                           kSession,
                           {"keyboxes"},
                           {},
                           kAllSteps + QStringList{"error:Unable to keyboxes"},
                           true}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The window's stored values and key boxes as the close sequence sees them:
// each write is noted in the log ("settings:" with the "Encrypt Keys" state
// it wrote) and fails when asked to.
class RecordingStores : public desk::StoredSettings, public desk::KeyBoxStore {
public:
    RecordingStores(ScriptedFlowUi& ui, bool encryptKeys) : ui_(ui), encryptKeys_(encryptKeys) {}
    bool keyBoxesFail = false;
    bool settingsFail = false;

    void SaveSettings() override
    {
        ui_.log << QStringLiteral("settings:%1").arg(int(encryptKeys_));
        if (settingsFail) throw desk::DeskError(QStringLiteral("Unable to settings"));
    }
    bool EncryptKeys() const override { return encryptKeys_; }
    void UncheckEncryptKeys() override
    {
        ui_.log << QStringLiteral("uncheck");
        encryptKeys_ = false;
    }
    void WriteKeyBoxes() override
    {
        ui_.log << QStringLiteral("keyboxes");
        if (keyBoxesFail) throw desk::DeskError(QStringLiteral("Unable to keyboxes"));
    }

private:
    ScriptedFlowUi& ui_;
    bool encryptKeys_;
};

// The sequence with what the window hands over: the key directory's step
// reads "Encrypt Keys", a cancelled prompt unchecks it before the settings
// are written again; the exit panel shows before the scrubbing and goes
// again when the close is refused.
TEST(CloseSequence, RunsTheStepsOfWhatItWasGiven)
{
    const QString prompt = QStringLiteral("password:") + desk::kClosePasswordPrompt;
    const QString notEncrypted = QStringLiteral("notice:") + desk::kNotEncryptedNotice;
    const QString confirm = QStringLiteral("password:") + desk::kConfirmPasswordPrompt;
    const QString differ = QStringLiteral("notice:") + desk::kPasswordsDifferNotice;
    const struct {
        const char* name;
        CloseStart start;
        bool encryptKeys;
        bool keyBoxesFail;
        bool scrubFails;
        std::deque<desk::FlowUi::Answer> answers;
        QStringList log;
        bool closes;
        // Typed at the password prompts, in order.
        std::deque<QString> passwords{};
    } rows[] = {
        {"EncryptKeysUnchecked",
         kUser,
         false,
         false,
         false,
         {},
         {"settings:0", "keyboxes", "exit-message", "scrub", "settings:0"},
         true},
        {"PromptCancelledUnchecksBeforeTheLastSave",
         kUser,
         true,
         false,
         false,
         {ScriptedFlowUi::Answer::Other},
         {"settings:1", "keyboxes", "mask-password", prompt, notEncrypted, "uncheck", "exit-message", "scrub",
          "settings:0"},
         true},
        {"CancelAtTheConfirmingPromptUnchecksBeforeTheLastSave",
         kUser,
         true,
         false,
         false,
         {ScriptedFlowUi::Answer::First, ScriptedFlowUi::Answer::First, ScriptedFlowUi::Answer::First,
          ScriptedFlowUi::Answer::Other},
         {"settings:1", "keyboxes", "mask-password", prompt, "mask-password", confirm, differ,
          "mask-password", prompt, "mask-password", confirm, notEncrypted, "uncheck", "exit-message", "scrub",
          "settings:0"},
         true,
         {"pw", "wp", "pw", "pw"}},
        {"RefusedAfterThePanelHidesIt",
         kUser,
         false,
         false,
         true,
         {},
         {"settings:0", "keyboxes", "exit-message", "scrub", "error:Unable to scrub", "hide-exit-message"},
         false},
        {"RefusedBeforeThePanel",
         kUser,
         false,
         true,
         false,
         {ScriptedFlowUi::Answer::Other},
         {"settings:0", "keyboxes", "error:Unable to keyboxes", kAsk, "hide-exit-message"},
         false},
        {"SessionEndNeverRefused",
         kSession,
         false,
         true,
         true,
         {},
         {"settings:0", "keyboxes", "exit-message", "scrub", "settings:0",
          "error:Unable to keyboxes\nUnable to scrub"},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedFlowUi ui;
        ui.answers = row.answers;
        ui.passwords = row.passwords;
        RecordingStores stores(ui, row.encryptKeys);
        stores.keyBoxesFail = row.keyBoxesFail;
        desk::KeyDirectorySteps keyDirectory(ui);
        desk::CloseSequence close(ui, stores, stores, keyDirectory, [&ui, fails = row.scrubFails] {
            ui.log << QStringLiteral("scrub");
            if (fails) throw desk::DeskError(QStringLiteral("Unable to scrub"));
        });
        EXPECT_EQ(close.Run(row.start), row.closes);
        EXPECT_EQ(ui.log, row.log) << ui.log.join(u'\n').toStdString();
        EXPECT_TRUE(ui.answers.empty());
    }
}

// The start with what the window hands over: "Encrypt Keys" read from the
// stored values; an unclean end (checked, no archive) unchecks it and
// saves the settings, a failed save reported, before the run ends at once.
class StartSequenceTest : public flowstest::ProgramDirTest {};

TEST_F(StartSequenceTest, RunsTheStepsOfWhatItWasGiven)
{
    const QString unclean = QStringLiteral("notice:") + desk::kUncleanEndNotice;
    const struct {
        const char* name;
        bool encryptKeys;
        bool settingsFail;
        QStringList log;
        bool ended;
    } rows[] = {
        {"UncheckedContinues", false, false, {}, false},
        {"UncleanEndUnchecksSavesAndEnds", true, false, {unclean, "uncheck", "settings:0", "end"}, true},
        {"AFailedSaveIsReportedAndTheRunEnds",
         true,
         true,
         {unclean, "uncheck", "settings:0", "error:Unable to settings", "end"},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedFlowUi ui;
        RecordingStores stores(ui, row.encryptKeys);
        stores.settingsFail = row.settingsFail;
        desk::KeyDirectorySteps keyDirectory(ui);
        struct Ended {};
        desk::StartSequence start(ui, stores, keyDirectory, [&ui] {
            ui.log << QStringLiteral("end");
            throw Ended{};
        });
        bool ended = false;
        try {
            start.Run({});
        } catch (const Ended&) {
            ended = true;
        }
        EXPECT_EQ(ended, row.ended);
        EXPECT_EQ(ui.log, row.log) << ui.log.join(u'\n').toStdString();
    }
}

// Every stage of a run with each kind of end. The table is written out
// here, not derived: a changed outcome must be a decision.
TEST(OutcomeOfEndTest, EveryStageWithEachKindOfEnd)
{
    using desk::EndOutcome;
    using desk::RunStage;
    struct Row {
        RunStage stage;
        const char* name;
        EndOutcome userClose;
        EndOutcome sessionEnd;
    };
    const Row rows[] = {
        // Nothing of the run may be stored before the first activation.
        {RunStage::NotActivated, "NotActivated", EndOutcome::RunClose, EndOutcome::EndAtOnce},
        // The password prompt and its answers: the keys are still sealed;
        // a user's close waits behind the modal box.
        {RunStage::StartUpSteps, "StartUpSteps", EndOutcome::Ignore, EndOutcome::EndAtOnce},
        // The keys are on disk, archive.asc gone, a report of the unsealing
        // waits: the session's end must seal them again.
        {RunStage::KeysRestored, "KeysRestored", EndOutcome::Ignore, EndOutcome::RunClose},
        {RunStage::Running, "Running", EndOutcome::RunClose, EndOutcome::RunClose},
        {RunStage::Operating, "Operating", EndOutcome::AfterThisOperation, EndOutcome::RunClose},
        {RunStage::OperatingCloseWaiting, "OperatingCloseWaiting", EndOutcome::Ignore, EndOutcome::RunClose},
        {RunStage::ClosingByUser, "ClosingByUser", EndOutcome::Ignore, EndOutcome::AfterThisClose},
        {RunStage::ClosingByUserEndWaiting, "ClosingByUserEndWaiting", EndOutcome::Ignore,
         EndOutcome::Ignore},
        {RunStage::ClosingBySessionEnd, "ClosingBySessionEnd", EndOutcome::Ignore, EndOutcome::Ignore},
        {RunStage::Closed, "Closed", EndOutcome::RunClose, EndOutcome::EndOnly},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(desk::OutcomeOfEnd(row.stage, desk::EndKind::UserClose), row.userClose);
        EXPECT_EQ(desk::OutcomeOfEnd(row.stage, desk::EndKind::SessionEnd), row.sessionEnd);
    }
    // Every stage is in the table.
    EXPECT_EQ(std::size(rows), std::size_t(RunStage::Closed) + 1);
}

using ScrubAtCloseTest = flowstest::ProgramDirTest;

TEST_F(ScrubAtCloseTest, EveryListedFileInOrderAndOnPastTheFilesThatFail)
{
    using desk::workfile::kScrubbedAtClose;
    for (const QString& name : kScrubbedAtClose)
        flowstest::WriteBytes(Path(name), "plain message");
    // Folders in the place of two files: neither can be scrubbed.
    const QStringList failing = {desk::workfile::kListKeys, desk::workfile::kSealOut};
    for (const QString& name : failing) {
        ASSERT_TRUE(QFile::remove(Path(name)));
        ASSERT_TRUE(QDir().mkpath(Path(name)));
    }
    QStringList order;
    desk::detail::SetScrubPassHook([&](const QString& path, int pass) {
        if (pass == 1) order << path;
    });
    QString error;
    try {
        desk::ScrubWorkFilesAtClose();
    } catch (const desk::DeskError& e) {
        error = e.Message();
    }
    desk::detail::SetScrubPassHook({});

    QStringList scrubbed;
    for (const QString& name : kScrubbedAtClose)
        if (!failing.contains(name)) scrubbed << Path(name);
    EXPECT_EQ(order, scrubbed);
    for (const QString& path : scrubbed)
        EXPECT_EQ(QFile(path).size(), 0) << path.toStdString();
    // The opened message too, left by a run that ended before its flow
    // could scrub it.
    EXPECT_TRUE(scrubbed.contains(Path(desk::workfile::kMessage)));
    // One line for each file that failed, in the list's order.
    const QStringList lines = error.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << error.toStdString();
    EXPECT_TRUE(lines[0].contains(Path(desk::workfile::kListKeys))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(Path(desk::workfile::kSealOut))) << lines[1].toStdString();
}

} // namespace
