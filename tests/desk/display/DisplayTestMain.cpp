// Main of the tests that need a real X display: a private Xvfb, the xcb
// platform on it, then the tests. Where Xvfb is not installed the tests are
// skipped (exit status 77, which CTest reports as skipped), except under
// CI, where a missing Xvfb is a failure.
#include "XvfbServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    desktest::XvfbServer xvfb;
    switch (xvfb.Start()) {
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

    qputenv("DISPLAY", xvfb.DisplayName());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
