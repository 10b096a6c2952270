// Published values, the uninitialised state and what Wipe leaves.

#include "TestSupport.h"

#include "cipher/CipherErrors.h"
#include "cipher/Sha256.h"
#include "cipher/Twofish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace cipher;
using namespace cipher_test;

namespace {

// The base classes answer with -1, an empty name and a failed self-test, and TBlockCipher128 fixes
// the block size but still no key size. Sizes are in bits: 256 for the hash means 32 bytes of
// output.
TEST(PublishedValues, ClassLevelAndThroughObjects)
{
    EXPECT_EQ(THash::Id(), -1);
    EXPECT_EQ(THash::Algorithm(), "");
    EXPECT_EQ(THash::HashSize(), -1);
    EXPECT_FALSE(THash::SelfTest());
    EXPECT_EQ(TCipher::Id(), -1);
    EXPECT_EQ(TCipher::Algorithm(), "");
    EXPECT_EQ(TCipher::MaxKeySize(), -1);
    EXPECT_FALSE(TCipher::SelfTest());
    EXPECT_EQ(TBlockCipher::MaxKeySize(), -1);
    EXPECT_EQ(TBlockCipher::BlockSize(), -1);
    EXPECT_EQ(TBlockCipher128::MaxKeySize(), -1);
    EXPECT_EQ(TBlockCipher128::BlockSize(), 128);

    EXPECT_EQ(TSha256::Id(), 28);
    EXPECT_EQ(TSha256::Algorithm(), "SHA256");
    EXPECT_EQ(TSha256::HashSize(), 256);
    EXPECT_EQ(TTwofish::Id(), 6);
    EXPECT_EQ(TTwofish::Algorithm(), "Twofish");
    EXPECT_EQ(TTwofish::MaxKeySize(), 256);
    EXPECT_EQ(TTwofish::BlockSize(), 128);

    TSha256 sha;
    // Through a base reference the static functions would give the base class's values, since
    // statics are not virtual. The Get functions must report those of the derived class.
    const THash& hash = sha;
    EXPECT_EQ(hash.GetId(), 28);
    EXPECT_EQ(hash.GetAlgorithm(), "SHA256");
    EXPECT_EQ(hash.GetHashSize(), 256);
    TTwofish twofish;
    const TBlockCipher& cipher = twofish;
    EXPECT_EQ(cipher.GetId(), 6);
    EXPECT_EQ(cipher.GetAlgorithm(), "Twofish");
    EXPECT_EQ(cipher.GetMaxKeySize(), 256);
    EXPECT_EQ(cipher.GetBlockSize(), 128);
}

TEST(CipherState, EveryOperationNeedsInit)
{
    std::uint8_t buffer[32] = {};
    const Bytes key(32, 9);
    TTwofish fresh;
    // A wiped object has had a key. It must refuse work just as one that never had a key does.
    TTwofish wiped;
    wiped.Init(key.data(), 256);
    wiped.Wipe();

    // Several calls pass size 0 on purpose. The check for a key has to come before any early
    // return for empty input, or these would succeed quietly.
    const std::pair<const char*, std::function<void(TTwofish&)>> operations[] = {
        {"Reset", [&](TTwofish& c) { c.Reset(); }},
        {"SetIv", [&](TTwofish& c) { c.SetIv(buffer); }},
        {"GetChainValue", [&](TTwofish& c) { c.GetChainValue(buffer); }},
        {"EncryptBlock", [&](TTwofish& c) { c.EncryptBlock(buffer, buffer); }},
        {"DecryptBlock", [&](TTwofish& c) { c.DecryptBlock(buffer, buffer); }},
        {"EncryptCbc", [&](TTwofish& c) { c.EncryptCbc(buffer, buffer, 0); }},
        {"DecryptCbc", [&](TTwofish& c) { c.DecryptCbc(buffer, buffer, 32); }},
        {"EncryptCfb8", [&](TTwofish& c) { c.EncryptCfb8(buffer, buffer, 1); }},
        {"DecryptCfb8", [&](TTwofish& c) { c.DecryptCfb8(buffer, buffer, 0); }},
        {"EncryptCfbBlock", [&](TTwofish& c) { c.EncryptCfbBlock(buffer, buffer, 5); }},
        {"DecryptCfbBlock", [&](TTwofish& c) { c.DecryptCfbBlock(buffer, buffer, 16); }},
        {"EncryptOfb", [&](TTwofish& c) { c.EncryptOfb(buffer, buffer, 16); }},
        {"DecryptOfb", [&](TTwofish& c) { c.DecryptOfb(buffer, buffer, 0); }},
        {"EncryptCtr", [&](TTwofish& c) { c.EncryptCtr(buffer, buffer, 3); }},
        {"DecryptCtr", [&](TTwofish& c) { c.DecryptCtr(buffer, buffer, 0); }},
        {"Encrypt", [&](TTwofish& c) { c.Encrypt(buffer, buffer, 16); }},
        {"Decrypt", [&](TTwofish& c) { c.Decrypt(buffer, buffer, 0); }},
        {"EncryptToBase64", [&](TTwofish& c) { c.EncryptToBase64(""); }},
        {"DecryptFromBase64", [&](TTwofish& c) { c.DecryptFromBase64("Zm9v"); }},
    };
    for (TTwofish* cipher : {&fresh, &wiped}) {
        EXPECT_FALSE(cipher->Initialized());
        for (const auto& [name, operation] : operations) {
            try {
                operation(*cipher);
                ADD_FAILURE() << name << " ran uninitialised";
            } catch (const EBlockCipherError& e) {
                EXPECT_STREQ(e.what(), "Cipher not initialized") << name;
            }
        }
    }
    // The buffer began as zeros and served as output for the calls above, so any byte that is not
    // zero was written before the exception.
    for (std::uint8_t b : buffer)
        ASSERT_EQ(b, 0) << "an uninitialised operation wrote output";
}

// A new object and a wiped one hold 0xFF in IV, CV, subkeys and S-box table:
// Wipe restores every byte that Init and use changed.
TEST(CipherState, WipeLeavesTheFreshStateOfFFBytes)
{
    auto rng = MakeRng(50);
    const Bytes key = RandomBytes(rng, 32);
    TTwofish cipher;
    const auto fresh = ObjectBytes(cipher);
    // 40 subkeys and 4 * 256 table words of four bytes make 4256 bytes; IV and chain value add 32,
    // which gives 4288.
    const std::size_t keyMaterial = sizeof(std::uint32_t) * (40 + 4 * 256) + 2 * 16;
    // At least, not exactly: other members and padding may also contain 0xFF.
    EXPECT_GE(static_cast<std::size_t>(std::count(fresh.begin(), fresh.end(), 0xFF)), keyMaterial);

    cipher.Init(key.data(), 256);
    Bytes data = RandomBytes(rng, 40);
    cipher.EncryptCbc(data.data(), data.data(), data.size());
    // Shows that the object really was filled, without which the check after Wipe would prove
    // nothing. Key-dependent bytes can be 0xFF by chance, about one in 256, so nine tenths are
    // asked for: 4288 * 9 / 10 is 3859.
    EXPECT_GT(DifferingBytes(ObjectBytes(cipher), fresh), keyMaterial * 9 / 10);

    cipher.Wipe();
    // The whole object is compared with the snapshot, so a new member that Init changes must also
    // be restored by Wipe, or this fails.
    EXPECT_EQ(DifferingBytes(ObjectBytes(cipher), fresh), 0u);
    EXPECT_FALSE(cipher.Initialized());
    EXPECT_EQ(cipher.CipherMode, TCipherMode::cmCBC);
}

TEST(CipherState, DestructionErasesKeyMaterial)
{
    const Bytes key(32, 0x5A);
    const std::size_t surviving = BytesSurvivingDestruction<TTwofish>([&](TTwofish& c) {
        // Init fills the subkeys and tables, and the encryption below moves the chain value, so
        // the destructor has all of them to erase.
        c.Init(key.data(), 256);
        std::uint8_t block[16] = {};
        c.EncryptCbc(block, block, sizeof block);
    });
    // A few bytes are tolerated, but the limit is well below the 4288 bytes of key-dependent state
    // counted in the Wipe test.
    EXPECT_LE(surviving, 16u);
}

} // namespace
