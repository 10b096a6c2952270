/*
 * Checks TTwofish against a known-answer file, against Botan and against its own rules for key
 * sizes. Init takes the key length in bits, and block calls follow on the same object, which many
 * tests key again and again without a Wipe in between. The comparisons cover separate and in-place
 * buffers, key sizes that need zero padding, and the state left behind by a refused Init.
 */
#include "TestSupport.h"

#include "cipher/CipherErrors.h"
#include "cipher/Twofish.h"

#include <gtest/gtest.h>

using namespace cipher;
using namespace cipher_test;

namespace {

// Uses separate input and output buffers, in contrast to the in-place calls in the iterated and
// random tests.
Bytes EncryptOne(const TTwofish& cipher, const Bytes& block)
{
    Bytes out(16);
    cipher.EncryptBlock(block.data(), out.data());
    return out;
}

TEST(Twofish, KnownAnswersFromFile)
{
    const auto entries = ReadVectorFile("twofish.txt");
    const Bytes zero(16, 0);
    TTwofish cipher;
    for (const char* name : {"key128", "key192", "key256"}) {
        const VectorEntry& entry = FindEntry(entries, name);
        const Bytes& key = entry.values.at(0);
        const Bytes& expected = entry.values.at(1);
        cipher.Init(key.data(), key.size() * 8);
        EXPECT_EQ(ToHex(EncryptOne(cipher, zero)), ToHex(expected)) << name;
        Bytes back(16);
        // Decrypting the expected ciphertext rather than the computed one keeps this check
        // independent of the encryption above.
        cipher.DecryptBlock(expected.data(), back.data());
        EXPECT_EQ(back, zero) << name;
    }
}

// The iterated test of the Twofish submission, written out here from the
// file's description, so a failure shows which step goes wrong.
TEST(Twofish, IteratedKnownAnswersAndSelfTest)
{
    const auto entries = ReadVectorFile("twofish.txt");
    const struct {
        std::size_t keyBytes;
        const char* finalName;
    } cases[] = {{16, "iter128_final"}, {24, "iter192_final"}, {32, "iter256_final"}};
    for (const auto& c : cases) {
        Bytes key(c.keyBytes, 0);
        Bytes block(16, 0);
        TTwofish cipher;
        for (int step = 1; step <= 49; ++step) {
            cipher.Init(key.data(), key.size() * 8);
            Bytes next(block);
            // The next key is the current plaintext block followed by the first keyBytes - 16
            // bytes of the old key: none for 16, 8 for 24 and 16 for 32. It has to be built before
            // the encryption, which overwrites the block in place.
            next.insert(next.end(), key.begin(), key.begin() + static_cast<long>(c.keyBytes - 16));
            key = next;
            cipher.EncryptBlock(block.data(), block.data());
            // Wiping after each step makes the next Init start from an erased object.
            cipher.Wipe();
            // An early intermediate value tells a fault in the first steps from one that appears
            // only later in the chain.
            if (c.keyBytes == 16 && step == 2) {
                EXPECT_EQ(ToHex(block), ToHex(FindEntry(entries, "iter128_step2_ct").values.at(0)));
            }
        }
        EXPECT_EQ(ToHex(block), ToHex(FindEntry(entries, c.finalName).values.at(0))) << c.finalName;
    }
    EXPECT_TRUE(TTwofish::SelfTest());
}

TEST(Twofish, MatchesBotanOnRandomKeysAndBlocks)
{
    auto rng = MakeRng(10);
    TTwofish cipher;
    for (std::size_t bits : {128u, 192u, 256u}) {
        // 25 keys with 4 blocks each give 100 blocks per key size, and the four blocks under one
        // key also show that encrypting and decrypting leave the key schedule unchanged.
        for (int k = 0; k < 25; ++k) {
            const Bytes key = RandomBytes(rng, bits / 8);
            cipher.Init(key.data(), bits);
            const auto botan = BotanTwofish(key, bits);
            for (int b = 0; b < 4; ++b) {
                const Bytes plain = RandomBytes(rng, 16);
                Bytes expected = plain;
                botan->encrypt(expected.data());
                // In place, as callers normally use it.
                Bytes work = plain;
                cipher.EncryptBlock(work.data(), work.data());
                ASSERT_EQ(ToHex(work), ToHex(expected)) << bits << "-bit key " << ToHex(key);
                cipher.DecryptBlock(work.data(), work.data());
                ASSERT_EQ(work, plain);
            }
        }
    }
}

// Every size from 4 to 256 bits in steps of 4 uses keyBits / 8 key bytes,
// zero-padded to the next of 128, 192 and 256 bits: 132 bits runs the 192-bit
// schedule on 16 key bytes and 8 zero bytes, the last 4 bits being ignored.
TEST(Twofish, EveryAcceptedKeySizeMatchesBotanOnTheZeroPaddedKey)
{
    auto rng = MakeRng(11);
    TTwofish cipher;
    const Bytes key = RandomBytes(rng, 32);
    const Bytes block = RandomBytes(rng, 16);
    // The 4-bit case uses no key bytes at all, so it must equal an all-zero 128-bit key.
    for (std::size_t bits = 4; bits <= 256; bits += 4) {
        cipher.Init(key.data(), bits);
        Bytes expected = block;
        BotanTwofish(key, bits)->encrypt(expected.data());
        EXPECT_EQ(ToHex(EncryptOne(cipher, block)), ToHex(expected)) << bits << " bits";
    }

    // Spelled out for 132 bits.
    Bytes padded(key.begin(), key.begin() + 16);
    // Compares TTwofish with itself, so the padding rule is also checked without the Botan helper,
    // which applies the same rule.
    padded.resize(24, 0);
    TTwofish reference;
    reference.Init(padded.data(), 192);
    cipher.Init(key.data(), 132);
    EXPECT_EQ(EncryptOne(cipher, block), EncryptOne(reference, block));
}

TEST(Twofish, RejectsInvalidKeySizes)
{
    const Bytes key(64, 0x42);
    // 0 is empty, 2, 130 and 255 are not multiples of 4, and 260 and 512 are multiples but exceed
    // 256. The 64-byte key covers even the largest size.
    for (std::size_t bits : {0u, 2u, 130u, 255u, 260u, 512u}) {
        TTwofish cipher;
        cipher.Init(key.data(), 128); // a failed Init must also undo this one
        try {
            cipher.Init(key.data(), bits);
            ADD_FAILURE() << bits << " bits accepted";
        } catch (const ECipherError& e) {
            // The catch clause would also accept a derived class, so the exact type is compared as
            // well.
            EXPECT_EQ(typeid(e), typeid(ECipherError)) << bits;
            EXPECT_STREQ(e.what(), "Invalid key size");
        }
        EXPECT_FALSE(cipher.Initialized()) << bits;
        // After the refused Init even a call with no data must raise the error, which shows that
        // the earlier 128-bit key is no longer usable.
        EXPECT_THROW(cipher.EncryptCbc(key.data(), nullptr, 0), EBlockCipherError) << bits;
    }
}

} // namespace
