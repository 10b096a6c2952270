/*
 * Carries out file changes as steps that ask one process-wide fault hook before making their
 * system calls. The Run functions hand back 0 or an errno, for callers with their own clean-up;
 * the throwing functions turn that errno into a DeskError. Lookups such as Exists, LinkTarget and
 * ReadWhole change nothing and do not ask the hook. For a new file to survive a crash under its
 * final name, its data is flushed before Rename and the folder after it.
 */
#include "base/FileSteps.h"

#include "base/ErrorTexts.h"
#include "base/ScrubFile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace desk::durable {

namespace {

detail::FaultHook& Hook()
{
    static detail::FaultHook hook;
    return hook;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

int Lstat(const QString& path, struct stat& st)
{
    return ::lstat(Native(path).constData(), &st) == 0 ? 0 : errno;
}

// The result of a system call as the steps return it: 0 or its errno.
int Result(int rc)
{
    return rc == 0 ? 0 : errno;
}

} // namespace

void detail::SetFaultHook(FaultHook hook)
{
    Hook() = std::move(hook);
}

int detail::InjectedFault(Step step, const QString& path)
{
    // Steps of writer threads ask too: one question at a time.
    static std::recursive_mutex asking;
    // The lock is held while the hook runs; being recursive, it lets a hook run a step of its own
    // on the same thread without deadlock.
    const std::lock_guard lock(asking);
    return Hook() ? Hook()(step, path) : 0;
}

int RunWrite(int fd, const void* data, std::size_t size, const QString& path)
{
    const auto* bytes = static_cast<const char*>(data);
    if (const int fault = detail::InjectedFault(Step::Write, path)) {
        // The half rounds down: of 5 bytes 2 are written, of 1 byte none. The result is dropped
        // because the injected fault is what gets reported.
        fileio::WriteAll(fd, bytes, size / 2);
        return fault;
    }
    return fileio::WriteAll(fd, bytes, size);
}

int RunFlush(int fd, const QString& path)
{
    return RunStep(Step::Flush, path, [&] { return Result(::fsync(fd)); });
}

int RunClose(UniqueFd& fd, const QString& path)
{
    const int error = RunStep(Step::Close, path, [&] { return fd.Close(); });
    // An injected fault returns before the lambda runs, leaving the descriptor open; this call
    // releases it then, and does nothing after a real close.
    fd.Close();
    return error;
}

int RunFlushDirectory(const QString& dir)
{
    return RunStep(Step::FlushDirectory, dir, [&] {
        UniqueFd fd(fileio::OpenFile(dir, O_RDONLY | O_DIRECTORY));
        // The errno is taken into the result before fd's destructor closes the folder, so that
        // close cannot overwrite it.
        return !fd.IsOpen() || ::fsync(fd.Get()) != 0 ? errno : 0;
    });
}

int CreateNew(const QString& path, mode_t mode)
{
    UniqueFd fd;
    CheckedStep(Step::Create, path, "create", [&] {
        fd.Reset(fileio::OpenFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW));
        if (!fd.IsOpen()) return errno;
        // The umask may have narrowed the mode given to open; set it exactly.
        if (::fchmod(fd.Get(), mode) == 0) return 0;
        // Saved first because the close and the unlink may change errno. The name is removed since
        // the caller gets no descriptor for it, and a second attempt would otherwise fail with
        // EEXIST.
        const int error = errno;
        fd.Close();
        ::unlink(Native(path).constData());
        return error;
    });
    return fd.Release();
}

void Write(int fd, const void* data, std::size_t size, const QString& path)
{
    if (const int error = RunWrite(fd, data, size, path)) throw FileError("write", path, error);
}

void Flush(int fd, const QString& path)
{
    if (const int error = RunFlush(fd, path)) throw FileError("flush", path, error);
}

void Close(UniqueFd& fd, const QString& path)
{
    if (const int error = RunClose(fd, path)) throw FileError("write", path, error);
}

