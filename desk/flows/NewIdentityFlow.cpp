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

    if (ListsNameFolded(TakeKeyListSnapshot(), name)) {
        ui_.SetButtons(kOkCaption);
        ui_.Notice(kIdentityExistsNotice.arg(name));
        // The dialog is active again once the box has closed.
        fields = NewIdentityFields();
        return;
    }

    const QString commandFile = ProgramPath(workfile::kCreateCommand);
    // A command file that cannot be written is not run: an older one would
    // do something else.
    if (!WriteCommandFile(commandFile, *commandLine)) return;
    RunHidden(commandFile);

    const QStringList lines = TakeKeyListSnapshot();
    for (const QString& line : lines)
        if (NameOfLine(line) == name) fields.publicKey = IdentityPublicKeyOfLine(line);
}

} // namespace desk
