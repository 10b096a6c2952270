// The nonce pool: no nonce is handed out twice, across refills.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "NoncePool.h"

using namespace sealtool;

TEST(NonceSource, EveryNonceIsFresh)
{
    NonceSource source;
    std::set<std::string> seen;
    uint8_t nonce[kNonceSize];
    for (size_t i = 0; i < 3 * NonceSource::kBatch + 5; ++i) {
        ASSERT_TRUE(source.Next(nonce));
        EXPECT_TRUE(seen.emplace(reinterpret_cast<char*>(nonce), kNonceSize).second);
    }
}
