#include "platform/InstanceRaise.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "SkipUnlessCi.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using desk::AskToRaise;
using desk::RaiseAsk;
using desk::RaiseListener;

// A lock path of the test's own: the socket's name is this test's alone.
// The toolkit's complaints about socket notifiers, seen during a test: one
// left on a closed descriptor is a fault of the listener.
int notifierComplaints = 0;
QtMessageHandler previousHandler = nullptr;

void CountNotifierComplaints(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("QSocketNotifier"))) ++notifierComplaints;
    if (previousHandler != nullptr) previousHandler(type, context, message);
}

class InstanceRaiseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        notifierComplaints = 0;
        previousHandler = qInstallMessageHandler(CountNotifierComplaints);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        EXPECT_EQ(notifierComplaints, 0);
    }
    QString LockPath() const { return dir_.filePath(QStringLiteral("sealdesk.lock")); }

    // Counts the listener's asks.
    void Watch(RaiseListener& listener)
    {
        QObject::connect(&listener, &RaiseListener::raiseAsked, [this] { ++asks_; });
    }
    // Lets the listener take what is pending; true once count asks were seen.
    bool WaitForAsks(int count, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return asks_ >= count; }, ms);
    }
    // Gives the listener time to take what is pending when nothing should come.
    void Settle() { QTest::qWait(300); }

    QTemporaryDir dir_;
    int asks_ = 0;
};

sockaddr_un AddressOf(const QByteArray& name, socklen_t& length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(name.size()));
    return address;
}

// A raw connection to the name, -1 when none; no credentials checked.
int Connect(const QByteArray& name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    const sockaddr_un address = AddressOf(name, length);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Runs body in a child that has become the unprivileged user 65534; the
// child's exit status (0 when body returned true).
template <typename Body> int AsOtherUser(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const gid_t none = 65534;
        const bool dropped = ::setgroups(1, &none) == 0 && ::setgid(none) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped ? (body() ? 0 : 1) : 2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(InstanceRaiseTest, AValidAskIsSeenOnceEach)
{
    RaiseListener listener(LockPath());
    ASSERT_TRUE(listener.Listening());
    Watch(listener);
    EXPECT_EQ(AskToRaise(LockPath()), RaiseAsk::Sent);
    EXPECT_TRUE(WaitForAsks(1));
    Settle();
    EXPECT_EQ(asks_, 1);

    // Asks from a second process of the same user, one after the other.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(AskToRaise(LockPath()) == RaiseAsk::Sent && AskToRaise(LockPath()) == RaiseAsk::Sent ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(WaitForAsks(3));
    Settle();
    EXPECT_EQ(asks_, 3);
}

TEST_F(InstanceRaiseTest, NamesFollowTheLockPathAndNobodyListensOnAnother)
{
    EXPECT_TRUE(desk::RaiseSocketName(LockPath()).startsWith('\0'));
    EXPECT_NE(desk::RaiseSocketName(LockPath()), desk::RaiseSocketName(LockPath() + QStringLiteral("x")));
    RaiseListener listener(LockPath());
    ASSERT_TRUE(listener.Listening());
    Watch(listener);
    EXPECT_EQ(AskToRaise(dir_.filePath(QStringLiteral("other.lock"))), RaiseAsk::NoListener);
    // A second listener on a taken name does not listen.
    EXPECT_FALSE(RaiseListener(LockPath()).Listening());
    Settle();
    EXPECT_EQ(asks_, 0);
}

TEST_F(InstanceRaiseTest, AnythingButTheOneByteIsIgnoredAndNeverBlocksTheListener)
{
    RaiseListener listener(LockPath());
    ASSERT_TRUE(listener.Listening());
    Watch(listener);
    const QByteArray name = desk::RaiseSocketName(LockPath());

    // Left open without a byte: the listener goes on serving others.
    const int silent = Connect(name);
    ASSERT_GE(silent, 0);
    for (const QByteArray& sent :
         {QByteArray(), QByteArray("X"), QByteArray("RR"), QByteArray(1, '\0'), QByteArray("raise")}) {
        const int fd = Connect(name);
        ASSERT_GE(fd, 0);
        if (!sent.isEmpty()) {
            ASSERT_EQ(::send(fd, sent.constData(), std::size_t(sent.size()), 0), sent.size());
        }
        ::close(fd);
    }
    Settle();
    EXPECT_EQ(asks_, 0);

    EXPECT_EQ(AskToRaise(LockPath()), RaiseAsk::Sent);
    EXPECT_TRUE(WaitForAsks(1));
    ::close(silent);
    Settle();
    EXPECT_EQ(asks_, 1);
}

TEST_F(InstanceRaiseTest, AnotherUsersAskIsRefused)
{
    REQUIRE_ROOT();
    RaiseListener listener(LockPath());
    ASSERT_TRUE(listener.Listening());
    Watch(listener);
    const QByteArray name = desk::RaiseSocketName(LockPath());
    // The other user sends the very byte a valid ask sends, unchecked.
    EXPECT_EQ(AsOtherUser([&] {
                  const int fd = Connect(name);
                  if (fd < 0) return false;
                  const bool sent = ::send(fd, "R", 1, MSG_NOSIGNAL) == 1;
                  ::close(fd);
                  return sent;
              }),
              0);
    Settle();
    EXPECT_EQ(asks_, 0);
    // The listener still serves its own user.
    EXPECT_EQ(AskToRaise(LockPath()), RaiseAsk::Sent);
    EXPECT_TRUE(WaitForAsks(1));
}

TEST_F(InstanceRaiseTest, AListenerOfAnotherUserOnTheNameIsNotAsked)
{
    REQUIRE_ROOT();
    const QByteArray name = desk::RaiseSocketName(LockPath());
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    // The other user takes the name first, then tells what reached it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const gid_t none = 65534;
        if (::setgroups(1, &none) != 0 || ::setgid(none) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        socklen_t length = 0;
        const sockaddr_un address = AddressOf(name, length);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0)
            ::_exit(3);
        (void)!::write(ready[1], "r", 1);
        char c;
        (void)!::read(go[0], &c, 1);
        const int connection = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK);
        if (connection < 0) ::_exit(4);
        char byte;
        // The asker has closed: 0 bytes when it sent nothing.
        ::_exit(::recv(connection, &byte, 1, 0) == 0 ? 0 : 5);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(AskToRaise(LockPath()), RaiseAsk::NotOurs);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);
}

} // namespace
