/*
 * Moves keys between plain files, a ZIP and the sealed archive. Each step leaves its result on
 * disk, where the next finds it by path. Only the file list stays in memory: packing fills it and
 * deletion uses it up to decide what goes, so both must run on one object.
 */
#include "archive/KeyArchive.h"

#include "archive/KeyFileList.h"
#include "archive/KeyZip.h"
#include "base/DeskError.h"
#include "base/FileSteps.h"
#include "base/ProgramDir.h"
#include "base/WorkFileNames.h"

#include <QDir>
#include <QFile>

namespace desk {

KeyArchive::KeyArchive() : KeyArchive(ProgramPath(workfile::kKeyDirectory)) {}

KeyArchive::KeyArchive(const QString& keyDir) : keyDir_(QDir(keyDir).absolutePath() + QLatin1Char('/')) {}

QString KeyArchive::ZipPath() const
{
    return keyDir_ + kArchiveZipName;
}

QString KeyArchive::AscPath() const
{
    return keyDir_ + kArchiveAscName;
}

QString KeyArchive::AscPartPath() const
{
    return keyDir_ + kPartPrefix + QStringLiteral("asc");
}

QString KeyArchive::RetiredAscPath() const
{
    return keyDir_ + kPartPrefix + QStringLiteral("retired");
}

void KeyArchive::ListKeyFiles()
{
    // Emptied first, so a listing that throws cannot leave older names for DeleteKeyFiles to
    // remove.
    keyFiles_.clear();
    keyFiles_ = desk::ListKeyFiles(keyDir_);
}

void KeyArchive::ArchiveKeyFiles()
{
    ListKeyFiles();
    // Built wholly in memory first: an unreadable key file throws before any archive.zip is
    // touched.
    const SecretBytes zip = BuildKeyZip(keyFiles_, ZipPath());
    if (durable::Exists(ZipPath())) durable::ScrubAndRemove(ZipPath());
    durable::NewFile file(ZipPath(), 0600);
    file.Write(zip.data(), zip.size());
    file.Commit();
}

void KeyArchive::EncryptKeyArchive(const SecretBytes& password)
{
    EncryptArchiveFile(password, ZipPath(), AscPartPath());
    durable::Rename(AscPartPath(), AscPath());
    durable::FlushDirectory(keyDir_);
}

Decrypted KeyArchive::DecryptKeyArchive(const SecretBytes& password)
{
    return DecryptArchiveFile(password, AscPath(), ZipPath());
}

QStringList KeyArchive::ExtractKeyArchive()
{
    const SecretBytes zip = durable::ReadWhole(ZipPath());
    return RestoreKeyZip(zip, keyDir_, AscPath());
}

QStringList KeyArchive::DeleteKeyFiles()
{
    QStringList failures;
    // This must still be the list that was packed; listing again in between could add files the
    // archive lacks.
    QStringList targets = keyFiles_;
    targets << ZipPath();
    for (const QString& file : targets) {
        if (file.trimmed().isEmpty()) continue;
        try {
            durable::ScrubAndRemove(file);
        } catch (const DeskError& error) {
            failures << error.Message();
        }
    }
    return failures;
}

void KeyArchive::RemoveLeftovers()
{
    const QDir dir(keyDir_);
    if (!dir.exists()) return;
    // Without QDir::Hidden the temporaries, such as .archive-part-asc, would not be listed.
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // archive.asc is not matched, as it may hold the only copy of the keys.
    for (const QString& name : names)
        if (name == kArchiveZipName || name.startsWith(kPartPrefix)) durable::ScrubAndRemove(keyDir_ + name);
}

} // namespace desk
