#include "base/WorkFiles.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/FileIo.h"
#include "base/TextLines.h"
#include "base/WorkFileNames.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace desk {

using fileio::UniqueFd;

namespace {

// Pieces for copies: large enough that a multi-MiB file takes few calls,
// small enough that nothing of size is ever held whole.
constexpr std::size_t kCopyPiece = 256 * 1024;
// Pieces of a copy done by the kernel: progress is heard after each.
constexpr std::size_t kKernelPiece = 8 * 1024 * 1024;

// A work file that may be written in place: a regular file of this user's
// that is no other file's second name.
bool IsOwnPlainFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
}

// Removes what holds the name of a work file in place of one (a link, a
// pipe, a socket, a hard link, another user's file): the name itself goes,
// never what it points to. A folder stays and is an error naming path.
void RemoveInPlaceOf(const QString& path, const char* action)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT) return;
        throw FileError(action, path, errno);
    }
    if (S_ISDIR(st.st_mode)) throw FileError(action, path, EISDIR);
    durable::Remove(path);
}

} // namespace

int OpenWorkFileToWrite(const QString& path)
{
    // No link followed, no pipe waited on (O_NONBLOCK): whatever is there
    // is looked at through the descriptor before a byte is written.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK;
    // A name that is taken again between the removal and the creation (by
    // another program) is tried a few times, then reported.
    constexpr int kAttempts = 4;
    UniqueFd fd;
    durable::CheckedStep(durable::Step::Create, path, "create", [&] {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            fd.Reset(fileio::OpenFile(path, attempt == 0 ? kFlags : kFlags | O_EXCL));
            if (fd.IsOpen()) {
                struct stat st {};
                if (::fstat(fd.Get(), &st) != 0) return errno;
                if (IsOwnPlainFile(st)) {
                    const int flags = ::fcntl(fd.Get(), F_GETFL);
                    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0 ||
                        ::ftruncate(fd.Get(), 0) != 0)
                        return errno;
                    return 0;
                }
            } else if (errno != ELOOP && errno != ENXIO && errno != EEXIST) {
                // ELOOP: a link; ENXIO: a pipe no one reads, or a socket.
                return errno;
            }
            fd.Close();
            RemoveInPlaceOf(path, "create");
        }
        return EEXIST;
    });
    return fd.Release();
}

void MakeWayForOutput(const QString& path)
{
    struct stat st {};
    // A folder stays: the redirection fails on it, and the run with it.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || IsOwnPlainFile(st) || S_ISDIR(st.st_mode))
        return;
    durable::Remove(path);
}

QByteArray ReadWorkFile(const QString& path)
{
    struct stat st {};
    UniqueFd fd(fileio::OpenToRead(path, &st));

    QByteArray bytes;
    if (st.st_size > 0) bytes.reserve(static_cast<qsizetype>(st.st_size));
    // Read to the end rather than trusting the size: the file may grow or
    // shrink while it is read, and some files report no size at all.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = fileio::ReadSome(fd.Get(), buffer, sizeof buffer);
        if (n < 0) throw FileError("read", path, errno);
        if (n == 0) break;
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return bytes;
}

WorkFileWriter::WorkFileWriter(const QString& path) : path_(path), fd_(OpenWorkFileToWrite(path)) {}

void WorkFileWriter::BeforeWrite()
{
    if (const int fault = durable::RunStep(durable::Step::Write, path_, [] { return 0; })) Fail(fault);
}

void WorkFileWriter::Write(const void* data, std::size_t size)
{
    durable::Write(fd_.Get(), data, size, path_);
}

void WorkFileWriter::Fail(int error)
{
    throw FileError("write", path_, error);
}

void WorkFileWriter::Commit()
{
    durable::Close(fd_, path_);
}

void WriteWorkFile(const QString& path, const QByteArray& bytes)
{
    WorkFileWriter file(path);
    file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    file.Commit();
}

void WriteCommandFile(const QString& path, const QString& line)
{
    // Written anew before every run and scrubbed at the close: checked,
    // not flushed to disk.
    durable::ReplaceFile(path, line.toUtf8(), durable::Links::Replace, durable::Sync::Checked);
}

qint64 WorkFileSize(const QString& path)
{
    // O_NONBLOCK: a named pipe in place of a work file must not hang the window.
    UniqueFd fd(fileio::OpenFile(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
    if (!fd.IsOpen()) return -1;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<qint64>(st.st_size);
}

namespace {

// The file a copy reads: open, no folder, its size when it has one.
struct CopySource {
    UniqueFd fd;
    struct stat st {};
    qint64 total = 0;
};

void OpenCopySource(const QString& from, CopySource& source)
{
    source.fd.Reset(fileio::OpenToRead(from, &source.st));
    source.total = S_ISREG(source.st.st_mode) ? static_cast<qint64>(source.st.st_size) : 0;
}

// Copies the whole source into target in pieces, then commits the target.
// Target is WorkFileWriter or durable::Replacement.
template <typename Target>
void CopyPieces(CopySource& source, const QString& from, Target& target, const ByteProgress& progress)
{
    qint64 done = 0;
    // Between regular files the kernel copies without a trip through this
    // process; anything else (or a kernel that refuses) takes the loop below.
    bool inKernel = S_ISREG(source.st.st_mode);
    while (inKernel) {
        target.BeforeWrite();
        const ssize_t n = ::copy_file_range(source.fd.Get(), nullptr, target.Fd(), nullptr, kKernelPiece, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (done > 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
                target.Fail(errno);
            inKernel = false;
            break;
        }
        if (n == 0) {
            // Files that report no size (as in /proc) give nothing here but
            // may still be read.
            if (done == 0) inKernel = false;
            break;
        }
        target.Wrote(static_cast<std::size_t>(n));
        done += n;
        if (progress) progress(done, source.total);
    }
    if (!inKernel) {
        std::vector<char> buffer(kCopyPiece);
        for (;;) {
            const ssize_t n = fileio::ReadSome(source.fd.Get(), buffer.data(), buffer.size());
            if (n < 0) throw FileError("read", from, errno);
            if (n == 0) break;
            target.Write(buffer.data(), static_cast<std::size_t>(n));
            done += n;
            if (progress) progress(done, source.total);
        }
        // The pieces may have held a plain message.
        sodium_memzero(buffer.data(), buffer.size());
    }
    target.Commit();
}

} // namespace

void CopyWorkFile(const QString& from, const QString& to, const ByteProgress& progress)
{
    CopySource source;
    OpenCopySource(from, source);

    // A copy onto itself would truncate the source before reading it; the
    // content is already where it should be.
    struct stat targetStat {};
    if (::lstat(QFile::encodeName(to).constData(), &targetStat) == 0 &&
        targetStat.st_dev == source.st.st_dev && targetStat.st_ino == source.st.st_ino)
        return;

    WorkFileWriter target(to);
    CopyPieces(source, from, target, progress);
}

void CopyToChosenFile(const QString& from, const QString& to, const ByteProgress& progress)
{
    CopySource source;
    OpenCopySource(from, source);
    durable::Replacement target(to);
    CopyPieces(source, from, target, progress);
}

QStringList ReadLines(const QString& path)
{
    return SplitLines(QString::fromUtf8(ReadWorkFile(path)));
}

void SaveLines(const QString& path, const QStringList& lines)
{
    WriteWorkFile(path, SavedLines(lines));
}

void SaveLinesToChosenFile(const QString& path, const QStringList& lines)
{
    const QByteArray bytes = SavedLines(lines);
    durable::Replacement target(path);
    target.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    target.Commit();
}

} // namespace desk
