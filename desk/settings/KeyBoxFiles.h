// The key boxes' files .UserKeys/UserPeer1.txt to UserPeer5.txt: one file
// line per box line, lines ended by CR LF. Written through
// durable::ReplaceFile, so a failed write leaves the old file whole and is
// an error naming the file.
#pragma once

#include <QString>
#include <QStringList>

namespace desk {

// The main window shows five key boxes, box n kept in UserPeer<n+1>.txt.
constexpr int kKeyBoxCount = 5;

// ProgramDir() + ".UserKeys/UserPeer<n>.txt" for index 0..4.
QString KeyBoxFilePath(int index);

// The box's lines as a text field holds them: an empty last line (the text
// ends in a line end) is not a line of its own.
QStringList KeyBoxLines(const QString& plainText);

// The file's lines; a missing file gives none (a plain key directory may
// lack the files). Throws DeskError when the file exists but cannot be read.
QStringList ReadKeyBoxFile(const QString& path);

// Writes the lines, each followed by CR LF. Creates the key directory (0700)
// when missing; a new file gets mode 0600, an existing one keeps its mode.
// Throws DeskError ("Unable to write file ...") on failure; the old file is
// then as it was.
void WriteKeyBoxFile(const QString& path, const QStringList& lines);

} // namespace desk
