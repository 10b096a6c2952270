// The two passages of the key directory between plain and sealed, ordered so
// that a failure or a crash at any instant leaves every key either in plain
// form in the key directory or recoverable from a complete archive.asc:
//
// Sealing (at the close):
//   1. leftovers of an interrupted run are scrubbed and removed;
//   2. the key files are listed and packed into archive.zip;
//   3. archive.asc is written under a hidden temporary name, flushed to disk,
//      renamed into place, and the folder flushed;
//   4. only then are the listed files and archive.zip scrubbed and removed.
//   A failure before 3 has ended removes archive.zip and the temporaries and
//   deletes nothing.
//
// Unsealing (at the start):
//   1. leftovers of an interrupted run are scrubbed and removed;
//   2. archive.asc is decrypted into archive.zip (a wrong password changes
//      nothing);
//   3. every entry is written to a temporary file and flushed, then all are
//      renamed into place and the folder flushed;
//   4. archive.asc is renamed to a temporary name and the folder flushed:
//      from here the plain files are the keys, and a crash leaves no
//      archive.asc that a scrub could have half overwritten;
//   5. archive.zip and the old archive are scrubbed and removed.
//   A failure before 4 has ended keeps archive.asc as it was.
#pragma once

#include "archive/ArchiveCipher.h"

#include <QStringList>

namespace desk {

class KeyArchive;
class SecretBytes;

// Seals the key directory. Throws DeskError when archive.asc could not be
// completed; then no key file has been touched. An archive.asc that is
// already there (sealed by an earlier run and never opened by this one) is
// never replaced: the sealing is refused. Once archive.asc is complete the
// directory is sealed; a plain file that cannot be scrubbed or removed
// after that does not stop the others, and the error texts are returned.
QStringList SealKeyDirectory(KeyArchive& archive, const SecretBytes& password);

struct Unsealed {
    Decrypted decrypted = Decrypted::Done;
    // Files that could not be scrubbed and removed once the keys were
    // restored (removed by the next sealing or unsealing).
    QStringList cleanupFailures;
    // Entries of the archive that are no key files and were not restored,
    // by their names as recorded (see RestoreKeyZip).
    QStringList skippedEntries;
};

// Unseals the key directory. Throws DeskError when the keys could not all be
// restored (a damaged archive, a file failure); archive.asc is then kept.
Unsealed UnsealKeyDirectory(KeyArchive& archive, const SecretBytes& password);

} // namespace desk
