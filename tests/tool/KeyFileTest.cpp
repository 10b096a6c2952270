// Reading and writing key files: the PEM layout, the tolerant reader, and
// creation that leaves a key file whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

#include "Hex.h"
#include "KeyStore.h"
#include "Pem.h"
#include "TestSupport.h"

using namespace sealtool;
using namespace testsupport;

namespace {

// Exercises key files from three sides: encoding bytes into PEM blocks, parsing text back into an
// Entity, and creating the file on disk. The in-memory tests build their input with Block and read
// the result through Parse. The block reader is also compared with a slower reference
// implementation on thousands of generated texts. The creation tests go through Create and then
// look at the .UserKeys folder itself, since a failed or losing creation must leave no extra entry
// there. FileSizeLimit changes a setting of the whole process, so it has to stay in a narrow
// scope.
const std::string kAlicePublic = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
const std::string kAliceSecret = "7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb";

// Bytes travel in a std::string with an explicit size, so key bytes that happen to be zero are
// encoded like the others. The encoded text is copied out of the SecretBuffer to allow plain
// string comparison and concatenation.
std::string Block(const std::string& type, const std::string& bytes)
{
    SecretBuffer out;
    PemEncode(type, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

// Starts from a fresh Entity for each text, so no key from an earlier parse can show up in the
// result.
Entity Parse(const std::string& text)
{
    Entity e;
    ParseEntity(text, e);
    return e;
}

// Converts the full kKeySize bytes however many the block supplied, which is how the zero fill of
// a short block becomes visible.
std::string PublicHex(const Entity& e)
{
    return HexEncode(e.publicKey, kKeySize);
}
// Reads kKeySize bytes from the secret buffer, so call it only on an entity known to hold a secret
// key, as the identity test does after checking IsIdentity.
std::string SecretHex(const Entity& e)
{
    return HexEncode(e.secretKey.data(), kKeySize);
}

} // namespace

TEST(KeyFile, BlockOf32BytesIsOneLineOf44)
{
    const std::string block = Block("BOX PUBLIC KEY", FromHex(kAlicePublic));
    EXPECT_EQ(block, "-----BEGIN BOX PUBLIC KEY-----\n"
                     "hSDwCYkwp1R0i33ctD73Wg2/Og0mOBr066SpjqqbTmo=\n"
                     "-----END BOX PUBLIC KEY-----\n");
    EXPECT_EQ(block.size(), 105u);
    // This type name is one character longer and stands in both the BEGIN and the END line, hence
    // 105 + 2.
    EXPECT_EQ(Block("BOX SECRET SEED", FromHex(kAliceSecret)).size(), 107u);
    // Longer contents are cut into lines of 64 characters.
    const std::string wide = Block("X", std::string(60, 'a'));
    // The 60 bytes encode to 80 characters, so the first body line must break after 64 and leave
    // 16 for the second.
    const std::string head = "-----BEGIN X-----\n";
    EXPECT_EQ(wide.find('\n', head.size()), head.size() + 64);
    EXPECT_EQ(Parse("").Kind(), std::string("none"));
}

TEST(KeyFile, IdentityFilesInAnyArrangementReadTheSame)
{
    // Both files must yield the same two keys, so the order of blocks in a file carries no
    // meaning.
    for (const char* name : {"alice.key", "alice-reordered.key"}) {
        SCOPED_TRACE(name);
        Entity e;
        ASSERT_TRUE(LoadEntity(DataFile(name), e));
        EXPECT_TRUE(e.IsIdentity());
        EXPECT_STREQ(e.Kind(), "identity");
        EXPECT_EQ(PublicHex(e), kAlicePublic);
        EXPECT_EQ(SecretHex(e), kAliceSecret);
    }
    Entity peer;
    ASSERT_TRUE(LoadEntity(DataFile("bob-peer.key"), peer));
    EXPECT_STREQ(peer.Kind(), "peer");
}

TEST(KeyFile, ContentRulesTable)
{
    const std::string pub = FromHex(kAlicePublic), sec = FromHex(kAliceSecret);
    struct Case {
        // An empty publicHex means the public key is not compared; the rows of kind "none" use it.
        std::string name, text, kind, publicHex;
    };
    // Kind follows from which blocks were accepted: a public key alone makes a peer, and a secret
    // key or seed without a usable public key makes nothing. Short input is padded: the two bytes
    // 01 02 become 0102 and 60 zero digits, 64 digits for 32 bytes. A malformed later block leaves
    // the key from an earlier good one in place, while a well-formed later block overwrites it.
    const Case cases[] = {
        {"empty", "", "none", ""},
        {"no block", "just some words\n", "none", ""},
        {"secret only", Block("BOX SECRET KEY", sec), "none", ""},
        {"seed is ignored", Block("BOX SECRET SEED", sec) + Block("BOX PUBLIC KEY", pub), "peer",
         kAlicePublic},
        {"short block is zero-filled", Block("BOX PUBLIC KEY", "\x01\x02"), "peer",
         "0102" + std::string(60, '0')},
        {"long block gives its first 32 bytes", Block("BOX PUBLIC KEY", pub + "tail"), "peer", kAlicePublic},
        {"later block replaces", Block("BOX PUBLIC KEY", "\x01") + Block("BOX PUBLIC KEY", pub), "peer",
         kAlicePublic},
        {"bad base64 block skipped",
         Block("BOX PUBLIC KEY", pub) + "-----BEGIN BOX PUBLIC KEY-----\n!!!\n-----END BOX PUBLIC KEY-----\n",
         "peer", kAlicePublic},
        {"END of another type", "-----BEGIN BOX PUBLIC KEY-----\nAQ==\n-----END BOX SECRET KEY-----\n",
         "none", ""},
        {"BEGIN not at line start", "x-----BEGIN BOX PUBLIC KEY-----\nAQ==\n-----END BOX PUBLIC KEY-----\n",
         "none", ""},
        {"CRLF lines", "-----BEGIN BOX PUBLIC KEY-----\r\nAQ==\r\n-----END BOX PUBLIC KEY-----\r\n", "peer",
         "01" + std::string(62, '0')},
        {"no final line feed", "-----BEGIN BOX PUBLIC KEY-----\nAQ==\n-----END BOX PUBLIC KEY-----", "peer",
         "01" + std::string(62, '0')},
        {"END line with more on it ends the block unread",
         "-----BEGIN BOX PUBLIC KEY-----\nAQ==\n-----END BOX PUBLIC KEY----- x\n-----END BOX PUBLIC "
         "KEY-----\n",
         "none", ""},
        {"a BEGIN inside a block starts the block that counts",
         "-----BEGIN BOX PUBLIC KEY-----\nAQ==\n" + Block("BOX PUBLIC KEY", pub), "peer", kAlicePublic},
        {"many BEGIN lines, then a block",
         [] {
             std::string text;
             // Each of these lines opens a block that never ends, and none of them may hide the
             // real block behind them.
             for (int i = 0; i < 5000; ++i)
                 text += "-----BEGIN X-----\n";
             return text;
         }() +
             Block("BOX PUBLIC KEY", pub),
         "peer", kAlicePublic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entity e = Parse(c.text);
        EXPECT_EQ(e.Kind(), c.kind);
        if (!c.publicHex.empty()) {
            EXPECT_EQ(PublicHex(e), c.publicHex);
        }
    }
}

namespace {

// The reader as it was first written: each BEGIN line tried in turn against
// the first END line of its type after it, searched for over the rest of
// the text (quadratic on a text of BEGIN lines). The one-pass reader must
// give the same blocks.
std::vector<std::pair<std::string, std::string>> ReferenceBlocks(std::string_view text)
{
    // The space that ends both markers is part of the match, so a type starts right after it and
    // may even be empty.
    const std::string_view begin = "-----BEGIN ", endMark = "-----END ", dashes = "-----";
    // Returns the first match at or after from that sits at offset 0 or directly behind a line
    // feed. Matches in the middle of a line are stepped over one character at a time.
    const auto atLineStart = [&](std::string_view marker, size_t from) {
        for (size_t at = text.find(marker, from); at != std::string_view::npos;
             at = text.find(marker, at + 1))
            if (at == 0 || text[at - 1] == '\n') return at;
        return std::string_view::npos;
    };
    // Accepts only spaces, tabs and carriage returns up to the line feed, which is what lets CRLF
    // text through. On success next is the start of the following line, or the text's size when no
    // line feed remains; on failure next is left alone.
    const auto restBlank = [&](size_t from, size_t& next) {
        size_t i = from;
        for (; i < text.size() && text[i] != '\n'; ++i)
            if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') return false;
        next = i < text.size() ? i + 1 : i;
        return true;
    };
    std::vector<std::pair<std::string, std::string>> blocks;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t at = atLineStart(begin, pos);
        if (at == std::string_view::npos) break;
        // Moving past the marker before any check means each continue below resumes just behind
        // this BEGIN. The loop therefore advances every time, and a BEGIN nested in a rejected
        // block still gets its own try.
        pos = at + begin.size();
        const size_t typeStart = pos;
        const size_t lineEnd = std::min(text.find('\n', typeStart), text.size());
        // Searching backwards takes the last five dashes, so "-----BEGIN A------" has the type
        // "A-". On a line without closing dashes, such as "-----BEGIN A", the search lands on the
        // marker's own dashes or earlier, and the typeEnd < typeStart test rejects that.
        const size_t typeEnd = text.rfind(dashes, lineEnd);
        size_t bodyStart = 0, after = 0;
        if (typeEnd == std::string_view::npos || typeEnd < typeStart ||
            !restBlank(typeEnd + dashes.size(), bodyStart))
            continue;
        const std::string type(text.substr(typeStart, typeEnd - typeStart));
        const std::string endLine = std::string(endMark) + type + std::string(dashes);
        // Only the first END line of this type is considered. "-----END A-----x" matches the
        // prefix too, fails restBlank, and so discards this BEGIN instead of letting a later END
        // line close it.
        const size_t end = atLineStart(endLine, bodyStart);
        if (end == std::string_view::npos || !restBlank(end + endLine.size(), after)) continue;
        const std::string_view body = text.substr(bodyStart, end - bodyStart);
        // Four characters give at most three bytes and a remainder of up to three characters at
        // most two, so this always suffices. A body of 5 characters gets 1 * 3 + 3 = 6 bytes. The
        // extra 3 also keep the buffer non-empty for an empty body.
        std::string bytes(body.size() / 4 * 3 + 3, '\0');
        size_t decoded = 0;
        const char* bodyEnd = nullptr;
        // With an end pointer supplied, libsodium can return success after stopping early at a
        // foreign character, so bodyEnd must also reach the end of the body. A dash is outside
        // this alphabet, which is why a body containing another BEGIN line is refused here.
        if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), body.data(),
                              body.size(), " \t\r\n", &decoded, &bodyEnd,
                              sodium_base64_VARIANT_ORIGINAL) != 0 ||
            bodyEnd != body.data() + body.size())
            continue;
        bytes.resize(decoded);
        blocks.emplace_back(type, bytes);
        // Only an accepted block moves the search beyond its END line.
        pos = after;
    }
    return blocks;
}

