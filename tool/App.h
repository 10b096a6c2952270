// Entry of the tool: dispatches one command and returns the exit status
// (0 success, 1 failure with "Error: <message>" on the error stream, 2 when
// the options were rejected or help was asked for).
#pragma once

#include <string>
#include <vector>

#include "Io.h"

namespace sealtool {

// args holds the whole argument list, program file first.
int Run(const std::vector<std::string>& args, const Io& io);

} // namespace sealtool
