// The option parser: a table of argument lists against the values, the
// remaining arguments or the message they must give.
#include <gtest/gtest.h>

#include "FlagSet.h"

using sealtool::FlagSet;

namespace {

// Feeds argument lists to FlagSet and checks the outcome, the values, the arguments left over and
// the message. SealFlags and ListFlags build small sets modelled on two commands, one with text
// options and one with a switch. A new set is built for each parse, so a value from one case
// cannot leak into the next. Values and leftover arguments are compared only after a successful
// parse, the message in each table case.
FlagSet SealFlags()
{
    FlagSet f("seal");
    f.AddText("from", "self", "Box is authenticated as coming from this identity");
    f.AddText("to", "", "Box can only be opened by this peer");
    return f;
}

// A set with one switch that starts as false, so a true result can only come from the arguments.
FlagSet ListFlags()
{
    FlagSet f("list");
    f.AddSwitch("only-key", false, "Only show public key (for scripts)");
    return f;
}

// One row of the text table. For a rejected or help row, from, to and rest are left empty and are
// not compared.
struct TextCase {
    std::vector<std::string> args;
    FlagSet::Outcome outcome;
    std::string from, to; // when parsed
    std::vector<std::string> rest;
    std::string message; // when rejected
};

TEST(FlagSet, TextOptionsTable)
{
    using O = FlagSet::Outcome;
    // Parsing stops at the first argument that is not an option, and the rest is kept in order,
    // even what looks like an option. A lone "-" is such an argument and stays in the rest. Only
    // the first "=" separates name from value, so "-to=a=b" gives "a=b". Messages about unknown
    // options use one dash and drop the value: "--x=1" is reported as -x. Help is recognised
    // without being declared, also with a value.
    const TextCase cases[] = {
        {{}, O::Parsed, "self", "", {}, ""},
        {{"-to", "bob"}, O::Parsed, "self", "bob", {}, ""},
        {{"--to=bob", "-from", "ann"}, O::Parsed, "ann", "bob", {}, ""},
        {{"-to", "-from"}, O::Parsed, "self", "-from", {}, ""}, // next argument taken as it is
        {{"-to=", "x"}, O::Parsed, "self", "", {"x"}, ""},
        {{"-to=a=b"}, O::Parsed, "self", "a=b", {}, ""},
        {{"-to", "a", "-to", "b"}, O::Parsed, "self", "b", {}, ""}, // last value wins
        {{"-to", "bob", "extra", "-from", "x"}, O::Parsed, "self", "bob", {"extra", "-from", "x"}, ""},
        {{"-", "-to", "b"}, O::Parsed, "self", "", {"-", "-to", "b"}, ""},
        {{"--", "-to", "b"}, O::Parsed, "self", "", {"-to", "b"}, ""}, // "--" is consumed
        {{"-x"}, O::Error, "", "", {}, "flag provided but not defined: -x"},
        {{"--x=1"}, O::Error, "", "", {}, "flag provided but not defined: -x"},
        {{"-to"}, O::Error, "", "", {}, "flag needs an argument: -to"},
        {{"---to"}, O::Error, "", "", {}, "bad flag syntax: ---to"},
        {{"-=x"}, O::Error, "", "", {}, "bad flag syntax: -=x"},
        {{"-h"}, O::Help, "", "", {}, ""},
        {{"--help"}, O::Help, "", "", {}, ""},
        {{"-to", "b", "-help=yes"}, O::Help, "", "", {}, ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        FlagSet f = SealFlags();
        // An ASSERT, since values read after the wrong outcome would mean nothing.
        ASSERT_EQ(f.Parse(c.args), c.outcome);
        if (c.outcome == O::Parsed) {
            EXPECT_EQ(f.Text("from"), c.from);
            EXPECT_EQ(f.Text("to"), c.to);
            EXPECT_EQ(f.Rest(), c.rest);
        }
        // Compared for each outcome, so a parsed or help result must leave the message empty.
        EXPECT_EQ(f.Message(), c.message);
    }
}

TEST(FlagSet, SwitchTable)
{
    struct Case {
        std::vector<std::string> args;
        bool parsed;
        bool value;
        std::vector<std::string> rest;
        std::string message;
    };
    // A switch takes a value only after "=". An empty value there is an error, not the same as
    // leaving it out: "-only-key" gives true, "-only-key=" is rejected.
    const Case cases[] = {
        {{}, true, false, {}, ""},
        {{"-only-key"}, true, true, {}, ""},
        {{"--only-key", "false"}, true, true, {"false"}, ""}, // a switch never takes the next argument
        {{"bob", "-only-key"}, true, false, {"bob", "-only-key"}, ""},
        {{"-only-key=yes"},
         false,
         false,
         {},
         "invalid boolean value \"yes\" for -only-key: parsing \"yes\": invalid syntax"},
        {{"-only-key="},
         false,
         false,
         {},
         "invalid boolean value \"\" for -only-key: parsing \"\": invalid syntax"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        FlagSet f = ListFlags();
        // Reduced to parsed or not; the message below tells what went wrong.
        EXPECT_EQ(f.Parse(c.args) == FlagSet::Outcome::Parsed, c.parsed);
        if (c.parsed) {
            EXPECT_EQ(f.Switch("only-key"), c.value);
            EXPECT_EQ(f.Rest(), c.rest);
        }
        EXPECT_EQ(f.Message(), c.message);
    }
    // The spellings accepted as true; "yes" in the table above is not one of them.
    for (const char* word : {"1", "t", "T", "true", "TRUE", "True"}) {
        FlagSet f = ListFlags();
        ASSERT_EQ(f.Parse({std::string("-only-key=") + word}), FlagSet::Outcome::Parsed) << word;
        EXPECT_TRUE(f.Switch("only-key")) << word;
    }
    for (const char* word : {"0", "f", "F", "false", "FALSE", "False"}) {
        FlagSet f = ListFlags();
        // The switch is turned on first and then off. False is also the default, so without the
        // first argument a word that was accepted but ignored would still pass.
        ASSERT_EQ(f.Parse({"-only-key", std::string("-only-key=") + word}), FlagSet::Outcome::Parsed) << word;
        EXPECT_FALSE(f.Switch("only-key")) << word;
    }
}

TEST(FlagSet, ListingIsSortedWithTypesAndTextDefaults)
{
    // Text options show the word "string" and a default that is not empty. A switch shows neither,
    // so its false default does not appear.
    EXPECT_EQ(SealFlags().Listing(),
              "Usage of seal:\n"
              "  -from string\n"
              "    \tBox is authenticated as coming from this identity (default \"self\")\n"
              "  -to string\n"
              "    \tBox can only be opened by this peer\n");
    EXPECT_EQ(ListFlags().Listing(), "Usage of list:\n"
                                     "  -only-key\n"
                                     "    \tOnly show public key (for scripts)\n");
}

} // namespace
