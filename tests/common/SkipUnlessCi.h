// Skips for tests that cannot run on this machine (no root, no tmpfs, a
// folder closed to a second user): elsewhere they are skipped, but a CI run
// (CI set) fails them, so a check that never ran cannot pass there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace testsupport {

inline bool UnderCi()
{
    const char* ci = std::getenv("CI");
    return ci && *ci;
}

} // namespace testsupport

#define SKIP_UNLESS_CI(why)                                                                                  \
    do {                                                                                                     \
        if (::testsupport::UnderCi()) FAIL() << "cannot run here, and CI runs every test: " << why;          \
        GTEST_SKIP() << why;                                                                                 \
    } while (false)

// Tests that need root (a second user, a tmpfs of their own).
#define REQUIRE_ROOT()                                                                                       \
    do {                                                                                                     \
        if (::geteuid() != 0) SKIP_UNLESS_CI("this test needs root (a second user)");                        \
    } while (false)
