// CFB-8, CFB-block, OFB and CTR against Botan, and Encrypt/Decrypt by CipherMode.

#include "TestSupport.h"

#include "cipher/CipherErrors.h"
#include "cipher/Twofish.h"

#include <botan/cipher_mode.h>
#include <botan/stream_cipher.h>
#include <gtest/gtest.h>

using namespace cipher;
using namespace cipher_test;

namespace {

using ModeFn = void (TBlockCipher::*)(const void*, void*, std::size_t);

// One row ties together the three ways to reach a mode: the cipher's own pair of methods, the
// CipherMode value that selects them, and the Botan name of the same mode. The parameterised tests
// run once per row.
struct ModeCase {
    const char* name;
    TCipherMode mode;
    ModeFn encrypt;
    ModeFn decrypt;
    const char* botanName; // a Botan cipher mode, or a stream cipher when `stream`
    bool stream;
    std::size_t granule; // split calls at multiples of this chain like one call
};

// The counter test picks the CTR row as kModes[3], so the order matters: a new row belongs at the
// end.
const ModeCase kModes[] = {
    {"CFB8", TCipherMode::cmCFB8bit, &TBlockCipher::EncryptCfb8, &TBlockCipher::DecryptCfb8, "Twofish/CFB(8)",
     false, 1},
    {"CFBblock", TCipherMode::cmCFBblock, &TBlockCipher::EncryptCfbBlock, &TBlockCipher::DecryptCfbBlock,
     "Twofish/CFB", false, 16},
    {"OFB", TCipherMode::cmOFB, &TBlockCipher::EncryptOfb, &TBlockCipher::DecryptOfb, "OFB(Twofish)", true,
     16},
    {"CTR", TCipherMode::cmCTR, &TBlockCipher::EncryptCtr, &TBlockCipher::DecryptCtr, "CTR-BE(Twofish)", true,
     16},
};

// Produces the expected cipher text with Botan. Its two interfaces differ: a stream cipher XORs
// its keystream into the buffer in place, while a cipher mode takes the whole message through
// finish.
Bytes BotanEncrypt(const ModeCase& mode, const Bytes& key, const Bytes& iv, const Bytes& plain)
{
    if (mode.stream) {
        auto cipher = Botan::StreamCipher::create_or_throw(mode.botanName);
        cipher->set_key(key);
        cipher->set_iv(iv.data(), iv.size());
        Bytes out = plain;
        cipher->cipher1(out.data(), out.size());
        return out;
    }
    auto cipher = Botan::Cipher_Mode::create_or_throw(mode.botanName, Botan::ENCRYPTION);
    cipher->set_key(key);
    cipher->start(iv.data(), iv.size());
    Botan::secure_vector<std::uint8_t> buffer(plain.begin(), plain.end());
    cipher->finish(buffer);
    return Bytes(buffer.begin(), buffer.end());
}

// Runs one mode method in place on a copy and returns the copy. The cipher's chain value moves on,
// so callers Reset before the opposite direction.
Bytes Apply(TTwofish& cipher, ModeFn fn, const Bytes& in)
{
    Bytes work = in;
    (cipher.*fn)(work.data(), work.data(), work.size());
    return work;
}

class Modes : public ::testing::TestWithParam<ModeCase> {};

INSTANTIATE_TEST_SUITE_P(Twofish, Modes, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<ModeCase>& param) {
                             // The row's short name is used because GoogleTest does not accept
                             // characters such as "/" or "(" from the Botan names in a test name.
                             return std::string(param.param.name);
                         });

TEST_P(Modes, MatchesBotanAndRoundTripsForLengthsUpTo100)
{
    const ModeCase& mode = GetParam();
    auto rng = MakeRng(30);
    TTwofish cipher;
    for (std::size_t bits : {128u, 256u}) {
        for (std::size_t length = 0; length <= 100; ++length) {
            const Bytes key = RandomBytes(rng, bits / 8);
            const Bytes iv = RandomBytes(rng, 16);
            const Bytes plain = RandomBytes(rng, length);
            cipher.Init(key.data(), bits, iv.data());
            const Bytes encrypted = Apply(cipher, mode.encrypt, plain);
            ASSERT_EQ(ToHex(encrypted), ToHex(BotanEncrypt(mode, key, iv, plain))) << "length " << length;
            // Without this, decryption would go on from the chain value that encryption left.
            cipher.Reset();
            ASSERT_EQ(Apply(cipher, mode.decrypt, encrypted), plain) << "length " << length;
        }
    }
}

