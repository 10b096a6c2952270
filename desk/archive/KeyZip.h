// The ZIP of the key directory, archive.zip: one entry a key file, named by
// the file's full path as listed (UTF-8), its data deflated or stored when
// deflating does not make it smaller, its time the file's modification time
// and its Unix mode kept in the entry.
#pragma once

#include "base/SecretBytes.h"

#include <QString>
#include <QStringList>

namespace desk {

// The ZIP of the files, in memory, in the order given. Throws DeskError
// naming a file that cannot be read, or zipPath on a ZIP failure.
SecretBytes BuildKeyZip(const QStringList& files, const QString& zipPath);

// The name an entry restores to: the text after its last "/" or "\", so
// archives made on other systems restore too. Where the entry was recorded
// does not matter: the program directory may have moved.
QString EntryBaseName(const QString& entryName);

// Restores every entry of zip into keyDir (ends in "/") under its base name.
// All names and all data are checked first: each entry is written to a
// hidden temporary file with its mode (the entry's owner bits, 0600 when it
// has none) and time, and flushed; only when every entry is complete are
// they renamed into place (an existing file, read-only or not, is replaced)
// and the folder flushed. An entry whose base name is no key file's but
// harmless (hidden, one of the archive's own files, as an archive made
// beside a leftover archive.asc holds) is skipped: its name as recorded is
// returned, in archive order, and the keys come back. A damaged archive or
// a name that cannot be restored at all (empty, ".", "..") throws DeskError
// naming archiveName, and so does a file failure (naming the file); the
// temporaries are then scrubbed and removed, and before the renames nothing
// in keyDir has changed.
QStringList RestoreKeyZip(const SecretBytes& zip, const QString& keyDir, const QString& archiveName);

} // namespace desk
