#pragma once

#include <botan/block_cipher.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace cipher_test {

using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(std::string_view hex);
std::string ToHex(const Bytes& bytes);
Bytes ToBytes(std::string_view text);

/// One line of a known-answer file: the label before the first "=", and every
/// hexadecimal value that follows an "=" on the line.
struct VectorEntry {
    std::string name;
    std::vector<Bytes> values;
};

/// Reads a file of tests/cipher/data.
std::vector<VectorEntry> ReadVectorFile(const std::string& fileName);
const VectorEntry& FindEntry(const std::vector<VectorEntry>& entries, std::string_view name);

/// Fixed seed, so a failure repeats.
std::mt19937_64 MakeRng(std::uint64_t salt = 0);
Bytes RandomBytes(std::mt19937_64& rng, std::size_t size);
std::size_t RandomSize(std::mt19937_64& rng, std::size_t maxInclusive);

/// Botan's Twofish keyed as the framework keys TTwofish with `keyBits` bits of
/// `key`: the first keyBits / 8 bytes, zero-padded to 16, 24 or 32 bytes.
std::unique_ptr<Botan::BlockCipher> BotanTwofish(const Bytes& key, std::size_t keyBits);

/// Serial CBC written out by hand on a Botan block cipher, with the
/// framework's tail rule: a final r < 16 bytes are XORed with the first r bytes
/// of CV := E(CV). `cv` carries over between calls like the framework's CV.
Bytes ReferenceCbc(const Botan::BlockCipher& cipher, Bytes& cv, const Bytes& in, bool decrypt);

/// Copy of an object's bytes, to check what Wipe and destruction leave.
template <class T> std::vector<unsigned char> ObjectBytes(const T& object)
{
    std::vector<unsigned char> bytes(sizeof(T));
    std::memcpy(bytes.data(), static_cast<const void*>(&object), sizeof(T));
    return bytes;
}

/// Number of positions at which two byte copies differ.
inline std::size_t DifferingBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += a[i] != b[i];
    return count;
}

/// Builds a T, runs `use` on it and destroys it; returns how many bytes that
/// `use` changed still hold the changed value once the destructor has run.
template <class T, class Use> std::size_t BytesSurvivingDestruction(Use use)
{
    alignas(T) unsigned char storage[sizeof(T)];
    T* object = new (storage) T();
    const std::vector<unsigned char> fresh = ObjectBytes(*object);
    use(*object);
    const std::vector<unsigned char> used = ObjectBytes(*object);
    object->~T();
    std::size_t surviving = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        if (used[i] != fresh[i] && storage[i] == used[i]) ++surviving;
    return surviving;
}

} // namespace cipher_test
