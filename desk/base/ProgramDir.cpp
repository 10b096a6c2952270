/*
 * Keeps two folders as text ending in a slash, so paths are built by plain appending. An empty
 * string means not set: the program directory is then worked out and kept, while the chooser
 * folder falls back to it at each call.
 */
#include "base/ProgramDir.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace desk {

namespace {

QString gProgramDir;
QString gFileChooserFolder;

QString WithSlash(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

QString DefaultProgramDir()
{
    if (QCoreApplication::instance() != nullptr) return WithSlash(QCoreApplication::applicationDirPath());
    // Before the application object exists: the folder of the running file.
    return WithSlash(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath());
}

} // namespace

QString ProgramDir()
{
    if (gProgramDir.isEmpty()) gProgramDir = DefaultProgramDir();
    return gProgramDir;
}

void SetProgramDir(const QString& dir)
{
    // Empty drops the kept value, so the next ProgramDir() works out the default again.
    gProgramDir = dir.isEmpty() ? QString() : WithSlash(dir);
}

QString ProgramPath(const QString& relative)
{
    return ProgramDir() + relative;
}

QString FileChooserFolder()
{
    return gFileChooserFolder.isEmpty() ? ProgramDir() : gFileChooserFolder;
}

void SetFileChooserFolder(const QString& folder)
{
    gFileChooserFolder = folder.isEmpty() ? QString() : WithSlash(folder);
}

} // namespace desk
