#include "keys/DeleteKeyFile.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/ProgramDir.h"
#include "base/ScrubFile.h"
#include "base/WorkFileNames.h"
#include "keys/CommandLines.h"
#include "keys/KeyTexts.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace desk {

namespace {

constexpr mode_t kOwnerReadWrite = 0600;

} // namespace

QString KeyFilePath(const QString& name)
{
    return ProgramPath(workfile::kKeyDirectory + name);
}

void DeleteKeyFile(const QString& name)
{
    const QString path = KeyFilePath(name);
    if (!IsKeyName(name)) throw FileError("delete", path, kNotAKeyNameReason);

    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) throw FileError("delete", path, errno);
    if (!S_ISREG(st.st_mode)) throw FileError("delete", path, kNotAKeyFileReason);
    // A key directory that keeps its names (no write right) would keep the
    // file after its scrub, spoilt: find that out while the key is whole.
    const QString folder = ProgramPath(workfile::kKeyDirectory);
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) throw FileError("delete", path, errno);
    durable::SetMode(path, kOwnerReadWrite);

    try {
        ScrubFile(path);
    } catch (const DeskError& error) {
        // Overwritten in part, the file is no key any more but would still
        // be listed as one: the name goes all the same, and the failed
        // scrub is told.
        try {
            durable::Remove(path);
        } catch (const DeskError& removeError) {
            throw DeskError(error.Message() + u'\n' + removeError.Message());
        }
        throw;
    }
    durable::Remove(path);
}

} // namespace desk
