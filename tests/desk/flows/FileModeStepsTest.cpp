// Asking where the result of file mode goes: to the file chosen, to the
// window, or nowhere when the save dialog is cancelled, which hides a panel
// still showing, says so and ends file mode. A file of the program's own
// is refused, however it is spelled, and the dialog comes again.
#include "flows/FileModeSteps.h"
#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/OwnFiles.h"
#include "base/ProgramFiles.h"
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

#include <cerrno>
#include <unistd.h>

namespace {

using desk::FlowUi;
using desk::OutputChoice;
using desktest::ScriptedFlowUi;

const QString kQuestion = QStringLiteral("C*Where to?");

// The name offered for the result of a file picked in file mode.
TEST(SuggestedNames, AscAddedWhenSealingTakenOffWhenOpening)
{
    const struct {
        const char* path;
        const char* sealed;
        const char* opened;
    } rows[] = {
        {"/home/ann/letter.txt", "letter.txt.asc", ""},
        {"/home/ann/letter.txt.asc", "letter.txt.asc.asc", "letter.txt"},
        {"/home/ann/REPORT.ASC", "REPORT.ASC.asc", "REPORT"},
        {"/home/ann/notes", "notes.asc", ""},
        // Nothing left once the ending is off: nothing offered.
        {"/home/ann/.asc", ".asc.asc", ""},
        {"", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(desk::SuggestedSealedName(QString::fromUtf8(row.path)), QString::fromUtf8(row.sealed));
        EXPECT_EQ(desk::SuggestedOpenedName(QString::fromUtf8(row.path)), QString::fromUtf8(row.opened));
    }
}

TEST(AskFileOrWindow, EachAnswer)
{
    const QString asked[] = {QStringLiteral("status:Encoding..."),
                             ScriptedFlowUi::Showing(QStringLiteral("ask"), kQuestion,
                                                     {desk::kFileCaption, desk::kWindowCaption})};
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
        WriteFile(desk::workfile::kKeyDirectory + "alice", "a key file");
        ASSERT_TRUE(QFile::link(Path(desk::workfile::kKeyDirectory + "alice"), Path("to-alice")));
        ASSERT_TRUE(::link(QFile::encodeName(Path(desk::workfile::kKeyDirectory + "alice")).constData(),
                           QFile::encodeName(Path("alice hard link")).constData()) == 0);
        ASSERT_TRUE(QFile::link(Path(desk::workfile::kSealIn), Path("to-sealin.txt")));
        ASSERT_TRUE(QFile::link(Path(desk::workfile::kMessageOut), Path("to-messageout.txt")));
        ASSERT_TRUE(QFile::link(Dir(), Root() + QStringLiteral("/alias")));
        // The programs: the console program and its command name, a link
        // to it; the front end and the help launcher are not there.
        WriteFile(desk::programfile::kTool, "the console program");
        ASSERT_TRUE(QFile::link(desk::programfile::kTool, Path(desk::programfile::kToolCommand)));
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
        // Every file of the key directory: a key, the key archive (not
        // there yet), any new name, however they are spelled.
        Path(desk::workfile::kKeyDirectory + "alice"),
        Path(desk::workfile::kKeyDirectory + "archive.asc"),
        Path(desk::workfile::kKeyDirectory + "new name.txt"),
        Root() + QStringLiteral("/alias/.UserKeys/../.UserKeys/alice"),
        Path("to-alice"),
        Path("alice hard link"),
        // The programs, which a save would replace.
        Path(desk::programfile::kTool),
        Path(desk::programfile::kToolCommand),
        Path(desk::programfile::kDesk),
        Path(desk::programfile::kHelpLauncher),
        Root() + QStringLiteral("/alias/sealtool.exe"),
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
            EXPECT_EQ(ui.log.mid(1), (QStringList{"save-file", notice, "save-file"}));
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
            EXPECT_EQ(ui.log.mid(1), (QStringList{"save-file", notice, "save-file", "hide-status",
                                                  "notice:" + desk::kSaveCanceledNotice, "file-mode-off"}));
        }
    }
    // Files beside them, or of the same name elsewhere, are the user's.
    for (const QString& chosen :
         {good, Path("Message.txt.bak"), Root() + QStringLiteral("/MessageOut.txt"), Path("alice"),
          Path(".UserKeys.txt"), Path("sealtool.exe.txt"), Root() + QStringLiteral("/sealdesk")})
        EXPECT_FALSE(desk::IsOwnFile(chosen)) << chosen.toStdString();
    EXPECT_EQ(ReadFile(desk::workfile::kMessageOut), QByteArray("kept"));
}

// Taking the chosen file to work on: a cancelled chooser is a cancel; a
// file that cannot be read or copied (a full disk) is the error it is,
// naming the file, and what the copy left of the work file is scrubbed.
TEST_F(OwnFileRefusal, TakingTheFileToWorkOn)
{
    const QString workFile = Path(desk::workfile::kMessageOut);
    WriteFile("letter.txt", QByteArray(5000, 'l'));
    const QString notice = QStringLiteral("notice:") + desk::kOpenCanceledNotice;
    const struct {
        const char* what;
        QString chosen;
        bool faultOnWorkFile;
        QString error; // empty: no error
        QStringList shown;
    } rows[] = {
        {"cancelled", QString(), false, QString(), {desk::kOpenCanceledNotice}},
        {"no such file",
         Path("no such file"),
         false,
         desk::kFileErrorText.arg("open", Path("no such file"), qt_error_string(ENOENT)),
         {}},
        {"a folder",
         Path("System"),
         false,
         desk::kFileErrorText.arg("open", Path("System"), qt_error_string(EISDIR)),
         {}},
        {"the disk full",
         Path("letter.txt"),
         true,
         desk::kFileErrorText.arg("write", workFile, qt_error_string(ENOSPC)),
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile(desk::workfile::kMessageOut, "an earlier message");
        ScriptedFlowUi ui;
        ui.fileMode = true;
        ui.answers = {FlowUi::Answer::First};
        ui.files = {row.chosen};
        desk::StatusPanel status(ui);
        QString error;
        {
            flowstest::ScopedFault fault(desk::durable::Step::Write, row.faultOnWorkFile ? workFile : "none",
                                         ENOSPC, 1);
            try {
                EXPECT_FALSE(desk::TakeFileToWorkOn(ui, status, kQuestion, workFile));
            } catch (const desk::DeskError& e) {
                error = e.Message();
            }
        }
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(ui.Shown(), QStringList{kQuestion} + row.shown);
        if (row.error.isEmpty()) {
            EXPECT_FALSE(ui.fileMode);
            EXPECT_EQ(ReadFile(desk::workfile::kMessageOut), QByteArray("an earlier message"));
        } else if (row.faultOnWorkFile) {
            EXPECT_EQ(ReadFile(desk::workfile::kMessageOut), QByteArray());
        }
    }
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
