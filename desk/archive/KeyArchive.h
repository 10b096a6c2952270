// The key directory .UserKeys and the archive operations on it: listing the
// key files, packing them into archive.zip, sealing that into archive.asc,
// and back. KeyDirectorySeal strings these together so that a failure or a
// crash at any instant loses nothing.
#pragma once

#include "archive/ArchiveCipher.h"

#include <QString>
#include <QStringList>

namespace desk {

class SecretBytes;

class KeyArchive {
public:
    // The program directory's .UserKeys/.
    KeyArchive();
    // Any key directory; kept as an absolute path ending in "/".
    explicit KeyArchive(const QString& keyDir);

    const QString& KeyDir() const { return keyDir_; }
    QString ZipPath() const;
    QString AscPath() const;
    // The temporary name archive.asc is written under before it is renamed
    // into place, and the one it is moved to before it is scrubbed.
    QString AscPartPath() const;
    QString RetiredAscPath() const;

    // The full paths of the key files found by the last ListKeyFiles; they
    // are the entry names of the ZIP and what DeleteKeyFiles removes.
    const QStringList& KeyFiles() const { return keyFiles_; }

    // Fills KeyFiles() (see KeyFileList.h). Throws DeskError.
    void ListKeyFiles();
    // ListKeyFiles, then writes archive.zip (mode 0600) from the list.
    // Throws DeskError naming a file that cannot be read or written.
    void ArchiveKeyFiles();
    // Seals archive.zip into archive.asc: written under a hidden temporary
    // name, flushed to disk, renamed to archive.asc and the folder flushed,
    // so archive.asc is either the old state or complete. Throws DeskError.
    void EncryptKeyArchive(const SecretBytes& password);
    // Decrypts archive.asc into archive.zip. A wrong password leaves
    // archive.asc as it is and creates no archive.zip. Throws DeskError.
    Decrypted DecryptKeyArchive(const SecretBytes& password);
    // Restores the entries of archive.zip into the key directory by base
    // name (see RestoreKeyZip); returns the entries skipped. Throws
    // DeskError.
    QStringList ExtractKeyArchive();
    // Scrubs and removes each listed file (made writable for its owner
    // first: key files are read-only) and then archive.zip. Goes on past a
    // file that fails and returns the error texts, one a failed file.
    QStringList DeleteKeyFiles();

    // Scrubs and removes what an interrupted run may have left: archive.zip
    // and the temporaries. Throws DeskError.
    void RemoveLeftovers();

private:
    QString keyDir_;
    QStringList keyFiles_;
};

} // namespace desk
