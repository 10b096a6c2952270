// Small helpers shared by the front-end benchmarks.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Runs fn n times and returns the median wall time in milliseconds.
double MedianMs(int n, const std::function<void()>& fn);

// The run was broken (a step failed, an output was wrong): says so on
// standard error and ends the benchmark with status 1, before any verdict.
[[noreturn]] void Broken(const std::string& what);
// Broken(what) unless ok.
void Check(bool ok, const std::string& what);

// How a spawned process ended: its exit status (-1 when it did not exit),
// the signal that ended it (0 when none), whether it was killed for
// outlasting its time, the wall time from its start and its peak resident
// memory.
struct Finished {
    int status = -1;
    int signal = 0;
    bool timedOut = false;
    double ms = 0;
    long maxrssKiB = 0;

    bool Succeeded() const { return status == 0; }
    // "exit status 1", "signal 11", "still running after 30 s".
    std::string Describe() const;
};

// posix_spawn of argv in dir with the given extra environment entries,
// stdin /dev/null; waits for its end. With timeoutMs above 0 a child still
// running then is killed (SIGKILL) and reported as timed out. Broken() when
// the program cannot be started.
Finished SpawnTimed(const std::vector<std::string>& argv, const std::string& dir,
                    const std::vector<std::string>& extraEnv = {}, int timeoutMs = 0);

// SpawnTimed, Broken() unless the child exited with status 0.
Finished SpawnChecked(const std::vector<std::string>& argv, const std::string& dir,
                      const std::vector<std::string>& extraEnv = {}, int timeoutMs = 0);

} // namespace bench
