// Core dumps off: a real seal, holding the shared key and a piece of plain
// message while it waits on its input, is killed by the signals that dump
// core, under an unlimited core size. No dump may be written, and the key
// lies in locked memory meanwhile. A control
// process under the same limit shows that this machine writes dumps at all.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "TestSupport.h"

extern char** environ;

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The child's environment: this one's, with the sanitizers told to leave
// core dumps and the fatal signals alone (they would turn dumps off or
// catch the signal themselves, and the test would show nothing).
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=";
    std::string tsan = "TSAN_OPTIONS=";
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) {
            asan = std::string(*e) + ":";
        } else if (std::strncmp(*e, "TSAN_OPTIONS=", 13) == 0) {
            tsan = std::string(*e) + ":";
        } else {
            env.emplace_back(*e);
        }
    }
    const std::string leaveSignals = "disable_coredump=0:handle_segv=0:handle_abort=0:handle_sigbus=0";
    env.push_back(asan + leaveSignals);
    env.push_back(tsan + leaveSignals);
    return env;
}

// Starts argv in dir with core dumps allowed as far as the hard limit goes,
// standard input from in, output to out.
pid_t SpawnWithCores(const std::vector<std::string>& args, const std::string& dir, int in, int out)
{
    std::vector<std::string> envStrings = ChildEnvironment();
    std::vector<char*> env, argv;
    for (std::string& e : envStrings)
        env.push_back(e.data());
    env.push_back(nullptr);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in, 0), ::dup2(out, 1);
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max = RLIM_INFINITY;
        if (::setrlimit(RLIMIT_CORE, &limit) != 0) {
            ::getrlimit(RLIMIT_CORE, &limit);
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_CORE, &limit);
        }
        ::execve(argv[0], argv.data(), env.data());
        ::_exit(127);
    }
    return pid;
}

std::vector<std::string> CoreFiles(const std::string& dir)
{
    std::vector<std::string> cores;
    for (const std::string& name : DirectoryEntries(dir)) {
        if (name.rfind("core", 0) == 0) cores.push_back(name);
    }
    return cores;
}

void Pause(long ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    ::nanosleep(&t, nullptr);
}

class CoreDumps : public ScratchDirTest {};

TEST_F(CoreDumps, AKilledSealWritesNoCore)
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null, 0);
    {
        // The control: a program that leaves dumps on dumps when killed.
        const pid_t pid = SpawnWithCores({"/bin/sleep", "60"}, dir_, null, null);
        Pause(100);
        ::kill(pid, SIGSEGV);
        int status = 0;
        ::waitpid(pid, &status, 0);
        for (const std::string& core : CoreFiles(dir_))
            fs::remove(dir_ + "/" + core);
        if (!WIFSIGNALED(status) || !WCOREDUMP(status)) {
            ::close(null);
            GTEST_SKIP() << "this machine writes no core dump for a killed process (core size limit or "
                            "core pattern); nothing to show";
        }
    }

    ASSERT_EQ(RunTool({"new-identity", "-name", "a"}).status, 0);
    const RunResult key = RunTool({"list", "-only-key", "a"});
    ASSERT_EQ(RunTool({"add-peer", "-name", "b", "-key", key.out.substr(0, 64)}).status, 0);

    const std::string message = "a plain message that must not reach a core file";
    for (const int sig : {SIGSEGV, SIGABRT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        int input[2];
        ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
        const std::string sealed = dir_ + "/sealed";
        const int out = ::open(sealed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        const pid_t pid =
            SpawnWithCores({SEALTOOL_PATH, "seal", "-from", "a", "-to", "b"}, dir_, input[0], out);
        ::close(input[0]);
        ::close(out);
        ASSERT_EQ(::write(input[1], message.data(), message.size()), static_cast<ssize_t>(message.size()));

        // Once the message's chunk is out, the tool holds the key and has
        // held the message, and waits for more input.
        const uintmax_t chunkOut = 6 + 4 + 40 + message.size();
        for (int i = 0; i < 1000 && fs::file_size(sealed) < chunkOut; ++i)
            Pause(10);
        ASSERT_EQ(fs::file_size(sealed), chunkOut);
        const std::string limits = ReadFile("/proc/" + std::to_string(pid) + "/limits");
        EXPECT_NE(limits.find("Max core file size        0                    0"), std::string::npos)
            << limits;
        // The shared key lies in locked memory, where the limit allows any
        // (the sanitizers make mlock do nothing: there only without them).
        const std::string procStatus = ReadFile("/proc/" + std::to_string(pid) + "/status");
        const size_t locked = procStatus.find("VmLck:");
        ASSERT_NE(locked, std::string::npos);
        rlimit memlock{};
        ::getrlimit(RLIMIT_MEMLOCK, &memlock);
        if (!kSanitized && (::geteuid() == 0 || memlock.rlim_cur >= 64 * 1024)) {
            EXPECT_GT(std::strtoul(procStatus.c_str() + locked + 6, nullptr, 10), 0u) << procStatus;
        }

        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(input[1]);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_FALSE(WCOREDUMP(status));
        EXPECT_EQ(CoreFiles(dir_), std::vector<std::string>{});
        EXPECT_EQ(CoreFiles(dir_ + "/.UserKeys"), std::vector<std::string>{});
        fs::remove(sealed);
    }
    ::close(null);
}

} // namespace
