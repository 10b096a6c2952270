// The checked POSIX steps of the front end's files: each step that changes
// the disk first asks the fault seam, then runs, and a failure of either is
// reported naming the file. The steps whose order on disk is known live
// here: files and folders created new with their mode, links, whole
// writes, flushes of a file and of its folder, renames, removals and mode
// changes, and the scrub of a file before it is removed (the key
// archive's and the per-user program directory's steps; links are never
// followed there, but by IsDirectory). Every writer of the front end (the
// durable replacement, the work files, the key archive, the settings) runs
// its steps through RunStep or CheckedStep, so a test can make any single
// create, write, flush, close, rename or removal fail and check what is
// left behind.
#pragma once

#include "base/DeskError.h"
#include "base/FileIo.h"
#include "base/SecretBytes.h"

#include <QString>

#include <cstddef>
#include <ctime>
#include <functional>
#include <sys/types.h>
#include <utility>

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
    Close,
    MakeDirectory,
    MakeLink
};

namespace detail {
// Asked before each step; returns 0 to let it run or the errno it fails with.
// A failed write puts half of its bytes on disk first, as a full disk does.
// path is the file the step is for; the steps on a replacement's temporary
// name the file it replaces.
using FaultHook = std::function<int(Step step, const QString& path)>;
void SetFaultHook(FaultHook hook);
// What the hook answers for a step (0 without a hook). Only the steps of
// this file ask it (RunStep, RunWrite); steps of several threads ask it one
// at a time.
int InjectedFault(Step step, const QString& path);
} // namespace detail

// One step: the fault seam is asked once for (step, path) and, unless it
// fails the step, run() does it and returns 0 or the errno of its failure.
// Returns 0 or the errno of the failure, the seam's or the step's.
template <typename Run> int RunStep(Step step, const QString& path, Run&& run)
{
    if (const int fault = detail::InjectedFault(step, path)) return fault;
    return run();
}

// RunStep, a failure thrown as DeskError "Unable to <verb> file "<path>"".
template <typename Run> void CheckedStep(Step step, const QString& path, const char* verb, Run&& run)
{
    if (const int error = RunStep(step, path, std::forward<Run>(run))) throw FileError(verb, path, error);
}

// The write step on an open file: all bytes, or on a fault from the seam
// half of them first, as a full disk leaves them. Returns 0 or the errno.
int RunWrite(int fd, const void* data, std::size_t size, const QString& path);
// The flush step (fsync). Returns 0 or the errno.
int RunFlush(int fd, const QString& path);
// The close step: the descriptor is closed either way. Returns 0 or the
// errno.
int RunClose(UniqueFd& fd, const QString& path);
// The folder's flush step (its entries on disk). Returns 0 or the errno.
int RunFlushDirectory(const QString& dir);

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

// A file created new (CreateNew) and written through the checked steps:
// the key archive's files. Nothing is removed on a failure; the caller's
// clean-up knows the names.
class NewFile {
public:
    NewFile(const QString& path, mode_t mode) : path_(path), fd_(CreateNew(path, mode)) {}

    void Write(const void* data, std::size_t size) { durable::Write(fd_.Get(), data, size, path_); }
    void SetFacts(const FileFacts& facts) { durable::SetFacts(fd_.Get(), facts, path_); }
    void Flush() { durable::Flush(fd_.Get(), path_); }
    // Closes the file, checked.
    void Commit() { durable::Close(fd_, path_); }

private:
    QString path_;
    UniqueFd fd_;
};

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

} // namespace desk::durable
