/*
 * The adjacent literals join into one string, so a single WriteErr call prints the whole command
 * summary, closing blank line included.
 */
#include "Usage.h"

namespace sealtool {

void PrintUsage(const Io& io)
{
    WriteErr(io, "box help\n"
                 "box new-identity [-name NAME]\n"
                 "box add-peer -name NAME -key PUBLICKEY\n"
                 "box list [NAME ...]\n"
                 "box seal [-from IDENTITY] -to PEER <MESSAGE >SEALED\n"
                 "box open -from PEER [-to IDENTITY] <SEALED >MESSAGE\n"
                 "\n");
}

} // namespace sealtool
