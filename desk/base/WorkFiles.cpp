#include "base/WorkFiles.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/ErrorTexts.h"
#include "base/FileIo.h"
#include "base/ProgramDir.h"
#include "base/WorkFileNames.h"

#include <QDir>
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

// Links followed to the name they end at, whether or not it exists; a
// chain too long for a real one stops where it is.
QString FollowLinks(const QString& path)
{
    QString name = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(name);
        if (!info.isSymLink()) break;
        name = info.symLinkTarget();
    }
    return name;
}

// The folder's canonical path and the name: one spelling of a name that
// need not exist yet.
QString CanonicalName(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + u'/' + info.fileName();
}

bool Stat(const QString& path, struct stat& st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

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
    if (const int fault = durable::detail::InjectedFault(durable::Step::Create, path))
        throw FileError("create", path, fault);
    // No link followed, no pipe waited on (O_NONBLOCK): whatever is there
    // is looked at through the descriptor before a byte is written.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK;
    // A name that is taken again between the removal and the creation (by
    // another program) is tried a few times, then reported.
    constexpr int kAttempts = 4;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        UniqueFd fd(fileio::OpenFile(path, attempt == 0 ? kFlags : kFlags | O_EXCL));
        if (fd.IsOpen()) {
            struct stat st {};
            if (::fstat(fd.Get(), &st) != 0) throw FileError("create", path, errno);
            if (IsOwnPlainFile(st)) {
                const int flags = ::fcntl(fd.Get(), F_GETFL);
                if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0 ||
                    ::ftruncate(fd.Get(), 0) != 0)
                    throw FileError("create", path, errno);
                return fd.Release();
            }
        } else if (errno != ELOOP && errno != ENXIO && errno != EEXIST) {
            // ELOOP: a link; ENXIO: a pipe no one reads, or a socket.
            throw FileError("create", path, errno);
        }
        fd.Close();
        RemoveInPlaceOf(path, "create");
    }
    throw FileError("create", path, EEXIST);
}

void MakeWayForOutput(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || IsOwnPlainFile(st)) return;
    RemoveInPlaceOf(path, "write");
}

QByteArray ReadWorkFile(const QString& path)
{
    // O_NONBLOCK: a named pipe is found out, not waited on.
    UniqueFd fd(fileio::OpenFile(path, O_RDONLY | O_NONBLOCK));
    if (!fd.IsOpen()) throw FileError("open", path, errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw FileError("read", path, errno);
    if (S_ISDIR(st.st_mode)) throw FileError("open", path, EISDIR);
    if (!S_ISREG(st.st_mode)) throw FileError("open", path, kNotRegularFileReason);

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

void WriteWorkFile(const QString& path, const QByteArray& bytes)
{
    UniqueFd fd(OpenWorkFileToWrite(path));
    durable::Write(fd.Get(), bytes.constData(), static_cast<std::size_t>(bytes.size()), path);
    durable::Close(fd, path);
}

void WriteCommandFile(const QString& path, const QString& line)
{
    durable::ReplaceFile(path, line.toUtf8(), durable::Links::Replace);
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
    source.fd.Reset(fileio::OpenFile(from, O_RDONLY));
    if (!source.fd.IsOpen()) throw FileError("open", from, errno);
    if (::fstat(source.fd.Get(), &source.st) != 0) throw FileError("read", from, errno);
    if (S_ISDIR(source.st.st_mode)) throw FileError("open", from, EISDIR);
    source.total = S_ISREG(source.st.st_mode) ? static_cast<qint64>(source.st.st_size) : 0;
}

// A work file created or truncated in place.
class WorkFileTarget {
public:
    explicit WorkFileTarget(const QString& path) : path_(path), fd_(OpenWorkFileToWrite(path)) {}
    int Fd() const { return fd_.Get(); }
    void BeforeWrite()
    {
        if (const int fault = durable::detail::InjectedFault(durable::Step::Write, path_))
            throw FileError("write", path_, fault);
    }
    void Write(const void* data, std::size_t size) { durable::Write(fd_.Get(), data, size, path_); }
    [[noreturn]] void Fail(int error) { throw FileError("write", path_, error); }
    void Commit() { durable::Close(fd_, path_); }

private:
    QString path_;
    UniqueFd fd_;
};

// Copies the whole source into target in pieces, then commits the target.
// Target is WorkFileTarget or durable::Replacement.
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

    WorkFileTarget target(to);
    CopyPieces(source, from, target, progress);
}

void CopyToChosenFile(const QString& from, const QString& to, const ByteProgress& progress)
{
    CopySource source;
    OpenCopySource(from, source);
    durable::Replacement target(to);
    CopyPieces(source, from, target, progress);
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the name is inside the key directory, however it is spelled
// (its folder, or one above it, is that folder), or is an existing file
// that is one of the key directory's files under another name (a hard
// link): every file there is a key, a key box's file or the key archive.
bool InKeyDirectory(const QString& chosen, bool exists, const struct stat& chosenStat)
{
    const QString keyDirPath = ProgramPath(workfile::kKeyDirectory);
    struct stat keyDir {};
    if (!Stat(keyDirPath, keyDir)) return false;
    const QString folder = QFileInfo(chosen).absolutePath();
    const QString canonical = QDir(folder).canonicalPath();
    QString up = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    for (;;) {
        struct stat st {};
        if (Stat(up, st) && SameFile(st, keyDir)) return true;
        const QString parent = QFileInfo(up).absolutePath();
        if (parent == up) break;
        up = parent;
    }
    if (!exists) return false;
    const QDir keys(keyDirPath);
    for (const QString& name : keys.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat st {};
        if (Stat(keys.filePath(name), st) && SameFile(st, chosenStat)) return true;
    }
    return false;
}

} // namespace

bool IsOwnFile(const QString& path)
{
    const QString chosen = FollowLinks(path);
    struct stat chosenStat {};
    const bool exists = Stat(chosen, chosenStat);
    const QString chosenName = CanonicalName(chosen);
    for (const QString& name : workfile::kOwnFiles) {
        const QString own = ProgramPath(name);
        struct stat ownStat {};
        if (exists) {
            if (Stat(own, ownStat) && SameFile(ownStat, chosenStat)) return true;
        } else if (CanonicalName(FollowLinks(own)) == chosenName) {
            return true;
        }
    }
    return InKeyDirectory(chosen, exists, chosenStat);
}

QStringList ReadLines(const QString& path)
{
    const QString text = QString::fromUtf8(ReadWorkFile(path));
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    // A last line without a line end still counts; a final line end adds none.
    if (start < size) lines.append(text.mid(start));
    return lines;
}

namespace {

QByteArray SavedLines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

} // namespace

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
