// Core dumps off: the limit at 0 for the process and the children it
// starts, and the process not dumpable (a core of it could carry the
// password). Checked in a child process, which the call changes for good.
#include "platform/ProcessHardening.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body in a forked child with the core limit unlimited; its exit
// status.
int InChild(int (*body)())
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_CORE, &unlimited) != 0) ::_exit(90);
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1) ::_exit(91);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(ProcessHardeningTest, CoreDumpsAreOffForTheProcessAndItsChildren)
{
    EXPECT_EQ(InChild([] {
                  if (desk::TurnOffCoreDumps() != 0) return 1;
                  rlimit limit{};
                  if (::getrlimit(RLIMIT_CORE, &limit) != 0 || limit.rlim_cur != 0) return 2;
                  // The hard limit too: a child it starts, which inherits
                  // it, cannot raise it (unless privileged).
                  if (limit.rlim_max != 0) return 3;
                  if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) return 4;
                  return 0;
              }),
              0)
        << "1: failed, 2: limit not 0, 3: hard limit not 0, 4: still dumpable";
}

} // namespace
