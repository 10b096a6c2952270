#include "FlowsTestSupport.h"

#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/WorkFiles.h"
#include "keys/CommandLines.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace flowstest {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        ADD_FAILURE() << "cannot stat " << path.toStdString();
        return 0;
    }
    return st.st_mode & 07777;
}

ScopedUmask::ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
ScopedUmask::~ScopedUmask()
{
    ::umask(old_);
}

void ProgramDirTest::SetUp()
{
    ASSERT_TRUE(tmp_.isValid());
    dir_ = tmp_.path() + QStringLiteral("/Program Dir With Spaces/");
    ASSERT_TRUE(QDir().mkpath(dir_ + QStringLiteral("System")));
    desk::SetProgramDir(dir_);
}

void ProgramDirTest::TearDown()
{
    desk::SetProgramDir(QString());
}

void ProgramDirTest::InstallTool()
{
    ASSERT_TRUE(QFile::link(QStringLiteral(SEALTOOL_PATH), Path("sealtool")));
    ASSERT_TRUE(QFile::link(QStringLiteral("sealtool"), Path("sealtool.exe")));
    WriteBytes(Path("System/xlist.bat"), "sealtool.exe list >ListKeys.txt");
}

void ProgramDirTest::CreateIdentity(const QString& name)
{
    const auto line = desk::CreateCommandLine(name);
    ASSERT_TRUE(line.has_value());
    ASSERT_TRUE(desk::WriteCommandFile(Path("System/xcreate.bat"), *line));
    ASSERT_EQ(desk::RunHidden(Path("System/xcreate.bat")), 0);
}

void ProgramDirTest::AddPeer(const QString& name, const QString& publicKey)
{
    const auto line = desk::AddPeerCommandLine(name, publicKey);
    ASSERT_TRUE(line.has_value());
    ASSERT_TRUE(desk::WriteCommandFile(Path("System/xaddpeer.bat"), *line));
    ASSERT_EQ(desk::RunHidden(Path("System/xaddpeer.bat")), 0);
}

} // namespace flowstest