void SetFacts(int fd, const FileFacts& facts, const QString& path)
{
    CheckedStep(Step::SetMode, path, "write", [&] {
        if (::fchmod(fd, facts.mode) != 0) return errno;
        // The access time is left alone and the modification time is set in whole seconds. Call
        // this after the last write, since a later write would move the modification time again.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {facts.modified, 0}};
        return Result(::futimens(fd, times));
    });
}

void Rename(const QString& from, const QString& to)
{
    // The hook is asked about the old name only, so a test that picks a rename by path must match
    // from.
    const int error = RunStep(Step::Rename, from, [&] {
        return Result(::rename(Native(from).constData(), Native(to).constData()));
    });
    if (error) throw DeskError(kRenameErrorText.arg(from, to, qt_error_string(error)));
}

void FlushDirectory(const QString& dir)
{
    if (const int error = RunFlushDirectory(dir))
        throw DeskError(kFlushFolderErrorText.arg(dir, qt_error_string(error)));
}

void Remove(const QString& path)
{
    // Counting ENOENT as success lets a clean-up run twice, or over names that were never created.
    CheckedStep(Step::Remove, path, "delete",
                [&] { return ::unlink(Native(path).constData()) != 0 && errno != ENOENT ? errno : 0; });
}

void SetMode(const QString& path, mode_t mode)
{
    CheckedStep(Step::SetMode, path, "write",
                [&] { return Result(::chmod(Native(path).constData(), mode)); });
}

void MakeDirectory(const QString& path, mode_t mode)
{
    CheckedStep(Step::MakeDirectory, path, "create", [&] {
        if (::mkdir(Native(path).constData(), mode) != 0) return errno;
        // The umask may have narrowed the mode; set it exactly.
        return Result(::chmod(Native(path).constData(), mode));
    });
}

void MakeLink(const QString& target, const QString& path)
{
    CheckedStep(Step::MakeLink, path, "create",
                [&] { return Result(::symlink(Native(target).constData(), Native(path).constData())); });
}

QString LinkTarget(const QString& path)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(Native(path).constData(), target, sizeof target);
    // readlink adds no terminator and cuts a long target silently, so a result that fills the
    // buffer may be incomplete and is treated like a failure.
    if (n <= 0 || std::size_t(n) >= sizeof target) return QString();
    return QFile::decodeName(QByteArray(target, n));
}

bool Exists(const QString& path)
{
    struct stat st;
    // A link whose target is missing still counts as existing, because lstat looks at the link
    // itself.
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
        CheckedStep(Step::Scrub, path, "write", [&] {
            ScrubFile(path);
            return 0;
        });
    }
    // Reached only if nothing above threw: a regular file whose scrub failed keeps its name, so
    // its content is not left on disk without one. A link comes straight here and its target is
    // untouched.
    Remove(path);
}

SecretBytes ReadWhole(const QString& path, FileFacts* facts)
{
    // A link as the last part of path makes the open fail. The checks below use fstat on this
    // descriptor, so they describe the file actually read even if the name is replaced meanwhile.
    UniqueFd fd(fileio::OpenFile(path, O_RDONLY | O_NOFOLLOW));
    if (!fd.IsOpen()) throw FileError("open", path, errno);
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) throw FileError("read", path, errno);
    if (!S_ISREG(st.st_mode)) throw FileError("read", path, kNotRegularFileReason);
    if (facts) *facts = FileFacts{st.st_mode & 07777, st.st_mtim.tv_sec};
    // The size is fixed here. If it was 100 and the file shrinks to 60, the read stops early and
    // the check below throws; if it grows to 120, the first 100 bytes are returned.
    SecretBytes bytes(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    if (const int error = fileio::ReadFull(fd.Get(), bytes.data(), bytes.size(), &done))
        throw FileError("read", path, error);
    if (done < bytes.size()) throw FileError("read", path, kShrankWhileReadReason);
    return bytes;
}

} // namespace desk::durable
