#include "flows/NewIdentityFlow.h"

#include "base/FlowUi.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/FlowTexts.h"
#include "keys/CommandLines.h"
#include "keys/KeyListSnapshot.h"

namespace desk {

void NewIdentityFlow::Generate(NewIdentityFields& fields)
{
    fields.name = TrimValue(fields.name);
    if (fields.name.isEmpty()) fields.name = NewIdentityFields().name;
    const QString name = fields.name;
    const auto commandLine = CreateCommandLine(name);
    if (!commandLine) return;

    if (TakeKeyListSnapshot().ListsNameFolded(name)) {
        ui_.Notice(kIdentityExistsNotice.arg(name));
        // The dialog is active again once the box has closed.
        fields = NewIdentityFields();
        return;
    }

    const QString commandFile = ProgramPath(workfile::kCreateCommand);
    // A command file that cannot be written throws and is not run: an older
    // one would create another identity.
    WriteCommandFile(commandFile, *commandLine);
    RunHidden(commandFile);

    // The row of that name whose kind is identity: a peer of that name
    // (the tool refused the name) shows no key.
    const KeyListing listing = TakeKeyListSnapshot();
    for (const KeyRow& row : listing.KeyRows())
        if (row.name == name && row.IsIdentity()) fields.publicKey = row.publicKey;
    // No such row: the tool failed (a full disk, a key directory it cannot
    // write). Its own message is not read; the user is told the outcome.
    if (fields.publicKey.isEmpty()) {
        ui_.Notice(kIdentityNotCreatedNotice.arg(name));
    }
}

} // namespace desk
