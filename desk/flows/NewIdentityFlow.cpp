#include "flows/NewIdentityFlow.h"

#include "flows/CommandLines.h"
#include "flows/FlowUi.h"
#include "flows/KeyListSnapshot.h"
#include "flows/ProgramDir.h"
#include "flows/Runner.h"
#include "flows/WorkFiles.h"

namespace desk {

void NewIdentityFlow::Generate(NewIdentityFields& fields)
{
    fields.name = TrimValue(fields.name);
    if (fields.name.isEmpty()) fields.name = NewIdentityFields().name;
    const QString name = fields.name;
    const auto commandLine = CreateCommandLine(name);
    if (!commandLine) return;

    if (ListsNameFolded(TakeKeyListSnapshot(), name)) {
        ui_.SetButtons(QStringLiteral("OK"));
        ui_.Notice(QStringLiteral("C*User Identity Key '") + name +
                   QStringLiteral("' already exist!  Creation canceled."));
        // The dialog is active again once the box has closed.
        fields = NewIdentityFields();
        return;
    }

    const QString commandFile = ProgramPath(QStringLiteral("System/xcreate.bat"));
    // A command file that cannot be written is not run: an older one would
    // do something else.
    if (!WriteCommandFile(commandFile, *commandLine)) return;
    RunHidden(commandFile);

    const QStringList lines = TakeKeyListSnapshot();
    for (const QString& line : lines)
        if (NameOfLine(line) == name) fields.publicKey = IdentityPublicKeyOfLine(line);
}

} // namespace desk
