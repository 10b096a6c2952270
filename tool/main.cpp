// sealtool: keeps the key directory and seals or opens messages, one
// command per run.
#include <csignal>

#include "App.h"

int main(int argc, char** argv)
{
    // Before anything secret is read: a crash or a kill must not write the
    // keys or the message into a core file.
    if (const sealtool::Status st = sealtool::TurnCoreDumpsOff(); !st) {
        sealtool::WriteErr(sealtool::Io{}, "Error: Turning core dumps off: " + st.Message() + "\n");
        return 1;
    }
    // A closed output pipe is reported as a failed write, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    return sealtool::Run(std::vector<std::string>(argv, argv + argc), sealtool::Io{});
}
