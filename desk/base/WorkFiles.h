// Work files and command files in the program directory: whole reads,
// whole writes, one-line command files, sizes, copies in pieces.
// Files the front end creates get mode 0600.
#pragma once

#include "base/ByteProgress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace desk {

// The whole file, bytes as they are. Throws DeskError naming the file when it
// cannot be opened or read ("Unable to open file \"<path>\": <reason>").
QByteArray ReadWorkFile(const QString& path);

// Creates or truncates the file (mode 0600 when created) and writes all bytes.
// Throws DeskError on failure.
void WriteWorkFile(const QString& path, const QByteArray& bytes);

// Creates or truncates the file (0600) and writes the line exactly, with no
// line end. Returns false on any failure; nothing is shown.
bool WriteCommandFile(const QString& path, const QString& line);

// Size in bytes as a signed 64-bit number; -1 when it cannot be opened.
qint64 WorkFileSize(const QString& path);

// Byte copy of any size in pieces (never whole in memory); the target is
// created or truncated with mode 0600. Throws DeskError on failure.
// progress hears of each piece.
void CopyWorkFile(const QString& from, const QString& to, const ByteProgress& progress = {});

// The file's lines; a line ends at LF, CR LF or CR. Throws DeskError.
QStringList ReadLines(const QString& path);

// The saving rule wherever lines are saved to a file: the lines in order,
// UTF-8, separated by CR LF, no line end after the last (so an empty last
// line leaves a final CR LF). Creates or truncates the file (0600 when
// created). Throws DeskError.
void SaveLines(const QString& path, const QStringList& lines);

} // namespace desk
