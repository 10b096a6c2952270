// The key list snapshot: System/xlist.bat is run, then ListKeys.txt is read
// and parsed into rows (KeyListing.h), the heading's row first.
#pragma once

#include "keys/KeyListing.h"

namespace desk {

// RunKeyList, then the rows of ProgramDir() + "ListKeys.txt". Throws
// DeskError naming the file when the listing ended with a failure (the
// tool's exit status not 0) or the file cannot be read.
KeyListing TakeKeyListSnapshot();

} // namespace desk
