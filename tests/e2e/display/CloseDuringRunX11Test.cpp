// A close from the title bar during a decrypt, on a real X display (the
// shared private Xvfb, no window manager: the test sends the request as a
// window manager does). The toolkit holds the request back while the run
// lets only non-input events through and, taking it inside the box that
// ends the run, would drop it; the window closes once the run has ended.
#include "DeskTestSupport.h"

#include "flows/CloseSequence.h"
#include "platform/XcbConnection.h"
#include "window/MainWindow.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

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

// WM_DELETE_WINDOW, as a window manager sends it for a click on the close
// button of the title bar.
void SendCloseRequest(const QWidget& window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.winId());
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(Connection(), 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(Connection());
}

} // namespace

TEST(CloseDuringRunX11Test, TheTitleBarsCloseDuringADecryptRunsWhenItEnds)
{
    ProgramDirFixture peer;
    ProgramDirFixture fixture;
    fixture.Sandbox().InstallTool();
    peer.Sandbox().InstallTool();
    fixture.Sandbox().CreateIdentity(QStringLiteral("alice"));
    peer.Sandbox().CreateIdentity(QStringLiteral("bob"));
    fixture.Sandbox().TakePublicKey(peer.Sandbox(), QStringLiteral("bob"));
    fixture.Sandbox().Use();
    fixture.Start();
    fixture.ShowAndActivate();
    // No pair opens it: every pair is tried, then a notice ends the run.
    fixture.MainChild<QPlainTextEdit>("Memo1")->setPlainText(
        QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo="));
    ModalAnswerer user;
    QTimer::singleShot(0, &fixture.Main(), [&] { SendCloseRequest(fixture.Main()); });
    QTest::mouseClick(fixture.MainChild<QPushButton>("DecryptButton"), Qt::LeftButton);

    EXPECT_EQ(user.shown,
              QStringList{QStringLiteral("Unable to decrypt message!  A valid decrypt key was not found.")});
    // Then the close, as for a close asked now.
    for (int waited = 0; fixture.Main().Stage() != desk::RunStage::Closed && waited < 10000; waited += 20)
        QTest::qWait(20);
    EXPECT_EQ(fixture.Main().Stage(), desk::RunStage::Closed);
    EXPECT_FALSE(fixture.Main().isVisible());
}
