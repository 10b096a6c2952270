// sealtool: keeps the key directory and seals or opens messages, one
// command per run.
#include <csignal>

#include "App.h"

int main(int argc, char** argv)
{
    // A closed output pipe is reported as a failed write, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    return sealtool::Run(std::vector<std::string>(argv, argv + argc), sealtool::Io{});
}
