// The durable replacement of a whole file: a failure or a kill leaves the
// old file whole (key boxes, settings, files the user saves to). Its steps
// are the checked steps of FileSteps.h, through the fault seam there. The
// command files, rewritten before every use, take the same steps but are
// not forced to disk (Sync::Checked).
#pragma once

#include "base/FileSteps.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace desk::durable {

// What a replacement does with a link of the name it replaces.
enum class Links {
    Follow,  // the file it names is replaced (a file the user keeps elsewhere)
    Replace, // the link itself is replaced by the file (a work or command file)
};

// Whether a replacement is put on disk before it counts as done.
enum class Sync {
    ToDisk,  // the file and its folder flushed (fsync): a crash keeps it
    Checked, // every write and the close checked, nothing flushed: a scratch
             // file that is written anew before every use (a command file)
};

// Replaces the file's content by bytes so that the old content stays whole
// until the new one is on disk: a temporary file in the same folder is
// written, every write, the flush and the close checked, flushed to disk
// (fsync), renamed over the file and the folder flushed. On any failure the
// temporary is removed, the old file is as it was, and DeskError says
// "Unable to write file" naming path. A new file gets mode 0600, an
// existing one keeps its mode; a link is followed to the file it names
// unless links says Replace. The temporary's name is short (".part-" and a
// random suffix), so every name the folder takes can be replaced. With
// Sync::Checked neither the temporary nor the folder is flushed: the file
// is still the old one or the whole new one, never part of one.
void ReplaceFile(const QString& path, const void* data, std::size_t size, Links links = Links::Follow,
                 Sync sync = Sync::ToDisk);
void ReplaceFile(const QString& path, const QByteArray& bytes, Links links = Links::Follow,
                 Sync sync = Sync::ToDisk);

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
    explicit Replacement(const QString& path, Links links = Links::Follow, Sync sync = Sync::ToDisk);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // The temporary's descriptor, for pieces that the kernel copies
    // (copy_file_range); BeforeWrite comes before each of them.
    int Fd() const { return fd_.Get(); }
    // The fault seam's say on the next piece written through Fd().
    void BeforeWrite();
    // size more bytes were written through Fd(): a file flushed at Commit
    // starts them on their way to the disk now, so the flush waits less.
    void Wrote(std::size_t size);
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
    Sync sync_;
    off_t written_ = 0; // bytes in the temporary so far
    bool committed_ = false;

    // Gives the unnamed temporary the target's name (a new file) or a
    // temporary name beside it; fd holds it open. Returns 0 or the errno of
    // the failure.
    int NameTheTemporary(int fd);
};

} // namespace desk::durable
