// A command file that cannot be written stops each of the four flows that
// write one before anything runs, with an error naming the file; the older
// command file there, whose names are another run's, is never run.
#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/AddPeerFlow.h"
#include "flows/DecryptFlow.h"
#include "flows/EncryptFlow.h"
#include "flows/NewIdentityFlow.h"
#include "flows/UndoCopy.h"
#include "keys/KeyListSnapshot.h"

#include "FlowsTestSupport.h"
#include "TwoProgramDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

using namespace desk;
using namespace flowstest;
using desktest::ScriptedFlowUi;

class CommandFileFailureTest : public TwoProgramDirs {};

TEST_F(CommandFileFailureTest, EachFlowStopsBeforeAnythingRuns)
{
    const QString armour = Encrypt(a_, QStringLiteral("alice / bob"), QStringLiteral("hello bob"));
    const QString key = QString(64, u'c');
    // The flow, where it runs, its command file, an older command that
    // would run if the flow ran what is there, the tool command it must
    // never run.
    const struct {
        const char* flow;
        ProgramDirSandbox* dir;
        QString commandFile;
        QByteArray older;
        QString neverRun;
        std::function<void(ScriptedFlowUi&)> run;
    } table[] = {
        {"encrypt", &a_, workfile::kSealCommand,
         "sealtool.exe seal -from alice -to bob <MessageOut.txt >sealout.txt", QStringLiteral("seal"),
         [](ScriptedFlowUi& ui) {
             ui.workArea = QStringLiteral("for carol only");
             ui.answers = {FlowUi::Answer::First};
             UndoCopy undo;
             EncryptFlow(ui, undo).Run(QStringLiteral("alice / bob"));
         }},
        {"decrypt", &b_, workfile::kReceiveCommand,
         "sealtool.exe open -from alice -to bob <SealIn.txt >Message.txt", QStringLiteral("open"),
         [&armour](ScriptedFlowUi& ui) {
             ui.workArea = armour;
             DecryptFlow(ui).Run();
         }},
        {"new identity", &a_, workfile::kCreateCommand, "sealtool.exe new-identity -name mallory",
         QStringLiteral("new-identity"),
         [](ScriptedFlowUi& ui) {
             NewIdentityFields fields;
             fields.name = QStringLiteral("dave");
             NewIdentityFlow(ui).Generate(fields);
         }},
        {"add peer", &a_, workfile::kAddPeerCommand,
         "sealtool.exe add-peer -name mallory -key " + key.toUtf8(), QStringLiteral("add-peer"),
         [&key](ScriptedFlowUi& ui) {
             AddPeerFields fields{QStringLiteral("erin"), key};
             AddPeerFlow(ui).Import(fields);
         }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.flow);
        ProgramDirSandbox& dir = *row.dir;
        dir.Use();
        dir.RecordToolCalls();
        const QString path = dir.Path(row.commandFile);
        WriteBytes(path, row.older);
        ScriptedFlowUi ui;
        try {
            ScopedFault fault(durable::Step::Rename, QFileInfo(path).fileName());
            row.run(ui);
            ADD_FAILURE() << "no error";
        } catch (const DeskError& error) {
            EXPECT_EQ(error.Message(),
                      kFileErrorText.arg(QStringLiteral("write"), path, qt_error_string(ENOSPC)));
        }
        // Nothing was asked to confirm, nothing ran but listings, and the
        // older command is as it was, never run.
        // (A question's entry begins "ask:", or "ask[" with its captions.)
        const QString log = ui.log.join(u'\n');
        EXPECT_FALSE(log.contains(QStringLiteral("ask:")) || log.contains(QStringLiteral("ask[")))
            << log.toStdString();
        EXPECT_EQ(dir.ToolCalls().filter(row.neverRun), QStringList())
            << dir.ToolCalls().join(u'\n').toStdString();
        EXPECT_EQ(ReadBytes(path), row.older);
        EXPECT_FALSE(ui.statusVisible);
        QFile::remove(dir.Path(QStringLiteral("calls.log")));
    }
    // Neither the names of the new nor those of the older commands were
    // created or added.
    a_.Use();
    for (const QString& line : TakeKeyListSnapshot().Lines())
        for (const char* name : {"dave", "erin", "mallory"})
            EXPECT_FALSE(line.startsWith(QString::fromLatin1(name) + u' ')) << line.toStdString();
    // The encrypted message was not left in its work file, nor the armour
    // and its sealed bytes after the failed decryption.
    EXPECT_EQ(WorkFileSize(a_.Path(workfile::kMessageOut)), 0);
    EXPECT_EQ(WorkFileSize(b_.Path(workfile::kMessageIn)), 0);
    EXPECT_EQ(WorkFileSize(b_.Path(workfile::kSealIn)), 0);
    EXPECT_LE(WorkFileSize(b_.Path(workfile::kMessage)), 0);
}

TEST_F(CommandFileFailureTest, AFolderInTheCommandFilesPlace)
{
    a_.RecordToolCalls();
    const QString path = a_.Path(workfile::kSealCommand);
    ASSERT_TRUE(QDir().mkpath(path));
    ScriptedFlowUi ui;
    ui.workArea = QStringLiteral("hello");
    ui.answers = {FlowUi::Answer::First};
    UndoCopy undo;
    try {
        EncryptFlow(ui, undo).Run(QStringLiteral("alice / bob"));
        ADD_FAILURE() << "no error";
    } catch (const DeskError& error) {
        EXPECT_EQ(error.Message(),
                  kFileErrorText.arg(QStringLiteral("write"), path, qt_error_string(EISDIR)));
    }
    EXPECT_EQ(a_.ToolCalls().filter(QStringLiteral("seal")), QStringList());
    EXPECT_EQ(ui.workArea, QStringLiteral("hello"));
    EXPECT_TRUE(EntriesOf(path).isEmpty());
    EXPECT_FALSE(EntriesOf(a_.Path(QStringLiteral("System"))).join(u' ').contains(QStringLiteral(".part")));
}

} // namespace
