// The program's own files: the work and command files, the settings, the
// key directory's files and the programs (WorkFileNames.h,
// ProgramFiles.h), which no file the user saves to may be.
#pragma once

#include <QString>

namespace desk {

// True when path names one of the program's own files (workfile::kOwnFiles
// in the program directory) or any file inside the key directory (keys,
// key boxes' files, the key archive), however it is spelled: an existing
// file is compared by device and inode, a name not yet there by its
// folder's canonical path and its name (for the key directory: the folder,
// or one above it, is the key directory); a link is followed, even to a
// file not yet there. A file the user saves to must not be one of them: a
// flow or the close would overwrite it, or the save would replace a key.
bool IsOwnFile(const QString& path);

} // namespace desk
