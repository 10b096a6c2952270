// Secret bytes live in guarded memory of their own: the byte past the end
// is a guard page (so the allocation is the locked, wiped kind, not the
// heap's), and the content survives moves and is gone after Clear.
#include "base/SecretBytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace {

using desk::SecretBytes;

// How a process ends that touched a guard page.
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer reports the fault and ends the process: with exit code 1,
// or by SIGABRT where its options ask for abort_on_error (as the asan
// preset's tests do).
bool ReportedBySanitizer(int status)
{
    return (WIFEXITED(status) && WEXITSTATUS(status) == 1) ||
           (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
}
const auto kFaulted = ReportedBySanitizer;
const char* const kFaultReport = "SEGV on unknown address";
#else
const auto kFaulted = ::testing::KilledBySignal(SIGSEGV);
const char* const kFaultReport = "";
#endif

TEST(SecretBytesTest, ContentKeptThroughMovesAndGoneAfterClear)
{
    const char text[] = "close pw";
    SecretBytes secret = SecretBytes::FromUtf8(text, sizeof text - 1);
    ASSERT_EQ(secret.size(), sizeof text - 1);
    EXPECT_EQ(std::memcmp(secret.data(), text, secret.size()), 0);
    SecretBytes moved(std::move(secret));
    EXPECT_TRUE(secret.empty());
    EXPECT_EQ(std::memcmp(moved.data(), text, moved.size()), 0);
    EXPECT_FALSE(moved.IsBlank());
    moved.Clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(SecretBytes(16).IsBlank()); // zero-filled
}

TEST(SecretBytesDeathTest, TheBytePastTheEndIsAGuardPage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const std::size_t size : {std::size_t(1), std::size_t(33), std::size_t(4096), std::size_t(70000)}) {
        SCOPED_TRACE(size);
        // A heap block would be overrun quietly (or, under the address
        // sanitizer, reported as a heap overflow); a guard page faults.
        EXPECT_EXIT(
            {
                SecretBytes secret(size);
                volatile std::uint8_t* bytes = secret.data();
                bytes[size] = 1;
                std::_Exit(0);
            },
            kFaulted, kFaultReport);
    }
}

} // namespace
