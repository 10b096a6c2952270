#include "Pem.h"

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

// Offset of the next occurrence of `marker` at the start of a line, at or after from.
size_t FindAtLineStart(std::string_view text, std::string_view marker, size_t from)
{
    for (size_t at = text.find(marker, from); at != std::string_view::npos; at = text.find(marker, at + 1)) {
        if (at == 0 || text[at - 1] == '\n') return at;
    }
    return std::string_view::npos;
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

bool PemReader::Next(std::string& type, SecretBuffer& bytes)
{
    while (pos_ < text_.size()) {
        const size_t begin = FindAtLineStart(text_, kBegin, pos_);
        if (begin == std::string_view::npos) {
            pos_ = text_.size();
            return false;
        }
        // Whatever happens to this block, the search goes on after its BEGIN.
        pos_ = begin + kBegin.size();

        const size_t typeStart = begin + kBegin.size();
        const size_t lineEnd = std::min(text_.find('\n', typeStart), text_.size());
        const size_t typeEnd = text_.rfind(kDashes, lineEnd);
        if (typeEnd == std::string_view::npos || typeEnd < typeStart) continue;
        size_t bodyStart = 0;
        if (!RestOfLineBlank(text_, typeEnd + kDashes.size(), bodyStart)) continue;
        const std::string_view blockType = text_.substr(typeStart, typeEnd - typeStart);

        // The END line must name the same type.
        std::string endLine(kEnd);
        endLine += blockType;
        endLine += kDashes;
        const size_t end = FindAtLineStart(text_, endLine, bodyStart);
        if (end == std::string_view::npos) continue;
        size_t after = 0;
        if (!RestOfLineBlank(text_, end + endLine.size(), after)) continue;

        const std::string_view body = text_.substr(bodyStart, end - bodyStart);
        bytes.Release();
        bytes.Resize(body.size() / 4 * 3 + 3);
        size_t decoded = 0;
        const char* bodyEnd = nullptr;
        const int rc = sodium_base642bin(bytes.data(), bytes.size(), body.data(), body.size(), " \t\r\n",
                                         &decoded, &bodyEnd, sodium_base64_VARIANT_ORIGINAL);
        if (rc != 0 || bodyEnd != body.data() + body.size()) continue;
        bytes.Resize(decoded);
        type.assign(blockType);
        pos_ = after;
        return true;
    }
    return false;
}

} // namespace sealtool
