/*
 * Prepares the key exchange between two users and runs single encryptions for the tests. Both
 * identities are created before either public key is taken across.
 */
#include "TwoProgramDirs.h"

#include "flows/EncryptFlow.h"
#include "flows/UndoCopy.h"

namespace flowstest {

TwoProgramDirs::~TwoProgramDirs()
{
    // A vector does not promise an order in which it destroys its elements, so they are removed
    // from the back one by one.
    while (!more_.empty())
        more_.pop_back();
}

void TwoProgramDirs::SetUp()
{
    a_.InstallTool();
    b_.InstallTool();
    a_.CreateIdentity(QStringLiteral("alice"));
    b_.CreateIdentity(QStringLiteral("bob"));
    b_.TakePublicKey(a_, QStringLiteral("alice"));
    a_.TakePublicKey(b_, QStringLiteral("bob"));
}

ProgramDirSandbox& TwoProgramDirs::MakeProgramDir()
{
    more_.push_back(std::make_unique<ProgramDirSandbox>());
    more_.back()->InstallTool();
    return *more_.back();
}

QString TwoProgramDirs::Encrypt(ProgramDirSandbox& dir, const QString& keyLine, const QString& message,
                                bool encase)
{
    dir.Use();
    desktest::ScriptedFlowUi ui;
    ui.workArea = message;
    ui.encaseResult = encase;
    ui.answers = {desk::FlowUi::Answer::First};
    desk::UndoCopy undo;
    desk::EncryptFlow(ui, undo).Run(keyLine);
    // One showing is the question answered above; any further notice makes the count wrong and the
    // log is printed.
    EXPECT_EQ(ui.Shown().size(), 1) << ui.log.join(u'\n').toStdString();
    return ui.workArea;
}

} // namespace flowstest
