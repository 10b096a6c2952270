// Helpers of the flows tests: a program directory whose path has spaces,
// optionally holding the real sealtool as the assembled program directory
// does, and small file tools that do not go through the code under test.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/types.h>

namespace flowstest {

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// Permission bits of the file (st_mode & 07777).
mode_t ModeOf(const QString& path);

// Sets the umask for the life of the object and restores it after.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();

private:
    mode_t old_;
};

class ProgramDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // sealtool (a link to the built tool), sealtool.exe -> sealtool, and the
    // shipped System/xlist.bat.
    void InstallTool();
    // Runs "sealtool.exe new-identity" / "add-peer" through their command files.
    void CreateIdentity(const QString& name);
    void AddPeer(const QString& name, const QString& publicKey);

    QString Path(const QString& relative) const { return dir_ + relative; }

    QTemporaryDir tmp_;
    QString dir_; // ends with "/", contains spaces
};

} // namespace flowstest
