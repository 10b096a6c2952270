// The key directory and its key files: one file per key name holding PEM
// blocks "BOX SECRET SEED", "BOX SECRET KEY" and "BOX PUBLIC KEY" with
// 32-byte X25519 (RFC 7748) keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ListingFormat.h"
#include "Secret.h"
#include "Status.h"

namespace sealtool {

constexpr size_t kKeySize = 32;
constexpr mode_t kKeyDirMode = 0700;
constexpr mode_t kKeyFileMode = 0400;

using SecretKey = LockedArray<kKeySize>;

// What a key file yields: either key may be absent.
struct Entity {
    bool hasPublic = false;
    bool hasSecret = false;
    uint8_t publicKey[kKeySize] = {};
    SecretKey secretKey;

    bool IsIdentity() const { return hasPublic && hasSecret; }
    // The kind the listing shows.
    const char* Kind() const
    {
        return !hasPublic ? listing::kNoKeyKind : hasSecret ? listing::kIdentityKind : listing::kPeerKind;
    }
    void Wipe()
    {
        secretKey.Wipe();
        hasSecret = false;
    }
};

// Key names: ASCII letters, digits, "-" and "_", at least one.
class KeyNameRule {
public:
    static constexpr std::string_view kPattern = "[a-zA-Z0-9-_]+";
    bool Matches(std::string_view name) const;
};
extern const KeyNameRule kKeyNameRule;

// "Invalid name %q; must have form [a-zA-Z0-9-_]+" when the rule is broken.
Status ValidateName(std::string_view name);

// ".UserKeys", relative to the working directory.
std::string KeyDirPath();
// The key directory joined with a name, lexically cleaned.
std::string KeyFilePath(std::string_view name);

// Key files are a few hundred bytes; one past this bound is refused unread
// (a hostile file must not make a listing slow or large).
constexpr size_t kMaxKeyFileSize = 64 * 1024;

// Reads a key file. Only a failure to read the file fails, and a file larger
// than kMaxKeyFileSize ("read <path>: File too large"); content never does.
Status LoadEntity(const std::string& path, Entity& out);
// The content rules of LoadEntity on text already in memory.
void ParseEntity(std::string_view content, Entity& out);

// Creates the key directory if needed, then the key file, read-only, with
// the given content, whole or not at all: the content goes to a file with no
// name in the key directory (O_TMPFILE) first and is linked under the name
// only once it is written and synced, so a run killed at any instant leaves
// nothing behind. Where the file system has no unnamed files, a named
// temporary takes its place, removed on every failure. A taken name fails
// as an exclusive create does ("open <path>: File exists"); every failure
// names the key file's path and leaves neither the key file nor a
// temporary behind. Leftover temporaries are scrubbed first.
Status CreateKeyFile(std::string_view name, const SecretBuffer& content);

// True for the name of a named temporary (see CreateKeyFile), of this
// version or an older one. Such names start with "." and so never clash
// with a key name; the listing skips them.
bool IsKeyFileTemporary(std::string_view entryName);

// Overwrites and removes the named temporaries that killed runs left in
// the key directory (open as dirFd, or the key directory of the working
// directory), sparing any a live run holds. Best effort; never fails.
void ScrubLeftoverTemporaries(int dirFd);
void ScrubLeftoverTemporaries();

} // namespace sealtool
