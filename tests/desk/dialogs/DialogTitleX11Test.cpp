// The dialogs on a real X display (a private Xvfb, no window manager): what
// a window manager reads as a dialog's name stays empty when its title is
// empty, at every showing, and is the title otherwise; a dialog opens with
// its client area centred on the screen when no frame is drawn.
#include "DeskTestSupport.h"

#include "dialogs/AddPeerDialog.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "widgets/ScreenCentre.h"

#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

using desktest::ModalAnswerer;
using desktest::ProgramDirFixture;

namespace {

xcb_connection_t* Connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t Atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        Connection(), xcb_intern_atom(Connection(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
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
    if (!QTest::qWaitFor([&] { return !answerer.dialogs.isEmpty() && !dialog.isVisible(); }, 30000))
        qWarning("the dialog was not answered");
    return seen;
}

} // namespace

class DialogTitleX11Test : public QObject {
    Q_OBJECT

private slots:
    void emptyTitleStaysEmpty();
    void dialogOpensCentred();
};

void DialogTitleX11Test::emptyTitleStaysEmpty()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    QCOMPARE(Property(fixture.Main(), Atom("_NET_WM_NAME")), desk::MainWindow::kCaption.toUtf8());

    const QList<QDialog*> untitled{&fixture.Windows().NewIdentity(), &fixture.Windows().AddPeer(),
                                   &fixture.Params()};
    for (QDialog* dialog : untitled) {
        // Each showing makes the native window anew.
        for (int showing = 0; showing < 2; ++showing) {
            const Seen seen = ShowAndRead(*dialog);
            QCOMPARE(seen.netWmName, QByteArray());
            QCOMPARE(seen.wmName, QByteArray());
        }
    }
    const Seen titled = ShowAndRead(fixture.Windows().KeyList());
    QCOMPARE(titled.netWmName, QByteArray("Vexa Box Key List"));
}

void DialogTitleX11Test::dialogOpensCentred()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog& params = fixture.Params();
    QCOMPARE(ShowAndRead(params).position, desk::CentredClientPos(area, params.size(), QMargins()));
}

// The test runs on a display of its own: Xvfb chooses a free number and
// writes it to the pipe it is given.
int main(int argc, char** argv)
{
    int fds[2];
    if (::pipe(fds) != 0) return 1;
    const pid_t xvfb = ::fork();
    if (xvfb == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd waitFor{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&waitFor, 1, 30000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "Xvfb did not start (scripts/install-deps installs it)\n");
        return 1;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // No session bus: on X11 the toolkit would otherwise have one started
    // for it, and that path leaks a buffer of the bus library.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    int status = 1;
    {
        QApplication app(argc, argv);
        DialogTitleX11Test test;
        status = QTest::qExec(&test, argc, argv);
    }
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
    return status;
}

#include "DialogTitleX11Test.moc"
