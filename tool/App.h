// Entry of the tool: dispatches one command and returns the exit status
// (0 success, 1 failure with "Error: <message>" on the error stream, 2 when
// the options were rejected or help was asked for).
#pragma once

#include <string>
#include <vector>

#include "Io.h"
#include "Status.h"

namespace sealtool {

// Keeps the run's secrets (keys, the shared key, the message) out of core
// dumps from here on: no core file (RLIMIT_CORE 0, soft and hard) and no
// dump at all (PR_SET_DUMPABLE 0, which a core pattern that hands the dump
// to a program obeys too, and which keeps the user's other processes from
// reading this one's memory). The program's entry calls it first.
Status TurnCoreDumpsOff();

// args holds the whole argument list, program file first.
int Run(const std::vector<std::string>& args, const Io& io);

} // namespace sealtool
