#include "TwoProgramDirs.h"

#include "FlowsTestSupport.h"

#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/WorkFiles.h"
#include "flows/EncryptFlow.h"
#include "flows/UndoCopy.h"
#include "keys/CommandLines.h"
#include "keys/KeyListSnapshot.h"

#include <QDir>
#include <QFile>

namespace flowstest {

void TwoProgramDirs::SetUp()
{
    ASSERT_TRUE(tmp_.isValid());
    desk::SetPauseScale(0.0);
    a_ = MakeProgramDir(QStringLiteral("Program A"));
    b_ = MakeProgramDir(QStringLiteral("Program B"));
    CreateIdentity(a_, QStringLiteral("alice"));
    CreateIdentity(b_, QStringLiteral("bob"));
    GivePublicKey(a_, QStringLiteral("alice"), b_);
    GivePublicKey(b_, QStringLiteral("bob"), a_);
}

void TwoProgramDirs::TearDown()
{
    desk::SetProgramDir(QString());
    desk::SetPauseScale(1.0);
}

void TwoProgramDirs::Use(const QString& dir)
{
    desk::SetProgramDir(dir);
}

QString TwoProgramDirs::MakeProgramDir(const QString& name)
{
    const QString dir = tmp_.path() + u'/' + name + u'/';
    EXPECT_TRUE(QDir().mkpath(dir + QStringLiteral("System")));
    EXPECT_TRUE(QFile::link(QStringLiteral(SEALTOOL_PATH), dir + QStringLiteral("sealtool")));
    EXPECT_TRUE(QFile::link(QStringLiteral("sealtool"), dir + QStringLiteral("sealtool.exe")));
    WriteBytes(dir + QStringLiteral("System/xlist.bat"), "sealtool.exe list >ListKeys.txt");
    return dir;
}

void TwoProgramDirs::CreateIdentity(const QString& dir, const QString& name)
{
    Use(dir);
    ASSERT_TRUE(desk::WriteCommandFile(dir + QStringLiteral("System/xcreate.bat"),
                                       desk::CreateCommandLine(name).value()));
    ASSERT_EQ(desk::RunHidden(dir + QStringLiteral("System/xcreate.bat")), 0);
}

void TwoProgramDirs::AddPeer(const QString& dir, const QString& name, const QString& publicKey)
{
    Use(dir);
    ASSERT_TRUE(desk::WriteCommandFile(dir + QStringLiteral("System/xaddpeer.bat"),
                                       desk::AddPeerCommandLine(name, publicKey).value()));
    ASSERT_EQ(desk::RunHidden(dir + QStringLiteral("System/xaddpeer.bat")), 0);
}

QString TwoProgramDirs::PublicKey(const QString& dir, const QString& name)
{
    Use(dir);
    const QStringList snapshot = desk::TakeKeyListSnapshot();
    for (int i = 1; i < snapshot.size(); ++i)
        if (desk::NameOfLine(snapshot[i]) == name) return desk::PublicKeyOfLine(snapshot, i);
    ADD_FAILURE() << "no key " << name.toStdString();
    return QString();
}

void TwoProgramDirs::GivePublicKey(const QString& from, const QString& name, const QString& to)
{
    AddPeer(to, name, PublicKey(from, name));
}

void TwoProgramDirs::RecordToolCalls(const QString& dir)
{
    const QString tool = dir + QStringLiteral("sealtool.exe");
    ASSERT_TRUE(QFile::remove(tool));
    WriteBytes(tool, "#!/bin/sh\nprintf '%s\\n' \"$*\" >>calls.log\nexec sealtool \"$@\"\n");
    ASSERT_TRUE(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QStringList TwoProgramDirs::ToolCalls(const QString& dir)
{
    QFile log(dir + QStringLiteral("calls.log"));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString TwoProgramDirs::Encrypt(const QString& dir, const QString& keyLine, const QString& message,
                                bool encase)
{
    Use(dir);
    desktest::ScriptedFlowUi ui;
    ui.workArea = message;
    ui.encaseResult = encase;
    ui.answers = {desk::FlowUi::Answer::First};
    desk::UndoCopy undo;
    desk::EncryptFlow(ui, undo).Run(keyLine);
    EXPECT_EQ(ui.Shown().size(), 1) << ui.log.join(u'\n').toStdString();
    return ui.workArea;
}

} // namespace flowstest