// Collects type and bytes in reading order, so comparing with ReferenceBlocks also catches blocks
// that are swapped, repeated or dropped. The bytes are copied on each round because the same
// buffer is passed to the next call.
std::vector<std::pair<std::string, std::string>> ReaderBlocks(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> blocks;
    PemReader reader(text);
    std::string type;
    SecretBuffer bytes;
    while (reader.Next(type, bytes))
        blocks.emplace_back(type, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return blocks;
}

} // namespace

TEST(KeyFile, OnePassReaderGivesTheBlocksOfTryingEachBeginLine)
{
    // Texts of lines drawn from the pieces of blocks and their near misses.
    const std::vector<std::string> lines = {"-----BEGIN A-----",
                                            "-----BEGIN B-----",
                                            "-----BEGIN A----- ",
                                            "-----BEGIN A-----x",
                                            "-----BEGIN -----",
                                            "-----BEGIN A",
                                            "x-----BEGIN A-----",
                                            "-----BEGIN A------",
                                            "-----END A-----",
                                            "-----END B-----",
                                            "-----END A----- \t",
                                            "-----END A-----x",
                                            "-----END -----",
                                            "-----END A------",
                                            "AQ==",
                                            "AQID",
                                            "AQ",
                                            "QUJD REVG",
                                            "!!",
                                            "",
                                            " ",
                                            "=",
                                            "-----BEGIN A-----\r",
                                            "-----END A-----\r"};
    // A fixed seed makes each run generate the same texts, so a mismatch can be reproduced.
    std::mt19937 random(22);
    size_t blocksSeen = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        std::string text;
        // Gives 0 to 11 lines; zero leaves the text empty, which both readers must handle.
        const size_t count = random() % 12;
        for (size_t i = 0; i < count; ++i) {
            text += lines[random() % lines.size()];
            // Inner lines are always terminated, while the last one lacks its line feed in about a
            // quarter of the texts, to reach the end-of-text paths.
            if (i + 1 < count || random() % 4 != 0) text += '\n';
        }
        const auto expected = ReferenceBlocks(text);
        ASSERT_EQ(ReaderBlocks(text), expected) << testing::PrintToString(text);
        // Counted because two readers that both find nothing would agree on every text and prove
        // nothing.
        blocksSeen += expected.size();
    }
    // The texts hold enough whole blocks to compare.
    EXPECT_GT(blocksSeen, 1000u);
}

