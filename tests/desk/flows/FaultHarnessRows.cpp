// The fault harness's rows of the flows: encrypt and decrypt (text, file to
// file, file to window), write window to file (new and existing), new
// identity, add peer, and the close as the window runs it.
#include "FaultHarness.h"

#include "archive/KeyArchive.h"
#include "base/ProgramDir.h"
#include "base/SettingsStore.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/AddPeerFlow.h"
#include "flows/CloseSequence.h"
#include "flows/DecryptFlow.h"
#include "flows/EncryptFlow.h"
#include "flows/FlowTexts.h"
#include "flows/KeyDirectorySteps.h"
#include "flows/NewIdentityFlow.h"
#include "flows/UndoCopy.h"
#include "flows/WindowToFile.h"
#include "settings/KeyBoxFiles.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace desk;
using namespace faultharness;

QString EncryptFile(HarnessUi& ui, Context& c, Answer output)
{
    ui.fileMode = true;
    ui.workArea = QStringLiteral("earlier text");
    ui.toOpen = c.dir.Path(kLetter);
    // Set for both answers, though the save dialog comes up only when the file is chosen as the
    // output.
    ui.toSave = c.dir.Path(kExistingOut);
    // Answers are keyed by question text, so this one applies only to the output question.
    ui.answerOf.insert(kEncryptedOutputQuestion, output);
    UndoCopy undo;
    EncryptFlow(ui, undo).Run(QStringLiteral("alice / bob"));
    return QStringLiteral("work area lines %1").arg(ui.workArea.count(u'\n') + 1);
}

// Returns the whole work area, so the caller sees the exact text the flow left there, not just a
// count.
QString DecryptText(HarnessUi& ui, Context& c)
{
    ui.workArea = c.armour;
    DecryptFlow(ui).Run();
    return ui.workArea;
}

// The file-mode counterpart of DecryptText: the input is the armoured file on disk, and the work
// area starts with other text, so a result written to the window can be told from one that went to
// the file.
QString DecryptFile(HarnessUi& ui, Context& c, Answer output)
{
    ui.fileMode = true;
    ui.workArea = QStringLiteral("earlier text");
    ui.toOpen = c.dir.Path(kArmourFile);
    ui.toSave = c.dir.Path(kExistingOut);
    ui.answerOf.insert(kDecryptedOutputQuestion, output);
    DecryptFlow(ui).Run();
    return ui.workArea;
}

// Returns the work area after the write, which shows whether saving changed the text in the
// window. The text ends in a newline, so the last line is a complete one.
QString WindowToFile(HarnessUi& ui, Context& c, const QString& file)
{
    ui.workArea = QStringLiteral("line one\nline two\n");
    ui.toSave = c.dir.Path(file);
    WriteWindowToFile(ui);
    return ui.workArea;
}

// Generate hands the key back through the same fields object, so it must be read after the call. A
// key left empty gives "public key 0".
QString NewIdentity(HarnessUi& ui, const QString& name)
{
    NewIdentityFields fields;
    fields.name = name;
    NewIdentityFlow(ui).Generate(fields);
    return QStringLiteral("public key %1").arg(fields.publicKey.size());
}

// The name is read back after Import, so the result shows whether the flow kept or cleared what
// was typed.
QString AddPeer(HarnessUi& ui, const QString& name, const QString& key)
{
    AddPeerFields fields{name, key};
    AddPeerFlow(ui).Import(fields);
    return QStringLiteral("fields kept: %1").arg(fields.name);
}

// The window's stored values and key boxes, written as the window writes
// them: the settings file with "Encrypt Keys" checked, and every key box.
class HarnessStores : public StoredSettings, public KeyBoxStore {
public:
    void SaveSettings() override
    {
        SettingsStore store;
        store.Write(QStringLiteral("TForm1/Memo1.Color"), QColor(0x10, 0x20, 0x30));
        // Stores the current value, so a save made after UncheckEncryptKeys writes false.
        store.Write(QStringLiteral("TForm1/EncryptKeys1.Checked"), encryptKeys_);
        store.Commit();
    }
    bool EncryptKeys() const override { return encryptKeys_; }
    void UncheckEncryptKeys() override { encryptKeys_ = false; }
    void WriteKeyBoxes() override
    {
        // Box numbers in the text are one higher than the index: file 0 holds "box 1".
        for (int i = 0; i < kKeyBoxCount; ++i)
            WriteKeyBoxFile(KeyBoxFilePath(i),
                            {QStringLiteral("alice / bob"), QStringLiteral("box %1").arg(i + 1)});
    }

private:
    // Starts checked so that the close takes the sealing path. Each Close builds its own
    // HarnessStores, so an uncheck in one run does not carry over to the next.
    bool encryptKeys_ = true;
};

