/*
 * Checks TSha256 against stored digests, against libsodium and against its own rules for Init,
 * Final and Wipe. The parameterised tests repeat the digest comparisons on each compression
 * backend, chosen through a free function rather than on the hash object, so the choice outlives a
 * single test and has to be put back. The plain tests run on whichever backend is selected at that
 * moment. Digests are compared as hex text so that a mismatch prints readably.
 */
#include "TestSupport.h"

#include "cipher/CipherErrors.h"
#include "cipher/Sha256.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>

using namespace cipher;
using namespace cipher_test;
using cipher::detail::Sha256Backend;

namespace {

// Hashes the message with a single Update. An empty vector may hand over a null pointer with size
// 0, and that must still give the digest of the empty message.
Bytes Digest(const Bytes& message)
{
    TSha256 hash;
    hash.Init();
    hash.Update(message.data(), message.size());
    Bytes digest(32);
    hash.Final(digest.data());
    return digest;
}

Bytes SodiumDigest(const Bytes& message)
{
    Bytes digest(crypto_hash_sha256_BYTES);
    crypto_hash_sha256(digest.data(), message.data(), message.size());
    return digest;
}

// Passes only if the action throws EHashError with exactly this text. An exception of another type
// leaves the helper and is reported by GoogleTest.
void ExpectHashNotInitialized(const std::function<void()>& action)
{
    try {
        action();
        ADD_FAILURE() << "no EHashError";
    } catch (const EHashError& e) {
        EXPECT_STREQ(e.what(), "Hash not initialized");
    }
}

// Every test of this fixture runs once per compression backend the processor has.
class Sha256Backends : public ::testing::TestWithParam<Sha256Backend> {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, so a backend that cannot be selected
        // shows up as skipped instead of passing on the other one.
        if (!detail::SelectSha256Backend(GetParam())) GTEST_SKIP() << "the processor has no SHA extensions";
    }
    void TearDown() override
    {
        // Ends on the SHA extensions if they can be selected and on the portable code otherwise,
        // whichever backend the test used.
        if (!detail::SelectSha256Backend(Sha256Backend::ShaExtensions))
            detail::SelectSha256Backend(Sha256Backend::Portable);
    }
};

INSTANTIATE_TEST_SUITE_P(Backend, Sha256Backends,
                         ::testing::Values(Sha256Backend::Portable, Sha256Backend::ShaExtensions),
                         [](const ::testing::TestParamInfo<Sha256Backend>& param) {
                             return param.param == Sha256Backend::Portable ? "Portable" : "ShaExtensions";
                         });

TEST_P(Sha256Backends, KnownAnswersFromFile)
{
    const auto entries = ReadVectorFile("sha256.txt");
    // ReadVectorFile drops lines without a usable value, so the count catches an entry that was
    // lost silently.
    ASSERT_EQ(entries.size(), 4u);
    for (const VectorEntry& entry : entries) {
        std::string message;
        // This label ends with a quote but does not begin with one, so it needs its own case.
        // Other labels are quoted messages: "abc" with its quotes has 5 characters, and substr(1,
        // 3) yields abc, while a pair of quotes alone yields the empty message.
        if (entry.name == "one million \"a\"")
            message.assign(1'000'000, 'a');
        else if (entry.name.size() >= 2 && entry.name.front() == '"' && entry.name.back() == '"')
            message = entry.name.substr(1, entry.name.size() - 2);
        else
            FAIL() << "unknown message " << entry.name;
        EXPECT_EQ(ToHex(Digest(ToBytes(message))), ToHex(entry.values.at(0))) << entry.name;
    }
    EXPECT_TRUE(TSha256::SelfTest());
}

TEST_P(Sha256Backends, MatchesLibsodiumForEveryLengthUpTo300)
{
    auto rng = MakeRng(1);
    // The range crosses the padding boundaries. With 55 bytes, the 0x80 byte and the 8-byte length
    // just fill one 64-byte block; with 56 a second block is needed.
    for (std::size_t length = 0; length <= 300; ++length) {
        const Bytes message = RandomBytes(rng, length);
        ASSERT_EQ(ToHex(Digest(message)), ToHex(SodiumDigest(message))) << "length " << length;
    }
}

