// The whole run of sealdesk: the process prepared (core dumps off, display
// platform, program directory as working directory, pause scale), the
// windows created in their fixed order, the event loop run; the exit
// status. main is this call alone; a benchmark may watch the main window
// (beforeShow) before it is first shown.
#pragma once

#include <functional>

namespace desk {

class MainWindow;

int RunDesk(int argc, char* argv[], const std::function<void(MainWindow&)>& beforeShow = {});

} // namespace desk
