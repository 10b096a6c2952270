// The descriptor owner: exactly one close per descriptor, whoever holds it
// last, and a failed close reported to the caller.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "UniqueFd.h"

using sealtool::UniqueFd;

namespace {

bool IsOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

} // namespace

TEST(UniqueFd, ClosesOnceWhoeverOwnsItLast)
{
    int raw = -1;
    {
        UniqueFd outer;
        {
            UniqueFd inner(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            raw = inner.Get();
            ASSERT_TRUE(inner.IsOpen());
            outer = std::move(inner);
            EXPECT_FALSE(inner.IsOpen());
        }
        EXPECT_TRUE(IsOpenDescriptor(raw)); // the moved-from owner closed nothing
        UniqueFd last(std::move(outer));
        EXPECT_EQ(last.Get(), raw);
    }
    EXPECT_FALSE(IsOpenDescriptor(raw));
}

TEST(UniqueFd, CloseReportsTheResult)
{
    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(fd.Close(), 0);
    EXPECT_FALSE(fd.IsOpen());
    EXPECT_EQ(fd.Close(), 0); // nothing left to close

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[1]);
    UniqueFd stale(pipeFds[1]); // already closed behind the owner's back
    errno = 0;
    EXPECT_EQ(stale.Close(), -1);
    EXPECT_EQ(errno, EBADF);
    ::close(pipeFds[0]);
}
