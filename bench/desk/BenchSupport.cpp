/*
 * Times work for the benchmarks, either a function called repeatedly in this process or a program
 * started as a child. A child inherits this process's environment plus the extra entries, runs in
 * the given folder and is waited for before the call returns. The variant that gives only an exit
 * status goes through the timed one, so both start programs alike.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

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
    // n must be at least 1. With an even n this is the upper of the two middle values: index 2 of
    // 4.
    return times[times.size() / 2];
}

Finished SpawnTimed(const std::vector<std::string>& argv, const std::string& dir,
                    const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp, args;
    // Pointers are taken only once env is complete, because a growing vector may move its strings
    // and leave earlier pointers dangling.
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
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so it is passed to strerror in place of errno.
    if (rc != 0) throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(rc));
    int status = 0;
    rusage usage{};
    // Waits for this child alone and fills usage with its resource figures.
    wait4(pid, &status, 0, &usage);
    Finished finished;
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    finished.maxrssKiB = usage.ru_maxrss;
    return finished;
}

int SpawnWait(const std::vector<std::string>& argv, const std::string& dir,
              const std::vector<std::string>& extraEnv)
{
    return SpawnTimed(argv, dir, extraEnv).status;
}

} // namespace bench
