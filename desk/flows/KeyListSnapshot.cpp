/*
 * Runs the listing command before reading its file, as the reverse would return older lines.
 */
#include "flows/KeyListSnapshot.h"

#include "flows/ProgramDir.h"
#include "flows/Runner.h"
#include "flows/WorkFiles.h"

namespace desk {

QStringList TakeKeyListSnapshot()
{
    RunKeyList();
    return ReadLines(ProgramPath(QStringLiteral("ListKeys.txt")));
}

} // namespace desk
