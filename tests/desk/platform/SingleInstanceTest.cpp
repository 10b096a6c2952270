#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {

using desk::SingleInstanceLock;
using Outcome = desk::SingleInstanceLock::Outcome;

// Points XDG_RUNTIME_DIR at a fresh folder for the test and its children.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        hadOld_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        old_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    }
    void TearDown() override
    {
        for (QProcess* p : children_) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        if (hadOld_)
            qputenv("XDG_RUNTIME_DIR", old_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // Starts the helper and returns its first line ("held" or "refused").
    QString StartHolder(QProcess*& process)
    {
        process = new QProcess;
        children_.push_back(process);
        process->start(QStringLiteral(LOCK_HOLDER_PATH), {QStringLiteral("sealdesk")});
        if (!process->waitForStarted(10000)) return QStringLiteral("not started");
        while (!process->canReadLine())
            if (!process->waitForReadyRead(10000)) return QStringLiteral("no answer");
        return QString::fromUtf8(process->readLine()).trimmed();
    }

    QTemporaryDir runtime_;
    std::vector<QProcess*> children_;

private:
    bool hadOld_ = false;
    QByteArray old_;
};

TEST_F(SingleInstanceTest, LockPathFollowsTheRuntimeDir)
{
    EXPECT_EQ(SingleInstanceLock::LockPath(QStringLiteral("sealdesk")), runtime_.path() + "/sealdesk.lock");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstanceLock::LockPath(QStringLiteral("sealdesk")),
              QStringLiteral("/tmp/sealdesk-%1.lock").arg(::getuid()));
}

TEST_F(SingleInstanceTest, SecondProcessIsRefusedUntilTheHolderDies)
{
    QProcess* holder = nullptr;
    ASSERT_EQ(StartHolder(holder), QStringLiteral("held"));

    SingleInstanceLock mine;
    EXPECT_EQ(mine.TryAcquire(QStringLiteral("sealdesk")), Outcome::HeldElsewhere);
    QProcess* third = nullptr;
    EXPECT_EQ(StartHolder(third), QStringLiteral("refused"));
    // Another title is another program.
    SingleInstanceLock other;
    EXPECT_EQ(other.TryAcquire(QStringLiteral("othertool")), Outcome::Acquired);

    // However the holder ends, the kernel drops its lock.
    holder->kill();
    ASSERT_TRUE(holder->waitForFinished(10000));
    EXPECT_EQ(mine.TryAcquire(QStringLiteral("sealdesk")), Outcome::Acquired);
    EXPECT_EQ(mine.TryAcquire(QStringLiteral("sealdesk")), Outcome::Acquired); // already held
}

TEST_F(SingleInstanceTest, ChildrenDoNotInheritTheLock)
{
    auto mine = std::make_unique<SingleInstanceLock>();
    ASSERT_EQ(mine->TryAcquire(QStringLiteral("sealdesk")), Outcome::Acquired);
    // A child that outlives its parent (a viewer started for the help page)
    // must not keep the instance marked as running.
    auto* child = new QProcess;
    children_.push_back(child);
    child->start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child->waitForStarted(10000));
    mine.reset();

    QProcess* next = nullptr;
    EXPECT_EQ(StartHolder(next), QStringLiteral("held"));
}

TEST_F(SingleInstanceTest, ALockFileThatCannotBeOpenedIsNoOtherInstance)
{
    // A folder where the lock file belongs (no open for writing succeeds,
    // whoever asks), and a runtime folder that is gone.
    ASSERT_TRUE(QDir(runtime_.path()).mkdir(QStringLiteral("sealdesk.lock")));
    SingleInstanceLock lock;
    EXPECT_EQ(lock.TryAcquire(QStringLiteral("sealdesk")), Outcome::Unavailable);
    EXPECT_EQ(lock.Error(), EISDIR);

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.filePath(QStringLiteral("gone"))));
    SingleInstanceLock missing;
    EXPECT_EQ(missing.TryAcquire(QStringLiteral("sealdesk")), Outcome::Unavailable);
    EXPECT_EQ(missing.Error(), ENOENT);
}

} // namespace
