// A second start of the real sealdesk raises the running one: on the shared
// private Xvfb (no window manager) the first instance's main window gets the
// X input focus back from wherever it went, while the second instance shows
// its notice and ends. The second instance runs on a display of its own, so
// its notice, which takes the focus where it opens, cannot hide whether the
// first took it; the test closes the notice there as a window manager does.
#include "DeskProcess.h"

#include "window/WindowTexts.h"

#include "display/XvfbServer.h"

#include <QGuiApplication>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

QByteArray Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ANY, 0, 1024), nullptr);
    QByteArray value;
    if (reply != nullptr && reply->type != XCB_ATOM_NONE)
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

xcb_window_t Root(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The shown top-level window of the process with the given WM_NAME, else
// none.
xcb_window_t ShownWindowOf(xcb_connection_t* connection, qint64 pid, const QByteArray& name)
{
    const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, Root(connection)), nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    if (tree == nullptr) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
        const QByteArray ownPid = Property(connection, children[i], pidAtom);
        if (ownPid.size() != 4 || *reinterpret_cast<const quint32*>(ownPid.constData()) != quint32(pid))
            continue;
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (viewable && Property(connection, children[i], XCB_ATOM_WM_NAME) == name) found = children[i];
    }
    std::free(tree);
    return found;
}

xcb_window_t Focus(xcb_connection_t* connection)
{
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply != nullptr ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return focus;
}

void SendClose(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

} // namespace

TEST(SecondStartRaiseX11Test, ASecondStartGivesTheFocusBackToTheRunningWindowAndEnds)
{
    xcb_connection_t* shared = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    desktest::XvfbServer otherDisplay;
    ASSERT_EQ(otherDisplay.Start(), desktest::XvfbServer::Outcome::Started);
    xcb_connection_t* other = xcb_connect(otherDisplay.DisplayName().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);

    desktest::DeskProcess first;
    QProcessEnvironment env = first.Environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    first.StartWith(env);
    ASSERT_TRUE(first.WaitUntilStartedUp());
    const QByteArray title = desk::kMainWindowTitle.toUtf8();
    xcb_window_t mainWindow = XCB_WINDOW_NONE;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (mainWindow = ShownWindowOf(shared, first.Process().processId(), title)) !=
                   XCB_WINDOW_NONE;
        },
        60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Focus(shared) == mainWindow; }, 30000));

    // The focus goes elsewhere, as when the user works in another program.
    xcb_set_input_focus(shared, XCB_INPUT_FOCUS_POINTER_ROOT, Root(shared), XCB_CURRENT_TIME);
    xcb_flush(shared);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Focus(shared) == Root(shared); }, 10000));

    // The same copy started again, with the same runtime folder.
    QProcess second;
    QProcessEnvironment secondEnv = env;
    secondEnv.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(otherDisplay.DisplayName()));
    second.setProcessEnvironment(secondEnv);
    second.setStandardOutputFile(QProcess::nullDevice());
    second.start(first.Path(QStringLiteral("sealdesk")), QStringList{});
    ASSERT_TRUE(second.waitForStarted(60000));

    // Its notice: the only window it shows, titled with the program's name.
    xcb_window_t notice = XCB_WINDOW_NONE;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return (notice = ShownWindowOf(other, second.processId(), QByteArrayLiteral("sealdesk"))) !=
                   XCB_WINDOW_NONE;
        },
        60000));
    // The running window has the focus back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Focus(shared) == mainWindow; }, 30000))
        << "the focus is on window " << Focus(shared) << ", the main window is " << mainWindow;

    if (notice != XCB_WINDOW_NONE) SendClose(other, notice);
    EXPECT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // Nothing else changed for the first: it runs on, with the focus.
    EXPECT_EQ(first.Process().state(), QProcess::Running);
    EXPECT_EQ(Focus(shared), mainWindow);

    xcb_disconnect(other);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Finish(), 0) << first.Stderr().constData();
}
