// The option parser on any argument list: the first byte picks a command's
// option set, the rest is split into arguments at NUL bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "FlagSet.h"

using namespace sealtool;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    FlagSet flags("cmd");
    switch (data[0] % 3) {
    case 0:
        flags.AddText("from", "self", "from");
        flags.AddText("to", "", "to");
        break;
    case 1:
        flags.AddSwitch("only-key", false, "only key");
        break;
    default:
        flags.AddText("name", "self", "name");
        flags.AddText("key", "", "key");
        break;
    }
    std::vector<std::string> args(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    const FlagSet::Outcome outcome = flags.Parse(args);
    if (outcome == FlagSet::Outcome::Error && flags.Message().empty()) __builtin_trap();
    if (outcome == FlagSet::Outcome::Parsed && flags.Rest().size() > args.size()) __builtin_trap();
    (void)flags.Listing();
    return 0;
}
