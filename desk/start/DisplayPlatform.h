// The display platform a run asks the toolkit for. Send and Retrieve need
// X11 (simulated input and the windows under the pointer), so X11 is
// preferred wherever it is there, also in a Wayland session through
// XWayland; a session that offers only Wayland runs on Wayland without
// them; the user's own choice (QT_QPA_PLATFORM or -platform) always wins.
#pragma once

#include <QString>

namespace desk {

// What the choice looks at.
struct DisplayEnvironment {
    QString display;             // DISPLAY
    QString waylandDisplay;      // WAYLAND_DISPLAY
    QString sessionType;         // XDG_SESSION_TYPE
    QString chosenPlatform;      // QT_QPA_PLATFORM
    bool platformOption = false; // -platform (or --platform) among the arguments

    static DisplayEnvironment OfProcess(int argc, char* argv[]);
};

enum class DisplayChoice {
    UsersOwn,    // the user chose: left to the toolkit as chosen
    X11,         // DISPLAY is set: xcb
    WaylandOnly, // Wayland without DISPLAY: wayland, Send and Retrieve unavailable
    None,        // no display at all: the program says so and ends
};

DisplayChoice ChooseDisplay(const DisplayEnvironment& environment);

// The QT_QPA_PLATFORM value a choice sets; empty where it sets none.
QByteArray PlatformFor(DisplayChoice choice);

// Whether the toolkit's platform of that name is a Wayland one, on which
// Send and Retrieve are unavailable.
bool IsWaylandPlatform(const QString& platformName);

// The desktop file name (the application id, without ".desktop") the
// windows carry, so that a compositor matches them to the menu entry.
QString DesktopFileName();

} // namespace desk
