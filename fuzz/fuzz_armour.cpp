// The decrypt flow's reading of armoured text on arbitrary input: the
// marker-line filter, the saving rule, and the lenient base64 reading fed
// in pieces. Never a crash; no marker line survives the filter; the bytes
// are those of a plain reading of the rules, the same with either kernel
// set, and never more than 3/4 of the text.
#include "armour/ArmourLines.h"
#include "armour/Base64Codec.h"

#include "ReferenceBase64.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

using namespace desk;

namespace {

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
        const std::string expected = base64ref::ReferenceDecode(text);
        for (auto kernels : {detail::Base64Kernels::Portable, detail::Base64Kernels::Avx2}) {
            if (!detail::SelectBase64Kernels(kernels)) continue;
            const std::string bytes = Decode(text, piece);
            if (bytes != expected) __builtin_trap();
            if (bytes.size() * 4 > text.size() * 3) __builtin_trap();
        }
    }
    return 0;
}
