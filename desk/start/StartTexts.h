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

} // namespace desk
