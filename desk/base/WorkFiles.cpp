#include "base/WorkFiles.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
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

} // namespace

QByteArray ReadWorkFile(const QString& path)
{
    UniqueFd fd(fileio::OpenFile(path, O_RDONLY));
    if (!fd.IsOpen()) throw FileError("open", path, errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw FileError("read", path, errno);
    if (S_ISDIR(st.st_mode)) throw FileError("open", path, EISDIR);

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
    UniqueFd fd(durable::CreateOrTruncate(path));
    durable::Write(fd.Get(), bytes.constData(), static_cast<std::size_t>(bytes.size()), path);
    durable::Close(fd, path);
}

void WriteCommandFile(const QString& path, const QString& line)
{
    durable::ReplaceFile(path, line.toUtf8());
}

qint64 WorkFileSize(const QString& path)
{
    // O_NONBLOCK: a named pipe in place of a work file must not hang the window.
    UniqueFd fd(fileio::OpenFile(path, O_RDONLY | O_NONBLOCK));
    if (!fd.IsOpen()) return -1;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<qint64>(st.st_size);
}

void CopyWorkFile(const QString& from, const QString& to, const ByteProgress& progress)
{
    UniqueFd source(fileio::OpenFile(from, O_RDONLY));
    if (!source.IsOpen()) throw FileError("open", from, errno);
    struct stat sourceStat {};
    if (::fstat(source.Get(), &sourceStat) != 0) throw FileError("read", from, errno);
    if (S_ISDIR(sourceStat.st_mode)) throw FileError("open", from, EISDIR);
    const qint64 total = S_ISREG(sourceStat.st_mode) ? static_cast<qint64>(sourceStat.st_size) : 0;

    // A copy onto itself would truncate the source before reading it; the
    // content is already where it should be.
    struct stat targetStat {};
    if (::stat(QFile::encodeName(to).constData(), &targetStat) == 0 &&
        targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
        return;

    UniqueFd target(durable::CreateOrTruncate(to));

    qint64 done = 0;
    // Between regular files the kernel copies without a trip through this
    // process; anything else (or a kernel that refuses) takes the loop below.
    bool inKernel = S_ISREG(sourceStat.st_mode);
    while (inKernel) {
        if (const int fault = durable::detail::InjectedFault(durable::Step::Write, to))
            throw FileError("write", to, fault);
        const ssize_t n = ::copy_file_range(source.Get(), nullptr, target.Get(), nullptr, kKernelPiece, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (done > 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
                throw FileError("write", to, errno);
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
        if (progress) progress(done, total);
    }
    if (!inKernel) {
        std::vector<char> buffer(kCopyPiece);
        for (;;) {
            const ssize_t n = fileio::ReadSome(source.Get(), buffer.data(), buffer.size());
            if (n < 0) throw FileError("read", from, errno);
            if (n == 0) break;
            durable::Write(target.Get(), buffer.data(), static_cast<std::size_t>(n), to);
            done += n;
            if (progress) progress(done, total);
        }
        // The pieces may have held a plain message.
        sodium_memzero(buffer.data(), buffer.size());
    }
    durable::Close(target, to);
}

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
            if (Stat(own, ownStat) && ownStat.st_dev == chosenStat.st_dev &&
                ownStat.st_ino == chosenStat.st_ino)
                return true;
        } else if (CanonicalName(FollowLinks(own)) == chosenName) {
            return true;
        }
    }
    return false;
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

void SaveLines(const QString& path, const QStringList& lines)
{
    WriteWorkFile(path, lines.join(QStringLiteral("\r\n")).toUtf8());
}

} // namespace desk
