#include "settings/KeyBoxFiles.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/ProgramDir.h"
#include "base/TextLines.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "settings/SettingsTexts.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace desk {

namespace {

void EnsureKeyDirectory(const QString& dir)
{
    if (QFileInfo(dir).isDir()) return;
    // A folder made meanwhile (by another instance) is as good as made here.
    const int error = durable::RunStep(durable::Step::MakeDirectory, dir, [&] {
        return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || QFileInfo(dir).isDir() ? 0 : errno;
    });
    if (error) throw DeskError(kCreateFolderErrorText.arg(dir, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

QString KeyBoxFilePath(int index)
{
    return ProgramPath(workfile::kKeyBoxFiles.at(index));
}

QStringList KeyBoxLines(const QString& plainText)
{
    return FieldLines(plainText);
}

QStringList ReadKeyBoxFile(const QString& path)
{
    if (!QFileInfo::exists(path)) return {};
    return ReadLines(path);
}

void WriteKeyBoxFile(const QString& path, const QStringList& lines)
{
    EnsureKeyDirectory(QFileInfo(path).absolutePath());
    durable::ReplaceFile(path, EndedLines(lines));
}

} // namespace desk
