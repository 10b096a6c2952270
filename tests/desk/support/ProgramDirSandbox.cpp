/*
 * Swaps process-wide state (program directory, pause scale, XDG_RUNTIME_DIR) for a test's own
 * values while the object lives. The constructor saves the old scale and variable before replacing
 * them, and the destructor puts them back and deletes the folder. Keys are made by writing a
 * command file and running it, and read back through a listing snapshot. Since sandboxes share
 * that state, the members that run the tool or take a listing call Use() first.
 */
#include "ProgramDirSandbox.h"

#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "base/ProgramFiles.h"
#include "base/Runner.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "keys/CommandLines.h"
#include "keys/KeyListSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <ftw.h>
#include <stdexcept>
#include <sys/stat.h>

namespace desktest {

namespace {

void Check(bool holds, const QString& what)
{
    if (!holds) throw std::runtime_error("program directory sandbox: " + what.toStdString());
}

int MakeFolderRemovable(const char* path, const struct stat* st, int kind, struct FTW*)
{
    // FTW_DNR marks a folder the walk could not read; it gets the owner's bits too, so that the
    // removing walk can enter it. Existing bits stay: 0555 becomes 0755.
    if (kind == FTW_D || kind == FTW_DNR) ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
    return 0;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    // Any other value would end the walk and leave the remaining entries behind.
    return 0;
}

} // namespace

ProgramDirSandbox::ProgramDirSandbox()
{
    Check(root_.isValid(), QStringLiteral("no temporary folder: ") + root_.errorString());
    root_.setAutoRemove(false);
    dir_ = root_.path() + QStringLiteral("/Program Dir Schl\u00FCssel/");
    Check(QDir().mkpath(dir_ + QStringLiteral("System")), QStringLiteral("cannot create ") + dir_);
    Check(QDir().mkpath(RuntimeDir()) &&
              QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
          QStringLiteral("cannot create ") + RuntimeDir());

    oldPauseScale_ = desk::PauseScale();
    // qgetenv gives an empty value for an unset variable as well as for an empty one, so this flag
    // decides between setting and unsetting at the end.
    hadRuntimeDir_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    oldRuntimeDir_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(RuntimeDir()));
    desk::SetPauseScale(0.0);
    Use();
}

ProgramDirSandbox::~ProgramDirSandbox()
{
    // A sandbox B made after A has saved A's runtime folder and a scale of 0, so ending A first
    // would let B restore those. An older sandbox is not made current here; that takes its own
    // Use().
    if (desk::ProgramDir() == dir_) desk::SetProgramDir(QString());
    desk::SetPauseScale(oldPauseScale_);
    if (hadRuntimeDir_)
        qputenv("XDG_RUNTIME_DIR", oldRuntimeDir_);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    // Removed here, by the bytes of the names: neither folders a test made
    // read-only nor names that are not UTF-8 may leave the folder behind.
    const QByteArray root = QFile::encodeName(root_.path());
    ::nftw(root.constData(), MakeFolderRemovable, 16, FTW_PHYS);
    ::nftw(root.constData(), RemoveEntry, 16, FTW_PHYS | FTW_DEPTH);
}

QString ProgramDirSandbox::RuntimeDir() const
{
    return root_.path() + QStringLiteral("/runtime");
}

void ProgramDirSandbox::Use() const
{
    desk::SetProgramDir(dir_);
}

void ProgramDirSandbox::WriteFile(const QString& relative, const QByteArray& bytes) const
{
    const QString path = Path(relative);
    Check(QDir().mkpath(QFileInfo(path).absolutePath()),
          QStringLiteral("cannot create the folder of ") + path);
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
          QStringLiteral("cannot write ") + path);
}

QByteArray ProgramDirSandbox::ReadFile(const QString& relative) const
{
    QFile file(Path(relative));
    Check(file.open(QIODevice::ReadOnly), QStringLiteral("cannot read ") + file.fileName());
    return file.readAll();
}

void ProgramDirSandbox::InstallTool() const
{
    using namespace desk::programfile;
    Check(QFile::link(QStringLiteral(SEALTOOL_PATH), Path(kTool)), QStringLiteral("cannot link ") + kTool);
    // The target is given without Path(), so the link resolves beside itself.
    Check(QFile::link(kTool, Path(kToolCommand)), QStringLiteral("cannot link ") + kToolCommand);
    WriteFile(desk::workfile::kListCommand, (kToolCommand + " list >" + desk::workfile::kListKeys).toUtf8());
}

void ProgramDirSandbox::CreateIdentity(const QString& name)
{
    Use();
    const auto line = desk::CreateCommandLine(name);
    // A refused name stops here, before a command file is written.
    Check(line.has_value(), QStringLiteral("not a key name: ") + name);
    const QString commandFile = Path(desk::workfile::kCreateCommand);
    desk::WriteCommandFile(commandFile, *line);
    Check(desk::RunHidden(commandFile) == 0, QStringLiteral("sealtool did not create ") + name);
}

void ProgramDirSandbox::AddPeer(const QString& name, const QString& publicKey)
{
    Use();
    const auto line = desk::AddPeerCommandLine(name, publicKey);
    Check(line.has_value(), QStringLiteral("not a peer: ") + name + u' ' + publicKey);
    const QString commandFile = Path(desk::workfile::kAddPeerCommand);
    desk::WriteCommandFile(commandFile, *line);
    Check(desk::RunHidden(commandFile) == 0, QStringLiteral("sealtool did not add ") + name);
}

QString ProgramDirSandbox::PublicKey(const QString& name)
{
    Use();
    const desk::KeyListing snapshot = desk::TakeKeyListSnapshot();
    for (const desk::KeyRow& row : snapshot.KeyRows())
        if (row.name == name) return row.publicKey;
    Check(false, QStringLiteral("no key ") + name + QStringLiteral(" in ") + dir_);
    return QString();
}

void ProgramDirSandbox::TakePublicKey(ProgramDirSandbox& from, const QString& name)
{
    // The argument is evaluated first and makes the other sandbox current; AddPeer then switches
    // back, so this one is the program directory afterwards.
    AddPeer(name, from.PublicKey(name));
}

void ProgramDirSandbox::RecordToolCalls()
{
    using namespace desk::programfile;
    const QString tool = Path(kToolCommand);
    // The link has to go first: WriteFile truncates an existing name, and through the link that
    // would overwrite the real tool.
    Check(QFile::remove(tool),
          QStringLiteral("no ") + kToolCommand + QStringLiteral(" to replace in ") + dir_);
    // "$*" joins the arguments with spaces for the log, while "$@" passes them on unchanged, and
    // exec gives the caller the tool's own exit status. calls.log is relative, so the script must
    // run in the program directory for ToolCalls to find it.
    WriteFile(kToolCommand,
              "#!/bin/sh\nprintf '%s\\n' \"$*\" >>calls.log\nexec " + kTool.toUtf8() + " \"$@\"\n");
    Check(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
          QStringLiteral("cannot make ") + tool + QStringLiteral(" executable"));
}

QStringList ProgramDirSandbox::ToolCalls() const
{
    QFile log(Path(QStringLiteral("calls.log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    // Skipping empty parts drops the piece after the last newline, and also the blank line of a
    // run without arguments.
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace desktest
