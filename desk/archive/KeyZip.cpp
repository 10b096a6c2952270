#include "archive/KeyZip.h"

#include "archive/ArchiveTexts.h"
#include "archive/KeyFileList.h"
#include "base/DeskError.h"
#include "base/FileSteps.h"

#include <zip.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace desk {

namespace {

// A ZIP with no entries: the end-of-central-directory record alone. The
// library writes nothing at all for an empty archive.
constexpr std::uint8_t kEmptyZip[22] = {0x50, 0x4b, 0x05, 0x06};
constexpr std::size_t kCopyPiece = 64 * 1024;

struct ZipDiscard {
    void operator()(zip_t* za) const { zip_discard(za); }
};
struct ZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;
using ZipSourcePtr = std::unique_ptr<zip_source_t, ZipSourceFree>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

QString ErrorText(zip_error_t* error)
{
    const QString text = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    return text;
}

QString ArchiveError(zip_t* za)
{
    return QString::fromUtf8(zip_strerror(za));
}

DeskError ZipWriteError(const QString& zipPath, const QString& reason)
{
    return FileError("write", zipPath, reason);
}

DeskError Damaged(const QString& archiveName, const QString& reason)
{
    return DeskError(kRestoreFailedText.arg(archiveName, reason));
}

// The whole content of a source the library has written into.
SecretBytes ReadSource(zip_source_t* source, const QString& zipPath)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(source, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw ZipWriteError(zipPath, ErrorText(zip_source_error(source)));
    if (st.size == 0) {
        SecretBytes empty(sizeof kEmptyZip);
        std::memcpy(empty.data(), kEmptyZip, sizeof kEmptyZip);
        return empty;
    }
    SecretBytes bytes(static_cast<std::size_t>(st.size));
    if (zip_source_open(source) != 0) throw ZipWriteError(zipPath, ErrorText(zip_source_error(source)));
    const zip_int64_t n = zip_source_read(source, bytes.data(), bytes.size());
    zip_source_close(source);
    if (n != static_cast<zip_int64_t>(bytes.size())) throw ZipWriteError(zipPath, kNotReadBackReason);
    return bytes;
}

// One entry to restore: where it comes from and what it becomes.
struct Restore {
    zip_uint64_t index = 0;
    QString target;
    QString part;
    durable::FileFacts facts;
};

durable::FileFacts EntryFacts(zip_t* za, zip_uint64_t index)
{
    durable::FileFacts facts{0600, 0};
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        // Owner bits only: a key file is nobody else's business.
        if (const mode_t owner = (attributes >> 16) & 0700) facts.mode = owner;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)) facts.modified = st.mtime;
    return facts;
}

void WritePart(zip_t* za, const Restore& entry, const QString& archiveName, SecretBytes& piece)
{
    durable::NewFile part(entry.part, 0600);
    ZipFilePtr file(zip_fopen_index(za, entry.index, 0));
    if (!file) throw Damaged(archiveName, ArchiveError(za));
    // Read to the end: the library checks the entry's CRC there.
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), piece.data(), piece.size());
        if (n < 0) throw Damaged(archiveName, QString::fromUtf8(zip_file_strerror(file.get())));
        if (n == 0) break;
        part.Write(piece.data(), static_cast<std::size_t>(n));
    }
    part.SetFacts(entry.facts);
    part.Flush();
    part.Commit();
}

} // namespace

SecretBytes BuildKeyZip(const QStringList& files, const QString& zipPath)
{
    zip_error_t error;
    zip_error_init(&error);
    ZipSourcePtr out(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!out) throw ZipWriteError(zipPath, ErrorText(&error));
    ZipPtr za(zip_open_from_source(out.get(), ZIP_TRUNCATE, &error));
    if (!za) throw ZipWriteError(zipPath, ErrorText(&error));
    // The archive now owns a reference; keep ours to read the result.
    zip_source_keep(out.get());

    // The entries' data must live until the archive is written.
    std::vector<SecretBytes> contents;
    contents.reserve(static_cast<std::size_t>(files.size()));
    for (const QString& file : files) {
        if (file.trimmed().isEmpty()) continue;
        durable::FileFacts facts;
        contents.push_back(durable::ReadWhole(file, &facts));
        const SecretBytes& data = contents.back();
        zip_source_t* source = zip_source_buffer(za.get(), data.data(), data.size(), 0);
        if (!source) throw ZipWriteError(zipPath, ArchiveError(za.get()));
        const QByteArray name = file.toUtf8();
        const zip_int64_t index = zip_file_add(za.get(), name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throw ZipWriteError(zipPath, ArchiveError(za.get()));
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_file_set_mtime(za.get(), at, facts.modified, 0) != 0 ||
            zip_file_set_external_attributes(za.get(), at, 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFREG | facts.mode) << 16) != 0)
            throw ZipWriteError(zipPath, ArchiveError(za.get()));
    }
    if (zip_close(za.get()) != 0) throw ZipWriteError(zipPath, ArchiveError(za.get()));
    za.release(); // zip_close freed it
    return ReadSource(out.get(), zipPath);
}

QString EntryBaseName(const QString& entryName)
{
    const qsizetype cut =
        std::max(entryName.lastIndexOf(QLatin1Char('/')), entryName.lastIndexOf(QLatin1Char('\\')));
    return entryName.mid(cut + 1);
}

QStringList RestoreKeyZip(const SecretBytes& zip, const QString& keyDir, const QString& archiveName)
{
    // The library takes no bytes at all for an empty archive; a ZIP has at
    // least its end record, and nothing is what a cut-off file leaves.
    if (zip.empty()) throw Damaged(archiveName, kNotAZipReason);
    zip_error_t error;
    zip_error_init(&error);
    ZipSourcePtr source(zip_source_buffer_create(zip.data(), zip.size(), 0, &error));
    if (!source) throw Damaged(archiveName, ErrorText(&error));
    ZipPtr za(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!za) throw Damaged(archiveName, ErrorText(&error));
    source.release(); // the archive owns it now

    // Every name first: a name that cannot be restored stops the whole
    // restore before anything is written.
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    std::vector<Restore> entries;
    QStringList skipped;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(za.get(), index, ZIP_FL_ENC_GUESS);
        if (!name) throw Damaged(archiveName, ArchiveError(za.get()));
        const QString entryName = QString::fromUtf8(name);
        const QString base = EntryBaseName(entryName);
        if (base.isEmpty() || base == u'.' || base == QStringLiteral(".."))
            throw Damaged(archiveName, kUnrestorableEntryReason.arg(entryName));
        if (!IsKeyFileName(base)) {
            skipped << entryName;
            continue;
        }
        entries.push_back(
            {index, keyDir + base, keyDir + kPartPrefix + QString::number(i), EntryFacts(za.get(), index)});
    }

    std::size_t renamed = 0;
    try {
        SecretBytes piece(kCopyPiece);
        for (const Restore& entry : entries)
            WritePart(za.get(), entry, archiveName, piece);
        for (; renamed < entries.size(); ++renamed)
            durable::Rename(entries[renamed].part, entries[renamed].target);
        durable::FlushDirectory(keyDir);
    } catch (...) {
        // The temporaries hold plain keys: scrub what is left of them.
        for (std::size_t i = renamed; i < entries.size(); ++i) {
            try {
                durable::ScrubAndRemove(entries[i].part);
            } catch (const DeskError&) {
                // Left for the clean-up of the next sealing or unsealing.
            }
        }
        throw;
    }
    return skipped;
}

} // namespace desk
