#include "flows/AddPeerFlow.h"

#include "base/FlowUi.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/FlowTexts.h"
#include "keys/CommandLines.h"
#include "keys/KeyListSnapshot.h"

namespace desk {

namespace {

constexpr qsizetype kKeyChars = 64;

// A row of exactly that name whose key is that key.
bool ListsPeer(const KeyListing& listing, const QString& name, const QString& key)
{
    for (const KeyRow& row : listing.KeyRows())
        if (row.name == name && FoldAsciiCase(row.publicKey) == FoldAsciiCase(key)) return true;
    return false;
}

} // namespace

void AddPeerFlow::Refuse(const QString& text)
{
    ui_.Notice(text, {kCancelCaption, kCancelCaption});
}

void AddPeerFlow::Import(AddPeerFields& fields)
{
    const QString name = TrimValue(fields.name);
    const QString key = TrimValue(fields.key);
    if (name.isEmpty() || key.isEmpty()) {
        Refuse(kInputMissingNotice);
        return;
    }
    if (key.size() != kKeyChars) {
        Refuse(kKeyLengthNotice);
        return;
    }
    if (!IsKeyName(name)) {
        Refuse(kPeerNameInvalidNotice);
        return;
    }
    if (!IsPublicKeyHex(key)) {
        Refuse(kKeyNotHexNotice);
        return;
    }
    const auto commandLine = AddPeerCommandLine(name, key);
    if (!commandLine) return;

    // The name as typed (a name typed with blanks around it that is listed
    // already is refused by the tool), the key trimmed as the tool stores
    // it: a listed key pasted with a blank is the same key. The heading is
    // included.
    const KeyListing listing = TakeKeyListSnapshot();
    if (listing.ListsNameFolded(fields.name)) {
        Refuse(kPeerNameExistsNotice.arg(fields.name));
        return;
    }
    if (listing.ListsKeyFolded(key)) {
        Refuse(kPeerKeyExistsNotice.arg(fields.key));
        return;
    }

    const QString commandFile = ProgramPath(workfile::kAddPeerCommand);
    // A command file that cannot be written throws and is not run: an older
    // one would add another key.
    WriteCommandFile(commandFile, *commandLine);
    RunHidden(commandFile);

    if (!ListsPeer(TakeKeyListSnapshot(), name, key)) {
        ui_.Notice(kKeyNotAddedNotice);
        return;
    }
    ui_.Notice(kKeyAddedNotice);
    fields = AddPeerFields();
}

} // namespace desk
