// The display platform a run asks for, over the environment it starts in:
// X11 wherever DISPLAY is set (a Wayland session's XWayland included),
// Wayland where it is alone, nothing without a display, and the user's own
// choice above all.
#include "start/DisplayPlatform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using desk::DisplayChoice;
using desk::DisplayEnvironment;

// Both steps are checked on each row: the choice ChooseDisplay makes from the environment, then
// the platform name PlatformFor gives for that same choice. A wrong choice can therefore show up
// as two failures of one row.
TEST(DisplayPlatformTest, ChoosesX11WhereverItIsThereAndTheUsersChoiceAboveAll)
{
    struct Case {
        const char* what;
        // The rows fill this by position: DISPLAY, WAYLAND_DISPLAY, the session type,
        // QT_QPA_PLATFORM, and whether -platform was given. The first four are all text, so
        // swapping two of those fields would still compile and quietly change what the rows mean.
        DisplayEnvironment environment;
        DisplayChoice expected;
        // Empty where no platform is to be named, which holds for None and for UsersOwn alike.
        const char* platform;
    };
    // The session type counts for Wayland only: "wayland" without a socket name still gives
    // WaylandOnly, while "x11" without DISPLAY gives None.
    const Case cases[] = {
        {"an X11 session", {":0", "", "x11", "", false}, DisplayChoice::X11, "xcb"},
        {"DISPLAY alone", {":0", "", "", "", false}, DisplayChoice::X11, "xcb"},
        {"a Wayland session with XWayland",
         {":0", "wayland-0", "wayland", "", false},
         DisplayChoice::X11,
         "xcb"},
        {"WAYLAND_DISPLAY and DISPLAY, no session type",
         {":1", "wayland-1", "", "", false},
         DisplayChoice::X11,
         "xcb"},
        {"a Wayland session without XWayland",
         {"", "wayland-0", "wayland", "", false},
         DisplayChoice::WaylandOnly,
         "wayland"},
        {"WAYLAND_DISPLAY alone", {"", "wayland-0", "", "", false}, DisplayChoice::WaylandOnly, "wayland"},
        {"a Wayland session, its socket by default",
         {"", "", "wayland", "", false},
         DisplayChoice::WaylandOnly,
         "wayland"},
        {"no display at all", {"", "", "", "", false}, DisplayChoice::None, ""},
        {"a console login", {"", "", "tty", "", false}, DisplayChoice::None, ""},
        {"an X11 session type without DISPLAY", {"", "", "x11", "", false}, DisplayChoice::None, ""},
        {"QT_QPA_PLATFORM=wayland with XWayland",
         {":0", "wayland-0", "wayland", "wayland", false},
         DisplayChoice::UsersOwn,
         ""},
        {"QT_QPA_PLATFORM=offscreen without a display",
         {"", "", "", "offscreen", false},
         DisplayChoice::UsersOwn,
         ""},
        {"-platform without a display", {"", "", "", "", true}, DisplayChoice::UsersOwn, ""},
        {"-platform in a Wayland session",
         {"", "wayland-0", "wayland", "", true},
         DisplayChoice::UsersOwn,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DisplayChoice choice = desk::ChooseDisplay(c.environment);
        EXPECT_EQ(choice, c.expected);
        // Wrapped in a QByteArray so that the characters are compared and not the address of the
        // literal.
        EXPECT_EQ(desk::PlatformFor(choice), QByteArray(c.platform));
    }
}

TEST(DisplayPlatformTest, ThePlatformOptionIsFoundAmongTheArguments)
{
    struct Case {
        std::vector<const char*> arguments;
        bool expected;
    };
    const Case cases[] = {
        {{"sealdesk"}, false},
        {{"sealdesk", "-platform", "wayland"}, true},
        {{"sealdesk", "--platform", "xcb"}, true},
        {{"sealdesk", "-style", "fusion"}, false},
        // The program's own name is no option.
        {{"-platform"}, false},
    };
    for (const Case& c : cases) {
        // The pointers lead to string literals, so OfProcess must not write through them. There is
        // no closing null pointer either; the count passed along is the only end of the list.
        std::vector<char*> argv;
        for (const char* argument : c.arguments)
            argv.push_back(const_cast<char*>(argument));
        EXPECT_EQ(DisplayEnvironment::OfProcess(int(argv.size()), argv.data()).platformOption, c.expected)
            << c.arguments.size() << " arguments";
    }
}

TEST(DisplayPlatformTest, SendAndRetrieveAreSaidUnavailableOnWaylandAlone)
{
    for (const char* name : {"wayland", "wayland-egl"})
        EXPECT_TRUE(desk::IsWaylandPlatform(QString::fromLatin1(name))) << name;
    // The empty name is what PlatformFor gives for None and UsersOwn, and it must not count as
    // Wayland.
    for (const char* name : {"xcb", "offscreen", "minimal", ""})
        EXPECT_FALSE(desk::IsWaylandPlatform(QString::fromLatin1(name))) << name;
    EXPECT_EQ(desk::DesktopFileName(), QStringLiteral("org.vexabox.sealdesk"));
}

} // namespace
