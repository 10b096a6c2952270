// The published Curve25519-XSalsa20-Poly1305 box example: the shared key,
// the sealed bytes of a chunk under the example nonce, and opening them.
#include <gtest/gtest.h>

#include "ChunkBox.h"
#include "Hex.h"
#include "TestSupport.h"

using namespace sealtool;
using namespace testsupport;

// Reads the example's values from a data file and takes them through DeriveSharedKey, SealChunk
// and OpenChunk in turn, comparing each result with the expected bytes. The key derived first is
// used for both sealing and opening.
TEST(KnownAnswer, PublishedBoxExample)
{
    ASSERT_GE(sodium_init(), 0);
    auto v = ReadVectors(DataFile("nacl-box.txt"));
    const std::string aliceSecret = FromHex(v["alice_secret_key"]);
    const std::string bobPublic = FromHex(v["bob_public_key"]);
    const std::string nonce = FromHex(v["nonce"]);
    const std::string message = FromHex(v["message"]);
    const std::string sealed = FromHex(v["tag_then_ciphertext"]);
    // SealChunk receives the nonce as a bare pointer, so a wrong length in the data file has to
    // stop the test here.
    ASSERT_EQ(nonce.size(), kNonceSize);
    ASSERT_FALSE(message.empty());

    SharedKey key;
    ASSERT_TRUE(DeriveSharedKey(reinterpret_cast<const uint8_t*>(bobPublic.data()),
                                reinterpret_cast<const uint8_t*>(aliceSecret.data()), key));
    EXPECT_EQ(HexEncode(key.data(), key.size()), v["shared_key_k"]);

    std::vector<uint8_t> content(kMaxChunk);
    const size_t size =
        SealChunk(key, reinterpret_cast<const uint8_t*>(nonce.data()),
                  reinterpret_cast<const uint8_t*>(message.data()), message.size(), content.data());
    // A chunk's content is the nonce, then the tag, then the ciphertext.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(content.data()), size), nonce + sealed);

    std::vector<uint8_t> piece(kMaxPiece);
    size_t opened = 0;
    ASSERT_TRUE(OpenChunk(key, content.data(), size, piece.data(), opened));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(piece.data()), opened), message);
}
