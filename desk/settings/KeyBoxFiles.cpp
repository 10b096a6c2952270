/*
 * Turns a key box's text into lines and keeps them in the box's file, whose folder is made on
 * writing when it is missing.
 */
#include "settings/KeyBoxFiles.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/ProgramDir.h"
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
    const QByteArray native = QFile::encodeName(dir);
    // Makes one level only, so the folder above must already exist. A folder that appeared since
    // the check above counts as success.
    if (::mkdir(native.constData(), 0700) != 0 && !QFileInfo(dir).isDir())
        throw DeskError(kCreateFolderErrorText.arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

QString KeyBoxFilePath(int index)
{
    return ProgramPath(workfile::kKeyBoxFiles.at(index));
}

QStringList KeyBoxLines(const QString& plainText)
{
    if (plainText.isEmpty()) return {};
    QStringList lines = plainText.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and "", and the last is dropped; "a\n\n" still keeps one empty
    // line after "a".
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList ReadKeyBoxFile(const QString& path)
{
    if (!QFileInfo::exists(path)) return {};
    return ReadLines(path);
}

void WriteKeyBoxFile(const QString& path, const QStringList& lines)
{
    EnsureKeyDirectory(QFileInfo(path).absolutePath());

    // No lines give empty contents, so a cleared box leaves an empty file.
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    durable::ReplaceFile(path, bytes);
}

} // namespace desk
