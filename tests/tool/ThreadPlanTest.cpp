// The thread plan: the machine's own from its processor count, and what
// SEALTOOL_THREADS may force.
#include <gtest/gtest.h>

#include "ThreadPlan.h"

using namespace sealtool;

TEST(ThreadPlan, FromProcessorsAndSetting)
{
    struct Case {
        const char* setting;
        unsigned processors;
        unsigned workers;
        size_t inlineChunks;
    };
    const Case cases[] = {
        {nullptr, 2, 2, kInlineChunks},
        {nullptr, 64, kMaxAutoWorkers, kInlineChunks}, // at most where memory is the limit
        {nullptr, 6, 6, kInlineChunks},                // every core below it
        {nullptr, 1, 1, 0},
        {nullptr, 0, 1, 0}, // one processor, or not known
        {"1", 8, 1, 0},
        {"3", 2, 3, 0}, // forced: from the first chunk
        {"16", 1, 16, 0},
        {"17", 2, 2, kInlineChunks}, // beyond the cap: not forced
        {"0", 2, 2, kInlineChunks},
        {"", 2, 2, kInlineChunks},
        {"two", 2, 2, kInlineChunks},
        {"2x", 2, 2, kInlineChunks},
        {"-1", 2, 2, kInlineChunks},
        {" 2", 2, 2, kInlineChunks},
        {"99999999999999999999", 2, 2, kInlineChunks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + " on " + std::to_string(c.processors));
        const ThreadPlan plan = PlanThreads(c.setting, c.processors);
        EXPECT_EQ(plan.workers, c.workers);
        EXPECT_EQ(plan.inlineChunks, c.inlineChunks);
    }
}
