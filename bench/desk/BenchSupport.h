// Small helpers shared by the front-end benchmarks.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Runs fn n times and returns the median wall time in milliseconds.
double MedianMs(int n, const std::function<void()>& fn);

// How a spawned process ended: its exit status (-1 on a signal), the wall
// time from its start and its peak resident memory.
struct Finished {
    int status = -1;
    double ms = 0;
    long maxrssKiB = 0;
};

// posix_spawn of argv in dir with the given extra environment entries,
// stdin /dev/null; waits for its end.
Finished SpawnTimed(const std::vector<std::string>& argv, const std::string& dir,
                    const std::vector<std::string>& extraEnv = {});

// SpawnTimed's exit status alone.
int SpawnWait(const std::vector<std::string>& argv, const std::string& dir,
              const std::vector<std::string>& extraEnv = {});

} // namespace bench
