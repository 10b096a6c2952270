/*
 * Checks where the single-instance lock puts its file, when a second process is refused, and which
 * failures count as "unavailable" rather than "held elsewhere". The fixture points XDG_RUNTIME_DIR
 * at a temporary folder, and helper processes inherit it, so the test and its helpers contend for
 * the same file. The variable must therefore be set before a lock is tried or a child is started.
 * Helpers are killed to show that a lock ends with its holder, while the test that needs another
 * user forks and gives up root in the child.
 */
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "SkipUnlessCi.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
        // Remembered apart from the value, so that TearDown can unset a variable that was not
        // there instead of leaving it set but empty.
        hadOld_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        old_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // Helpers end here, while the runtime folder still exists; it is removed later, with the
        // fixture's members. A helper that has already finished goes through the same steps.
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
    QString StartHolder(QProcess*& process, const QString& fallbackDir = QString())
    {
        process = new QProcess;
        // Registered before the start, so TearDown also cleans up after the early returns below.
        children_.push_back(process);
        QStringList arguments{QStringLiteral("sealdesk")};
        // Without a folder the argument is left out, and the helper then tries the lock with no
        // fallback.
        if (!fallbackDir.isEmpty()) arguments << fallbackDir;
        process->start(QStringLiteral(LOCK_HOLDER_PATH), arguments);
        if (!process->waitForStarted(10000)) return QStringLiteral("not started");
        // A single wait may deliver only part of the line, hence the loop. The 10 seconds apply to
        // each wait, not to the whole answer.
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

TEST_F(SingleInstanceTest, TheLockLiesInTheRuntimeDirOnlyWhenItIsTheUsersAlone)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // The name holds a space and ends in a slash. Paths are compared as strings below, so a
    // doubled separator would fail the test.
    const QString fallback = other.path() + QStringLiteral("/program dir/");
    ASSERT_TRUE(QDir().mkpath(fallback));
    const QString inRuntime = runtime_.path() + QStringLiteral("/sealdesk.lock");
    const QString inFallback = fallback + QStringLiteral("sealdesk.lock");
    const QByteArray runtime = QFile::encodeName(runtime_.path());
    const QByteArray loose = QFile::encodeName(other.path()) + "/loose";
    const QByteArray link = QFile::encodeName(other.path()) + "/link";
    const QByteArray file = QFile::encodeName(other.path()) + "/file";
    ASSERT_EQ(::mkdir(loose.constData(), 0700), 0);
    // The umask can take bits away from the mode given to mkdir, so 0755 is set explicitly.
    ASSERT_EQ(::chmod(loose.constData(), 0755), 0);
    ASSERT_EQ(::symlink(runtime.constData(), link.constData()), 0);
    ASSERT_TRUE(QFile(QFile::decodeName(file)).open(QIODevice::WriteOnly));

    struct Case {
        const char* what;
        QByteArray runtimeDir; // null: unset
        std::function<void()> prepare;
        QString expected;
    };
    // A null array unsets the variable, while "" sets it to an empty value. Both must lead to the
    // fallback folder.
    const Case cases[] = {
        {"a folder of the user's alone", runtime, {}, inRuntime},
        {"unset", QByteArray(), {}, inFallback},
        {"empty", "", {}, inFallback},
        {"relative", "runtime", {}, inFallback},
        {"readable by all", loose, {}, inFallback},
        {"searchable by the group", runtime, [&] { ::chmod(runtime.constData(), 0710); }, inFallback},
        {"a link to a folder of the user's alone", link, {}, inFallback},
        {"a file", file, {}, inFallback},
        {"gone", runtime + "/gone", {}, inFallback},
    };
    for (const Case& c : cases) {
        // The mode is put back to 0700 before each case, so the 0710 set by one case does not
        // carry over to the next. A case's own preparation has to come after that.
        SCOPED_TRACE(c.what);
        ::chmod(runtime.constData(), 0700);
        if (c.prepare) c.prepare();
        if (c.runtimeDir.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(SingleInstanceLock::LockPath(QStringLiteral("sealdesk"), fallback), c.expected);
        SingleInstanceLock lock;
        // Taking the lock shows that TryAcquire really uses the place LockPath names.
        ASSERT_EQ(lock.TryAcquire(QStringLiteral("sealdesk"), fallback), Outcome::Acquired);
        EXPECT_TRUE(QFileInfo(c.expected).isFile());
        // Most cases expect the same fallback file. Were it left behind, the next case would find
        // it even if its own lock had gone elsewhere.
        QFile::remove(c.expected);
    }
    ::chmod(runtime.constData(), 0700);

    // Without a fallback folder there is no place for the lock.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstanceLock::LockPath(QStringLiteral("sealdesk")), QString());
    SingleInstanceLock none;
    EXPECT_EQ(none.TryAcquire(QStringLiteral("sealdesk")), Outcome::Unavailable);
    EXPECT_EQ(none.Error(), ENOENT);
}

TEST_F(SingleInstanceTest, WithoutARuntimeDirASecondInstanceOfTheCopyIsStillFound)
{
    qunsetenv("XDG_RUNTIME_DIR");
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    QProcess* holder = nullptr;
    ASSERT_EQ(StartHolder(holder, programDir.path()), QStringLiteral("held"));
    QProcess* second = nullptr;
    EXPECT_EQ(StartHolder(second, programDir.path()), QStringLiteral("refused"));
    SingleInstanceLock mine;
    // The same object is refused here and succeeds below, so a refusal must leave it fit for
    // another try.
    EXPECT_EQ(mine.TryAcquire(QStringLiteral("sealdesk"), programDir.path()), Outcome::HeldElsewhere);

    // The kill gives the helper no chance to tidy up, so a lock file left behind must not count as
    // a running instance. Waiting for its end matters, since the lock lasts until the process is
    // gone.
    holder->kill();
    ASSERT_TRUE(holder->waitForFinished(10000));
    EXPECT_EQ(mine.TryAcquire(QStringLiteral("sealdesk"), programDir.path()), Outcome::Acquired);
}

// A link planted where the lock file goes is never followed.
TEST_F(SingleInstanceTest, ALinkInPlaceOfTheLockFileIsNotFollowed)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString victim = other.filePath(QStringLiteral("document.txt"));
    // The link's target does not exist. An open that followed the link and created the file would
    // make document.txt appear, which the last check would notice.
    ASSERT_TRUE(QFile::link(victim, runtime_.filePath(QStringLiteral("sealdesk.lock"))));
    SingleInstanceLock lock;
    // A usable fallback folder is given, yet the result is Unavailable: the folder is chosen
    // first, and a failed open there does not move on to the other one.
    EXPECT_EQ(lock.TryAcquire(QStringLiteral("sealdesk"), other.path()), Outcome::Unavailable);
    EXPECT_EQ(lock.Error(), ELOOP);
    EXPECT_FALSE(QFileInfo::exists(victim));
}

