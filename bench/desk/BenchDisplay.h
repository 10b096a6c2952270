// The private Xvfb display of the front-end benchmarks that show windows.
#pragma once

#include "BenchSupport.h"
#include "XvfbServer.h"

namespace bench {

// Starts the benchmark's own Xvfb (the first free display number) and
// returns it; a missing or failed server is a broken run. Of static
// storage, so a broken run's exit ends the server too.
inline desktest::XvfbServer& StartedXvfb()
{
    static desktest::XvfbServer xvfb;
    switch (xvfb.Start()) {
    case desktest::XvfbServer::Outcome::Started:
        break;
    case desktest::XvfbServer::Outcome::Missing:
        Broken("Xvfb is needed (scripts/install-deps)");
    case desktest::XvfbServer::Outcome::Failed:
        Broken("Xvfb did not start");
    }
    return xvfb;
}

} // namespace bench
