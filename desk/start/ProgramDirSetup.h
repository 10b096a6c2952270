// Which program directory a run uses, and the per-user one made ready.
//
// A portable copy (a writable folder: the build tree's, one on a stick) is
// its own program directory: the folder of the running sealdesk. An
// installed copy keeps its programs in <prefix>/lib/sealdesk and its
// shipped data, read-only, in <prefix>/share/sealdesk; each user's keys,
// settings and work files live in the user's own program directory,
// $XDG_DATA_HOME/sealdesk, which the first start creates and fills.
//
// The rule that tells them apart looks at the disk, not at a name: the copy
// is installed when the folder of the running sealdesk holds no
// System/xlist.bat and the shipped data's folder, found from there as
// install/CMakeLists.txt lays it out (../../share/sealdesk), holds one.
// Everything else is portable.
#pragma once

#include <QString>
#include <QStringList>

namespace desk {

enum class ProgramKind { Portable, Installed };

struct ProgramLayout {
    ProgramKind kind = ProgramKind::Portable;
    // The folder of the running sealdesk, ending in "/".
    QString programFiles;
    // Installed: the shipped data's folder, ending in "/"; else empty.
    QString shippedData;
};

// The shipped data's folder as seen from the installed program files'
// ("../../share/sealdesk" in the standard layout).
QString ShippedDataFromPrograms();

// The programs the command files call by name, linked from the per-user
// program directory into the installation.
QStringList LinkedPrograms();

// Tells the layout of the copy whose sealdesk lies in programFiles.
ProgramLayout DetectProgramLayout(const QString& programFiles);

// The per-user program directory, ending in "/": <xdgDataHome>/sealdesk/
// when xdgDataHome is absolute (empty or relative values are ignored, as
// the XDG base directory rules say), else <home>/.local/share/sealdesk/.
// Empty when home is not absolute either.
QString UserProgramDir(const QString& xdgDataHome, const QString& home);

// The program directory of a run, ending in "/": the program files' folder
// of a portable copy, the per-user one of an installed copy (empty when
// there is none, see UserProgramDir).
QString ChooseProgramDir(const ProgramLayout& layout, const QString& xdgDataHome, const QString& home);

// Makes the per-user program directory dir of an installed copy ready:
// creates it (and missing folders above it) with mode 0700; refuses it when
// it, or its .UserKeys, is a link or a folder of another user, and tightens
// either to 0700 when its mode is looser; copies each shipped file that is
// not there yet (mode 0600; a file the user has, even a changed one, is
// kept); and links each of LinkedPrograms() to the installation's,
// replacing whatever else holds the name (a link elsewhere, a file). Throws
// DeskError naming the folder, file or link that could not be made or was
// refused; what was made stays.
void PrepareUserProgramDir(const ProgramLayout& layout, const QString& dir);

// The folder the file choosers open in: a portable copy's program
// directory, where its user keeps files; for an installed copy, whose
// program directory is a hidden folder of work files, the user's documents
// folder when there is one, else the home folder.
QString UserFilesFolder(const ProgramLayout& layout, const QString& programDir);

// The program directory of this run, ready for use: for an installed copy
// the per-user one, prepared and named on standard error. Throws DeskError,
// also when the environment names the folder in bytes that are not UTF-8.
QString PrepareProgramDir(const QString& programFiles);

} // namespace desk
