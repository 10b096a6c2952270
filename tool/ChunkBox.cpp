/*
 * Derives the box key once per key pair, then seals and opens chunks with it, sparing each chunk
 * the X25519 step.
 */
#include "ChunkBox.h"

#include <cstring>

namespace sealtool {

Status DeriveSharedKey(const uint8_t* publicKey, const uint8_t* secretKey, SharedKey& key)
{
    if (crypto_box_beforenm(key.data(), publicKey, secretKey) != 0) {
        key.Wipe();
        return Status::Fail("Deriving shared key: public key has small order");
    }
    return Status::Ok();
}

size_t SealChunk(const SharedKey& key, const uint8_t* nonce, const uint8_t* piece, size_t size,
                 uint8_t* content)
{
    // memmove, because the nonce may already lie at content; the box then reads it from there.
    std::memmove(content, nonce, kNonceSize);
    crypto_box_easy_afternm(content + kNonceSize, piece, size, content, key.data());
    return kNonceSize + kTagSize + size;
}

Status OpenChunk(const SharedKey& key, const uint8_t* content, size_t contentSize, uint8_t* piece,
                 size_t& size)
{
    if (contentSize < kNonceSize) return Status::Fail("Chunk is too small");
    const size_t boxed = contentSize - kNonceSize;
    // The tag check must come first, or the subtraction would wrap around. A content of exactly 40
    // bytes passes both size checks and holds an empty piece.
    if (boxed < kTagSize || boxed - kTagSize > kMaxPiece ||
        crypto_box_open_easy_afternm(piece, content + kNonceSize, boxed, content, key.data()) != 0) {
        return Status::Fail("Failed to unseal chunk");
    }
    size = boxed - kTagSize;
    return Status::Ok();
}

} // namespace sealtool
