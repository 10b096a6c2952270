// The watch of the window manager's close requests, fed X11 events as the
// toolkit hands them to native event filters: only WM_DELETE_WINDOW of
// WM_PROTOCOLS for the watched window counts, and no event is taken away.
#include "platform/CloseRequest.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

// The rows below use 303, 304 and window + 1 as values that match none of these, so a changed
// number here must keep clear of them.
constexpr desk::CloseRequestWatch::X11Names kNames{0x2a00007, 301, 302};

// The defaults describe a genuine request, so a row spells out format or sent only where it
// departs from one.
xcb_client_message_event_t ClientMessage(std::uint32_t window, std::uint32_t type, std::uint32_t first,
                                         std::uint8_t format = 32, bool sent = true)
{
    xcb_client_message_event_t event{};
    // The top bit marks an event that came through SendEvent. The filter has to look past it: the
    // first two rows differ in this bit alone and both count.
    event.response_type = XCB_CLIENT_MESSAGE | (sent ? 0x80 : 0);
    event.format = format;
    event.window = window;
    event.type = type;
    event.data.data32[0] = first;
    return event;
}

TEST(CloseRequestWatch, CountsOnlyTheDeleteRequestForItsWindow)
{
    // Each row that expects 0 differs from the first in a single field, so a failure points at the
    // one check that is gone.
    const struct {
        const char* name;
        xcb_client_message_event_t event;
        int requests;
    } rows[] = {
        {"the request", ClientMessage(kNames.window, kNames.protocols, kNames.deleteWindow), 1},
        {"not sent by another client",
         ClientMessage(kNames.window, kNames.protocols, kNames.deleteWindow, 32, false), 1},
        {"another window", ClientMessage(kNames.window + 1, kNames.protocols, kNames.deleteWindow), 0},
        {"another protocol (a ping)", ClientMessage(kNames.window, kNames.protocols, 303), 0},
        {"another message type", ClientMessage(kNames.window, 304, kNames.deleteWindow), 0},
        {"another format", ClientMessage(kNames.window, kNames.protocols, kNames.deleteWindow, 8), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int requests = 0;
        desk::CloseRequestWatch watch(kNames, [&] { ++requests; });
        // The filter takes a pointer to non-const data and the rows are const, so it gets a copy.
        xcb_client_message_event_t event = row.event;
        // False lets the toolkit go on handling the event, which is wanted even for the request
        // that was counted.
        EXPECT_FALSE(watch.nativeEventFilter("xcb_generic_event_t", &event, nullptr));
        EXPECT_EQ(requests, row.requests);
    }
}

TEST(CloseRequestWatch, IgnoresOtherEventsAndOtherPlatforms)
{
    int requests = 0;
    desk::CloseRequestWatch watch(kNames, [&] { ++requests; });
    xcb_key_press_event_t key{};
    key.response_type = XCB_KEY_PRESS;
    // The same window as the watched one, so that only the event type can rule this event out.
    key.event = kNames.window;
    EXPECT_FALSE(watch.nativeEventFilter("xcb_generic_event_t", &key, nullptr));
    xcb_client_message_event_t request = ClientMessage(kNames.window, kNames.protocols, kNames.deleteWindow);
    // The message would count under the xcb name, so the platform name alone must reject it,
    // before the pointer is read as an X11 event.
    EXPECT_FALSE(watch.nativeEventFilter("windows_generic_MSG", &request, nullptr));
    EXPECT_FALSE(watch.nativeEventFilter("xcb_generic_event_t", nullptr, nullptr));
    EXPECT_EQ(requests, 0);
}

} // namespace
