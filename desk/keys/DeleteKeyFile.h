// Deletes one key file of the key store on the user's request. The tool
// creates key files read-only (0400), so the file is first made writable
// for its owner only, then scrubbed with three passes and removed.
#pragma once

#include <QString>

namespace desk {

// The key file of a name: ProgramDir() + ".UserKeys/" + name.
QString KeyFilePath(const QString& name);

// Only a key name (IsKeyName) is accepted, so the path is always a file
// directly inside .UserKeys, never the directory itself. Throws DeskError
// naming the file when the name is no key name, the file is missing or is
// not a regular file (a link is never followed), or a step fails. The key
// file is then whole, or gone: a scrub that failed part way has spoilt it,
// so it is removed all the same before the error is thrown.
void DeleteKeyFile(const QString& name);

} // namespace desk
