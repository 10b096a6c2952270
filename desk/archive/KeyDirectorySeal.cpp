#include "archive/KeyDirectorySeal.h"

#include "archive/ArchiveTexts.h"
#include "archive/KeyArchive.h"
#include "base/DeskError.h"
#include "base/FileSteps.h"

namespace desk {

namespace {

// Clean-up on the way out of a failure: what cannot be removed now is
// removed by the next sealing or unsealing.
void RemoveQuietly(const QString& path)
{
    try {
        durable::ScrubAndRemove(path);
    } catch (const DeskError&) {
    }
}

void RemoveInto(const QString& path, QStringList& failures)
{
    try {
        durable::ScrubAndRemove(path);
    } catch (const DeskError& error) {
        failures << error.Message();
    }
}

} // namespace

QStringList SealKeyDirectory(KeyArchive& archive, const SecretBytes& password)
{
    archive.RemoveLeftovers();
    if (durable::Exists(archive.AscPath())) throw FileError("create", archive.AscPath(), kArchiveThereReason);
    try {
        archive.ArchiveKeyFiles();
        archive.EncryptKeyArchive(password);
    } catch (...) {
        // archive.asc did not exist when this began: one that exists now
        // is this run's, perhaps not yet on disk, and the plain files are
        // all still there. It is removed in one step, never overwritten in
        // place: a half-scrubbed archive.asc would read as sealed under a
        // password nobody knows.
        RemoveQuietly(archive.AscPartPath());
        try {
            durable::Remove(archive.AscPath());
        } catch (const DeskError&) {
        }
        RemoveQuietly(archive.ZipPath());
        throw;
    }
    return archive.DeleteKeyFiles();
}

Unsealed UnsealKeyDirectory(KeyArchive& archive, const SecretBytes& password)
{
    archive.RemoveLeftovers();
    Unsealed result;
    result.decrypted = archive.DecryptKeyArchive(password);
    if (result.decrypted == Decrypted::WrongPassword) return result;
    try {
        result.skippedEntries = archive.ExtractKeyArchive();
        durable::Rename(archive.AscPath(), archive.RetiredAscPath());
        durable::FlushDirectory(archive.KeyDir());
    } catch (...) {
        RemoveQuietly(archive.ZipPath());
        throw;
    }
    RemoveInto(archive.ZipPath(), result.cleanupFailures);
    RemoveInto(archive.RetiredAscPath(), result.cleanupFailures);
    return result;
}

} // namespace desk
