/*
 * Looks the command word up in a table, lets the matching row declare its options on a new
 * FlagSet, parses the remaining arguments into it and calls the row's function. The Status that
 * comes back decides the exit code. The crypto library is initialised before the arguments are
 * looked at, so every command starts with it ready.
 */
#include "App.h"

#include <cerrno>
#include <functional>
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "Commands.h"
#include "FlagSet.h"
#include "Usage.h"

namespace sealtool {
namespace {

struct Command {
    const char* word;
    std::function<void(FlagSet&)> defineOptions;
    Status (*run)(const Io&, const FlagSet&);
};

// Run stops at the first row whose word matches, so a second row with the same word would never be
// reached.
const Command kCommands[] = {
    {"new-identity", [](FlagSet& f) { f.AddText("name", "self", "Name of identity to create."); },
     NewIdentity},
    {"add-peer",
     [](FlagSet& f) {
         f.AddText("name", "self", "Name of peer to add");
         f.AddText("key", "", "Public key of peer");
     },
     AddPeer},
    {"list", [](FlagSet& f) { f.AddSwitch("only-key", false, "Only show public key (for scripts)"); }, List},
    {"seal",
     [](FlagSet& f) {
         f.AddText("from", "self", "Box is authenticated as coming from this identity");
         f.AddText("to", "", "Box can only be opened by this peer");
     },
     Seal},
    {"open",
     [](FlagSet& f) {
         f.AddText("from", "", "Box originates from this peer");
         f.AddText("to", "self", "Box is intended to be received by this identity.");
     },
     Open},
};

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Fail(const Io& io, const Status& st)
{
    WriteErr(io, "Error: " + st.Message() + "\n");
    return kExitFailure;
}

} // namespace

Status TurnCoreDumpsOff()
{
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0) return SysError("setrlimit", "RLIMIT_CORE", errno);
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return SysError("prctl", "PR_SET_DUMPABLE", errno);
    return Status::Ok();
}

int Run(const std::vector<std::string>& args, const Io& io)
{
    // The result is 0 the first time and 1 when the library was already initialised, so only a
    // negative one is a failure.
    if (sodium_init() < 0) return Fail(io, Status::Fail("Initialising the crypto library failed"));

    if (args.size() < 2) {
        PrintUsage(io);
        return Fail(io, Status::Fail("Command required"));
    }
    const std::string& word = args[1];
    // help has no row in the table and leaves with 0, while help asked for among a command's
    // options ends in kExitUsage.
    if (word == "help") {
        PrintUsage(io);
        return 0;
    }
    for (const Command& command : kCommands) {
        if (word != command.word) continue;
        FlagSet flags(command.word);
        command.defineOptions(flags);
        // The size check above keeps begin() + 2 valid; with just the program and the command word
        // the range is empty.
        switch (flags.Parse(std::vector<std::string>(args.begin() + 2, args.end()))) {
        case FlagSet::Outcome::Help:
            WriteErr(io, flags.Listing());
            return kExitUsage;
        case FlagSet::Outcome::Error:
            WriteErr(io, flags.Message() + "\n" + flags.Listing());
            return kExitUsage;
        case FlagSet::Outcome::Parsed:
            break;
        }
        const Status st = command.run(io, flags);
        return st ? 0 : Fail(io, st);
    }
    PrintUsage(io);
    return Fail(io, Status::Fail("Unknown command " + word));
}

} // namespace sealtool
