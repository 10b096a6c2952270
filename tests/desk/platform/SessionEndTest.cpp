#include "platform/SessionEnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using desk::SessionEndWatcher;

TEST(SessionEndWatcher, TermHupAndIntBecomeEndRequestsOnTheEventLoop)
{
    SessionEndWatcher watcher;
    QSignalSpy spy(&watcher, &SessionEndWatcher::endRequested);

    for (const int signo : {SIGTERM, SIGHUP, SIGINT}) {
        const int before = spy.count();
        ASSERT_EQ(::raise(signo), 0);
        // Nothing is emitted inside the handler: only the event loop delivers.
        EXPECT_EQ(spy.count(), before);
        EXPECT_TRUE(spy.wait(5000)) << signo;
        EXPECT_EQ(spy.count(), before + 1) << signo;
    }
}

TEST(SessionEndWatcher, SignalsDuringTheHandlingOfARequestAreAbsorbed)
{
    // The close a request starts runs nested event loops; a second Ctrl+C or
    // SIGTERM then must neither start another close nor end the process.
    SessionEndWatcher watcher;
    int requests = 0;
    QObject::connect(&watcher, &SessionEndWatcher::endRequested, [&requests] {
        if (++requests > 1) return;
        ASSERT_EQ(::raise(SIGINT), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QSignalSpy spy(&watcher, &SessionEndWatcher::endRequested);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(spy.wait(5000));
    EXPECT_FALSE(spy.wait(300));
    EXPECT_EQ(requests, 1);

    // Once that handling is over, a new signal is a new request.
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_TRUE(spy.wait(5000));
    EXPECT_EQ(requests, 2);
}

TEST(SessionEndWatcher, WatcherCanBeReplaced)
{
    // A second watcher after the first one works the same way; the first one
    // put the previous handlers back.
    {
        SessionEndWatcher first;
    }
    SessionEndWatcher second;
    QSignalSpy spy(&second, &SessionEndWatcher::endRequested);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
