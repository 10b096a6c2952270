// The decrypt flow's reading of armoured text on arbitrary input: the
// marker-line filter, the saving rule, and the lenient base64 reading fed
// in pieces. Never a crash; no marker line survives the filter; the bytes
// are those of a plain reading of the rules, the same with either kernel
// set, and never more than 3/4 of the text.
#include "flows/ArmourLines.h"
#include "flows/Base64Codec.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

using namespace desk;

namespace {

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The rules as written: pad with "=" to a multiple of four characters,
// skip what is neither alphabet nor "=", read groups of four; a group cut
// off at the end reads as if "=" completed it.
std::string PlainReading(std::string text)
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
        unsigned v = 0;
        for (char c : group)
            v = (v << 6) | (c == '=' ? 0u : static_cast<unsigned>(kAlphabet.find(c)));
        const std::size_t pad = group.find('=');
        if (pad == 0 || pad == 1) break;
        bytes += static_cast<char>(v >> 16);
        if (pad == 2) break;
        bytes += static_cast<char>(v >> 8);
        if (pad == 3) break;
        bytes += static_cast<char>(v);
    }
    return bytes;
}

std::string Decode(const std::string& text, std::size_t piece)
{
    LenientBase64Decoder decoder;
    std::vector<unsigned char> out(LenientBase64Decoder::MaxDecodedSize(piece));
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::size_t n = std::min(piece, text.size() - at);
        bytes.append(reinterpret_cast<const char*>(out.data()),
                     decoder.Decode(text.data() + at, n, out.data()));
    }
    bytes.append(reinterpret_cast<const char*>(out.data()), decoder.Finish(out.data()));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // The first byte picks the piece length the text is fed in.
    const std::size_t piece = 1 + data[0] * 7u;
    const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);

    // Message mode: the work area's lines, marker lines out, saved by the
    // saving rule (CR LF between lines, UTF-8).
    QStringList lines = TextLines(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
    RemoveMarkerLines(lines);
    for (const QString& line : lines)
        if (IsMarkerLine(line)) __builtin_trap();
    const QByteArray saved = lines.join(QStringLiteral("\r\n")).toUtf8();

    // File mode reads the bytes as they are.
    for (const std::string& text :
         {raw, std::string(saved.constData(), static_cast<std::size_t>(saved.size()))}) {
        const std::string expected = PlainReading(text);
        for (auto kernels : {detail::Base64Kernels::Portable, detail::Base64Kernels::Avx2}) {
            if (!detail::SelectBase64Kernels(kernels)) continue;
            const std::string bytes = Decode(text, piece);
            if (bytes != expected) __builtin_trap();
            if (bytes.size() * 4 > text.size() * 3) __builtin_trap();
        }
    }
    return 0;
}
