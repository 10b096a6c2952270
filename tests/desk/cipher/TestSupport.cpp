/*
 * Gives the cipher tests their hex conversion, known-answer reader, repeatable random data and
 * Botan-based reference results. The random helpers draw from a generator passed by reference, so
 * the order of the calls decides the data each one returns. The reference functions reproduce the
 * framework's key padding and its CBC tail rule on top of Botan's plain block cipher.
 */
#include "TestSupport.h"

#include <cctype>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cipher_test {

namespace {

// The cast matters because isxdigit is undefined for negative values, which a plain char can hold.
bool IsHex(std::string_view token)
{
    if (token.empty() || token.size() % 2 != 0) return false;
    for (char ch : token)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}

} // namespace

Bytes FromHex(std::string_view hex)
{
    // IsHex refuses an empty string, but here it is valid and gives no bytes. After this check the
    // digits come in complete pairs, so substr and stoul cannot fail.
    if (!IsHex(hex) && !hex.empty()) throw std::invalid_argument("not hexadecimal: " + std::string(hex));
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

Bytes ToBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Splits each line at whitespace, so an "=" counts only when it stands alone. For example, "name =
// 0A0B = FF" gives the label "name" and the values 0A0B and FF.
std::vector<VectorEntry> ReadVectorFile(const std::string& fileName)
{
    const std::string path = std::string(CIPHER_TEST_DATA) + "/" + fileName;
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::vector<VectorEntry> entries;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string token; words >> token;)
            tokens.push_back(token);
        VectorEntry entry;
        std::size_t i = 0;
        // Words of the label are joined by one space, so longer runs of blanks in the file are not
        // preserved.
        for (; i < tokens.size() && tokens[i] != "="; ++i)
            entry.name += (entry.name.empty() ? "" : " ") + tokens[i];
        for (; i + 1 < tokens.size(); ++i)
            if (tokens[i] == "=" && IsHex(tokens[i + 1])) entry.values.push_back(FromHex(tokens[i + 1]));
        // A line whose values are all missing or not hexadecimal is left out without an error.
        if (!entry.values.empty()) entries.push_back(std::move(entry));
    }
    return entries;
}

// Returns the first match as a reference into the caller's vector, which must therefore outlive
// it.
const VectorEntry& FindEntry(const std::vector<VectorEntry>& entries, std::string_view name)
{
    for (const VectorEntry& entry : entries)
        if (entry.name == name) return entry;
    throw std::runtime_error("no entry " + std::string(name));
}

std::mt19937_64 MakeRng(std::uint64_t salt)
{
    return std::mt19937_64(0x5eed'c1f3'0000'0000ULL + salt);
}

Bytes RandomBytes(std::mt19937_64& rng, std::size_t size)
{
    Bytes out(size);
    // Each byte takes one full draw from the generator, so changing a size shifts all later data
    // of that test.
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

std::size_t RandomSize(std::mt19937_64& rng, std::size_t maxInclusive)
{
    return std::uniform_int_distribution<std::size_t>(0, maxInclusive)(rng);
}

std::unique_ptr<Botan::BlockCipher> BotanTwofish(const Bytes& key, std::size_t keyBits)
{
    const std::size_t padded = keyBits <= 128 ? 16 : keyBits <= 192 ? 24 : 32;
    Bytes k(padded, 0);
    // The key must hold at least keyBits / 8 bytes. For 132 bits 16 bytes are copied into a
    // 24-byte buffer; for 4 bits none are, and the key stays all zero.
    std::memcpy(k.data(), key.data(), keyBits / 8);
    auto cipher = Botan::BlockCipher::create_or_throw("Twofish");
    cipher->set_key(k);
    return cipher;
}

Bytes ReferenceCbc(const Botan::BlockCipher& cipher, Bytes& cv, const Bytes& in, bool decrypt)
{
    Bytes out(in.size());
    std::size_t i = 0;
    for (; i + 16 <= in.size(); i += 16) {
        std::uint8_t block[16];
        if (decrypt) {
            cipher.decrypt(&in[i], block);
            for (int j = 0; j < 16; ++j)
                out[i + j] = block[j] ^ cv[j];
            // The ciphertext block, not the decrypted one, chains into the next block. It is still
            // intact because the output has its own buffer.
            std::memcpy(cv.data(), &in[i], 16);
        } else {
            for (int j = 0; j < 16; ++j)
                block[j] = in[i + j] ^ cv[j];
            cipher.encrypt(block);
            std::memcpy(&out[i], block, 16);
            std::memcpy(cv.data(), block, 16);
        }
    }
    if (i < in.size()) {
        // The tail encrypts CV in both directions, since XOR with the same bytes undoes itself. Of
        // 20 bytes, 16 go through the loop and 4 are XORed here; CV keeps the encrypted value for
        // the next call.
        cipher.encrypt(cv.data());
        for (std::size_t j = 0; i + j < in.size(); ++j)
            out[i + j] = in[i + j] ^ cv[j];
    }
    return out;
}

} // namespace cipher_test
