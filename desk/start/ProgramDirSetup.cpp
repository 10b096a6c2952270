#include "start/ProgramDirSetup.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/ProgramFiles.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "start/StartTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace desk {

namespace {

// The per-user folder's name under the data home: the front end's.
const QString& kUserFolderName = programfile::kDesk;
// Under HOME when XDG_DATA_HOME gives none.
const QString kDefaultDataHome = QStringLiteral(".local/share");
// A link is made under this suffix and renamed into place, so a failed or
// interrupted start never leaves a half-made name (which a later start,
// making only what is missing, would keep). Files go through
// durable::ReplaceFile for the same reason.
const QString kPartSuffix = QStringLiteral(".part");

// Only the user reads the folder and its files: they hold keys and
// messages.
constexpr mode_t kFolderMode = 0700;

QString WithSlash(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

QString WithoutSlash(const QString& dir)
{
    return dir.size() > 1 && dir.endsWith(u'/') ? dir.chopped(1) : dir;
}

// A path from the environment as the file names of the program hold it.
// The names are UTF-8 throughout: bytes that are not would be read as
// another folder (each replaced by U+FFFD), so they are refused instead.
QString DecodedPath(const char* variable, const QByteArray& bytes)
{
    const QString path = QFile::decodeName(bytes);
    if (QFile::encodeName(path) != bytes)
        throw DeskError(kPathNotUtf8Text.arg(QString::fromLatin1(variable), path));
    return path;
}

// HOME when it is absolute, else the password database's entry.
QString HomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/')) return DecodedPath("HOME", home);
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return QString();
    return DecodedPath("HOME", QByteArray(found->pw_dir));
}

// Creates dir and the missing folders above it, each 0700 as the XDG base
// directory rules ask of the folders they name.
void MakeFolders(const QString& dir)
{
    QStringList missing;
    for (QString path = QDir::cleanPath(dir); !durable::Exists(path); path = QFileInfo(path).path())
        missing.prepend(path);
    for (const QString& folder : missing)
        durable::MakeDirectory(folder, kFolderMode);
    if (!durable::LinkTarget(WithoutSlash(dir)).isEmpty())
        throw DeskError(kOwnFolderIsLinkText.arg(WithoutSlash(dir)));
    if (!durable::IsDirectory(dir)) throw FileError("create", WithoutSlash(dir), ENOTDIR);
}

// The folder holds the user's keys and the programs the user runs: it must
// be a folder (not a link to one) of the user's, which only the user may
// read or change. Looser modes are tightened; a missing folder is no error
// when it may be missing (the tool makes the key folder). Checked on the
// open folder, never through a name that a link could redirect.
void KeepOwnFolder(const QString& dir, bool mayBeMissing)
{
    const QString path = WithoutSlash(dir);
    const QByteArray name = QFile::encodeName(path);
    fileio::UniqueFd fd(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        if (error == ENOENT && mayBeMissing) return;
        struct stat st {};
        if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            throw DeskError(kOwnFolderIsLinkText.arg(path));
        throw FileError("open", path, error);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw FileError("open", path, errno);
    if (st.st_uid != ::geteuid()) throw DeskError(kOwnFolderIsForeignText.arg(path));
    if ((st.st_mode & 07777) != kFolderMode && ::fchmod(fd.Get(), kFolderMode) != 0)
        throw FileError("change the mode of", path, errno);
}

void RemoveLeftover(const QString& part) noexcept
{
    try {
        durable::Remove(part);
    } catch (const DeskError&) {
        // The error that led here is the one to report.
    }
}

// A shipped file copied in whole or not at all (the replacement's
// temporary, removed on failure; a new file is 0600).
void CopyFile(const QString& from, const QString& to)
{
    durable::ReplaceFile(to, ReadWorkFile(from));
}

// Copies what from holds and to lacks, folders included; what to holds
// stays as it is.
void CopyMissing(const QString& from, const QString& to)
{
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString target = to + entry.fileName();
        if (entry.isDir()) {
            if (!durable::Exists(target)) durable::MakeDirectory(target, kFolderMode);
            CopyMissing(WithSlash(entry.filePath()), WithSlash(target));
        } else if (!durable::Exists(target)) {
            CopyFile(entry.filePath(), target);
        }
    }
}

// The program a command file runs by this name is always the
// installation's: anything else in its place (a file, a link elsewhere) is
// replaced, as it would run with the user's keys at hand.
void LinkProgram(const QString& target, const QString& link)
{
    if (durable::LinkTarget(link) == target) return;
    const QString part = link + kPartSuffix;
    durable::Remove(part);
    try {
        durable::MakeLink(target, part);
        durable::Rename(part, link);
    } catch (const DeskError&) {
        RemoveLeftover(part);
        throw;
    }
}

} // namespace

