// Helpers every benchmark shares: medians, the broken-run exit, an
// interrupt that stops a run cleanly, and timed child processes. Free of Qt,
// so the console tool's benchmarks link it as the front end's do.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

// The median of values: the middle one, the upper middle one of an even
// count. values must not be empty.
double Median(std::vector<double> values);

// Runs fn n times and returns the median wall time in milliseconds.
double MedianMs(int n, const std::function<void()>& fn);
// Runs each of fns n times, side by side: round by round, each once, the
// first of a round moving on by one each round, so a drift of the machine
// weighs on them all alike. The median wall time of each, in milliseconds,
// in the order of fns.
std::vector<double> InterleavedMediansMs(int n, const std::vector<std::function<void()>>& fns);

// The run was broken (a step failed, an output was wrong): says so on
// standard error and ends the benchmark with status 1, before any verdict.
// Objects of static storage are destroyed on the way out (a temporary
// directory, a display server), automatic ones are not.
[[noreturn]] void Broken(const std::string& what);
// Broken(what) unless ok.
void Check(bool ok, const std::string& what);

// From now on SIGINT and SIGTERM stop the run: a child being waited for is
// sent SIGTERM, and the run ends as Broken("interrupted") at the next
// CheckStop() or child's end.
void StopOnSignals();
// Broken("interrupted") once a stop signal has come.
void CheckStop();

// How a spawned process ended: its exit status (-1 when it did not exit),
// the signal that ended it (0 when none), whether it was killed for
// outlasting its time, the wall time from its start, its CPU time in user
// mode and in the kernel, and its peak resident memory.
struct Finished {
    int status = -1;
    int signal = 0;
    bool timedOut = false;
    double ms = 0;
    double userS = 0;
    double sysS = 0;
    long maxrssKiB = 0;

    bool Succeeded() const { return status == 0; }
    // "exit status 1", "signal 11", "still running after 30 s".
    std::string Describe() const;
};

// One child process to run.
struct Command {
    std::vector<std::string> argv;     // argv[0]: a path, or a name looked up on PATH
    std::string dir;                   // where it runs; empty: this process's directory
    std::vector<std::string> extraEnv; // "NAME=value" entries added to this environment
    std::vector<std::string> dropEnv;  // "NAME"s left out of it
    std::string in;                    // standard input from this file; empty: /dev/null
    std::string out;                   // standard output to this file, created anew; empty: this process's
    std::string err;                   // standard error likewise
    // Above 0: a child still running after this long is killed (SIGKILL)
    // and reported as timed out.
    int timeoutMs = 0;
    // fork rather than posix_spawn. A child started by posix_spawn shares
    // this process's memory until exec and its peak resident memory then
    // includes this process's largest ever; a forked child's counts only
    // what this process holds at the fork.
    bool forked = false;
};

// Runs the command and waits for its end. Broken() when it cannot be started.
Finished SpawnTimed(const Command& command);
// SpawnTimed, Broken() unless the child exited with status 0 (naming the
// command, and with what it wrote to command.err).
Finished SpawnChecked(const Command& command);

// The same for argv in dir with the given extra environment entries, stdin
// /dev/null, stdout and stderr this process's.
Finished SpawnTimed(const std::vector<std::string>& argv, const std::string& dir,
                    const std::vector<std::string>& extraEnv = {}, int timeoutMs = 0);
Finished SpawnChecked(const std::vector<std::string>& argv, const std::string& dir,
                      const std::vector<std::string>& extraEnv = {}, int timeoutMs = 0);

} // namespace bench
