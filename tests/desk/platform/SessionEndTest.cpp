#include "platform/SessionEnd.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using desk::SessionEndWatcher;

TEST(SessionEndWatcher, TermAndHupBecomeEndRequestsOnTheEventLoop)
{
    SessionEndWatcher watcher;
    QSignalSpy spy(&watcher, &SessionEndWatcher::endRequested);

    for (const int signo : {SIGTERM, SIGHUP}) {
        const int before = spy.count();
        ASSERT_EQ(::raise(signo), 0);
        // Nothing is emitted inside the handler: only the event loop delivers.
        EXPECT_EQ(spy.count(), before);
        EXPECT_TRUE(spy.wait(5000)) << signo;
        EXPECT_EQ(spy.count(), before + 1) << signo;
    }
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
