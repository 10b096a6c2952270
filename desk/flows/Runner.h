// Runs command files and helper programs as hidden children and waits for
// them: /bin/sh <file> in the program directory, PATH led by the program
// directory, standard input /dev/null, standard error inherited.
#pragma once

#include <QString>

namespace desk {

// Starts program with one argument (none when empty) and waits for it to
// end; returns its exit status. A path ending in ".bat" is run through
// /bin/sh; other programs are looked up on PATH as given. Throws DeskError
// when the child cannot be started.
int RunHidden(const QString& program, const QString& argument = QString());

// RunHidden of System/xlist.bat, System/xseal.bat, System/xreceive.bat.
int RunKeyList();
int RunSeal();
int RunReceive();

} // namespace desk
