#include "Pem.h"

#include <algorithm>
#include <sodium.h>

namespace sealtool {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// True when only spaces, tabs or a carriage return stand from `from` to the
// end of the line (or of the text); `next` is then the start of the next line.
bool RestOfLineBlank(std::string_view text, size_t from, size_t& next)
{
    size_t i = from;
    while (i < text.size() && text[i] != '\n') {
        if (!IsBlank(text[i])) return false;
        ++i;
    }
    next = i < text.size() ? i + 1 : i;
    return true;
}

// The line that starts at `from`: its end (the line feed's offset, or the
// text's end) and the start of the next line.
size_t LineEnd(std::string_view text, size_t from, size_t& next)
{
    const size_t end = std::min(text.find('\n', from), text.size());
    next = end < text.size() ? end + 1 : end;
    return end;
}

bool StartsWith(std::string_view text, size_t at, std::string_view prefix)
{
    return text.compare(at, prefix.size(), prefix) == 0;
}

} // namespace

void PemEncode(std::string_view type, const uint8_t* data, size_t size, SecretBuffer& out)
{
    out.Append(kBegin.data(), kBegin.size());
    out.Append(type.data(), type.size());
    out.Append("-----\n");
    const size_t encodedLen = sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL);
    SecretBuffer encoded;
    encoded.Resize(encodedLen);
    sodium_bin2base64(reinterpret_cast<char*>(encoded.data()), encodedLen, data, size,
                      sodium_base64_VARIANT_ORIGINAL);
    const size_t textLen = encodedLen - 1; // without the terminating NUL
    for (size_t i = 0; i < textLen; i += 64) {
        const size_t n = textLen - i < 64 ? textLen - i : 64;
        out.Append(encoded.data() + i, n);
        out.Append("\n");
    }
    out.Append(kEnd.data(), kEnd.size());
    out.Append(type.data(), type.size());
    out.Append("-----\n");
}

// One pass over the lines. A block's body cannot hold a "-" and still
// decode, so of BEGIN lines with no END between them only the last can start
// a block: each new BEGIN line takes the place of the block still open, and
// every line is looked at once (a hostile text of BEGIN lines costs its
// length, not its length squared). The outcome is that of trying every BEGIN
// line in turn, each against the first END line of its type after it.
bool PemReader::Next(std::string& type, SecretBuffer& bytes)
{
    bool open = false;
    std::string_view openType;
    size_t bodyStart = 0;
    while (pos_ < text_.size()) {
        const size_t lineStart = pos_;
        size_t next = 0;
        const size_t lineEnd = LineEnd(text_, lineStart, next);
        pos_ = next;

        if (StartsWith(text_, lineStart, kBegin)) {
            // Whatever this line is, a block still open holds a "-" now.
            open = false;
            const size_t typeStart = lineStart + kBegin.size();
            const size_t typeEnd = text_.rfind(kDashes, lineEnd);
            size_t ignored = 0;
            if (typeEnd == std::string_view::npos || typeEnd < typeStart ||
                !RestOfLineBlank(text_, typeEnd + kDashes.size(), ignored))
                continue;
            open = true;
            openType = text_.substr(typeStart, typeEnd - typeStart);
            bodyStart = next;
            continue;
        }
        // The END line must name the same type; the first such line ends the
        // block, decoded or not.
        if (!open || !StartsWith(text_, lineStart, kEnd) ||
            !StartsWith(text_, lineStart + kEnd.size(), openType) ||
            !StartsWith(text_, lineStart + kEnd.size() + openType.size(), kDashes))
            continue;
        open = false;
        size_t ignored = 0;
        if (!RestOfLineBlank(text_, lineStart + kEnd.size() + openType.size() + kDashes.size(), ignored))
            continue;

        const std::string_view body = text_.substr(bodyStart, lineStart - bodyStart);
        bytes.Release();
        bytes.Resize(body.size() / 4 * 3 + 3);
        size_t decoded = 0;
        const char* bodyEnd = nullptr;
        const int rc = sodium_base642bin(bytes.data(), bytes.size(), body.data(), body.size(), " \t\r\n",
                                         &decoded, &bodyEnd, sodium_base64_VARIANT_ORIGINAL);
        if (rc != 0 || bodyEnd != body.data() + body.size()) continue;
        bytes.Resize(decoded);
        type.assign(openType);
        return true;
    }
    return false;
}

} // namespace sealtool
