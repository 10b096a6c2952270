// Small helpers shared by the front-end benchmarks.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Runs fn n times and returns the median wall time in milliseconds.
double MedianMs(int n, const std::function<void()>& fn);

// posix_spawn of argv in dir with the given extra environment entries,
// stdin /dev/null; waits and returns the exit status (-1 on a signal).
int SpawnWait(const std::vector<std::string>& argv, const std::string& dir,
              const std::vector<std::string>& extraEnv = {});

} // namespace bench
