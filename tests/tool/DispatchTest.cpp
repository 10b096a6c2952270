// Dispatch: the command word, the usage text, the error line and the exit
// statuses, through the in-process entry and the real binary.
#include "TestSupport.h"

using namespace testsupport;

namespace {

// Runs the tool with whole command lines and compares exit status, error stream and output
// exactly. The table goes through RunTool, inside the test process, where many cases are cheap. A
// few of them are repeated through RunBinary, to show that the real program passes on the same
// results.
class Dispatch : public ScratchDirTest {};

// Shared by the two seal cases. A default is listed only when it is not empty, so -to has none.
const std::string kSealListing =
    "Usage of seal:\n"
    "  -from string\n"
    "    \tBox is authenticated as coming from this identity (default \"self\")\n"
    "  -to string\n"
    "    \tBox can only be opened by this peer\n";

TEST_F(Dispatch, CommandWordTable)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 1 goes with the general usage and an Error line: a bad command word, or a required
    // option left empty. Status 2 comes from option parsing and shows the listing of that command
    // alone, even for -help. Only the help command gives 0, and it ignores what follows it.
    const Case cases[] = {
        {{}, 1, kUsage + "Error: Command required\n"},
        {{"Seal"}, 1, kUsage + "Error: Unknown command Seal\n"},
        {{""}, 1, kUsage + "Error: Unknown command \n"},
        {{"-to", "seal"}, 1, kUsage + "Error: Unknown command -to\n"},
        {{"help", "more", "-x"}, 0, kUsage},
        {{"seal", "-x"}, 2, "flag provided but not defined: -x\n" + kSealListing},
        {{"seal", "-help"}, 2, kSealListing},
        {{"open", "-help"},
         2,
         "Usage of open:\n  -from string\n    \tBox originates from this peer\n  -to string\n"
         "    \tBox is intended to be received by this identity. (default \"self\")\n"},
        {{"new-identity", "-name"},
         2,
         "flag needs an argument: -name\nUsage of new-identity:\n  -name string\n"
         "    \tName of identity to create. (default \"self\")\n"},
        {{"add-peer", "-h"},
         2,
         "Usage of add-peer:\n  -key string\n    \tPublic key of peer\n  -name string\n"
         "    \tName of peer to add (default \"self\")\n"},
        {{"seal", "-to="}, 1, kUsage + "Error: -to required\n"},
        {{"seal", "-from", "", "-to", "bob"}, 1, kUsage + "Error: -from required\n"},
        {{"open"}, 1, kUsage + "Error: -from required\n"},
        {{"open", "-from", "bob", "-to="}, 1, kUsage + "Error: -to required\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const RunResult r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // Holds for help as well: the usage text goes to the error stream, leaving standard output
        // empty.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Dispatch, BinaryGivesTheSameStatusesAndStreams)
{
    RunResult r = RunBinary({}, "", dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kUsage + "Error: Command required\n");
    r = RunBinary({"seal", "-x"}, "", dir_);
    EXPECT_EQ(r.status, 2);
    r = RunBinary({"help"}, "", dir_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

} // namespace
