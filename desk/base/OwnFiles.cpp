#include "base/OwnFiles.h"

#include "base/FileIo.h"
#include "base/ProgramDir.h"
#include "base/WorkFileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace desk {

namespace {

// The folder's canonical path and the name: one spelling of a name that
// need not exist yet.
QString CanonicalName(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + u'/' + info.fileName();
}

bool Stat(const QString& path, struct stat& st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the name is inside the key directory, however it is spelled
// (its folder, or one above it, is that folder), or is an existing file
// that is one of the key directory's files under another name (a hard
// link): every file there is a key, a key box's file or the key archive.
bool InKeyDirectory(const QString& chosen, bool exists, const struct stat& chosenStat)
{
    const QString keyDirPath = ProgramPath(workfile::kKeyDirectory);
    struct stat keyDir {};
    if (!Stat(keyDirPath, keyDir)) return false;
    const QString folder = QFileInfo(chosen).absolutePath();
    const QString canonical = QDir(folder).canonicalPath();
    QString up = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    for (;;) {
        struct stat st {};
        if (Stat(up, st) && SameFile(st, keyDir)) return true;
        const QString parent = QFileInfo(up).absolutePath();
        if (parent == up) break;
        up = parent;
    }
    if (!exists) return false;
    const QDir keys(keyDirPath);
    for (const QString& name : keys.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat st {};
        if (Stat(keys.filePath(name), st) && SameFile(st, chosenStat)) return true;
    }
    return false;
}

} // namespace

bool IsOwnFile(const QString& path)
{
    const QString chosen = fileio::FollowLinks(path);
    struct stat chosenStat {};
    const bool exists = Stat(chosen, chosenStat);
    const QString chosenName = CanonicalName(chosen);
    for (const QString& name : workfile::kOwnFiles) {
        const QString own = ProgramPath(name);
        struct stat ownStat {};
        if (exists) {
            if (Stat(own, ownStat) && SameFile(ownStat, chosenStat)) return true;
        } else if (CanonicalName(fileio::FollowLinks(own)) == chosenName) {
            return true;
        }
    }
    return InKeyDirectory(chosen, exists, chosenStat);
}

} // namespace desk
