// The three standard descriptors a run works on; tests hand in their own.
#pragma once

#include <string_view>

namespace sealtool {

struct Io {
    int in = 0;
    int out = 1;
    int err = 2;
};

// Writes text to the error stream straight away (best effort).
void WriteErr(const Io& io, std::string_view text);

} // namespace sealtool
