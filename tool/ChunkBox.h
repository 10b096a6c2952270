// The boxes of the body chunks: the key shared by sender and receiver, and
// the sealing and opening of one chunk's content, each chunk a box of its
// own: 24-byte random nonce || 16-byte Poly1305 tag || ciphertext.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sodium.h>

#include "ChunkFrame.h"
#include "Secret.h"
#include "Status.h"
#include "StreamFormat.h"

namespace sealtool {

// The stream's sizes (StreamFormat.h) are those of the box.
static_assert(kNonceSize == crypto_box_NONCEBYTES);
static_assert(kTagSize == crypto_box_MACBYTES);

using SharedKey = LockedArray<crypto_box_BEFORENMBYTES>;

// The precomputed box key of X25519(secret, public) through HSalsa20.
// Fails when the public key is of small order (the shared secret would be
// all zero and the key known to anyone).
Status DeriveSharedKey(const uint8_t* publicKey, const uint8_t* secretKey, SharedKey& key);

// Seals a piece of message under key and nonce into content (nonce, tag,
// ciphertext); returns the content length, kNonceSize + kTagSize + size.
// The piece may lie where its ciphertext goes (content + 40), and the nonce
// where it goes (content): sealed in place.
size_t SealChunk(const SharedKey& key, const uint8_t* nonce, const uint8_t* piece, size_t size,
                 uint8_t* content);

// Opens a body chunk's content into piece (at most kMaxPiece bytes). Fails
// with "Chunk is too small" or "Failed to unseal chunk"; size is the
// message bytes written on success. The piece may be content + 40, where
// the ciphertext lies: opened in place.
Status OpenChunk(const SharedKey& key, const uint8_t* content, size_t contentSize, uint8_t* piece,
                 size_t& size);

} // namespace sealtool
