#include "base/DurableFiles.h"

#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/ScrubFile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desk::durable {

namespace {

detail::FaultHook& Hook()
{
    static detail::FaultHook hook;
    return hook;
}

int InjectedFault(Step step, const QString& path)
{
    return Hook() ? Hook()(step, path) : 0;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

int Lstat(const QString& path, struct stat& st)
{
    return ::lstat(Native(path).constData(), &st) == 0 ? 0 : errno;
}

} // namespace

void detail::SetFaultHook(FaultHook hook)
{
    Hook() = std::move(hook);
}

int CreateNew(const QString& path, mode_t mode)
{
    if (const int fault = InjectedFault(Step::Create, path)) throw FileError("create", path, fault);
    const int fd = fileio::OpenFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd < 0) throw FileError("create", path, errno);
    // The umask may have narrowed the mode given to open; set it exactly.
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(Native(path).constData());
        throw FileError("create", path, error);
    }
    return fd;
}

void Write(int fd, const void* data, std::size_t size, const QString& path)
{
    const auto* bytes = static_cast<const char*>(data);
    if (const int fault = InjectedFault(Step::Write, path)) {
        fileio::WriteAll(fd, bytes, size / 2);
        throw FileError("write", path, fault);
    }
    if (const int error = fileio::WriteAll(fd, bytes, size)) throw FileError("write", path, error);
}

void Flush(int fd, const QString& path)
{
    if (const int fault = InjectedFault(Step::Flush, path)) throw FileError("flush", path, fault);
    if (::fsync(fd) != 0) throw FileError("flush", path, errno);
}

void Close(UniqueFd& fd, const QString& path)
{
    if (const int error = fd.Close()) throw FileError("write", path, error);
}

void SetFacts(int fd, const FileFacts& facts, const QString& path)
{
    if (const int fault = InjectedFault(Step::SetMode, path)) throw FileError("write", path, fault);
    if (::fchmod(fd, facts.mode) != 0) throw FileError("write", path, errno);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {facts.modified, 0}};
    if (::futimens(fd, times) != 0) throw FileError("write", path, errno);
}

void Rename(const QString& from, const QString& to)
{
    int error = InjectedFault(Step::Rename, from);
    if (!error && ::rename(Native(from).constData(), Native(to).constData()) != 0) error = errno;
    if (error) throw DeskError(kRenameErrorText.arg(from, to, qt_error_string(error)));
}

void FlushDirectory(const QString& dir)
{
    int error = InjectedFault(Step::FlushDirectory, dir);
    if (!error) {
        UniqueFd fd(fileio::OpenFile(dir, O_RDONLY | O_DIRECTORY));
        if (!fd.IsOpen() || ::fsync(fd.Get()) != 0) error = errno;
    }
    if (error) throw DeskError(kFlushFolderErrorText.arg(dir, qt_error_string(error)));
}

void Remove(const QString& path)
{
    int error = InjectedFault(Step::Remove, path);
    if (!error && ::unlink(Native(path).constData()) != 0 && errno != ENOENT) error = errno;
    if (error) throw FileError("delete", path, error);
}

void SetMode(const QString& path, mode_t mode)
{
    int error = InjectedFault(Step::SetMode, path);
    if (!error && ::chmod(Native(path).constData(), mode) != 0) error = errno;
    if (error) throw FileError("write", path, error);
}

void MakeDirectory(const QString& path, mode_t mode)
{
    int error = InjectedFault(Step::MakeDirectory, path);
    if (!error && ::mkdir(Native(path).constData(), mode) != 0) error = errno;
    // The umask may have narrowed the mode; set it exactly.
    if (!error && ::chmod(Native(path).constData(), mode) != 0) error = errno;
    if (error) throw FileError("create", path, error);
}

void MakeLink(const QString& target, const QString& path)
{
    int error = InjectedFault(Step::MakeLink, path);
    if (!error && ::symlink(Native(target).constData(), Native(path).constData()) != 0) error = errno;
    if (error) throw FileError("create", path, error);
}

QString LinkTarget(const QString& path)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(Native(path).constData(), target, sizeof target);
    if (n <= 0 || std::size_t(n) >= sizeof target) return QString();
    return QFile::decodeName(QByteArray(target, n));
}

bool Exists(const QString& path)
{
    struct stat st;
    return Lstat(path, st) == 0;
}

bool IsRegularFile(const QString& path)
{
    struct stat st;
    return Lstat(path, st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const QString& path)
{
    struct stat st;
    return ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ScrubAndRemove(const QString& path)
{
    struct stat st;
    if (const int error = Lstat(path, st)) {
        if (error == ENOENT) return;
        throw FileError("open", path, error);
    }
    if (S_ISDIR(st.st_mode)) return;
    if (S_ISREG(st.st_mode)) {
        // Key files are read-only for their owner: writable first, and for
        // nobody else while they are overwritten.
        if ((st.st_mode & 07777) != 0600) SetMode(path, 0600);
        if (const int fault = InjectedFault(Step::Scrub, path)) throw FileError("write", path, fault);
        ScrubFile(path);
    }
    Remove(path);
}

SecretBytes ReadWhole(const QString& path, FileFacts* facts)
{
    UniqueFd fd(fileio::OpenFile(path, O_RDONLY | O_NOFOLLOW));
    if (!fd.IsOpen()) throw FileError("open", path, errno);
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) throw FileError("read", path, errno);
    if (!S_ISREG(st.st_mode)) throw FileError("read", path, kNotRegularFileReason);
    if (facts) *facts = FileFacts{st.st_mode & 07777, st.st_mtim.tv_sec};
    SecretBytes bytes(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    if (const int error = fileio::ReadFull(fd.Get(), bytes.data(), bytes.size(), &done))
        throw FileError("read", path, error);
    if (done < bytes.size()) throw FileError("read", path, kShrankWhileReadReason);
    return bytes;
}

} // namespace desk::durable
