/*
 * Turns arbitrary bytes into one double-quoted line. Quote walks the input one UTF-8 sequence at a
 * time: DecodeRune gives the code point and its length, IsPrintableRune decides whether those
 * bytes are copied unchanged, and AppendEscape formats the numeric escapes. A byte that starts no
 * valid sequence is escaped alone and decoding resumes at the next one, so bad input is shown
 * rather than dropped.
 */
#include "Quote.h"

#include <cstdint>
#include <cstdio>

namespace sealtool {
namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when the
// bytes there are not valid UTF-8 (overlong, surrogate, out of range, cut).
size_t DecodeRune(std::string_view s, size_t i, uint32_t& rune)
{
    const auto b0 = static_cast<uint8_t>(s[i]);
    size_t len;
    uint32_t min;
    if (b0 < 0x80) {
        rune = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, min = 0x80, rune = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, min = 0x800, rune = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, rune = b0 & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off by the end of s is not read past it.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        rune = (rune << 6) | (b & 0x3F);
    }
    // min catches overlong forms: C0 AF decodes to 0x2F, below 0x80, and is refused.
    if (rune < min || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return 0;
    return len;
}

// Non-ASCII code points shown escaped: controls, format characters, spaces
// other than U+0020, line/paragraph separators, private use, non-characters.
bool IsPrintableRune(uint32_t r)
{
    if (r < 0x80) return r >= 0x20 && r < 0x7F;
    struct Range {
        uint32_t lo, hi;
    };
    static constexpr Range kHidden[] = {
        {0x80, 0xA0},     {0xAD, 0xAD},     {0x600, 0x605},      {0x61C, 0x61C},   {0x6DD, 0x6DD},
        {0x70F, 0x70F},   {0x1680, 0x1680}, {0x180E, 0x180E},    {0x2000, 0x200F}, {0x2028, 0x202F},
        {0x205F, 0x206F}, {0x3000, 0x3000}, {0xE000, 0xF8FF},    {0xFDD0, 0xFDEF}, {0xFEFF, 0xFEFF},
        {0xFFF9, 0xFFFB}, {0xFFFE, 0xFFFF}, {0xF0000, 0x10FFFF},
    };
    for (const auto& range : kHidden) {
        if (r >= range.lo && r <= range.hi) return false;
    }
    // Catches the last two code points of every plane: 0x1FFFE masked with 0xFFFE leaves 0xFFFE.
    return (r & 0xFFFE) != 0xFFFE;
}

void AppendEscape(std::string& out, const char* format, uint32_t value)
{
    // The longest escape, \U and eight digits, takes 11 bytes with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, format, value);
    out += buf;
}

} // namespace

std::string Quote(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (size_t i = 0; i < s.size();) {
        uint32_t r = 0;
        const size_t len = DecodeRune(s, i, r);
        if (len == 0) {
            // Without the cast, a signed char 0xFF would widen to 0xFFFFFFFF and print eight
            // digits.
            AppendEscape(out, "\\x%02x", static_cast<uint8_t>(s[i]));
            ++i;
            continue;
        }
        // Tested before IsPrintableRune, which would let both characters through without a
        // backslash.
        if (r == '"' || r == '\\') {
            out += '\\';
            out += static_cast<char>(r);
        } else if (IsPrintableRune(r)) {
            out.append(s.substr(i, len));
        } else {
            switch (r) {
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\v':
                out += "\\v";
                break;
            default:
                if (r < 0x80)
                    AppendEscape(out, "\\x%02x", r);
                else if (r < 0x10000)
                    AppendEscape(out, "\\u%04x", r);
                else
                    AppendEscape(out, "\\U%08x", r);
            }
        }
        i += len;
    }
    out += '"';
    return out;
}

} // namespace sealtool
