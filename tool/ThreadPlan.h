// How seal and open spread a stream over threads.
#pragma once

#include <cstddef>

namespace sealtool {

struct ThreadPlan {
    // Threads that box or open chunks, the calling thread included; 1 keeps
    // the whole stream on the calling thread.
    unsigned workers = 1;
    // Body chunks the calling thread reads alone before the other threads
    // start, so a short message never pays for starting threads.
    size_t inlineChunks = 0;
};

// The machine's own plan uses every core up to this many: each worker reads
// its own chunks of a file, so more threads keep gaining until memory is
// the limit; as many as SEALTOOL_THREADS may ask for.
constexpr unsigned kMaxAutoWorkers = 16;
constexpr unsigned kMaxForcedWorkers = 16;
// About 1 MiB of message. Starting the workers and touching their ring of
// chunk buffers costs 1 to 2 ms on a small virtual machine, which the
// other cores win back only over a few MiB; below this nothing starts.
constexpr size_t kInlineChunks = 64;

// The plan for a machine with the given number of processors (0: unknown)
// and the value of SEALTOOL_THREADS (null when unset). The variable is for
// tests and benchmarks: "1" keeps everything on one thread; "2" to "16" put
// that many threads to work from the first body chunk on. Unset or any
// other value: min(processors, kMaxAutoWorkers) threads after the first kInlineChunks
// chunks, and one thread on a single processor.
ThreadPlan PlanThreads(const char* setting, unsigned processors);

// PlanThreads for this process: its environment and processor count.
ThreadPlan ThreadPlanFromEnvironment();

} // namespace sealtool