// The close as the window runs it, with the real steps: the settings, the
// key boxes, the key directory sealed ("Encrypt Keys" checked), the work
// files scrubbed. A close the user started; key boxes that cannot be
// stored keep the window.
QString Close(HarnessUi& ui)
{
    // Any answer but the first declines to close without the key boxes, so Run returns false and
    // the result is "closes 0".
    ui.answerOf.insert(kCloseWithoutKeyBoxesQuestion, Answer::Other);
    KeyDirectorySteps keyDirectory(ui);
    HarnessStores stores;
    // The one stores object is passed twice because it serves as both the settings and the key box
    // store.
    const bool closes = CloseSequence(ui, stores, stores, keyDirectory).Run(CloseStart::ByUser);
    // A close that was turned down may leave work files behind, so nothing is checked then.
    if (closes) {
        // Closed only when it may: everything stored, sealed and scrubbed.
        for (const QString& name : workfile::kScrubbedAtClose)
            EXPECT_LE(WorkFileSize(ProgramPath(name)), 0) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(KeyArchive().AscPath()));
    }
    return QStringLiteral("closes %1").arg(closes);
}

const QStringList kEncryptShown = {kEncryptQuestion.arg(kTheMessage, "alice", "bob")};
// In the order the flow asks: which file, whether to encrypt it for this pair, then where the
// result goes.
const QStringList kEncryptFileShown = {
    kEncryptFileQuestion, kEncryptQuestion.arg(kTheSelectedFile, "alice", "bob"), kEncryptedOutputQuestion};
const QStringList kDecryptFileShown = {kDecryptFileQuestion, kDecryptedOutputQuestion};

// The rows are registered while static objects are initialised, before main runs. The bool exists
// only to make that call happen, and nothing reads it.
[[maybe_unused]] const bool kRegistered = AddCases({
    {"EncryptText", Kind::Flow, {}, EncryptText, NextEncrypt},
    {"EncryptFileToFile",
     Kind::Flow,
     {},
     [](HarnessUi& ui, Context& c) { return EncryptFile(ui, c, Answer::First); },
     [](Context& c) {
         Again(
             c, [](HarnessUi& ui, Context& again) { return EncryptFile(ui, again, Answer::First); },
             kEncryptFileShown);
     }},
    {"EncryptFileToWindow",
     Kind::Flow,
     {},
     [](HarnessUi& ui, Context& c) { return EncryptFile(ui, c, Answer::Other); },
     [](Context& c) {
         // The same list as for the file output: the question is asked either way, and only the
         // answer differs.
         Again(
             c, [](HarnessUi& ui, Context& again) { return EncryptFile(ui, again, Answer::Other); },
             kEncryptFileShown);
     }},
    {"DecryptText", Kind::Flow, {}, DecryptText, [](Context& c) { Again(c, DecryptText, {}); }},
    {"DecryptFileToFile",
     Kind::Flow,
     {},
     [](HarnessUi& ui, Context& c) { return DecryptFile(ui, c, Answer::First); },
     [](Context& c) {
         Again(
             c, [](HarnessUi& ui, Context& again) { return DecryptFile(ui, again, Answer::First); },
             kDecryptFileShown);
     }},
    {"DecryptFileToWindow",
     Kind::Flow,
     {},
     [](HarnessUi& ui, Context& c) { return DecryptFile(ui, c, Answer::Other); },
     [](Context& c) {
         Again(
             c, [](HarnessUi& ui, Context& again) { return DecryptFile(ui, again, Answer::Other); },
             kDecryptFileShown);
     }},
    {"WindowToNewFile",
     Kind::Flow,
     {},
     [](HarnessUi& ui, Context& c) { return WindowToFile(ui, c, kNewOut); },
     [](Context& c) {
         // By now the first run may have created this file, so the repeat can meet it as an
         // existing one. No question or notice is expected in either case.
         Again(c, [](HarnessUi& ui, Context& again) { return WindowToFile(ui, again, kNewOut); }, {});
     }},
    {"WindowToExistingFile",
     Kind::Flow,
     {},
     [](HarnessUi& ui, Context& c) { return WindowToFile(ui, c, kExistingOut); },
     [](Context& c) {
         Again(c, [](HarnessUi& ui, Context& again) { return WindowToFile(ui, again, kExistingOut); }, {});
     }},
    {"NewIdentity",
     Kind::Flow,
     {},
     [](HarnessUi& ui, Context&) { return NewIdentity(ui, "dave"); },
     [](Context& c) {
         // Another name than the first run's, so the repeat does not depend on whether dave was
         // stored.
         Again(c, [](HarnessUi& ui, Context&) { return NewIdentity(ui, "frank"); }, {});
         NextEncrypt(c);
     }},
    {"AddPeer",
     Kind::Flow,
     {},
     [](HarnessUi& ui, Context& c) { return AddPeer(ui, "erin", c.newPeerKey); },
     [](Context& c) {
         // The same key under another name, once erin is gone (or was never added).
         QFile::remove(c.dir.Path(workfile::kKeyDirectory + "erin"));
         Again(c, [](HarnessUi& ui, Context& again) { return AddPeer(ui, "grace", again.newPeerKey); },
               {kKeyAddedNotice});
         NextEncrypt(c);
     }},
    {"Close", Kind::KeyDirectory, {}, [](HarnessUi& ui, Context&) { return Close(ui); }, CloseAndStart},
});

} // namespace