TEST(KeyFile, ReadFailuresNameThePath)
{
    Entity e;
    EXPECT_EQ(LoadEntity("no/such/file", e).Message(), "open no/such/file: No such file or directory");
    // A directory can be opened for reading and fails only at the read, so the message names a
    // different step than for the missing file.
    EXPECT_EQ(LoadEntity(TOOL_TEST_DATA, e).Message(),
              std::string("read ") + TOOL_TEST_DATA + ": Is a directory");
}

namespace {

class KeyFileCreation : public ScratchDirTest {};

Status Create(std::string_view name, const std::string& text)
{
    SecretBuffer content;
    content.Append(text.data(), text.size());
    return CreateKeyFile(name, content);
}

// Holds the process's file size limit at a few bytes, SIGXFSZ ignored, so a
// write past it fails with EFBIG as a full disk fails with ENOSPC.
class FileSizeLimit {
public:
    // The old limit is saved first, and the signal is ignored before the limit drops: by default
    // SIGXFSZ would kill the test process at the first write past it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // Undoes the constructor in reverse: the limit is lifted while SIGXFSZ is still ignored, and
    // only then does the old handler return.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

TEST_F(KeyFileCreation, AFailedWriteLeavesNeitherKeyFileNorTemporary)
{
    // The three blocks take 107 + 105 + 105 = 317 bytes, so a limit of 100 cuts inside the first
    // one.
    const std::string text = Block("BOX SECRET SEED", FromHex(kAliceSecret)) +
                             Block("BOX SECRET KEY", FromHex(kAliceSecret)) +
                             Block("BOX PUBLIC KEY", FromHex(kAlicePublic));
    {
        // The first 100 bytes go out, the rest fails: the partial content
        // must not show up under the name.
        const FileSizeLimit limit(100);
        // The message names the final path even if the bytes were going to a temporary.
        EXPECT_EQ(Create("k", text).Message(), "write .UserKeys/k: File too large");
    }
    EXPECT_EQ(DirectoryEntries(".UserKeys"), std::vector<std::string>{});

    // The name is still free, and the same creation now succeeds whole.
    ASSERT_TRUE(Create("k", text));
    EXPECT_EQ(ReadFile(".UserKeys/k"), text);
    struct stat st {};
    ASSERT_EQ(::stat(".UserKeys/k", &st), 0);
    // The mask keeps the set-id and sticky bits along with the permissions, so exactly owner read
    // and nothing else passes.
    EXPECT_EQ(st.st_mode & 07777, 0400u);
    EXPECT_EQ(DirectoryEntries(".UserKeys"), std::vector<std::string>{"k"});
}

TEST_F(KeyFileCreation, ATakenNameFailsAndStaysUntouched)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        void (*make)();
    };
    // Three kinds of occupant, since a check that follows links would take the dangling one for a
    // free name.
    const Case cases[] = {
        {"key file", [] { WriteFile(".UserKeys/k", "old"); }},
        {"dangling link", [] { fs::create_symlink("nowhere", ".UserKeys/k"); }},
        {"folder", [] { fs::create_directory(".UserKeys/k"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one name, so each starts from an emptied folder.
        fs::remove_all(".UserKeys");
        fs::create_directory(".UserKeys");
        c.make();
        // symlink_status looks at the link itself; following it would report the dangling link as
        // not found.
        const fs::file_type before = fs::symlink_status(".UserKeys/k").type();
        EXPECT_EQ(Create("k", "new").Message(), "open .UserKeys/k: File exists");
        EXPECT_EQ(fs::symlink_status(".UserKeys/k").type(), before);
        if (before == fs::file_type::regular) {
            EXPECT_EQ(ReadFile(".UserKeys/k"), "old");
        }
        // The refused creation must also have removed whatever temporary it made.
        EXPECT_EQ(DirectoryEntries(".UserKeys"), std::vector<std::string>{"k"});
        // The link's target is relative to its own folder, so writing through the link would have
        // created this file.
        EXPECT_FALSE(fs::exists(".UserKeys/nowhere"));
    }
}

TEST_F(KeyFileCreation, ALeftoverTemporaryDoesNotBlockACreationAndIsScrubbed)
{
    std::filesystem::create_directory(".UserKeys");
    const std::string leftover = ".new-key-0123456789abcdef";
    // Makes sure the planted name counts as a temporary; otherwise its disappearance below would
    // say nothing about the rule.
    ASSERT_TRUE(IsKeyFileTemporary(leftover));
    WriteFile(".UserKeys/" + leftover, "-----BEGIN BOX SECRET SEED-----\n");
    ASSERT_TRUE(Create("k", "whole"));
    EXPECT_EQ(ReadFile(".UserKeys/k"), "whole");
    // The leftover is gone after an ordinary creation of another name, with no separate cleanup
    // call.
    EXPECT_EQ(DirectoryEntries(".UserKeys"), (std::vector<std::string>{"k"}));
    // Near misses: a finished key, another dotted prefix, the prefix without its suffix, and the
    // full form without the leading dot.
    for (const char* name : {"k", ".archive-part-1", ".new-key", "new-key-0123456789abcdef"})
        EXPECT_FALSE(IsKeyFileTemporary(name)) << name;
}

TEST_F(KeyFileCreation, OfSimultaneousCreationsOfANameOneWins)
{
    constexpr int kRuns = 4;
    // Each thread stores into its own slot and the slots are read only after the joins, so no lock
    // is needed.
    Status results[kRuns] = {Status::Ok(), Status::Ok(), Status::Ok(), Status::Ok()};
    std::vector<std::thread> threads;
    for (int i = 0; i < kRuns; ++i)
        threads.emplace_back([&results, i] { results[i] = Create("k", "run " + std::to_string(i)); });
    for (std::thread& t : threads)
        t.join();
    int winner = -1;
    for (int i = 0; i < kRuns; ++i) {
        if (results[i]) {
            EXPECT_EQ(winner, -1) << "two runs created the key file";
            winner = i;
        } else {
            // A loser of the race gets the same error as a run that finds the name taken
            // beforehand.
            EXPECT_EQ(results[i].Message(), "open .UserKeys/k: File exists");
        }
    }
    ASSERT_NE(winner, -1);
    // The content must be the winner's whole text: a loser may neither replace it nor mix its
    // bytes in.
    EXPECT_EQ(ReadFile(".UserKeys/k"), "run " + std::to_string(winner));
    EXPECT_EQ(DirectoryEntries(".UserKeys"), std::vector<std::string>{"k"});
}

} // namespace
