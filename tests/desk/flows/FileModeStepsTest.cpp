// Asking where the result of file mode goes: to the file chosen, to the
// window, or nowhere when the save dialog is cancelled, which hides a panel
// still showing, says so and ends file mode. A file of the program's own
// is refused, however it is spelled, and the dialog comes again.
#include "flows/FileModeSteps.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/FlowTexts.h"
#include "flows/StatusPanel.h"
#include "flows/WindowToFile.h"

#include "FlowsTestSupport.h"
#include "ScriptedFlowUi.h"

#include <QDir>
#include <QFile>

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

class OwnFileRefusal : public flowstest::ProgramDirTest {
protected:
    void SetUp() override
    {
        for (const QString& name : {desk::workfile::kMessageOut, desk::workfile::kSealCommand,
                                    desk::workfile::kSettingsFile, QStringLiteral("letter.asc")})
            WriteFile(name, "kept");
        WriteFile(desk::workfile::kKeyBoxFiles.at(2), "alice/bob\r\n");
        ASSERT_TRUE(QFile::link(Path(desk::workfile::kSealIn), Path("to-sealin.txt")));
        ASSERT_TRUE(QFile::link(Path(desk::workfile::kMessageOut), Path("to-messageout.txt")));
        ASSERT_TRUE(QFile::link(Dir(), Root() + QStringLiteral("/alias")));
    }
};

TEST_F(OwnFileRefusal, OwnFilesAreRefusedThenAnotherFileOrCancel)
{
    const QString notice = QStringLiteral("notice:") + desk::kOwnWorkFileNotice;
    const QString refused[] = {
        Path(desk::workfile::kMessage),                                   // new: the flow scrubs it at once
        Path(QStringLiteral("System/../") + desk::workfile::kMessageOut), // another spelling
        Root() + QStringLiteral("/alias/") + desk::workfile::kListKeys,   // through a linked folder
        Path("to-messageout.txt"),                                        // a link to one
        Path("to-sealin.txt"),                                            // a link to one not yet there
        Path(desk::workfile::kSealCommand),
        Path(desk::workfile::kListCommand),
        Path(desk::workfile::kSettingsFile),
        Path(desk::workfile::kKeyBoxFiles.at(2)),
        Path(desk::workfile::kKeyBoxFiles.at(4)),
    };
    const QString good = Path("letter.asc");
    for (const QString& chosen : refused) {
        SCOPED_TRACE(chosen.toStdString());
        // Refused, then a good file.
        {
            ScriptedFlowUi ui;
            ui.fileMode = true;
            ui.answers = {FlowUi::Answer::First};
            ui.files = {chosen, good};
            desk::StatusPanel status(ui);
            const OutputChoice output = desk::AskFileOrWindow(ui, status, kQuestion);
            EXPECT_EQ(output.to, OutputChoice::To::File);
            EXPECT_EQ(output.file, good);
            EXPECT_EQ(ui.log.mid(2), (QStringList{"save-file", notice, "save-file"}));
            EXPECT_TRUE(ui.fileMode);
        }
        // Refused, then cancelled: as a cancelled save.
        {
            ScriptedFlowUi ui;
            ui.fileMode = true;
            ui.answers = {FlowUi::Answer::First};
            ui.files = {chosen, QString()};
            desk::StatusPanel status(ui);
            const OutputChoice output = desk::AskFileOrWindow(ui, status, kQuestion);
            EXPECT_EQ(output.to, OutputChoice::To::Nowhere);
            EXPECT_EQ(ui.log.mid(2), (QStringList{"save-file", notice, "save-file", "hide-status",
                                                  "notice:" + desk::kSaveCanceledNotice, "file-mode-off"}));
        }
    }
    // Files beside them, or of the same name elsewhere, are the user's.
    for (const QString& chosen : {good, Path("Message.txt.bak"), Root() + QStringLiteral("/MessageOut.txt")})
        EXPECT_FALSE(desk::IsOwnFile(chosen)) << chosen.toStdString();
    EXPECT_EQ(ReadFile(desk::workfile::kMessageOut), QByteArray("kept"));
}

TEST_F(OwnFileRefusal, WindowToFileRefusesThemToo)
{
    ScriptedFlowUi ui;
    ui.workArea = QStringLiteral("line one\nline two");
    ui.files = {Path(desk::workfile::kMessageOut), Path("out.txt")};
    desk::WriteWindowToFile(ui);
    EXPECT_EQ(ui.log.mid(0, 3),
              (QStringList{"save-file", QStringLiteral("notice:") + desk::kOwnWorkFileNotice, "save-file"}));
    EXPECT_EQ(ReadFile("out.txt"), QByteArray("line one\r\nline two"));
    EXPECT_EQ(ReadFile(desk::workfile::kMessageOut), QByteArray("kept"));
}

} // namespace
