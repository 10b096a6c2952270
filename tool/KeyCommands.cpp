// new-identity, add-peer and list.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sodium.h>
#include <string_view>

#include "Commands.h"
#include "Files.h"
#include "Hex.h"
#include "KeyStore.h"
#include "ListingFormat.h"
#include "NoncePool.h"
#include "Pem.h"
#include "Usage.h"

namespace sealtool {
namespace {

// One line of the listing. It takes only public parts of an Entity, so a loaded secret key is not
// carried into the rows.
struct Row {
    std::string name;
    std::string kind;
    bool hasKey = false;
    uint8_t publicKey[kKeySize] = {};
};

// Width of a name as shown: UTF-8 continuation bytes take no column.
size_t DisplayWidth(std::string_view text)
{
    size_t width = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
    }
    return width;
}

// Text wider than the column is not cut. Padding counts shown columns, not bytes, so a two-byte
// letter takes one.
void AppendPadded(std::string& out, std::string_view text, size_t width)
{
    out += text;
    for (size_t w = DisplayWidth(text); w < width; ++w)
        out += ' ';
}

// Closes a directory stream (and its descriptor) when its owner goes away.
struct CloseDir {
    // unique_ptr calls this only for a non-null stream, so a failed opendir closes nothing.
    void operator()(DIR* d) const { ::closedir(d); }
};

// Appends the entries in readdir order, unsorted. An absent directory is a success with missing
// set, which tells it from an empty one.
Status ReadDirectoryNames(const std::string& dir, bool& missing, std::vector<std::string>& names)
{
    missing = false;
    const std::unique_ptr<DIR, CloseDir> d(::opendir(dir.c_str()));
    if (d == nullptr) {
        if (errno == ENOENT) {
            missing = true;
            return Status::Ok();
        }
        return SysError("open", dir, errno).Wrap("Opening " + dir);
    }
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // must be 0 before each call.
        errno = 0;
        const dirent* entry = ::readdir(d.get());
        if (entry == nullptr) {
            const int err = errno;
            if (err != 0) return SysError("readdirent", dir, err).Wrap("Reading entries in " + dir);
            return Status::Ok();
        }
        const std::string_view name = entry->d_name;
        // A temporary of a creation under way is no key file.
        if (name == "." || name == ".." || IsKeyFileTemporary(name)) continue;
        names.emplace_back(name);
    }
}

} // namespace

// Checks the name, draws a seed, derives the public key from it and hands three blocks to
// CreateKeyFile, which refuses a name already taken.
Status NewIdentity(const Io&, const FlagSet& flags)
{
    const std::string& name = flags.Text("name");
    if (Status st = ValidateName(name); !st) return st;

    // The secret key is the drawn seed, stored as drawn; X25519 clamps its
    // own copy of the scalar (RFC 7748, section 5).
    SecretKey seed;
    if (Status st = SecureRandom(seed.data(), seed.size()); !st) return st;
    uint8_t publicKey[kKeySize];
    crypto_scalarmult_curve25519_base(publicKey, seed.data());

    SecretBuffer content;
    // With 44 base64 characters each, the three blocks come to 107 + 105 + 105 = 317 bytes, so the
    // text fits.
    content.Reserve(320);
    PemEncode("BOX SECRET SEED", seed.data(), seed.size(), content);
    PemEncode("BOX SECRET KEY", seed.data(), seed.size(), content);
    PemEncode("BOX PUBLIC KEY", publicKey, kKeySize, content);
    return CreateKeyFile(name, content);
}

// Stores a public block alone, so the entry later loads as a "peer".
Status AddPeer(const Io& io, const FlagSet& flags)
{
    const std::string& name = flags.Text("name");
    const std::string& key = flags.Text("key");
    if (name.empty()) {
        PrintUsage(io);
        return Status::Fail("-name is required");
    }
    if (key.empty()) {
        PrintUsage(io);
        return Status::Fail("-key is required");
    }
    if (Status st = ValidateName(name); !st) return st;
    std::vector<uint8_t> publicKey;
    if (Status st = HexDecode(key, publicKey); !st) return st;
    // ParseEntity would pad a short key with zeros and cut a long one, so the length is settled
    // here: 64 digits for 32 bytes.
    if (publicKey.size() != kKeySize) return Status::Fail("Public key has wrong length");

    SecretBuffer content;
    PemEncode("BOX PUBLIC KEY", publicKey.data(), publicKey.size(), content);
    return CreateKeyFile(name, content);
}

Status List(const Io& io, const FlagSet& flags)
{
    ScrubLeftoverTemporaries();
    std::vector<std::string> names = flags.Rest();
    if (names.empty()) {
        bool missing = false;
        const std::string dir = KeyDirPath();
        if (Status st = ReadDirectoryNames(dir, missing, names); !st) return st;
        if (missing) return Status::Ok();
    }

    // Every key file is read before anything is written.
    std::vector<Row> rows;
    rows.reserve(names.size());
    size_t width = listing::kMinNameWidth;
    for (const std::string& name : names) {
        Entity entity;
        if (Status st = LoadEntity(KeyFilePath(name), entity); !st) return st;
        Row& row = rows.emplace_back();
        row.name = name;
        row.kind = entity.Kind();
        row.hasKey = entity.hasPublic;
        std::memcpy(row.publicKey, entity.publicKey, kKeySize);
        width = std::max(width, DisplayWidth(name));
    }

    static const std::string kNoKey(listing::kKeyWidth, ' ');
    static_assert(2 * kKeySize == listing::kKeyWidth);
    std::string out;
    if (flags.Switch("only-key")) {
        for (const Row& row : rows) {
            if (row.hasKey) out += HexEncode(row.publicKey, kKeySize);
            out += '\n';
        }
    } else {
        constexpr size_t kRowTail =
            2 * listing::kFieldGapWidth + listing::kKindWidth + listing::kKeyWidth + 1;
        out.reserve((rows.size() + 1) * (width + kRowTail));
        AppendPadded(out, listing::kNameHeading, width);
        out += listing::kFieldGap;
        AppendPadded(out, listing::kKindHeading, listing::kKindWidth);
        out += listing::kFieldGap;
        AppendPadded(out, listing::kKeyHeading, listing::kKeyWidth);
        out += '\n';
        for (const Row& row : rows) {
            AppendPadded(out, row.name, width);
            out += listing::kFieldGap;
            AppendPadded(out, row.kind, listing::kKindWidth);
            out += listing::kFieldGap;
            out += row.hasKey ? HexEncode(row.publicKey, kKeySize) : kNoKey;
            out += '\n';
        }
    }
    return WriteAll(io.out, out.data(), out.size(), "/dev/stdout");
}

} // namespace sealtool
