/*
 * Times functions and child programs, and ends the benchmark when a run gives no usable result.
 * SpawnTimed prepares environment and arguments, starts the child by posix_spawn or fork, lets
 * WaitWithin apply the time limit and reaps the child with wait4, which also brings its CPU time
 * and peak memory. SpawnChecked runs on top of it and turns an unsuccessful child into Broken().
 * The signal handler only sets g_stop; the waiting code and CheckStop() read it and end the run
 * outside the handler.
 */
#include "BenchSupport.h"

#include "BenchFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the two middle values: of 20 it takes index 10, the
    // eleventh smallest. The list must not be empty.
    return values[values.size() / 2];
}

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
    return Median(std::move(times));
}

std::vector<double> InterleavedMediansMs(int n, const std::vector<std::function<void()>>& fns)
{
    std::vector<std::vector<double>> times(fns.size());
    for (int round = 0; round < n; ++round) {
        for (size_t k = 0; k < fns.size(); ++k) {
            // Each round starts one function further on, so that no place in the round favours one
            // of them: with three functions the rounds run 0 1 2, then 1 2 0, then 2 0 1.
            const size_t which = (static_cast<size_t>(round) + k) % fns.size();
            const auto start = std::chrono::steady_clock::now();
            fns[which]();
            times[which].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& each : times)
        medians.push_back(Median(std::move(each)));
    return medians;
}

void Broken(const std::string& what)
{
    // Results already printed come out before the message when both streams go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: broken run, no verdict: %s\n", program_invocation_short_name, what.c_str());
    // exit runs the destructors of static objects but not those of locals on the stack.
    std::exit(1);
}

void Check(bool ok, const std::string& what)
{
    if (!ok) Broken(what);
}

namespace {

// The type a signal handler may write; volatile makes the loops read it afresh.
volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int)
{
    g_stop = 1;
}

} // namespace

void StopOnSignals()
{
    // No SA_RESTART: a wait for a child returns, so the child can be stopped.
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

void CheckStop()
{
    if (g_stop) Broken("interrupted");
}

std::string Finished::Describe() const
{
    // Tested first, because a child killed at its limit usually carries SIGKILL as its signal too.
    if (timedOut) return "still running after " + std::to_string(static_cast<long>(ms / 1000)) + " s";
    if (signal != 0) return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "exit status " + std::to_string(status);
}

namespace {

// Waits for the child, killing it once timeoutMs have passed (0: no limit).
// A pidfd gives the child's end to poll without a busy loop.
bool WaitWithin(pid_t pid, int timeoutMs)
{
    // True means only that no limit was enforced, not that the child has ended; the caller must
    // reap it in either case.
    if (timeoutMs <= 0) return true;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return true; // no pidfd here: wait without a limit
    pollfd ended{pidfd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&ended, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR && !g_stop);
    ::close(pidfd);
    // The child is not reaped before wait4, so pid cannot have passed to another process when the
    // kill goes out.
    if (ready != 0) return true; // ended, or stopped: the wait that follows sends SIGTERM
    ::kill(pid, SIGKILL);
    return false;
}

// This environment less command.dropEnv, plus command.extraEnv.
std::vector<std::string> ChildEnvironment(const Command& command)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Only the part before the first '=' is compared, so dropEnv holds bare names.
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(command.dropEnv.begin(), command.dropEnv.end(), name) == command.dropEnv.end())
            env.push_back(entry);
    }
    env.insert(env.end(), command.extraEnv.begin(), command.extraEnv.end());
    return env;
}

// The pointers lead into the given strings, which must outlive the result and stay unchanged. The
// closing null ends the list, as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Truncating means a file reused by several runs holds the output of the last one only.
constexpr int kOutFlags = O_WRONLY | O_CREAT | O_TRUNC;

pid_t Spawn(const Command& command, char** args, char** envp)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without an input file the child reads end of file at once instead of waiting on the
    // terminal.
    const std::string in = command.in.empty() ? "/dev/null" : command.in;
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    if (!command.out.empty())
        posix_spawn_file_actions_addopen(&actions, 1, command.out.c_str(), kOutFlags, 0600);
    if (!command.err.empty())
        posix_spawn_file_actions_addopen(&actions, 2, command.err.c_str(), kOutFlags, 0600);
    // The actions run in the order they were added, so relative in, out and err paths are opened
    // from the benchmark's directory, before the change to dir. Fork keeps the same order.
    if (!command.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.dir.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args, envp);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number, so the text comes from rc and not from errno.
    if (rc != 0) Broken("cannot start " + command.argv[0] + ": " + std::strerror(rc));
    return pid;
}

