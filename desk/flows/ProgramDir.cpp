/*
 * Keeps the program's directory in one string that ends in a slash, so paths are built by plain
 * concatenation. The directory is worked out on first use unless it was set before.
 */
#include "flows/ProgramDir.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace desk {

namespace {

QString g_programDir;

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
    if (g_programDir.isEmpty()) g_programDir = DefaultProgramDir();
    return g_programDir;
}

void SetProgramDir(const QString& dir)
{
    // An empty dir drops the stored value, and the next ProgramDir call works out the default
    // again.
    g_programDir = dir.isEmpty() ? QString() : WithSlash(dir);
}

QString ProgramPath(const QString& relative)
{
    return ProgramDir() + relative;
}

} // namespace desk
