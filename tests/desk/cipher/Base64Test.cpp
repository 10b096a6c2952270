/*
 * Checks the base64 functions and the base64 helpers of the ciphers. Encoding and decoding are
 * compared with fixed pairs and with Botan, then malformed text is fed in to see it refused. The
 * cipher tests follow a message through encryption and encoding and back again, once with Twofish,
 * whose helpers depend on the chain value, and once with a small XOR cipher that inherits its
 * helpers. With Twofish, a Reset is needed between encrypting and decrypting, because both must
 * start from the same chain value.
 */
#include "TestSupport.h"

#include "cipher/Base64.h"
#include "cipher/CipherErrors.h"
#include "cipher/Twofish.h"

#include <botan/base64.h>
#include <botan/cipher_mode.h>
#include <gtest/gtest.h>

using namespace cipher;
using namespace cipher_test;

namespace {

std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(Base64, Rfc4648TestVectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(plain), encoded);
        EXPECT_EQ(Base64Decode(encoded), std::optional<std::string>(plain)) << encoded;
    }
}

TEST(Base64, MatchesBotanOnRandomBytes)
{
    auto rng = MakeRng(40);
    // Lengths 0 to 64 go through each remainder modulo 3 many times, so output with no, one and
    // two padding characters is compared.
    for (std::size_t length = 0; length <= 64; ++length) {
        const Bytes bytes = RandomBytes(rng, length);
        const std::string encoded = Base64Encode(AsString(bytes));
        ASSERT_EQ(encoded, Botan::base64_encode(bytes.data(), bytes.size())) << length;
        ASSERT_EQ(Base64Decode(encoded), std::optional<std::string>(AsString(bytes))) << length;
    }
    // The whole alphabet, "+" and "/" included.
    const std::string allSixBitValues = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto decoded = Base64Decode(allSixBitValues);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Base64Encode(*decoded), allSixBitValues);
}

TEST(Base64, RejectsMalformedText)
{
    // Besides bad lengths and stray characters, the list holds text whose unused bits are not
    // zero. In "Zh==" the h is 33, binary 100001, and its low four bits belong to no output byte;
    // "Zg==" is the one accepted spelling of "f". "Zm-_" uses the URL alphabet, which is refused
    // too.
    for (const char* text : {"Zg=", "Zg", "Z===", "====", "Zg==Zg==", "Zm9v\n", " Zm9v",
                             "Zm9v!A==", "Zh==", "Zm9=", "Zm=v", "Zm-_"}) {
        EXPECT_FALSE(Base64Decode(text)) << '"' << text << '"';
    }
}

// The block ciphers' base64 helpers run CFB-8 from the current CV.
TEST(Base64, BlockCipherEncryptsThroughCfb8)
{
    auto rng = MakeRng(41);
    const Bytes key = RandomBytes(rng, 32);
    TTwofish cipher;
    cipher.Init(key.data(), 256);
    Bytes iv(16);
    // Init got no IV, so the chain value read here is the default IV. It must be read before
    // encrypting, which moves the chain value on.
    cipher.GetChainValue(iv.data());

    const std::string message = "Grüße, 42 bytes of text for the CFB-8 path";
    const std::string encoded = cipher.EncryptToBase64(message);

    auto botan = Botan::Cipher_Mode::create_or_throw("Twofish/CFB(8)", Botan::ENCRYPTION);
    botan->set_key(key);
    botan->start(iv.data(), iv.size());
    Botan::secure_vector<std::uint8_t> expected(message.begin(), message.end());
    botan->finish(expected);
    EXPECT_EQ(encoded, Botan::base64_encode(expected));

    // Encryption left the chain value at the end of the message. Reset puts the IV back, so that
    // decryption starts where encryption did.
    cipher.Reset();
    EXPECT_EQ(cipher.DecryptFromBase64(encoded), message);
    EXPECT_EQ(cipher.EncryptToBase64(""), "");
}

TEST(Base64, DecryptFromBase64RejectsMalformedText)
{
    const Bytes key(16, 3);
    TTwofish cipher;
    cipher.Init(key.data(), 128);
    try {
        cipher.DecryptFromBase64("not base64!");
        ADD_FAILURE() << "no error";
    } catch (const ECipherError& e) {
        EXPECT_STREQ(e.what(), "Invalid base64 text");
    }
}

// A cipher that is not a block cipher gets its base64 helpers from TCipher,
// through Encrypt and Decrypt. XOR with the key byte stands in for one here.
class XorCipher : public TCipher {
public:
    static int MaxKeySize() { return 8; }
    int GetMaxKeySize() const override { return MaxKeySize(); }

    void Init(const void* key, std::size_t keyBits, const void* iv = nullptr) override
    {
        // The base class checks the key size and throws before the key byte is read.
        TCipher::Init(key, keyBits, iv);
        key_ = *static_cast<const std::uint8_t*>(key);
    }
    void Reset() override {}
    void Encrypt(const void* in, void* out, std::size_t size) override
    {
        for (std::size_t i = 0; i < size; ++i)
            static_cast<std::uint8_t*>(out)[i] = static_cast<const std::uint8_t*>(in)[i] ^ key_;
    }
    // XOR with the same byte undoes itself, so one routine serves both directions.
    void Decrypt(const void* in, void* out, std::size_t size) override { Encrypt(in, out, size); }

private:
    std::uint8_t key_ = 0;
};

TEST(Base64, PlainCipherGoesThroughEncryptAndDecrypt)
{
    XorCipher cipher;
    const std::uint8_t key = 0x20;
    EXPECT_THROW(cipher.Init(&key, 12), ECipherError); // above its MaxKeySize
    cipher.Init(&key, 8);
    // Each letter is XORed with 0x20, which flips its case: 'f' is 0x66 and becomes 0x46, 'F'.
    EXPECT_EQ(cipher.EncryptToBase64("foobar"), "Rk9PQkFS"); // base64 of "FOOBAR"
    EXPECT_EQ(cipher.DecryptFromBase64("Rk9PQkFS"), "foobar");
    // Nine characters are not a multiple of four, so the text is refused.
    EXPECT_THROW(cipher.DecryptFromBase64("Rk9PQkFS="), ECipherError);
}

} // namespace