constexpr uid_t kNobody = 65534;
// The user whose start is under test (daemon), another than nobody.
constexpr uid_t kUser = 1;

TEST_F(SingleInstanceTest, ALockFileOrRuntimeDirOfAnotherUserDoesNotStopTheStart)
{
    REQUIRE_ROOT();
    // The file the lock used to fall back to, made first by another user
    // in the folder everybody shares.
    const QByteArray planted = "/tmp/sealdesk-" + QByteArray::number(kUser) + ".lock";
    struct stat st {};
    // lstat also sees a dangling link, so the file is planted only where nothing has the name. The
    // flag also guards the unlink at the end, which must spare a file that was there before the
    // test.
    const bool plantedHere = ::lstat(planted.constData(), &st) != 0;
    if (plantedHere) {
        const int fd = ::open(planted.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fchown(fd, kNobody, kNobody), 0);
        // Set explicitly because of the umask: the other user may read the file but not write to
        // it.
        ASSERT_EQ(::fchmod(fd, 0644), 0);
        ::close(fd);
    }
    // A runtime folder another user made (0700 and all).
    QTemporaryDir theirs;
    ASSERT_TRUE(theirs.isValid());
    ASSERT_EQ(::chown(QFile::encodeName(theirs.path()).constData(), kNobody, kNobody), 0);
    // The user's program directory.
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    // The test runs as root and the temporary folder is private to its owner, so without this the
    // child could not create its lock file there.
    ASSERT_EQ(::chown(QFile::encodeName(programDir.path()).constData(), kUser, kUser), 0);

    for (const QByteArray& runtimeDir : {QByteArray(), QFile::encodeName(theirs.path())}) {
        SCOPED_TRACE(runtimeDir.isNull() ? "XDG_RUNTIME_DIR unset" : "another user's runtime folder");
        if (runtimeDir.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeDir);
        // The variable is set before the fork, as the child takes its environment from the parent.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Groups go first and the user id last, because once root is given up the groups can
            // no longer be changed.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(3);
            SingleInstanceLock lock;
            const Outcome outcome = lock.TryAcquire(QStringLiteral("sealdesk"), programDir.path());
            // An unavailable lock reports its cause in the exit status: ENOENT, which is 2, gives
            // 12. Leaving through _exit keeps the child out of the rest of the test, whose
            // destructors would remove the parent's temporary folders.
            if (outcome == Outcome::Unavailable) ::_exit(10 + lock.Error());
            ::_exit(outcome == Outcome::Acquired ? 0 : 4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "4: refused as a second instance, 10 + errno: unavailable";
        // The child has ended by now, but its lock file stays. It is removed so that the next
        // round has to create its own.
        EXPECT_TRUE(QFileInfo(programDir.filePath(QStringLiteral("sealdesk.lock"))).isFile());
        QFile::remove(programDir.filePath(QStringLiteral("sealdesk.lock")));
        // Read as root, so the other user's folder can be listed; nothing may have been put into
        // it.
        EXPECT_TRUE(QDir(theirs.path()).isEmpty());
    }
    if (plantedHere) ::unlink(planted.constData());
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
    // Held by pointer so that the lock can be released in mid-test while the child is still
    // running.
    auto mine = std::make_unique<SingleInstanceLock>();
    ASSERT_EQ(mine->TryAcquire(QStringLiteral("sealdesk")), Outcome::Acquired);
    // A child that outlives its parent (a viewer started for the help page)
    // must not keep the instance marked as running.
    auto* child = new QProcess;
    children_.push_back(child);
    child->start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    // The child must be running before the lock is released. Otherwise it could not have kept a
    // copy of the open lock file, and the test would prove nothing.
    ASSERT_TRUE(child->waitForStarted(10000));
    mine.reset();

    // The sleep lasts 30 seconds and is normally still running here, so "held" shows that it did
    // not keep the lock alive.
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
    // Root is refused with EISDIR too, whereas a file closed off by its mode alone would still
    // open for root.
    EXPECT_EQ(lock.Error(), EISDIR);

    // No fallback is passed, so the missing folder leaves no place for the lock. TearDown restores
    // the variable.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.filePath(QStringLiteral("gone"))));
    SingleInstanceLock missing;
    EXPECT_EQ(missing.TryAcquire(QStringLiteral("sealdesk")), Outcome::Unavailable);
    EXPECT_EQ(missing.Error(), ENOENT);
}

} // namespace
