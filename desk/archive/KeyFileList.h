// Which files of the key directory the archive takes. Only plain regular
// files whose names do not begin with "." are archived, scrubbed and
// deleted; hidden files, folders, links, pipes, sockets and devices stay as
// they are. The archive's own files (archive.zip, archive.asc) are never
// taken: archiving them would nest an old archive in the new one, and
// deleting a listed archive.asc after sealing would delete the new one.
#pragma once

#include <QString>
#include <QStringList>

namespace desk {

inline const QString kArchiveZipName = QStringLiteral("archive.zip");
inline const QString kArchiveAscName = QStringLiteral("archive.asc");
// Temporary files of the archive steps begin with this hidden prefix, so
// they are never listed, and whatever an interrupted run left of them is
// recognised and removed.
inline const QString kPartPrefix = QStringLiteral(".archive-part-");

// True for a name the archive may hold: not empty, not hidden (so not "."
// or ".." either), neither archive.zip nor archive.asc. Restoring restores
// the same names and skips the others (see RestoreKeyZip).
bool IsKeyFileName(const QString& name);

// The full paths (keyDir + name; keyDir ends in "/") of the key files, in
// name order. Throws DeskError when the folder cannot be read, or when a
// name is not valid UTF-8 (it could not be stored or restored as it is).
QStringList ListKeyFiles(const QString& keyDir);

} // namespace desk
