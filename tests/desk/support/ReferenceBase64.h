// Plain readings of the armour's base64 rules, one character at a time:
// oracles for the codec's tests and its fuzz target.
#pragma once

#include <string>

namespace base64ref {

inline const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline std::string ReferenceEncode(const std::string& bytes)
{
    std::string text;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0})
            text += kAlphabet[(v >> shift) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

// The text padded with "=" to a multiple of four characters (all counted),
// every other character skipped, groups of four read; a group cut off at
// the end is read as if "=" completed it.
inline std::string ReferenceDecode(std::string text)
{
    if (text.empty()) return {};
    while (text.size() % 4 != 0)
        text += '=';
    std::string kept;
    for (char c : text)
        if (c == '=' || kAlphabet.find(c) != std::string::npos) kept += c;
    std::string bytes;
    for (std::size_t g = 0; g < kept.size(); g += 4) {
        std::string group = kept.substr(g, 4);
        group.resize(4, '=');
        const std::size_t pad = group.find('=');
        unsigned v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 6) | (group[k] == '=' ? 0u : static_cast<unsigned>(kAlphabet.find(group[k])));
        if (pad == 0 || pad == 1) break;
        bytes += static_cast<char>(v >> 16);
        if (pad == 2) break;
        bytes += static_cast<char>(v >> 8);
        if (pad == 3) break;
        bytes += static_cast<char>(v);
    }
    return bytes;
}

} // namespace base64ref
