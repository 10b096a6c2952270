#include "keys/DeleteKeyFile.h"

#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/ScrubFile.h"

#include "keys/KeyTexts.h"

#include "KeyStoreTestSupport.h"
#include "SkipUnlessCi.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <functional>
#include <string>

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace desk;
using namespace flowstest;

// The user the deletion runs as when the tests run as root.
constexpr uid_t kNobody = 65534;

int LchownEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::lchown(path, kNobody, kNobody);
}

// Exit statuses of the child.
enum ChildStatus : int {
    kDone = 0,
    kFailed = 1,
    kSetupFailed = 70,
    kModesDoNotMatter = 71,
    kNotReachable = 77,
};

// Runs body in a child process as a user for whom file modes matter: as
// root, the child first hands the temporary tree to nobody and takes that
// user's ids. What the body writes to out comes back as the second value.
std::pair<int, std::string> RunUnprivileged(const QString& tree, const std::function<int(int out)>& body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {kSetupFailed, "pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0) {
            if (::nftw(QFile::encodeName(tree).constData(), LchownEntry, 16, FTW_PHYS) != 0)
                ::_exit(kSetupFailed);
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(kSetupFailed);
            // A folder above the tree may be closed to others.
            if (::access(QFile::encodeName(tree).constData(), R_OK | W_OK | X_OK) != 0)
                ::_exit(kNotReachable);
        }
        ::_exit(body(pipeFds[1]));
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), said};
}

void Say(int out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    [[maybe_unused]] const ssize_t n =
        ::write(out, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class DeleteKeyFileTest : public KeyStoreTest {
protected:
    void TearDown() override
    {
        detail::SetScrubPassHook({});
        KeyStoreTest::TearDown();
    }
};

TEST_F(DeleteKeyFileTest, AReadOnlyKeyIsMadeOwnerWritableThenScrubbedAndRemoved)
{
    CreateIdentity(QStringLiteral("alice"));
    const QString path = KeyFilePath(QStringLiteral("alice"));
    EXPECT_EQ(path, Path(".UserKeys/alice"));
    ASSERT_EQ(ModeOf(path), 0400u);
    const qint64 size = QFile(path).size();
    ASSERT_GT(size, 0);

    // Checked directly, so it matters even for root: every pass writes an
    // owner-only writable file over its whole length.
    std::vector<std::pair<mode_t, QByteArray>> passes;
    detail::SetScrubPassHook(
        [&](const QString& scrubbed, int) { passes.emplace_back(ModeOf(scrubbed), ReadBytes(scrubbed)); });
    DeleteKeyFile(QStringLiteral("alice"));
    ASSERT_EQ(passes.size(), 3u);
    for (const auto& [mode, bytes] : passes) {
        EXPECT_EQ(mode, 0600u);
        EXPECT_EQ(bytes, QByteArray(size, '\xff'));
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFileInfo(Path(".UserKeys")).isDir());
}

TEST_F(DeleteKeyFileTest, DeletesAReadOnlyKeyAsAnOrdinaryUser)
{
    CreateIdentity(QStringLiteral("alice"));
    const QString path = KeyFilePath(QStringLiteral("alice"));
    const QByteArray key = ReadBytes(path);
    const auto [status, said] = RunUnprivileged(Root(), [&](int out) {
        // Without the mode change the scrub would fail here.
        try {
            ScrubFile(path);
            return static_cast<int>(kModesDoNotMatter);
        } catch (const DeskError&) {
        }
        try {
            DeleteKeyFile(QStringLiteral("alice"));
        } catch (const DeskError& e) {
            Say(out, e.Message());
            return static_cast<int>(kFailed);
        }
        return static_cast<int>(kDone);
    });
    if (status == kNotReachable) SKIP_UNLESS_CI("the temporary folder is closed to other users");
    EXPECT_EQ(status, kDone) << said;
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(DeleteKeyFileTest, ADeletionRefusedByTheSystemNamesTheFile)
{
    CreateIdentity(QStringLiteral("alice"));
    const QString path = KeyFilePath(QStringLiteral("alice"));
    const QByteArray key = ReadBytes(path);
    const auto [status, said] = RunUnprivileged(Root(), [&](int out) {
        // A key directory the user may not change: the file cannot go.
        if (::chmod(QFile::encodeName(Path(".UserKeys")).constData(), 0500) != 0)
            return static_cast<int>(kSetupFailed);
        try {
            DeleteKeyFile(QStringLiteral("alice"));
        } catch (const DeskError& e) {
            Say(out, e.Message());
            return static_cast<int>(kFailed);
        }
        return static_cast<int>(kDone);
    });
    if (status == kNotReachable) SKIP_UNLESS_CI("the temporary folder is closed to other users");
    EXPECT_EQ(status, kFailed);
    const QString message = QString::fromStdString(said);
    EXPECT_TRUE(message.startsWith(kFileErrorText.arg(QStringLiteral("delete"), path, QString())))
        << message.toStdString();
    // Whole, not scrubbed before the removal was refused.
    EXPECT_EQ(ReadBytes(path), key);
    ::chmod(QFile::encodeName(Path(".UserKeys")).constData(), 0700);
}

TEST_F(DeleteKeyFileTest, OnlyRegularFilesNamedByAKeyNameAreTouched)
{
    CreateIdentity(QStringLiteral("alice"));
    const QByteArray alice = ReadBytes(Path(".UserKeys/alice"));
    // A link to another key, a folder, a missing file.
    ASSERT_TRUE(QFile::link(QStringLiteral("alice"), Path(".UserKeys/link")));
    ASSERT_TRUE(QDir().mkpath(Path(".UserKeys/folder")));
    const struct {
        const char* name;
        QString reason;
    } cases[] = {
        {"link", kNotAKeyFileReason}, {"folder", kNotAKeyFileReason}, {"missing", qt_error_string(ENOENT)},
        {"", kNotAKeyNameReason},     {"..", kNotAKeyNameReason},     {"../.UserKeys", kNotAKeyNameReason},
        {"a b", kNotAKeyNameReason},
    };
    for (const auto& c : cases) {
        const QString path = KeyFilePath(QString::fromLatin1(c.name));
        try {
            DeleteKeyFile(QString::fromLatin1(c.name));
            ADD_FAILURE() << "no DeskError for " << c.name;
        } catch (const DeskError& e) {
            EXPECT_TRUE(e.Message().startsWith(kFileErrorText.arg(QStringLiteral("delete"), path, QString())))
                << e.what();
            EXPECT_TRUE(e.Message().contains(c.reason)) << e.what();
        }
    }
    EXPECT_EQ(ReadBytes(Path(".UserKeys/alice")), alice);
    EXPECT_EQ(ModeOf(Path(".UserKeys/alice")), 0400u);
    EXPECT_TRUE(QFileInfo(Path(".UserKeys/link")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path(".UserKeys/folder")).isDir());
    EXPECT_FALSE(QFile::exists(Path(".UserKeys/missing")));
}

} // namespace
