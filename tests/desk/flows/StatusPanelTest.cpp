// The status panel of a flow: hidden when the flow ends, on every path, an
// error included; a step's share done shown alone is hidden at the step's
// end; and nothing is hidden twice where the flow hides the panel itself.
#include "flows/StatusPanel.h"
#include "base/DeskError.h"
#include "flows/StepProgress.h"

#include "ScriptedFlowUi.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using desk::StatusPanel;
using desk::StepProgress;
using desktest::ScriptedFlowUi;

const QString kCaption = QStringLiteral("Working...");
// Half of a step large enough to show its share.
constexpr qint64 kTotal = 2 * StepProgress::kSmallStep;

struct Case {
    const char* what;
    std::function<void(StatusPanel&)> steps;
    bool throws;
    QStringList log;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

class StatusPanelTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { desk::detail::SetProgressTiming(0, 0); }
    void TearDown() override { desk::detail::SetProgressTiming(400, 100); }
};

TEST_P(StatusPanelTest, HiddenWhenTheFlowEnds)
{
    const Case& c = GetParam();
    ScriptedFlowUi ui;
    bool thrown = false;
    try {
        StatusPanel status(ui);
        c.steps(status);
    } catch (const desk::DeskError&) {
        thrown = true;
    }
    EXPECT_EQ(thrown, c.throws);
    EXPECT_EQ(ui.log, c.log) << ui.log.join(u'\n').toStdString();
    EXPECT_FALSE(ui.statusVisible);
}

[[noreturn]] void Fail()
{
    throw desk::DeskError(QStringLiteral("Unable to write file \"x\": No space left on device"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StatusPanelTest,
    ::testing::Values(Case{"NothingShown", [](StatusPanel&) {}, false, {}},
                      Case{"HiddenByTheFlow",
                           [](StatusPanel& status) {
                               status.Show(kCaption);
                               status.Hide();
                           },
                           false,
                           {"status:" + kCaption, "hide-status"}},
                      Case{"LeftShowingAtTheEnd",
                           [](StatusPanel& status) { status.Show(kCaption); },
                           false,
                           {"status:" + kCaption, "hide-status"}},
                      Case{"StepThrowsWhileThePanelShows",
                           [](StatusPanel& status) {
                               status.Show(kCaption);
                               Fail();
                           },
                           true,
                           {"status:" + kCaption, "hide-status"}},
                      // A slow step shows its share alone: its end hides the panel and
                      // lets the window repaint, however it ends.
                      Case{"SlowStepEnds",
                           [](StatusPanel& status) {
                               StepProgress progress(status, kCaption, false);
                               progress.Update(kTotal / 2, kTotal);
                           },
                           false,
                           {"progress:" + kCaption + "|50", "hide-status", "events"}},
                      Case{"SlowStepThrows",
                           [](StatusPanel& status) {
                               StepProgress progress(status, kCaption, false);
                               progress.Update(kTotal / 2, kTotal);
                               Fail();
                           },
                           true,
                           {"progress:" + kCaption + "|50", "hide-status", "events"}},
                      // The flow showed the panel for the step: the step leaves it to the
                      // flow, and the flow's end hides it.
                      Case{"StepOfAShownPanelThrows",
                           [](StatusPanel& status) {
                               status.Show(kCaption);
                               StepProgress progress(status, kCaption, true);
                               progress.Update(kTotal / 2, kTotal);
                               Fail();
                           },
                           true,
                           {"status:" + kCaption, "progress:" + kCaption + "|50", "hide-status"}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.what); });

} // namespace
