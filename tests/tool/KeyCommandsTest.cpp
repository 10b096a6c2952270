// new-identity, add-peer and list in a scratch directory.
#include <algorithm>
#include <filesystem>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "Hex.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Drives the tool's key commands and compares exit status, exact output text, and the names, sizes
// and modes of the files left in the key directory. Paths are relative, so the test and the tool
// must share the scratch directory as their working directory. Within a test the order of runs
// matters: later steps build on key files that earlier ones created. Expected tables are spelled
// out to the space, so a change of column width or error wording shows up here.
class KeyCommands : public ScratchDirTest {};

const std::string kBobHex = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";
// Heading for a listing whose names have at most four characters: 4 for the name, 2 spaces, 8 for
// the kind, 2 spaces, then "PUBLIC KEY" (10) filled with 54 spaces to the 64 digits of a key.
const std::string kHeading4 = "NAME  KIND      PUBLIC KEY" + std::string(54, ' ') + "\n";

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
// failed stat is recorded without ending the test, and the zeroed struct then gives mode 0.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Line n of text, counted from 0, without its newline. The text must have more than n lines: past
// the last newline find gives npos, and npos + 1 wraps to 0, so counting would start again at the
// first line.
std::string Line(const std::string& text, size_t n)
{
    size_t start = 0;
    for (size_t i = 0; i < n; ++i)
        start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST_F(KeyCommands, NewIdentityWritesTheThreeBlocksOnce)
{
    RunResult r = RunTool({"new-identity"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string file = ReadFile(".UserKeys/self");
    // Header, 44 base64 characters for 32 bytes, and footer, each with a newline: the seed block
    // takes 32 + 45 + 30 = 107 bytes, the two key blocks 31 + 45 + 29 = 105 each.
    ASSERT_EQ(file.size(), 317u);
    EXPECT_EQ(ModeOf(".UserKeys"), 0700u);
    EXPECT_EQ(ModeOf(".UserKeys/self"), 0400u);

    EXPECT_EQ(Line(file, 0), "-----BEGIN BOX SECRET SEED-----");
    EXPECT_EQ(Line(file, 3), "-----BEGIN BOX SECRET KEY-----");
    EXPECT_EQ(Line(file, 6), "-----BEGIN BOX PUBLIC KEY-----");
    EXPECT_EQ(Line(file, 1), Line(file, 4)); // seed and secret key are the same bytes

    // The listed public key is X25519 of the stored secret key and the base point.
    uint8_t secret[32], expected[32];
    size_t len = 0;
    const std::string b64 = Line(file, 4);
    // With no ignore set and no end pointer, decoding succeeds only if the whole line is valid
    // padded base64 that fits in 32 bytes.
    ASSERT_EQ(sodium_base642bin(secret, 32, b64.data(), b64.size(), nullptr, &len, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    crypto_scalarmult_curve25519_base(expected, secret);
    r = RunTool({"list", "-only-key"});
    EXPECT_EQ(r.out, sealtool::HexEncode(expected, 32) + "\n");

    // A second identity under the name fails and leaves the file as it was.
    r = RunTool({"new-identity", "-name", "self"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: open .UserKeys/self: File exists\n");
    EXPECT_EQ(ReadFile(".UserKeys/self"), file);
}

TEST_F(KeyCommands, AddPeerTable)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // The rows share one key directory and run in order: the first creates bob, which the second
    // needs for its "File exists". The length rows give 62 digits (31 bytes) and 66 (33 bytes); 63
    // digits fail earlier, as an odd count. Rows without -name still reach the key checks, while
    // an empty -name= is refused.
    const Case cases[] = {
        {{"-name", "bob", "-key", "DE9EDB7D7B7DC1B4D35B61C2ECE435373F8343C85B78674DADFC7E146F882B4F"}, 0, ""},
        {{"-name", "bob", "-key", kBobHex}, 1, "Error: open .UserKeys/bob: File exists\n"},
        {{"-name=", "-key", kBobHex}, 1, kUsage + "Error: -name is required\n"},
        {{"-name", "carol"}, 1, kUsage + "Error: -key is required\n"},
        {{"-key", kBobHex.substr(0, 62)}, 1, "Error: Public key has wrong length\n"},
        {{"-key", kBobHex + "00"}, 1, "Error: Public key has wrong length\n"},
        {{"-key", kBobHex.substr(0, 63)}, 1, "Error: odd length hexadecimal string\n"},
        {{"-key", "zz"}, 1, "Error: invalid hexadecimal digit \"z\" at offset 0\n"},
        {{"-name", "bob.smith", "-key", kBobHex},
         1,
         "Error: Invalid name \"bob.smith\"; must have form [a-zA-Z0-9-_]+\n"},
        {{"-name", "../x", "-key", kBobHex},
         1,
         "Error: Invalid name \"../x\"; must have form [a-zA-Z0-9-_]+\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args{"add-peer"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // A peer's file is a single public key block, 31 + 45 + 29 bytes.
    EXPECT_EQ(ReadFile(".UserKeys/bob").size(), 105u);
    EXPECT_EQ(ModeOf(".UserKeys/bob"), 0400u);
    EXPECT_FALSE(fs::exists("x")); // nothing written outside the key directory
    // The key was added in capitals, so this also shows that it is listed in lower case.
    EXPECT_EQ(RunTool({"list", "-only-key", "bob"}).out, kBobHex + "\n");
}

TEST_F(KeyCommands, NamesOutsideTheRuleAreRefusedByNewIdentity)
{
    // The joined form -name= keeps the empty name within one argument. The last entry is a
    // non-ASCII letter in UTF-8, which the rule's a-z does not cover.
    for (const char* name : {"", "a b", "a/b", "bob.smith", "..", "\xc3\xa9"}) {
        const RunResult r = RunTool({"new-identity", std::string("-name=") + name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("Error: Invalid name "), std::string::npos) << name;
    }
    EXPECT_FALSE(fs::exists(".UserKeys"));
    // The key directory is created only for a key file.
    EXPECT_EQ(RunTool({"list"}).status, 0);
    EXPECT_FALSE(fs::exists(".UserKeys"));
}

TEST_F(KeyCommands, ListLayout)
{
    RunResult r = RunTool({"list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ""); // no key directory: not even the heading

    // An existing but empty key directory gives the heading alone, unlike a missing one.
    fs::create_directory(".UserKeys");
    r = RunTool({"list"});
    EXPECT_EQ(r.out, kHeading4);
    EXPECT_EQ(kHeading4.size(), 81u);

    ASSERT_EQ(RunTool({"add-peer", "-name", "bo", "-key", kBobHex}).status, 0);
    r = RunTool({"list"});
    EXPECT_EQ(r.out, kHeading4 + "bo    peer      " + kBobHex + "\n");

    ASSERT_EQ(RunTool({"new-identity", "-name", "a_long_name"}).status, 0);
    WriteFile(".UserKeys/notes.txt", "not a key file");
    // Rows follow the order of the arguments, and a repeated name is listed again. notes.txt could
    // not be created as a key name, yet list accepts it and shows kind none.
    r = RunTool({"list", "bo", "a_long_name", "notes.txt", "bo"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The longest name, a_long_name, has 11 characters and sets the column width: NAME gets 7 more
    // spaces, bo gets 9.
    const std::string pad(7, ' ');
    // The identity's key differs from run to run, so it is taken from the output: 11 + 2 + 8 + 2 =
    // 23 characters precede it.
    const std::string identityKey = Line(r.out, 2).substr(23);
    ASSERT_EQ(identityKey.size(), 64u);
    EXPECT_EQ(r.out, "NAME" + pad + "  KIND      PUBLIC KEY" + std::string(54, ' ') + "\n" + "bo" +
                         std::string(9, ' ') + "  peer      " + kBobHex + "\n" + "a_long_name  identity  " +
                         identityKey + "\n" + "notes.txt    none      " + std::string(64, ' ') + "\n" + "bo" +
                         std::string(9, ' ') + "  peer      " + kBobHex + "\n");
    // In every row the key stands where "PUBLIC KEY" stands in the heading.
    const size_t keyColumn = Line(r.out, 0).find("PUBLIC KEY");
    EXPECT_EQ(Line(r.out, 1).find(kBobHex), keyColumn);

    r = RunTool({"list", "-only-key", "notes.txt", "bo"});
    // A file without a key still yields an empty line, so output lines keep matching the names
    // asked for.
    EXPECT_EQ(r.out, "\n" + kBobHex + "\n");

    // Without names every entry is listed, whatever its kind.
    r = RunTool({"list"});
    // The heading and three entries: a_long_name, bo and notes.txt.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4);
}

TEST_F(KeyCommands, ListSkipsLeftoverTemporariesAndNothingElse)
{
    // A killed creation may leave its temporary; other hidden entries (the
    // front end keeps some there) are listed as before.
    fs::create_directory(".UserKeys");
    WriteFile(".UserKeys/.new-key-0123456789abcdef", "-----BEGIN BOX SECRET SEED-----\n");
    WriteFile(".UserKeys/.archive-part-1", "");
    ASSERT_EQ(RunTool({"add-peer", "-name", "bob", "-key", kBobHex}).status, 0);
    const RunResult r = RunTool({"list"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
    // The column is 15 wide, for .archive-part-1, so bob is followed by 12 + 2 spaces. The longer
    // name of the skipped temporary must not widen it.
    EXPECT_NE(r.out.find("\nbob" + std::string(14, ' ') + "peer      " + kBobHex + "\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n.archive-part-1  none      "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(".new-key-"), std::string::npos) << r.out;
}

TEST_F(KeyCommands, ListWritesNothingWhenAKeyFileCannotBeRead)
{
    ASSERT_EQ(RunTool({"add-peer", "-name", "bob", "-key", kBobHex}).status, 0);
    // bob can be read and comes first, yet the output must stay empty: no row may go out before
    // every file has been read.
    RunResult r = RunTool({"list", "bob", "nobody"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: open .UserKeys/nobody: No such file or directory\n");

    // A directory can be opened for reading but not read, hence "read" in the message where the
    // missing file gave "open".
    fs::create_directory(".UserKeys/sub");
    r = RunTool({"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: read .UserKeys/sub: Is a directory\n");
}

// Repeated BEGIN lines: each one once made the reader search the rest of
// the file for its END (1 MB took minutes).
std::string BeginLines(size_t bytes)
{
    const std::string line = "-----BEGIN X-----\n";
    std::string text;
    text.reserve(bytes + line.size());
    // Whole lines only, never more than bytes: at 18 bytes a line, 65536 gives 3640 lines, or
    // 65520 bytes, just within the reader's bound.
    while (text.size() + line.size() <= bytes)
        text += line;
    return text;
}

TEST_F(KeyCommands, HostileKeyFilesAreRefusedOrReadAtOnce)
{
    fs::create_directory(".UserKeys");
    ASSERT_EQ(RunTool({"add-peer", "-name", "bob", "-key", kBobHex}).status, 0);
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below capture nothing; each one creates
        // .UserKeys/big.
        void (*plant)();
        std::string err; // empty: listed as a key file of no kind
    };
    // The bound is 64 KiB, and one byte more is refused. /dev/zero has no useful file size, so the
    // limit must hold for the bytes actually read. An ordinary open of a pipe would wait for a
    // writer.
    const Case cases[] = {
        {"1 MB of BEGIN lines", [] { WriteFile(".UserKeys/big", BeginLines(1024 * 1024)); },
         "Error: read .UserKeys/big: File too large\n"},
        {"one byte past the bound", [] { WriteFile(".UserKeys/big", std::string(64 * 1024 + 1, 'a')); },
         "Error: read .UserKeys/big: File too large\n"},
        {"an endless device", [] { fs::create_symlink("/dev/zero", ".UserKeys/big"); },
         "Error: read .UserKeys/big: File too large\n"},
        {"BEGIN lines up to the bound", [] { WriteFile(".UserKeys/big", BeginLines(64 * 1024)); }, ""},
        {"a named pipe nobody writes", [] { ASSERT_EQ(::mkfifo(".UserKeys/big", 0600), 0); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This removes a link itself, not its target. Without it mkfifo would fail on the existing
        // name, and a write after the symlink case would go to the device.
        fs::remove(".UserKeys/big");
        c.plant();
        // A real process: the run must end (a hang meets the test's timeout).
        // Names in a fixed order; a listing of the folder reads the same files.
        const RunResult r = RunBinary({"list", "big", "bob"}, "", dir_);
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, kHeading4 + "big   none      " + std::string(64, ' ') + "\n" +
                                 "bob   peer      " + kBobHex + "\n");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err);
        }
    }
    // seal names the file as its loading fails.
    fs::remove(".UserKeys/big");
    WriteFile(".UserKeys/big", BeginLines(1024 * 1024));
    const RunResult r = RunBinary({"seal", "-from", "big", "-to", "bob"}, "message", dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Loading identity: read .UserKeys/big: File too large\n");
}

TEST_F(KeyCommands, ListFailsWhenTheKeyDirectoryIsNoDirectory)
{
    // A plain file in the directory's place is an error, whereas a missing directory lists as
    // empty with status 0.
    WriteFile(".UserKeys", "");
    const RunResult r = RunTool({"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Opening .UserKeys: open .UserKeys: Not a directory\n");
}

} // namespace
