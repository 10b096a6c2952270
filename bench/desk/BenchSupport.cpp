/*
 * Times work inside the benchmark's process and in child programs, and ends the benchmark when a
 * step fails. SpawnTimed starts a child, lets WaitWithin limit its run time and then reaps it,
 * turning the wait status into a Finished. SpawnChecked adds the demand for exit status 0.
 * Failures go through Broken, which exits and does not return, so callers need no error path of
 * their own.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

// n must be at least 1. An even n gives the upper of the two middle times: of four, the third
// smallest.
double MedianMs(int n, const std::function<void()>& fn)
{
    std::vector<double> times;
    times.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Broken(const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: broken run, no verdict: %s\n", program_invocation_short_name, what.c_str());
    // exit still runs the destructors of static objects, which StartedXvfb relies on to end its
    // server; those of local objects do not run.
    std::exit(1);
}

void Check(bool ok, const std::string& what)
{
    if (!ok) Broken(what);
}

std::string Finished::Describe() const
{
    // Tested before the signal, because a child killed for its time also carries SIGKILL. 30,500
    // ms reads as 30 s.
    if (timedOut) return "still running after " + std::to_string(static_cast<long>(ms / 1000)) + " s";
    if (signal != 0) return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "exit status " + std::to_string(status);
}

namespace {

// Waits for the child, killing it once timeoutMs have passed (0: no limit).
// A pidfd gives the child's end to poll without a busy loop.
bool WaitWithin(pid_t pid, int timeoutMs)
{
    if (timeoutMs <= 0) return true;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return true; // no pidfd here: wait without a limit
    pollfd ended{pidfd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&ended, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    ::close(pidfd);
    // poll reports the end but does not reap the child; the caller's wait4 does that, after a kill
    // too.
    if (ready > 0) return true;
    ::kill(pid, SIGKILL);
    return false;
}

} // namespace

Finished SpawnTimed(const std::vector<std::string>& argv, const std::string& dir,
                    const std::vector<std::string>& extraEnv, int timeoutMs)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // The pointers lead into the strings, so env must be complete before they are taken: a later
    // insertion could move them.
    std::vector<char*> envp, args;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy)
        args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    // posix_spawnp returns the error number itself, hence strerror(rc) and not errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) Broken("cannot start " + argv[0] + ": " + std::strerror(rc));
    Finished finished;
    finished.timedOut = !WaitWithin(pid, timeoutMs);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this child, so the peak memory of earlier children does not mix in.
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) Broken("wait for " + argv[0] + ": " + std::strerror(errno));
    finished.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // A child may exit with 0 just before the kill reaches it; -1 keeps Succeeded false for it.
    if (finished.timedOut) finished.status = -1;
    finished.maxrssKiB = usage.ru_maxrss;
    return finished;
}

Finished SpawnChecked(const std::vector<std::string>& argv, const std::string& dir,
                      const std::vector<std::string>& extraEnv, int timeoutMs)
{
    const Finished finished = SpawnTimed(argv, dir, extraEnv, timeoutMs);
    if (!finished.Succeeded()) {
        std::string command;
        for (const std::string& a : argv)
            command += (command.empty() ? "" : " ") + a;
        Broken(command + ": " + finished.Describe());
    }
    return finished;
}

} // namespace bench
