// The texts of start-up, shown before or instead of the main window; each
// stated once.
#pragma once

#include <QString>

namespace desk {

// %1 the program's name in capitals.
inline const QString kSecondInstanceText =
    QStringLiteral("You can only have one instance of [%1] running at a time.");
// %1 the lock file, %2 the system's reason.
inline const QString kLockUnavailableText =
    QStringLiteral("Unable to open the lock file \"%1\" that keeps this program to one instance: %2");
// %1 the program directory.
inline const QString kCannotEnterProgramDirText =
    QStringLiteral("Unable to enter the program folder \"%1\".");
inline const char kNoDisplayText[] =
    "sealdesk: no graphical display; set DISPLAY or start it from a desktop session\n";
inline const char kWaylandOnlyText[] =
    "sealdesk: running on Wayland: Send and Retrieve need X11 and are unavailable\n";
// An installed copy's per-user program directory, said on standard error;
// %1 the folder.
inline const QString kUserProgramDirLine = QStringLiteral("sealdesk: program directory %1");
inline const QString kNoHomeFolderText =
    QStringLiteral("Unable to find the folder for your files: neither HOME nor XDG_DATA_HOME is an "
                   "absolute path.");
// The per-user program directory, or its key folder, refused; %1 the folder.
inline const QString kOwnFolderIsLinkText =
    QStringLiteral("The folder \"%1\" is a link, not a folder of your own: it is not used for your files.");
inline const QString kOwnFolderIsForeignText =
    QStringLiteral("The folder \"%1\" belongs to another user: it is not used for your files.");
// %1 the variable, %2 its value as far as it can be shown.
inline const QString kPathNotUtf8Text =
    QStringLiteral("Unable to use the folder %1 names, \"%2\": its name is not UTF-8, which the names "
                   "of this program's files must be.");

} // namespace desk