// Opens path as descriptor target in a forked child; false on failure.
bool Redirect(const char* path, int flags, int target)
{
    const int fd = ::open(path, flags, 0600);
    if (fd < 0 || ::dup2(fd, target) < 0) return false;
    ::close(fd);
    return true;
}

pid_t Fork(const Command& command, char** args, char** envp)
{
    // The search and the strings are finished before the fork, since the child must not allocate
    // memory.
    std::string program = command.argv[0];
    if (program.find('/') == std::string::npos) program = FindOnPath(program);
    if (program.empty()) Broken("cannot start " + command.argv[0] + ": not on PATH");
    const char* in = command.in.empty() ? "/dev/null" : command.in.c_str();
    const pid_t pid = ::fork();
    if (pid < 0) Broken(std::string("fork: ") + std::strerror(errno));
    if (pid > 0) return pid;
    // Only async-signal-safe calls from here to exec; exec itself resets the
    // benchmark's signal handlers.
    if (!Redirect(in, O_RDONLY, 0)) ::_exit(126);
    // A child that fails before exec shows up in the parent as an ordinary exit status: 126 for a
    // redirection or the directory, 127 for exec. _exit skips the exit handlers and static
    // destructors copied from the benchmark.
    if (!command.out.empty() && !Redirect(command.out.c_str(), kOutFlags, 1)) ::_exit(126);
    if (!command.err.empty() && !Redirect(command.err.c_str(), kOutFlags, 2)) ::_exit(126);
    if (!command.dir.empty() && ::chdir(command.dir.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), args, envp);
    ::_exit(127);
}

double Seconds(const timeval& tv)
{
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

// Joined with spaces and without quoting, so it serves for messages and not for running again.
std::string CommandText(const std::vector<std::string>& argv)
{
    std::string text;
    for (const std::string& a : argv)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

} // namespace

Finished SpawnTimed(const Command& command)
{
    // env and argCopy own the text that envp and args point into, so they must live until the
    // child has started.
    std::vector<std::string> env = ChildEnvironment(command);
    std::vector<std::string> argCopy = command.argv;
    std::vector<char*> envp = Pointers(env), args = Pointers(argCopy);

    // The clock starts before the child is created, so the figure includes the cost of spawning
    // it.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid =
        command.forked ? Fork(command, args.data(), envp.data()) : Spawn(command, args.data(), envp.data());
    Finished finished;
    finished.timedOut = !WaitWithin(pid, command.timeoutMs);
    int status = 0;
    rusage usage{};
    bool stopSent = false;
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) Broken("wait for " + command.argv[0] + ": " + std::strerror(errno));
        // SIGTERM goes out once, then the wait resumes, so that the child is reaped before
        // CheckStop() below ends the run.
        if (g_stop && !stopSent) {
            ::kill(pid, SIGTERM);
            stopSent = true;
        }
    }
    finished.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    CheckStop();
    // A child that exits with 3 gives status 3 and signal 0; one ended by signal 11 gives status
    // -1 and signal 11.
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // A child may exit by itself between the end of the limit and the kill; -1 keeps its real
    // status from passing as a result.
    if (finished.timedOut) finished.status = -1;
    finished.userS = Seconds(usage.ru_utime);
    finished.sysS = Seconds(usage.ru_stime);
    // Linux gives ru_maxrss in KiB.
    finished.maxrssKiB = usage.ru_maxrss;
    return finished;
}

Finished SpawnChecked(const Command& command)
{
    const Finished finished = SpawnTimed(command);
    if (!finished.Succeeded()) {
        std::string why = CommandText(command.argv) + ": " + finished.Describe();
        // The child's own error text can be quoted only when its stderr went to a file.
        if (!command.err.empty()) why += ": " + Trim(ReadText(command.err));
        Broken(why);
    }
    return finished;
}

Finished SpawnTimed(const std::vector<std::string>& argv, const std::string& dir,
                    const std::vector<std::string>& extraEnv, int timeoutMs)
{
    // Command is filled by position here, so a change in the order of its members must be followed
    // in this list and in the one below.
    return SpawnTimed(Command{argv, dir, extraEnv, {}, {}, {}, {}, timeoutMs});
}

Finished SpawnChecked(const std::vector<std::string>& argv, const std::string& dir,
                      const std::vector<std::string>& extraEnv, int timeoutMs)
{
    return SpawnChecked(Command{argv, dir, extraEnv, {}, {}, {}, {}, timeoutMs});
}

} // namespace bench