QString ShippedDataFromPrograms()
{
    return QStringLiteral(SEAL_SHIPPED_DATA_FROM_PROGRAMS);
}

QStringList LinkedPrograms()
{
    // The command lines' name, the console program's own file it names in
    // every copy, the help page's launcher.
    return {programfile::kToolCommand, programfile::kTool, programfile::kHelpLauncher};
}

ProgramLayout DetectProgramLayout(const QString& programFiles)
{
    ProgramLayout layout;
    layout.programFiles = WithSlash(programFiles);
    const QString shipped = WithSlash(QDir::cleanPath(layout.programFiles + ShippedDataFromPrograms()));
    if (!durable::Exists(layout.programFiles + workfile::kListCommand) &&
        QFileInfo(shipped + workfile::kListCommand).isFile()) {
        layout.kind = ProgramKind::Installed;
        layout.shippedData = shipped;
    }
    return layout;
}

QString UserProgramDir(const QString& xdgDataHome, const QString& home)
{
    QString dataHome;
    if (QDir::isAbsolutePath(xdgDataHome))
        dataHome = xdgDataHome;
    else if (QDir::isAbsolutePath(home))
        dataHome = WithSlash(home) + kDefaultDataHome;
    else
        return QString();
    return WithSlash(QDir::cleanPath(WithSlash(dataHome) + kUserFolderName));
}

QString ChooseProgramDir(const ProgramLayout& layout, const QString& xdgDataHome, const QString& home)
{
    if (layout.kind == ProgramKind::Portable) return layout.programFiles;
    return UserProgramDir(xdgDataHome, home);
}

void PrepareUserProgramDir(const ProgramLayout& layout, const QString& dir)
{
    const QString folder = WithSlash(dir);
    MakeFolders(folder);
    KeepOwnFolder(folder, false);
    KeepOwnFolder(folder + workfile::kKeyDirectory, true);
    CopyMissing(layout.shippedData, folder);
    for (const QString& program : LinkedPrograms())
        LinkProgram(layout.programFiles + program, folder + program);
}

QString UserFilesFolder(const ProgramLayout& layout, const QString& programDir)
{
    if (layout.kind == ProgramKind::Portable) return programDir;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

QString PrepareProgramDir(const QString& programFiles)
{
    const ProgramLayout layout = DetectProgramLayout(programFiles);
    if (layout.kind == ProgramKind::Portable) return layout.programFiles;
    // XDG_DATA_HOME when it is absolute, else HOME; the one not used may
    // hold any bytes.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString dir = dataHome.startsWith('/')
                            ? ChooseProgramDir(layout, DecodedPath("XDG_DATA_HOME", dataHome), QString())
                            : ChooseProgramDir(layout, QString(), HomeFolder());
    if (dir.isEmpty()) throw DeskError(kNoHomeFolderText);
    PrepareUserProgramDir(layout, dir);
    const QByteArray line = kUserProgramDirLine.arg(WithoutSlash(dir)).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    return dir;
}

} // namespace desk
