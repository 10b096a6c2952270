// The key list snapshot: System/xlist.bat is run, then ListKeys.txt is read
// as lines. Line 0 is the listing's heading. The lookups on its lines are
// in ListingLookups.h.
#pragma once

#include "keys/ListingLookups.h"

#include <QStringList>

namespace desk {

// RunKeyList, then the lines of ProgramDir() + "ListKeys.txt". Throws
// DeskError naming the file when the listing ended with a failure (the
// tool's exit status not 0) or the file cannot be read.
QStringList TakeKeyListSnapshot();

} // namespace desk
