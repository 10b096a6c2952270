// CBC as the key archive uses it: default IV, tail rule, CV carried between calls.

#include "TestSupport.h"

#include "cipher/Sha256.h"
#include "cipher/Twofish.h"

#include <gtest/gtest.h>

using namespace cipher;
using namespace cipher_test;

namespace {

// Copies out the 16-byte chain value so that it can be compared. The cipher must be initialised,
// since GetChainValue throws otherwise.
Bytes ChainValue(const TTwofish& cipher)
{
    Bytes cv(16);
    cipher.GetChainValue(cv.data());
    return cv;
}

// Bytes count up from zero and wrap after 255, so byte 256 is 0 again.
Bytes Counting(std::size_t n)
{
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(i);
    return out;
}

// Gives E_K(0), the block that Init uses as IV when the caller passes none. The tests compute it
// with Botan so that the expected value does not come from the class under test.
Bytes EncryptedZeroBlock(const Botan::BlockCipher& botan)
{
    Bytes iv(16, 0);
    botan.encrypt(iv.data());
    return iv;
}

TEST(TwofishCbc, KnownAnswersFromFile)
{
    const auto entries = ReadVectorFile("twofish-cbc.txt");
    // The count guards the loop below, which skips entries it does not recognise: a plaintext
    // entry missing from the file would otherwise go unnoticed.
    ASSERT_EQ(entries.size(), 4u);

    Bytes key(32);
    TSha256 hash;
    hash.Init();
    hash.UpdateString("abc");
    hash.Final(key.data());
    // The file's key is the SHA-256 of "abc". It is derived here and compared first, so a hash or
    // file error shows up before any cipher result is judged.
    ASSERT_EQ(key, FindEntry(entries, "key").values.at(0));

    TTwofish cipher;
    cipher.Init(key.data(), 256);
    EXPECT_EQ(ToHex(ChainValue(cipher)), ToHex(FindEntry(entries, "iv0").values.at(0)));

    for (const VectorEntry& entry : entries) {
        // rfind with position 0 matches at the start of the name alone, so this is a prefix test.
        // It skips the key and iv0 entries.
        if (entry.name.rfind("plaintext", 0) != 0) continue;
        const Bytes& expected = entry.values.at(0);
        // The output is as long as the input, tail included, so the length of the expected bytes
        // also gives the length of the plaintext.
        const Bytes plain = Counting(expected.size()); // 00 01 .. n-1
        Bytes work = plain;
        // Each entry was made from the initial IV, so the chain value left by the previous entry
        // has to go.
        cipher.Reset();
        cipher.EncryptCbc(work.data(), work.data(), work.size());
        EXPECT_EQ(ToHex(work), ToHex(expected)) << entry.name;
        cipher.Reset();
        cipher.DecryptCbc(work.data(), work.data(), work.size());
        EXPECT_EQ(work, plain) << entry.name;
    }
}

TEST(TwofishCbc, MatchesHandWrittenBotanCbcForLengthsUpTo100)
{
    auto rng = MakeRng(20);
    // One object is initialised again for each key and size. Anything left over from an earlier
    // key would break the comparison with Botan.
    TTwofish cipher;
    for (std::size_t bits : {128u, 192u, 256u}) {
        for (std::size_t length = 0; length <= 100; ++length) {
            const Bytes key = RandomBytes(rng, bits / 8);
            const auto botan = BotanTwofish(key, bits);
            // Default IV on even lengths, a given one on odd lengths.
            const bool givenIv = length % 2 == 1;
            // Both branches yield the IV that the reference model needs; the cipher itself gets a
            // null pointer on even lengths and has to work out the same block.
            const Bytes iv = givenIv ? RandomBytes(rng, 16) : EncryptedZeroBlock(*botan);
            cipher.Init(key.data(), bits, givenIv ? iv.data() : nullptr);

            const Bytes plain = RandomBytes(rng, length);
            // ReferenceCbc moves the chain value it is given, so it works on a copy. Afterwards cv
            // holds the value the cipher should have reached.
            Bytes cv = iv;
            const Bytes expected = ReferenceCbc(*botan, cv, plain, false);
            Bytes work = plain;
            cipher.EncryptCbc(work.data(), work.data(), work.size());
            ASSERT_EQ(ToHex(work), ToHex(expected)) << bits << " bits, length " << length;
            // Comparing the chain value as well catches errors that would not show until the next
            // call.
            ASSERT_EQ(ChainValue(cipher), cv) << "length " << length;

            cipher.Reset();
            cipher.DecryptCbc(work.data(), work.data(), work.size());
            ASSERT_EQ(work, plain) << bits << " bits, length " << length;
        }
    }
}

// Any sequence of calls, a tail in the middle included, chains exactly like the
// reference model, in both directions.
TEST(TwofishCbc, SplitCallsCarryTheChainValue)
{
    auto rng = MakeRng(21);
    TTwofish cipher;
    for (int trial = 0; trial < 200; ++trial) {
        const Bytes key = RandomBytes(rng, 32);
        const auto botan = BotanTwofish(key, 256);
        cipher.Init(key.data(), 256);
        Bytes encryptCv = EncryptedZeroBlock(*botan);
        // Copied before the encrypt calls move encryptCv, because the decrypt half starts again
        // from the IV.
        Bytes decryptCv = encryptCv;
        const bool tailsOnlyAtEnd = trial % 2 == 0;
        for (int call = 0; call < 6; ++call) {
            std::size_t length = RandomSize(rng, 70);
            // On even trials the first five calls are cut to whole blocks, so 37 becomes 32 and a
            // tail can occur in the last call alone. Odd trials keep the drawn length and so put
            // tails in mid-sequence.
            if (tailsOnlyAtEnd && call < 5) length -= length % 16;
            const Bytes plain = RandomBytes(rng, length);
            const Bytes expected = ReferenceCbc(*botan, encryptCv, plain, false);
            Bytes work = plain;
            cipher.EncryptCbc(work.data(), work.data(), work.size());
            ASSERT_EQ(ToHex(work), ToHex(expected)) << "trial " << trial << " call " << call;
            ASSERT_EQ(ChainValue(cipher), encryptCv);
        }
        cipher.Reset();
        for (int call = 0; call < 6; ++call) {
            // Decryption is fed random bytes, not the output from above. It is thus checked
            // against the model on its own, and an error made alike in both directions cannot
            // cancel out.
            const Bytes cipherText = RandomBytes(rng, RandomSize(rng, 70));
            const Bytes expected = ReferenceCbc(*botan, decryptCv, cipherText, true);
            Bytes work = cipherText;
            cipher.DecryptCbc(work.data(), work.data(), work.size());
            ASSERT_EQ(ToHex(work), ToHex(expected)) << "trial " << trial << " call " << call;
        }
    }
}

TEST(TwofishCbc, PiecesOfWholeBlocksGiveTheSameBytesAsOneCall)
{
    auto rng = MakeRng(22);
    const Bytes key = RandomBytes(rng, 32);
    // Each list adds up to its total, and a piece that is not a multiple of 16 comes last. A tail
    // in the middle would change the bytes that follow, so this equality holds for whole blocks
    // only.
    const struct {
        std::size_t total;
        std::vector<std::size_t> pieces;
    } cases[] = {
        {64, {16, 16, 16, 16}},
        {40, {32, 8}},
        {40, {16, 16, 8}},
        {16384 * 2 + 5, {16384, 16384, 5}},
    };
    for (const auto& c : cases) {
        const Bytes plain = RandomBytes(rng, c.total);
        TTwofish whole;
        whole.Init(key.data(), 256);
        Bytes expected = plain;
        whole.EncryptCbc(expected.data(), expected.data(), expected.size());

        TTwofish pieces;
        pieces.Init(key.data(), 256);
        Bytes work = plain;
        std::size_t done = 0;
        for (std::size_t piece : c.pieces) {
            pieces.EncryptCbc(work.data() + done, work.data() + done, piece);
            done += piece;
        }
        EXPECT_EQ(work, expected) << c.total;
        // The chain values must agree even when the last piece was a tail.
        EXPECT_EQ(ChainValue(pieces), ChainValue(whole));
    }
}

TEST(TwofishCbc, ZeroBytesWriteNothingAndKeepTheChainValue)
{
    TTwofish cipher;
    const Bytes key(32, 7);
    cipher.Init(key.data(), 256);
    std::uint8_t block[16] = {1, 2, 3};
    // One real block moves the chain value away from the IV. Without it, a zero-length call that
    // wrongly went back to the IV would pass unnoticed.
    cipher.EncryptCbc(block, block, 16);
    const Bytes cv = ChainValue(cipher);
    std::uint8_t untouched[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    cipher.EncryptCbc(untouched, untouched, 0);
    cipher.DecryptCbc(untouched, untouched, 0);
    EXPECT_EQ(untouched[0], 0xAA);
    EXPECT_EQ(untouched[3], 0xDD);
    EXPECT_EQ(ChainValue(cipher), cv);
}

// A message shorter than a block is XORed with E_K(IV), in both directions,
// and the CV becomes E_K(IV), not anything taken from the output.
TEST(TwofishCbc, ShortMessageIsXoredWithTheEncryptedIv)
{
    auto rng = MakeRng(23);
    const Bytes key = RandomBytes(rng, 32);
    const auto botan = BotanTwofish(key, 256);
    const Bytes iv = EncryptedZeroBlock(*botan);
    // No IV is given, so the IV is E_K(0) and the keystream is that block encrypted once more,
    // E_K(E_K(0)).
    Bytes keyStream = iv;
    botan->encrypt(keyStream.data());

    TTwofish cipher;
    cipher.Init(key.data(), 256);
    const Bytes plain = {'h', 'e', 'l', 'l', 'o'};
    Bytes work = plain;
    cipher.EncryptCbc(work.data(), work.data(), work.size());
    // Five bytes of text use the first five bytes of the keystream; the other eleven show up in
    // the chain value alone.
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(work[i], plain[i] ^ keyStream[i]) << i;
    EXPECT_EQ(ChainValue(cipher), keyStream);

    cipher.Reset();
    cipher.DecryptCbc(work.data(), work.data(), work.size());
    EXPECT_EQ(work, plain);
}

TEST(TwofishCbc, DefaultIvIsTheEncryptedZeroBlockEveryTime)
{
    auto rng = MakeRng(24);
    const Bytes key = RandomBytes(rng, 32);
    const Bytes expected = EncryptedZeroBlock(*BotanTwofish(key, 256));
    TTwofish cipher;
    cipher.Init(key.data(), 256);
    EXPECT_EQ(ChainValue(cipher), expected);
    std::uint8_t data[20] = {};
    // Twenty bytes are one block and a four-byte tail, enough to move the chain value before Init
    // is called again.
    cipher.EncryptCbc(data, data, sizeof data);
    cipher.Init(key.data(), 256); // on an initialised object
    EXPECT_EQ(ChainValue(cipher), expected);
    // 0xFF is the fill of an object without a key. This makes sure the default IV is not that
    // fill.
    EXPECT_NE(ChainValue(cipher), Bytes(16, 0xFF));
}

TEST(TwofishCbc, ResetSetIvAndGetChainValue)
{
    auto rng = MakeRng(25);
    const Bytes key = RandomBytes(rng, 16);
    const auto botan = BotanTwofish(key, 128);
    const Bytes iv = RandomBytes(rng, 16);
    TTwofish cipher;
    cipher.Init(key.data(), 128, iv.data());
    EXPECT_EQ(ChainValue(cipher), iv);

    // The chain value is the last cipher-text block, not the IV.
    Bytes block = RandomBytes(rng, 16);
    // The call works in place, so block now holds the cipher text that the next line compares with
    // the chain value.
    cipher.EncryptCbc(block.data(), block.data(), 16);
    EXPECT_EQ(ChainValue(cipher), block);
    cipher.Reset();
    EXPECT_EQ(ChainValue(cipher), iv);

    // SetIv replaces the IV for later Resets too.
    const Bytes otherIv = RandomBytes(rng, 16);
    cipher.SetIv(otherIv.data());
    // SetIv takes effect at once, without a Reset.
    EXPECT_EQ(ChainValue(cipher), otherIv);
    // 37 bytes are two whole blocks and a tail of five, so the new IV is tried on both paths.
    const Bytes plain = RandomBytes(rng, 37);
    Bytes work = plain;
    cipher.EncryptCbc(work.data(), work.data(), work.size());
    cipher.Reset();
    Bytes cv = otherIv;
    EXPECT_EQ(work, ReferenceCbc(*botan, cv, plain, false));
    // The Reset above has to return to the second IV, not to the one that Init was given.
    EXPECT_EQ(ChainValue(cipher), otherIv);
}

} // namespace
