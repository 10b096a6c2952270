// Work files and command files in the program directory: whole reads,
// whole writes, one-line command files, sizes, copies in pieces.
// Files the front end creates get mode 0600. Every create, write and close
// goes through the checked steps of FileSteps.h and their fault seam.
//
// A work file is written only when it is a regular file of this user's
// with no other name: a link (to a document of the user's), a named pipe,
// a socket or a second name of another file (a hard link) in its place is
// removed, never written through nor waited on, and a folder there is an
// error naming the file.
#pragma once

#include "base/ByteProgress.h"
#include "base/FileIo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace desk {

// Opens the work file for writing from length 0 and returns its
// descriptor, for a UniqueFd to own: an existing regular file of this
// user's with one name keeps its mode, anything else of that name but a
// folder is removed and the file created new with mode 0600. Throws
// DeskError naming the file.
int OpenWorkFileToWrite(const QString& path);

// A work file written from length 0 (OpenWorkFileToWrite) in pieces:
// each write and the close go through the fault seam and throw DeskError
// naming the file.
class WorkFileWriter {
public:
    explicit WorkFileWriter(const QString& path);

    // The descriptor, for pieces that the kernel copies (copy_file_range);
    // BeforeWrite comes before each of them.
    int Fd() const { return fd_.Get(); }
    // The fault seam's say on the next piece written through Fd().
    void BeforeWrite();
    // Pieces written through Fd() need nothing more: work files are not
    // flushed to disk.
    void Wrote(std::size_t) {}
    void Write(const void* data, std::size_t size);
    // A piece written through Fd() failed with error.
    [[noreturn]] void Fail(int error);
    // Closes the file, checked.
    void Commit();

private:
    QString path_;
    fileio::UniqueFd fd_;
};

// Before a command line's redirection writes the work file (the shell
// follows links and waits on a pipe): anything but a regular file of this
// user's with one name is removed there. A missing name stays missing, a
// folder stays (the redirection fails on it). Throws DeskError naming the
// file when it cannot be removed.
void MakeWayForOutput(const QString& path);

// The whole file, bytes as they are. Throws DeskError naming the file when it
// cannot be opened or read ("Unable to open file \"<path>\": <reason>").
// A link is followed: reading through it changes nothing.
QByteArray ReadWorkFile(const QString& path);

// Creates or truncates the file (mode 0600 when created) and writes all bytes.
// Throws DeskError on failure.
void WriteWorkFile(const QString& path, const QByteArray& bytes);

// Replaces the file by the line exactly, with no line end (0600 when
// created), through durable::ReplaceFile with Sync::Checked (every write and
// the close checked, no flush to disk): the file is the old command or the
// whole new one, never part of one. A link in its place is replaced, its
// target left alone. Throws DeskError naming the file when it
// cannot be written; the caller then runs nothing, as the file holds an
// older command.
void WriteCommandFile(const QString& path, const QString& line);

// Size in bytes as a signed 64-bit number; -1 when it cannot be opened or
// is no regular file (a link is not followed, a pipe not waited on).
qint64 WorkFileSize(const QString& path);

// Byte copy of any size in pieces (never whole in memory); the target is
// created or truncated with mode 0600. Throws DeskError on failure.
// progress hears of each piece.
void CopyWorkFile(const QString& from, const QString& to, const ByteProgress& progress = {});

// The same copy onto a file the user chose to save to, through
// durable::Replacement: the old file stays whole until the copy is
// complete and on disk, an existing file keeps its mode, a link's target
// is written. Throws DeskError naming the file; nothing of the copy is
// then left behind.
void CopyToChosenFile(const QString& from, const QString& to, const ByteProgress& progress = {});

// The file's lines (SplitLines: a line ends at LF, CR LF or CR). Throws
// DeskError.
QStringList ReadLines(const QString& path);

// The lines by the saving rule (SavedLines, TextLines.h). Creates or
// truncates the file (0600 when created). Throws DeskError.
void SaveLines(const QString& path, const QStringList& lines);
// SaveLines onto a file the user chose, through durable::Replacement as
// CopyToChosenFile.
void SaveLinesToChosenFile(const QString& path, const QStringList& lines);

} // namespace desk
