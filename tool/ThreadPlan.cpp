/*
 * Picks the worker count and the inline chunk count, from a valid setting or else the processor
 * count.
 */
#include "ThreadPlan.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace sealtool {

ThreadPlan PlanThreads(const char* setting, unsigned processors)
{
    if (setting != nullptr && *setting >= '1' && *setting <= '9') {
        char* end = nullptr;
        const unsigned long forced = std::strtoul(setting, &end, 10);
        // "4x" stops at the x and falls through to the automatic plan, as does "17".
        if (*end == '\0' && forced <= kMaxForcedWorkers) return {static_cast<unsigned>(forced), 0};
    }
    const unsigned workers = std::clamp(processors, 1u, kMaxAutoWorkers);
    return {workers, workers > 1 ? kInlineChunks : 0};
}

ThreadPlan ThreadPlanFromEnvironment()
{
    return PlanThreads(std::getenv("SEALTOOL_THREADS"), std::thread::hardware_concurrency());
}

} // namespace sealtool
