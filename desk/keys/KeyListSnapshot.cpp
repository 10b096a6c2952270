#include "keys/KeyListSnapshot.h"

#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"

namespace desk {

QStringList TakeKeyListSnapshot()
{
    RunKeyList();
    return ReadLines(ProgramPath(workfile::kListKeys));
}

} // namespace desk
