// Names of the programs in the program directory, relative to it: the
// console program under its own name and under the name the command lines
// call it by, the front end, and the help page's launcher. A file the user
// saves to must never be one of them (it would replace the program).
#pragma once

#include <QString>
#include <QStringList>

namespace desk::programfile {

// The console program's own file.
inline const QString kTool = QStringLiteral("sealtool");
// The name every command line calls the console program by.
inline const QString kToolCommand = QStringLiteral("sealtool.exe");
// The front end.
inline const QString kDesk = QStringLiteral("sealdesk");
// The launcher that opens the help page with the desktop's viewer.
inline const QString kHelpLauncher = QStringLiteral("Quiet.exe");

inline const QStringList kPrograms = {kTool, kToolCommand, kDesk, kHelpLauncher};

} // namespace desk::programfile
