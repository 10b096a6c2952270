// The program directory, ending in "/": the folder of the running sealdesk
// for a portable copy, the user's own for an installed one (start-up
// decides, see start/ProgramDirSetup.h). Every path of the front end is
// built from it; the process makes it its working directory at start so the
// command files find their files.
#pragma once

#include <QString>

namespace desk {

// Defaults to QCoreApplication::applicationDirPath() + "/".
QString ProgramDir();
// Sets it (tests, and start-up once the directory is known); adds the "/".
void SetProgramDir(const QString& dir);
// ProgramDir() + relative, e.g. ProgramPath("System/xlist.bat").
QString ProgramPath(const QString& relative);

// The folder the file choosers open in: the program directory, unless
// start-up set another (an installed copy's program directory is a hidden
// folder of work files, not where the user keeps files). Empty resets it.
QString FileChooserFolder();
void SetFileChooserFolder(const QString& folder);

} // namespace desk
