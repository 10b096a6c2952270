#include "base/DurableFiles.h"

#include "base/DeskError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desk::durable {

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

int Lstat(const QString& path, struct stat& st)
{
    // A final link is not followed, so a dangling link still counts as existing, and
    // ScrubAndRemove sees the link rather than the file it names.
    return ::lstat(Native(path).constData(), &st) == 0 ? 0 : errno;
}

// A fresh name for a temporary beside files of folder: short whatever the
// target's length, so the folder takes it wherever it takes the target's.
QString PartName(const QString& folder)
{
    return folder + QStringLiteral("/.part-") + QString::number(QRandomGenerator::system()->generate64(), 36);
}

// Creates the temporary for a file of target's folder with the mode given;
// its descriptor in fd. Where the filesystem can, the temporary has no
// name (O_TMPFILE) until it is complete: a kill at any instant before then
// leaves nothing of what was written (a plain message, say) behind. Else a
// hidden name, part. Returns 0 or the errno of the failure.
int CreatePart(const QString& target, mode_t mode, QString& part, UniqueFd& fd)
{
    const QString folder = QFileInfo(target).absolutePath();
    return RunStep(Step::Create, target, [&] {
        part.clear();
        fd.Reset(fileio::OpenFile(folder, O_WRONLY | O_TMPFILE));
        if (!fd.IsOpen()) {
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
            for (;;) {
                part = PartName(folder);
                fd.Reset(fileio::OpenFile(part, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW));
                if (fd.IsOpen()) break;
                if (errno != EEXIST) return errno;
            }
        }
        // The umask may have narrowed the mode given to open; set it exactly.
        return ::fchmod(fd.Get(), mode) == 0 ? 0 : errno;
    });
}

// Links the unnamed file open as fd to name (which must not exist).
int LinkUnnamed(int fd, const QString& name)
{
    const QByteArray native = Native(name);
    if (::linkat(fd, "", AT_FDCWD, native.constData(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return errno;
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, native.constData(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

} // namespace

// A link the user made stays a link, and one to a name not there yet
// creates that name.
Replacement::Replacement(const QString& path, Links links, Sync sync)
    : path_(path),
      target_(links == Links::Follow ? fileio::FollowLinks(path) : QFileInfo(path).absoluteFilePath()),
      sync_(sync)
{
    // An existing file keeps its mode; in a name that is replaced rather
    // than followed, a second name of another file (a hard link) lends it
    // none.
    struct stat st;
    const bool keepsMode =
        Lstat(target_, st) == 0 && S_ISREG(st.st_mode) && (links == Links::Follow || st.st_nlink == 1);
    const mode_t mode = keepsMode ? st.st_mode & 07777 : 0600;
    if (const int error = CreatePart(target_, mode, part_, fd_)) Fail(error);
}

Replacement::~Replacement()
{
    // After the rename the temporary's name is no longer ours to delete.
    if (committed_) return;
    fd_.Close();
    if (!part_.isEmpty()) ::unlink(Native(part_).constData());
}

void Replacement::Fail(int error)
{
    // The temporary goes at once: a full disk gets its space back.
    fd_.Close();
    if (!part_.isEmpty()) ::unlink(Native(part_).constData());
    // An empty name tells the destructor that nothing is left to unlink.
    part_.clear();
    throw FileError("write", path_, error);
}

void Replacement::BeforeWrite()
{
    if (const int fault = RunStep(Step::Write, target_, [] { return 0; })) Fail(fault);
}

void Replacement::Wrote(std::size_t size)
{
    // Only a hint to the kernel: whatever it fails at, the flush at Commit
    // reports.
    if (sync_ == Sync::ToDisk)
        (void)::sync_file_range(fd_.Get(), written_, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
    written_ += static_cast<off_t>(size);
}

void Replacement::Write(const void* data, std::size_t size)
{
    if (const int error = RunWrite(fd_.Get(), data, size, target_)) Fail(error);
    Wrote(size);
}

void Replacement::Commit()
{
    if (sync_ == Sync::ToDisk)
        if (const int error = RunFlush(fd_.Get(), target_)) Fail(error);
    // An unnamed temporary lives only while a descriptor holds it: a second
    // one keeps it past the checked close until it has its name.
    const bool unnamed = part_.isEmpty();
    UniqueFd held;
    if (unnamed) {
        held.Reset(::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0));
        if (!held.IsOpen()) Fail(errno);
    }
    if (const int error = RunClose(fd_, target_)) Fail(error);
    // A new file takes its name in one step; an old one is replaced by a
    // rename from the name the complete temporary gets now.
    const int error = RunStep(Step::Rename, target_, [&] {
        if (unnamed) {
            if (const int linkError = NameTheTemporary(held.Get())) return linkError;
            held.Close();
        }
        if (part_.isEmpty()) return 0;
        return ::rename(Native(part_).constData(), Native(target_).constData()) == 0 ? 0 : errno;
    });
    if (error) Fail(error);
    part_.clear();
    // In place: what is left to fail is only the folder's flush.
    committed_ = true;
    if (sync_ == Sync::Checked) return;
    if (const int flushError = RunFlushDirectory(QFileInfo(target_).absolutePath()))
        throw FileError("write", path_, flushError);
}

int Replacement::NameTheTemporary(int fd)
{
    struct stat st;
    if (Lstat(target_, st) == ENOENT) {
        const int error = LinkUnnamed(fd, target_);
        if (error != EEXIST) return error;
    }
    for (;;) {
        part_ = PartName(QFileInfo(target_).absolutePath());
        const int error = LinkUnnamed(fd, part_);
        if (error != EEXIST) {
            if (error) part_.clear();
            return error;
        }
    }
}

void ReplaceFile(const QString& path, const void* data, std::size_t size, Links links, Sync sync)
{
    Replacement replacement(path, links, sync);
    replacement.Write(data, size);
    replacement.Commit();
}

void ReplaceFile(const QString& path, const QByteArray& bytes, Links links, Sync sync)
{
    ReplaceFile(path, bytes.constData(), static_cast<std::size_t>(bytes.size()), links, sync);
}

} // namespace desk::durable
