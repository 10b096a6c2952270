// Runs command files and helper programs as hidden children and waits for
// them: /bin/sh <file> in the program directory, PATH led by the program
// directory (as "." for a command file's shell, whatever bytes the path
// holds), standard input /dev/null, standard error inherited.
#pragma once

#include <QString>

#include <functional>

namespace desk {

// Called now and then while a child runs (every kRunPollMs), e.g. to show
// how far its output has grown; the caller repaints there, no events run
// otherwise.
using RunPoll = std::function<void()>;
constexpr int kRunPollMs = 25;

// Starts program with one argument (none when empty) and waits for it to
// end; returns its exit status (a command file's is that of its last
// command, -1 when the child was killed by a signal). A path ending in
// ".bat" is run through /bin/sh; other programs are looked up on PATH as
// given. Throws DeskError when the child cannot be started.
int RunHidden(const QString& program, const QString& argument = QString(), const RunPoll& poll = {});

// RunHidden of System/xlist.bat, System/xseal.bat, System/xreceive.bat.
int RunKeyList();
int RunSeal(const RunPoll& poll = {});
int RunReceive(const RunPoll& poll = {});

} // namespace desk
