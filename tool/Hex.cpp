/*
 * Converts bytes to hexadecimal text and back, with DigitValue both checking a character and
 * giving its value.
 */
#include "Hex.h"

#include "Quote.h"

namespace sealtool {
namespace {

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string HexEncode(const uint8_t* data, size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        // 0xA7 splits into 10 and 7, giving "a7".
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 0x0F];
    }
    return out;
}

// Empty text succeeds with no bytes, and a failure leaves out empty.
Status HexDecode(std::string_view text, std::vector<uint8_t>& out)
{
    out.clear();
    // A bad digit is reported before an odd length, wherever it stands.
    for (size_t i = 0; i < text.size(); ++i) {
        if (DigitValue(text[i]) < 0) {
            return Status::Fail("invalid hexadecimal digit " + Quote(text.substr(i, 1)) + " at offset " +
                                std::to_string(i));
        }
    }
    if (text.size() % 2 != 0) return Status::Fail("odd length hexadecimal string");
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        // Both digits were checked above, so no -1 is shifted into the byte; "1f" gives 1 * 16 +
        // 15 = 31.
        out.push_back(static_cast<uint8_t>(DigitValue(text[i]) << 4 | DigitValue(text[i + 1])));
    }
    return Status::Ok();
}

} // namespace sealtool
