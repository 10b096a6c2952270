// The one main of the front end's GoogleTest suites. Each suite gets an
// application object (the runner, the clipboard, pointers and windows need
// one) on the offscreen platform, which keeps the clipboard inside the
// process. A suite built with DESK_TEST_DISPLAY runs on a private Xvfb with
// the xcb platform instead; where Xvfb is not installed it is skipped (exit
// status 77, which CTest reports as skipped), except under CI, where a
// missing Xvfb is a failure.
#include "display/XvfbServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#ifdef DESK_TEST_DISPLAY
namespace {

// 0 when the display is up, else the exit status of the run.
int StartDisplay(std::optional<desktest::XvfbServer>& xvfb)
{
    xvfb.emplace();
    switch (xvfb->Start()) {
    case desktest::XvfbServer::Outcome::Started:
        break;
    case desktest::XvfbServer::Outcome::Missing:
        if (!qEnvironmentVariableIsEmpty("CI")) {
            std::fprintf(stderr, "Xvfb is needed for these tests (scripts/install-deps)\n");
            return 1;
        }
        std::printf("Xvfb not found: the tests that need a display are skipped\n");
        return 77;
    case desktest::XvfbServer::Outcome::Failed:
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", xvfb->DisplayName());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    return 0;
}

} // namespace
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef DESK_TEST_DISPLAY
    std::optional<desktest::XvfbServer> xvfb;
    if (const int status = StartDisplay(xvfb)) return status;
#else
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
