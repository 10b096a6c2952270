#include "base/DurableFiles.h"

#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/ScrubFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

int Lstat(const QString& path, struct stat& st)
{
    return ::lstat(Native(path).constData(), &st) == 0 ? 0 : errno;
}

using detail::InjectedFault;

// A fresh name for a temporary beside files of folder: short whatever the
// target's length, so the folder takes it wherever it takes the target's.
QString PartName(const QString& folder)
{
    return folder + QStringLiteral("/.part-") + QString::number(QRandomGenerator::system()->generate64(), 36);
}

// Creates the temporary for a file of target's folder with the mode given;
// its descriptor in *fd. Where the filesystem can, the temporary has no
// name (O_TMPFILE) until it is complete: a kill at any instant before then
// leaves nothing of what was written (a plain message, say) behind. Else a
// hidden name, part. Returns 0 or the errno of the failure.
int CreatePart(const QString& target, mode_t mode, QString& part, int* fd)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (const int fault = InjectedFault(Step::Create, target)) return fault;
    part.clear();
    *fd = fileio::OpenFile(folder, O_WRONLY | O_TMPFILE);
    if (*fd < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        for (;;) {
            part = PartName(folder);
            *fd = fileio::OpenFile(part, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
            if (*fd >= 0) break;
            if (errno != EEXIST) return errno;
        }
    }
    // The umask may have narrowed the mode given to open; set it exactly.
    if (::fchmod(*fd, mode) != 0) return errno;
    return 0;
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

void detail::SetFaultHook(FaultHook hook)
{
    Hook() = std::move(hook);
}

int detail::InjectedFault(Step step, const QString& path)
{
    return Hook() ? Hook()(step, path) : 0;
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
    if (const int fault = InjectedFault(Step::Close, path)) {
        fd.Close();
        throw FileError("write", path, fault);
    }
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

// A link the user made stays a link, and one to a name not there yet
// creates that name.
Replacement::Replacement(const QString& path, Links links)
    : path_(path),
      target_(links == Links::Follow ? fileio::FollowLinks(path) : QFileInfo(path).absoluteFilePath())
{
    // An existing file keeps its mode; in a name that is replaced rather
    // than followed, a second name of another file (a hard link) lends it
    // none.
    struct stat st;
    const bool keepsMode =
        Lstat(target_, st) == 0 && S_ISREG(st.st_mode) && (links == Links::Follow || st.st_nlink == 1);
    const mode_t mode = keepsMode ? st.st_mode & 07777 : 0600;
    int rawFd = -1;
    const int error = CreatePart(target_, mode, part_, &rawFd);
    fd_.Reset(rawFd);
    if (error) Fail(error);
}

Replacement::~Replacement()
{
    if (committed_) return;
    fd_.Close();
    if (!part_.isEmpty()) ::unlink(Native(part_).constData());
}

void Replacement::Fail(int error)
{
    // The temporary goes at once: a full disk gets its space back.
    fd_.Close();
    if (!part_.isEmpty()) ::unlink(Native(part_).constData());
    part_.clear();
    throw FileError("write", path_, error);
}

void Replacement::BeforeWrite()
{
    if (const int fault = InjectedFault(Step::Write, target_)) Fail(fault);
}

void Replacement::Write(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    if (const int fault = InjectedFault(Step::Write, target_)) {
        fileio::WriteAll(fd_.Get(), bytes, size / 2);
        Fail(fault);
    }
    if (const int error = fileio::WriteAll(fd_.Get(), bytes, size)) Fail(error);
}

void Replacement::Commit()
{
    int error = InjectedFault(Step::Flush, target_);
    if (!error && ::fsync(fd_.Get()) != 0) error = errno;
    if (!error) error = InjectedFault(Step::Close, target_);
    if (!error) error = InjectedFault(Step::Rename, target_);
    // A new file takes its name in one step; an old one is replaced by a
    // rename from the name the complete temporary gets now.
    const bool unnamed = part_.isEmpty();
    if (!error && unnamed) error = NameTheTemporary();
    if (!error) error = fd_.Close();
    if (!error && !part_.isEmpty() && ::rename(Native(part_).constData(), Native(target_).constData()) != 0)
        error = errno;
    if (error) Fail(error);
    part_.clear();
    // In place: what is left to fail is only the folder's flush.
    committed_ = true;
    const QString dir = QFileInfo(target_).absolutePath();
    error = InjectedFault(Step::FlushDirectory, dir);
    if (!error) {
        UniqueFd dirFd(fileio::OpenFile(dir, O_RDONLY | O_DIRECTORY));
        if (!dirFd.IsOpen() || ::fsync(dirFd.Get()) != 0) error = errno;
    }
    if (error) throw FileError("write", path_, error);
}

int Replacement::NameTheTemporary()
{
    struct stat st;
    if (Lstat(target_, st) == ENOENT) {
        const int error = LinkUnnamed(fd_.Get(), target_);
        if (error != EEXIST) return error;
    }
    for (;;) {
        part_ = PartName(QFileInfo(target_).absolutePath());
        const int error = LinkUnnamed(fd_.Get(), part_);
        if (error != EEXIST) {
            if (error) part_.clear();
            return error;
        }
    }
}

void ReplaceFile(const QString& path, const void* data, std::size_t size, Links links)
{
    Replacement replacement(path, links);
    replacement.Write(data, size);
    replacement.Commit();
}

void ReplaceFile(const QString& path, const QByteArray& bytes, Links links)
{
    ReplaceFile(path, bytes.constData(), static_cast<std::size_t>(bytes.size()), links);
}

} // namespace desk::durable
