// The fault harness's row of the key store: a key deleted from the key list.
#include "FaultHarness.h"

#include "flows/KeyListCommands.h"
#include "keys/KeyListSnapshot.h"

#include <optional>

namespace {

using namespace desk;
using namespace faultharness;

QString DeleteKey(HarnessUi& ui, const QString& name)
{
    KeyListCommands commands(ui);
    commands.SetListing(TakeKeyListSnapshot());
    const KeyListing& lines = commands.Listing();
    for (int i = 1; i < lines.Size(); ++i)
        if (lines.At(i).line.startsWith(name + u' ')) commands.ClickLine(i);
    const std::optional<int> removed = commands.DeleteKey();
    return QStringLiteral("removed %1, lines %2").arg(removed.value_or(-1)).arg(commands.Listing().Size());
}

[[maybe_unused]] const bool kRegistered = AddCases({
    {"DeleteKey",
     Kind::Flow,
     {},
     [](HarnessUi& ui, Context&) { return DeleteKey(ui, "carol"); },
     NextEncrypt},
});

} // namespace
