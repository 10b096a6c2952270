#include "keys/DeleteKeyFile.h"

#include "base/DeskError.h"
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
    const QByteArray native = QFile::encodeName(path);

    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) throw FileError("delete", path, errno);
    if (!S_ISREG(st.st_mode)) throw FileError("delete", path, kNotAKeyFileReason);
    if (::chmod(native.constData(), kOwnerReadWrite) != 0) throw FileError("change the mode of", path, errno);

    ScrubFile(path);
    if (::unlink(native.constData()) != 0) throw FileError("delete", path, errno);
}

} // namespace desk
