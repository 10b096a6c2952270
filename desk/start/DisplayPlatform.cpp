/*
 * Settles the display platform in steps: OfProcess gathers the environment and arguments,
 * ChooseDisplay ranks them, and PlatformFor turns the choice into a platform name.
 */
#include "start/DisplayPlatform.h"

#include <cstring>

namespace desk {

DisplayEnvironment DisplayEnvironment::OfProcess(int argc, char* argv[])
{
    DisplayEnvironment environment;
    environment.display = qEnvironmentVariable("DISPLAY");
    environment.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    environment.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    environment.chosenPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Starts at 1 to skip the program's name. Only the option's presence is noted; its value is
    // not read.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            environment.platformOption = true;
    }
    return environment;
}

DisplayChoice ChooseDisplay(const DisplayEnvironment& environment)
{
    if (!environment.chosenPlatform.isEmpty() || environment.platformOption) return DisplayChoice::UsersOwn;
    // Tested before Wayland: DISPLAY ":0" beside WAYLAND_DISPLAY "wayland-0" gives X11. An empty
    // variable counts as unset.
    if (!environment.display.isEmpty()) return DisplayChoice::X11;
    // A Wayland session without WAYLAND_DISPLAY still has its compositor's
    // default socket.
    if (!environment.waylandDisplay.isEmpty() || environment.sessionType == QLatin1String("wayland"))
        return DisplayChoice::WaylandOnly;
    return DisplayChoice::None;
}

QByteArray PlatformFor(DisplayChoice choice)
{
    switch (choice) {
    case DisplayChoice::X11:
        return QByteArrayLiteral("xcb");
    case DisplayChoice::WaylandOnly:
        return QByteArrayLiteral("wayland");
    // Both set no platform, so a caller must look at the choice itself to tell them apart.
    case DisplayChoice::UsersOwn:
    case DisplayChoice::None:
        break;
    }
    return QByteArray();
}

bool IsWaylandPlatform(const QString& platformName)
{
    // A prefix match, so variants such as "wayland-egl" count too.
    return platformName.startsWith(QLatin1String("wayland"));
}

QString DesktopFileName()
{
    // SEAL_APP_ID must be a string literal, since QStringLiteral builds the string at compile
    // time.
    return QStringLiteral(SEAL_APP_ID);
}

} // namespace desk
