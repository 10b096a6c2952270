#include "keys/KeyListSnapshot.h"

#include "base/DeskError.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "keys/KeyTexts.h"

namespace desk {

KeyListing TakeKeyListSnapshot()
{
    // A listing that failed (a full disk cut ListKeys.txt short, a key file
    // could not be read) is no listing: its lines would tell of keys that
    // are missing.
    const QString listing = ProgramPath(workfile::kListKeys);
    if (const int status = RunKeyList(); status != 0)
        throw DeskError(kListingFailedText.arg(listing).arg(status));
    return KeyListing(ReadLines(listing));
}

} // namespace desk
