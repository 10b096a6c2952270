/*
 * Collects the raw names of a directory's regular files, sorts them, then decodes and filters them
 * into full paths; a failure throws, so no partial list is returned.
 */
#include "archive/KeyFileList.h"

#include "archive/ArchiveTexts.h"

#include "base/DeskError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace desk {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

bool IsKeyFileName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && name != kArchiveZipName &&
           name != kArchiveAscName;
}

QStringList ListKeyFiles(const QString& keyDir)
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(keyDir).constData()));
    if (!dir) throw FileError("open", keyDir, errno);
    const int dirFd = ::dirfd(dir.get());

    std::vector<QByteArray> names;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) throw FileError("read", keyDir, errno);
            break;
        }
        const QByteArray name(entry->d_name);
        if (name.startsWith('.')) continue; // hidden, ".", ".."
        struct stat st;
        // Looks at a link itself, so a link to a regular file fails the S_ISREG test below.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // gone meanwhile
            throw FileError("open", keyDir + QFile::decodeName(name), errno);
        }
        if (!S_ISREG(st.st_mode)) continue; // folders, links, pipes, sockets, devices
        names.push_back(name);
    }
    // Byte order, whatever order readdir gives: "B" comes before "a".
    std::sort(names.begin(), names.end());

    QStringList files;
    for (const QByteArray& raw : names) {
        const QString name = QFile::decodeName(raw);
        // Decoding that loses bytes would give a path to some other name, so the whole listing
        // fails.
        if (QFile::encodeName(name) != raw) throw FileError("read", keyDir + name, kNameNotUtf8Reason);
        if (IsKeyFileName(name)) files << keyDir + name;
    }
    return files;
}

} // namespace desk
