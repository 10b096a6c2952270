// The file steps whose order on disk is known: files and folders created
// new with their mode, links, whole writes, flushes of a file and of its
// folder, renames, removals and mode changes, and the scrub of a file before
// it is removed (the key archive's and the per-user program directory's
// steps; links are never followed there, but by IsDirectory), and the
// replacement of a whole file that a failure leaves whole (key boxes,
// settings, command files, files the user saves to).
//
// Every step of the front end's file layer that changes the disk first asks
// the fault seam (these steps, and the work files' creates, writes and
// closes), so a test can make any single create, write, flush, close,
// rename or removal fail and check what is left behind.
#pragma once

#include "base/FileIo.h"
#include "base/SecretBytes.h"

#include <QByteArray>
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
    Close,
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

// What a replacement does with a link of the name it replaces.
enum class Links {
    Follow,  // the file it names is replaced (a file the user keeps elsewhere)
    Replace, // the link itself is replaced by the file (a work or command file)
};

// Replaces the file's content by bytes so that the old content stays whole
// until the new one is on disk: a temporary file in the same folder is
// written, every write, the flush and the close checked, flushed to disk
// (fsync), renamed over the file and the folder flushed. On any failure the
// temporary is removed, the old file is as it was, and DeskError says
// "Unable to write file" naming path. A new file gets mode 0600, an
// existing one keeps its mode; a link is followed to the file it names
// unless links says Replace. The temporary's name is short (".part-" and a
// random suffix), so every name the folder takes can be replaced.
void ReplaceFile(const QString& path, const void* data, std::size_t size, Links links = Links::Follow);
void ReplaceFile(const QString& path, const QByteArray& bytes, Links links = Links::Follow);

// The steps of ReplaceFile for content that comes in pieces and is never
// held whole (a file the user chose to save to, of any size): the
// temporary is made beside the file (a link followed) with the file's mode
// (0600 for a new one), written piece by piece, and Commit flushes it,
// closes it, renames it over the file and flushes the folder. Any failure,
// or a Replacement dropped before Commit, removes the temporary and leaves
// the file as it was; each failure throws DeskError "Unable to write file"
// naming the path given.
class Replacement {
public:
    explicit Replacement(const QString& path, Links links = Links::Follow);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // The temporary's descriptor, for pieces that the kernel copies
    // (copy_file_range); BeforeWrite comes before each of them.
    int Fd() const { return fd_.Get(); }
    // The fault seam's say on the next piece written through Fd().
    void BeforeWrite();
    // Writes all bytes to the temporary.
    void Write(const void* data, std::size_t size);
    // A piece written through Fd() failed with error: the temporary goes,
    // and DeskError names the file.
    [[noreturn]] void Fail(int error);
    void Commit();

private:
    QString path_;   // as given; errors name it
    QString target_; // the file replaced
    QString part_;   // the temporary's name; empty while it has none
    UniqueFd fd_;
    bool committed_ = false;

    // Gives the unnamed temporary the target's name (a new file) or a
    // temporary name beside it. Returns 0 or the errno of the failure.
    int NameTheTemporary();
};

namespace detail {
// Asked before each step; returns 0 to let it run or the errno it fails with.
// A failed write puts half of its bytes on disk first, as a full disk does.
// path is the file the step is for; the steps on a replacement's temporary
// name the file it replaces.
using FaultHook = std::function<int(Step step, const QString& path)>;
void SetFaultHook(FaultHook hook);
// What the hook answers for a step (0 without a hook): the other file steps
// of base ask it through here.
int InjectedFault(Step step, const QString& path);
} // namespace detail

} // namespace desk::durable