TEST_P(Modes, SplitCallsChainLikeOneCall)
{
    const ModeCase& mode = GetParam();
    auto rng = MakeRng(31);
    const Bytes key = RandomBytes(rng, 32);
    TTwofish cipher;
    for (int trial = 0; trial < 50; ++trial) {
        const Bytes plain = RandomBytes(rng, RandomSize(rng, 120));
        cipher.Init(key.data(), 256);
        // The output of one single call is the yardstick for both directions below: encryption in
        // pieces must reproduce it, decryption in pieces must turn it back into plain.
        const Bytes whole = Apply(cipher, mode.encrypt, plain);
        for (ModeFn fn : {mode.encrypt, mode.decrypt}) {
            const Bytes& in = fn == mode.encrypt ? plain : whole;
            cipher.Reset();
            Bytes work = in;
            for (std::size_t done = 0; done < work.size();) {
                std::size_t piece = RandomSize(rng, 40);
                // Rounds down to the granule: with 16, a draw of 37 becomes 32. A draw of 9
                // becomes 0, which makes an empty call and leaves the loop to draw again.
                piece -= piece % mode.granule;
                // Clipping to what is left can give a piece that is not a multiple of the granule,
                // but that piece is then the last one.
                piece = std::min(piece, work.size() - done);
                (cipher.*fn)(work.data() + done, work.data() + done, piece);
                done += piece;
            }
            ASSERT_EQ(work, fn == mode.encrypt ? whole : plain) << "trial " << trial;
        }
    }
}

TEST_P(Modes, EncryptAndDecryptFollowCipherMode)
{
    const ModeCase& mode = GetParam();
    auto rng = MakeRng(32);
    const Bytes key = RandomBytes(rng, 32);
    const Bytes plain = RandomBytes(rng, 45);
    TTwofish cipher;
    cipher.Init(key.data(), 256);
    // Called by its own method while CipherMode is still cmCBC, so the expected bytes do not
    // depend on the selection tested below.
    const Bytes expected = Apply(cipher, mode.encrypt, plain);

    cipher.CipherMode = mode.mode;
    // The direct call above used up the IV; Encrypt has to start from the same one.
    cipher.Reset();
    Bytes work = plain;
    cipher.Encrypt(work.data(), work.data(), work.size());
    EXPECT_EQ(work, expected);
    cipher.Reset();
    cipher.Decrypt(work.data(), work.data(), work.size());
    EXPECT_EQ(work, plain);
}

// The counter is one 128-bit big-endian number: carries run through every byte
// and all-0xFF wraps to zero, as in Botan's CTR with a 16-byte counter.
TEST(TwofishCtr, CounterCarriesAcrossBytes)
{
    auto rng = MakeRng(33);
    const Bytes key = RandomBytes(rng, 32);
    // 67 bytes take five counter values, so the counter steps past each starting value below and
    // goes on for several blocks.
    const Bytes plain = RandomBytes(rng, 16 * 4 + 3);
    // The carry gets longer from row to row. The first ends in 0eff and steps to 0f00; the second
    // carries through eight bytes and turns 07 into 08; the third carries through fifteen and
    // turns 00 into 01; the last wraps to all zeros.
    const Bytes ivs[] = {
        FromHex("000102030405060708090a0b0c0d0eff"),
        FromHex("0001020304050607ffffffffffffffff"),
        FromHex("00ffffffffffffffffffffffffffffff"),
        Bytes(16, 0xFF),
    };
    TTwofish cipher;
    for (const Bytes& iv : ivs) {
        cipher.Init(key.data(), 256, iv.data());
        EXPECT_EQ(ToHex(Apply(cipher, &TBlockCipher::EncryptCtr, plain)),
                  ToHex(BotanEncrypt(kModes[3], key, iv, plain)))
            << ToHex(iv);
    }
}

TEST(TwofishModes, CipherModeOutsideTheEnumerationRaises)
{
    const Bytes key(32, 1);
    TTwofish cipher;
    cipher.Init(key.data(), 256);
    EXPECT_EQ(cipher.CipherMode, TCipherMode::cmCBC);
    // The cast forces in a value that the compiler would not accept otherwise. Both Encrypt and
    // Decrypt must throw on it instead of falling back to some mode.
    cipher.CipherMode = static_cast<TCipherMode>(5);
    std::uint8_t data[16] = {'p', 'l', 'a', 'i', 'n'};
    for (ModeFn fn : {&TBlockCipher::Encrypt, &TBlockCipher::Decrypt}) {
        try {
            (cipher.*fn)(data, data, sizeof data);
            ADD_FAILURE() << "no error";
        } catch (const EBlockCipherError& e) {
            EXPECT_STREQ(e.what(), "Invalid cipher mode");
        }
        // Input and output are the same buffer, so the text is still there after the failure. The
        // exception is what tells the caller that nothing was encrypted.
        EXPECT_EQ(data[0], 'p') << "the plaintext must not pass for a result";
    }
}

} // namespace