TEST_P(Sha256Backends, SplitUpdatesMatchOneCall)
{
    auto rng = MakeRng(2);
    for (int trial = 0; trial < 300; ++trial) {
        const Bytes message = RandomBytes(rng, RandomSize(rng, 300));
        TSha256 hash;
        hash.Init();
        std::string pieces;
        // Pieces of up to 80 bytes can stay inside a 64-byte block, complete a partly filled one
        // or reach past it. The minimum keeps the last piece within the message, and an empty
        // message gets no Update at all.
        for (std::size_t done = 0; done < message.size();) {
            // Zero-length pieces included: they must change nothing.
            const std::size_t piece = std::min(RandomSize(rng, 80), message.size() - done);
            hash.Update(message.data() + done, piece);
            pieces += std::to_string(piece) + " ";
            done += piece;
        }
        Bytes digest(32);
        hash.Final(digest.data());
        ASSERT_EQ(ToHex(digest), ToHex(SodiumDigest(message))) << "pieces " << pieces;
    }
}

TEST(Sha256, UpdateStringHashesTheStoredBytesExactly)
{
    // UTF-8 as stored, surrounding spaces and an embedded NUL kept.
    const std::string password = std::string(" p\xC3\xA4ss w\xC3\xB6rd ") + '\0' + "x";
    TSha256 hash;
    hash.Init();
    hash.UpdateString(password);
    hash.UpdateString("");
    Bytes digest(32);
    hash.Final(digest.data());
    EXPECT_EQ(ToHex(digest), ToHex(SodiumDigest(ToBytes(password))));
}

TEST(Sha256, InitStartsOverAndFinalEndsTheDigest)
{
    TSha256 hash;
    hash.Init();
    hash.UpdateString("discarded by the next Init");
    hash.Init();
    hash.UpdateString("abc");
    Bytes digest(32);
    hash.Final(digest.data());
    // The published digest of "abc"; a byte left over from before the second Init would change it.
    EXPECT_EQ(ToHex(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(hash.Initialized());
    ExpectHashNotInitialized([&] { hash.Final(digest.data()); });
}

TEST(Sha256, UseWithoutInitRaises)
{
    const std::uint8_t byte = 1;
    std::uint8_t digest[32];
    TSha256 fresh;
    TSha256 wiped;
    wiped.Init();
    wiped.Update(&byte, 1);
    wiped.Wipe();
    // Covers both ways of being uninitialised: never started, and wiped in the middle of a digest.
    for (TSha256* hash : {&fresh, &wiped}) {
        ExpectHashNotInitialized([&] { hash->Update(&byte, 1); });
        // The state check must come before any shortcut for empty input, so even zero bytes raise
        // the error.
        ExpectHashNotInitialized([&] { hash->Update(nullptr, 0); });
        ExpectHashNotInitialized([&] { hash->UpdateString(""); });
        ExpectHashNotInitialized([&] { hash->Final(digest); });
    }
}

TEST(Sha256, WipeAndDestructionEraseTheState)
{
    auto rng = MakeRng(3);
    const Bytes secret = RandomBytes(rng, 100); // one block compressed, 36 bytes buffered

    TSha256 hash;
    const auto fresh = ObjectBytes(hash);
    hash.Init();
    hash.Update(secret.data(), secret.size());
    // About 68 bytes should change, 32 of state and 36 buffered, and the limit of 64 allows for a
    // few that happen to match. Without this check the comparison after Wipe could pass on an
    // object that never changed.
    ASSERT_GT(DifferingBytes(ObjectBytes(hash), fresh), 64u);
    hash.Wipe();
    EXPECT_EQ(DifferingBytes(ObjectBytes(hash), fresh), 0u);

    // Without the wipe in the destructor the 32-byte state and the buffered
    // bytes would survive; a few bookkeeping bytes may.
    const std::size_t surviving = BytesSurvivingDestruction<TSha256>([&](TSha256& h) {
        h.Init();
        h.Update(secret.data(), secret.size());
    });
    EXPECT_LE(surviving, 16u);
}

} // namespace
