// Asking where the result of file mode goes: to the file chosen, to the
// window, or nowhere when the save dialog is cancelled, which hides a panel
// still showing, says so and ends file mode.
#include "flows/FileModeSteps.h"
#include "flows/FlowTexts.h"
#include "flows/StatusPanel.h"

#include "ScriptedFlowUi.h"

#include <gtest/gtest.h>

namespace {

using desk::FlowUi;
using desk::OutputChoice;
using desktest::ScriptedFlowUi;

const QString kQuestion = QStringLiteral("C*Where to?");

TEST(AskFileOrWindow, EachAnswer)
{
    const QString asked[] = {QStringLiteral("status:Encoding..."),
                             QStringLiteral("buttons:") + desk::kFileCaption + u'|' + desk::kWindowCaption,
                             QStringLiteral("ask:") + kQuestion};
    const QStringList before(std::begin(asked), std::end(asked));
    const struct {
        const char* what;
        FlowUi::Answer answer;
        QString chosen;
        OutputChoice::To to;
        QStringList log;
        bool fileMode;
    } cases[] = {
        {"a file", FlowUi::Answer::First, QStringLiteral("/out/letter.asc"), OutputChoice::To::File,
         before + QStringList{"save-file"}, true},
        {"the window", FlowUi::Answer::Other, QString(), OutputChoice::To::Window, before, true},
        {"the save dialog cancelled", FlowUi::Answer::First, QString(), OutputChoice::To::Nowhere,
         before +
             QStringList{"save-file", "hide-status", "notice:" + desk::kSaveCanceledNotice, "file-mode-off"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFlowUi ui;
        ui.fileMode = true;
        ui.answers = {c.answer};
        if (c.answer == FlowUi::Answer::First) ui.files = {c.chosen};
        desk::StatusPanel status(ui);
        // A caption left from the step before.
        status.Show(QStringLiteral("Encoding..."));

        const OutputChoice output = desk::AskFileOrWindow(ui, status, kQuestion);
        EXPECT_EQ(output.to, c.to);
        EXPECT_EQ(output.file, c.chosen);
        EXPECT_EQ(ui.log, c.log);
        EXPECT_EQ(ui.fileMode, c.fileMode);
        if (c.to == OutputChoice::To::Nowhere) {
            EXPECT_FALSE(ui.statusVisible);
        }
    }
}

} // namespace
