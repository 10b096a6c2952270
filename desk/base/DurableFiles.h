// The file steps of the key archive and of the per-user program directory,
// each one done so that its order on disk is known: files and folders
// created new with their mode, links, whole writes, flushes of a file and
// of its folder, renames, removals and mode changes, and the scrub of a
// file before it is removed. Links are never followed, but by IsDirectory.
//
// Every step that changes the disk first asks the fault seam, so a test can
// make any single write, flush, rename or removal fail and check what the
// sequences leave behind.
#pragma once

#include "base/FileIo.h"
#include "base/SecretBytes.h"

#include <QString>

#include <cstddef>
#include <ctime>
#include <functional>
#include <sys/types.h>

namespace desk::durable {

using fileio::UniqueFd;

enum class Step {
    Create,
    Write,
    Flush,
    Rename,
    FlushDirectory,
    Remove,
    SetMode,
    Scrub,
    MakeDirectory,
    MakeLink
};

// What a file's status says about it, as read when the file was opened.
struct FileFacts {
    mode_t mode = 0; // permission bits
    std::time_t modified = 0;
};

// Creates a new file for writing with the given permission bits (O_EXCL: an
// existing file or link of that name is an error) and returns its
// descriptor, for a UniqueFd to own. Throws DeskError.
int CreateNew(const QString& path, mode_t mode);
// Writes all bytes. Throws DeskError naming the file.
void Write(int fd, const void* data, std::size_t size, const QString& path);
// Puts the file's data on disk (fsync). Throws DeskError.
void Flush(int fd, const QString& path);
// Closes and reports a failed close. Throws DeskError.
void Close(UniqueFd& fd, const QString& path);
// Permission bits and modification time of an open file. Throws DeskError.
void SetFacts(int fd, const FileFacts& facts, const QString& path);

// rename(2) within one folder: the target is replaced in one step.
void Rename(const QString& from, const QString& to);
// Puts the folder's entries (renames, new names) on disk. Throws DeskError.
void FlushDirectory(const QString& dir);
// Removes the name; a name that is already gone is no error.
void Remove(const QString& path);
void SetMode(const QString& path, mode_t mode);
// Creates a folder with exactly these permission bits; an existing name is
// an error. Throws DeskError naming the folder.
void MakeDirectory(const QString& path, mode_t mode);
// Creates a symbolic link at path that points to target; an existing name
// is an error. Throws DeskError naming the link.
void MakeLink(const QString& target, const QString& path);
// Where a symbolic link points; empty when path is no link.
QString LinkTarget(const QString& path);

// True when the name exists (of any kind; links are not followed).
bool Exists(const QString& path);
// True when the name is a regular file (links are not followed).
bool IsRegularFile(const QString& path);
// True when the name is a folder, or a link to one.
bool IsDirectory(const QString& path);

// Scrubs a regular file (made writable for its owner only first) with three
// passes and removes it; any other kind of entry of that name (a link) is
// only removed, a folder is left alone, a missing name is no error.
void ScrubAndRemove(const QString& path);

// The whole content of a regular file, not following a link. Throws
// DeskError naming the file.
SecretBytes ReadWhole(const QString& path, FileFacts* facts = nullptr);

namespace detail {
// Asked before each step; returns 0 to let it run or the errno it fails with.
// A failed write puts half of its bytes on disk first, as a full disk does.
using FaultHook = std::function<int(Step step, const QString& path)>;
void SetFaultHook(FaultHook hook);
} // namespace detail

} // namespace desk::durable
