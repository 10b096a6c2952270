// The key directory and its key files: one file per key name holding PEM
// blocks "BOX SECRET SEED", "BOX SECRET KEY" and "BOX PUBLIC KEY" with
// 32-byte X25519 (RFC 7748) keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Secret.h"
#include "Status.h"

namespace sealtool {

constexpr size_t kKeySize = 32;
constexpr mode_t kKeyDirMode = 0700;
constexpr mode_t kKeyFileMode = 0400;

using SecretKey = SecretArray<kKeySize>;

// What a key file yields: either key may be absent.
struct Entity {
    bool hasPublic = false;
    bool hasSecret = false;
    uint8_t publicKey[kKeySize] = {};
    SecretKey secretKey;

    bool IsIdentity() const { return hasPublic && hasSecret; }
    const char* Kind() const { return !hasPublic ? "none" : hasSecret ? "identity" : "peer"; }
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

// Reads a key file. Only a failure to read the file fails; content never does.
Status LoadEntity(const std::string& path, Entity& out);
// The content rules of LoadEntity on text already in memory.
void ParseEntity(std::string_view content, Entity& out);

// Creates the key directory if needed, then the key file, exclusively and
// read-only, with the given content.
Status CreateKeyFile(std::string_view name, const SecretBuffer& content);

} // namespace sealtool
