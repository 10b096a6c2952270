// The dialogs on a real X display (the shared private Xvfb, no window
// manager): what a window manager reads as a dialog's name stays empty when
// its title is empty, at every showing, and is the title otherwise; a dialog
// opens with its client area centred on the screen when no frame is drawn.
#include "DeskTestSupport.h"

#include "dialogs/AddPeerDialog.h"
#include "dialogs/DialogTexts.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "platform/XcbConnection.h"
#include "widgets/ScreenCentre.h"
#include "window/WindowTexts.h"

#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <xcb/xcb.h>

// Readable values in failure messages.
static void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}

static void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}

using desktest::ModalAnswerer;
using desktest::ProgramDirFixture;

namespace {

xcb_connection_t* Connection()
{
    return desk::ApplicationXcbConnection();
}

xcb_atom_t Atom(const char* name)
{
    return desk::InternAtom(Connection(), name);
}

// The property's bytes, or "<none>" when the window has no such property.
QByteArray Property(const QWidget& window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        Connection(),
        xcb_get_property(Connection(), 0, xcb_window_t(window.winId()), property, XCB_ATOM_ANY, 0, 1024),
        nullptr);
    QByteArray value("<none>");
    if (reply != nullptr && reply->type != XCB_ATOM_NONE)
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

// Where the window's client area lies on the screen, as the X server says.
QPoint ServerPosition(const QWidget& window)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        Connection(),
        xcb_translate_coordinates(Connection(), xcb_window_t(window.winId()), screen->root, 0, 0), nullptr);
    const QPoint at = reply != nullptr ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    return at;
}

struct Seen {
    bool answered = false;
    QByteArray netWmName;
    QByteArray wmName;
    QPoint position;
};

// Opens the dialog modally and reads its names and place while it is shown.
Seen ShowAndRead(QDialog& dialog)
{
    ModalAnswerer answerer;
    Seen seen;
    answerer.onDialog = [&](QDialog* shown) {
        // What the window system holds once the showing has settled.
        QTest::qWait(200);
        seen.netWmName = Property(*shown, Atom("_NET_WM_NAME"));
        seen.wmName = Property(*shown, XCB_ATOM_WM_NAME);
        seen.position = ServerPosition(*shown);
        shown->reject();
    };
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.exec(); });
    seen.answered =
        QTest::qWaitFor([&] { return !answerer.dialogs.isEmpty() && !dialog.isVisible(); }, 30000);
    return seen;
}

} // namespace

TEST(DialogTitleX11Test, EmptyTitleStaysEmpty)
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    EXPECT_EQ(Property(fixture.Main(), Atom("_NET_WM_NAME")), desk::kMainWindowTitle.toUtf8());

    const QList<QDialog*> untitled{&fixture.Windows().NewIdentity(), &fixture.Windows().AddPeer(),
                                   &fixture.Params()};
    for (QDialog* dialog : untitled) {
        // Each showing makes the native window anew.
        for (int showing = 0; showing < 2; ++showing) {
            const Seen seen = ShowAndRead(*dialog);
            EXPECT_TRUE(seen.answered) << dialog->objectName().toStdString();
            EXPECT_EQ(seen.netWmName, QByteArray()) << dialog->objectName().toStdString();
            EXPECT_EQ(seen.wmName, QByteArray()) << dialog->objectName().toStdString();
        }
    }
    const Seen titled = ShowAndRead(fixture.Windows().KeyList());
    EXPECT_TRUE(titled.answered);
    EXPECT_EQ(titled.netWmName, desk::kKeyListTitle.toUtf8());
}

TEST(DialogTitleX11Test, DialogOpensCentred)
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog& params = fixture.Params();
    const Seen seen = ShowAndRead(params);
    EXPECT_TRUE(seen.answered);
    EXPECT_EQ(seen.position, desk::CentredClientPos(area, params.size(), QMargins()));
}
