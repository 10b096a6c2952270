// The tool's usage text, shown for "help" and with errors that concern the
// command line as a whole.
#pragma once

#include "Io.h"

namespace sealtool {

// The seven-line usage text, written to the error stream.
void PrintUsage(const Io& io);

} // namespace sealtool
