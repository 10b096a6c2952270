/*
 * Sends diagnostics through WriteAll, which finishes short writes; its Status is dropped.
 */
#include "Io.h"

#include "Files.h"

namespace sealtool {

void WriteErr(const Io& io, std::string_view text)
{
    (void)WriteAll(io.err, text.data(), text.size(), "/dev/stderr");
}

} // namespace sealtool
