#include "platform/SingleInstance.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using desk::SingleInstanceLock;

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
    EXPECT_FALSE(mine.TryAcquire(QStringLiteral("sealdesk")));
    QProcess* third = nullptr;
    EXPECT_EQ(StartHolder(third), QStringLiteral("refused"));
    // Another title is another program.
    SingleInstanceLock other;
    EXPECT_TRUE(other.TryAcquire(QStringLiteral("othertool")));

    // However the holder ends, the kernel drops its lock.
    holder->kill();
    ASSERT_TRUE(holder->waitForFinished(10000));
    EXPECT_TRUE(mine.TryAcquire(QStringLiteral("sealdesk")));
    EXPECT_TRUE(mine.TryAcquire(QStringLiteral("sealdesk"))); // already held: still true
}

TEST_F(SingleInstanceTest, ChildrenDoNotInheritTheLock)
{
    auto mine = std::make_unique<SingleInstanceLock>();
    ASSERT_TRUE(mine->TryAcquire(QStringLiteral("sealdesk")));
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

} // namespace
