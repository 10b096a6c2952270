// Send and Retrieve through the real main window on a private X display,
// driven as a user does: the left button pressed on the panel, the pointer
// moved onto the peer program's text window, the button released there.
// The gesture's keys reach the peer because it takes the focus when the
// gesture clicks it (see TextPeer.cpp: no window manager runs here).
#include "DeskTestSupport.h"
#include "PointerDriver.h"
#include "TextPeerProcess.h"

#include "base/Pauses.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable QStrings in failure messages.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using desktest::PeerState;
using desktest::ShownPointer;

// The main window at the top left; the peer below it, clear of it.
const QRect kPeerPlace(200, 680, 640, 300);
const QString kPeerText = QStringLiteral("first line of the peer\nsecond line\nthird line");
// X numbers the pointer buttons 1 for left, 2 for middle and 3 for right.
constexpr int kLeft = 1;
constexpr int kRight = 3;

// Notes every window state the main window passes through.
class StateRecorder : public QObject {
public:
    // In the order they came. Empty means the window's state never changed while the filter was
    // installed, which some tests require.
    QList<Qt::WindowStates> states;

protected:
    // Qt sends this event after the change, so windowState() already gives the new state. The cast
    // holds because the filter is only installed on the main window. The base class returns false,
    // so the window still gets the event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange)
            states << static_cast<QWidget*>(watched)->windowState();
        return QObject::eventFilter(watched, event);
    }
};

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0. The main window lives in this process: the waits between the tests of the condition run
// the event loop in which it does its work.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() >= timeoutMs) return false;
        QTest::qWait(10);
    }
    return true;
}

bool IsSight(const ShownPointer& shown)
{
    // QImage's comparison takes the pixel format into account, so the file's image is brought to
    // premultiplied ARGB before it is compared with the pointer's image.
    const QImage sight =
        QImage(QStringLiteral(SIGHT_CURSOR_PATH)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return shown.hotspot == QPoint(15, 15) && shown.image == sight;
}

class TransferWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pointer_.Connected());
        // QFile::copy does not overwrite, so this also fails if the program folder already holds a
        // pointer file.
        ASSERT_TRUE(QFile::copy(QStringLiteral(SIGHT_CURSOR_PATH),
                                fixture_.Path(QStringLiteral("System/Sight.cur"))));
        fixture_.Start();
        // The pauses as designed: the peer needs them to answer.
        desk::SetPauseScale(1);
        fixture_.Main().move(0, 0);
        fixture_.ShowAndActivate();
        // Installed only after the window is shown, so that state changes handled while it opens
        // do not count as the gesture's.
        fixture_.Main().installEventFilter(&states_);
        memo_ = fixture_.MainChild<QPlainTextEdit>("Memo1");
        // A known text that differs from every work area used here, so a test can tell whether a
        // gesture wrote to the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard before"));
    }
    void TearDown() override
    {
        fixture_.Main().removeEventFilter(&states_);
        QGuiApplication::clipboard()->clear();
    }

    void StartPeer(bool ignoreKeys = false) { ASSERT_TRUE(peer_.Start(kPeerPlace, kPeerText, ignoreKeys)); }

    // Presses the button on the panel, moves onto to in a few steps, runs
    // duringDrag there, releases. The gesture runs when the window handles
    // the release: the caller waits for its outcome.
    void Drag(const char* panelName, const QPoint& to, int button = kLeft,
              const std::function<void()>& duringDrag = {})
    {
        QWidget* panel = fixture_.MainChild(QLatin1String(panelName));
        // The pointer moves in screen coordinates, so the panel's centre is mapped out of the
        // widget's own.
        const QPoint from = panel->mapToGlobal(panel->rect().center());
        pointer_.MoveTo(from);
        // The waits here and below run the event loop, so the window can handle each move and
        // press before the next one comes.
        QTest::qWait(50);
        pointer_.Press(button);
        QTest::qWait(50);
        for (int step = 1; step <= 4; ++step) {
            // Multiplied before it is divided, so step 4 lands exactly on the target. For an
            // offset of (200, 400) the stops are (50, 100), (100, 200), (150, 300) and (200, 400)
            // from the start.
            pointer_.MoveTo(from + (to - from) * step / 4);
            QTest::qWait(20);
        }
        // The button is still held here, so the callback sees the pointer as it looks in mid-drag.
        if (duringDrag) duringDrag();
        pointer_.Release(button);
    }

    // Lets the window handle what came (a whole gesture included).
    void Settle(int ms = 200) { QTest::qWait(ms); }

    // Joins the recorded history with the present state: minimised at some time, but now visible
    // and not minimised. The flag is tested as a bit because window states can be combined.
    bool WentMinimisedAndBack() const
    {
        bool minimised = false;
        for (Qt::WindowStates state : states_.states)
            if (state & Qt::WindowMinimized) minimised = true;
        return minimised && !fixture_.Main().isMinimized() && fixture_.Main().isVisible();
    }

    desktest::ProgramDirFixture fixture_;
    desktest::PointerDriver pointer_;
    desktest::TextPeerProcess peer_;
    StateRecorder states_;
    // Owned by the main window and looked up anew for each test.
    QPlainTextEdit* memo_ = nullptr;
};

TEST_F(TransferWindowTest, SendPastesTheWorkAreaWhereThePeerWasClickedUnderTheSightPointer)
{
    StartPeer();
    const QString workArea =
        QStringLiteral("=== BEGIN Vexa ENCRYPTION ===\nQUJDREVG\nR0hJ\n=== END Vexa ENCRYPTION ===\n");
    memo_->setPlainText(workArea);
    // Selects everything so that the later checks for no selection and caret 0 show a change made
    // by the gesture.
    memo_->selectAll();

    ShownPointer duringDrag;
    Drag("SendPanel1", peer_.LineStart(1), kLeft, [&] {
        Settle(50);
        duringDrag = pointer_.Shown();
    });

    const QString expected =
        QStringLiteral("first line of the peer\n") + workArea + QStringLiteral("second line\nthird line");
    EXPECT_TRUE(peer_.WaitFor([&](const PeerState& s) { return s.text == expected; }, 15000))
        << peer_.State().text.toStdString();
    EXPECT_TRUE(IsSight(duringDrag)) << "pointer during the drag: " << duringDrag.image.width() << "x"
                                     << duringDrag.image.height() << " hotspot " << duringDrag.hotspot.x()
                                     << "," << duringDrag.hotspot.y();
    // The peer can have the text before the window has finished the gesture, so the pointer is
    // looked at only once the override cursor is gone.
    ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::overrideCursor() == nullptr; }, 5000));
    Settle();
    EXPECT_FALSE(IsSight(pointer_.Shown()));

    EXPECT_EQ(memo_->toPlainText(), workArea);
    EXPECT_FALSE(memo_->textCursor().hasSelection());
    EXPECT_EQ(memo_->textCursor().position(), 0);
    // Send leaves the work area on the clipboard and does not put the earlier text back.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), workArea);
    EXPECT_TRUE(WentMinimisedAndBack());
    EXPECT_TRUE(WaitUntil([&] { return fixture_.Main().isActiveWindow(); }, 5000));
}

TEST_F(TransferWindowTest, RetrieveReplacesTheWorkAreaByThePeersText)
{
    StartPeer();
    memo_->setPlainText(QStringLiteral("to be replaced"));

    Drag("RetrievePanel1", peer_.LineStart(2));

    // The drop was on the last line, yet the whole text must arrive: where the peer is clicked
    // does not limit what is fetched.
    EXPECT_TRUE(WaitUntil([&] { return memo_->toPlainText() == kPeerText; }, 15000))
        << memo_->toPlainText().toStdString();
    EXPECT_TRUE(peer_.WaitFor(
        [](const PeerState& s) { return s.caret == kPeerText.size() && s.selection == 0; }, 5000));
    EXPECT_EQ(peer_.State().text, kPeerText);
    EXPECT_TRUE(WaitUntil([&] { return WentMinimisedAndBack(); }, 5000));
}

TEST_F(TransferWindowTest, TheRightButtonDoesNothing)
{
    StartPeer();
    memo_->setPlainText(QStringLiteral("QUJD"));

    ShownPointer duringDrag;
    Drag("SendPanel1", peer_.LineStart(1), kRight, [&] {
        Settle(50);
        duringDrag = pointer_.Shown();
    });
    EXPECT_TRUE(peer_.TextStays(1500)) << peer_.State().text.toStdString();
    Drag("RetrievePanel1", peer_.LineStart(1), kRight);
    Settle(1500);

    EXPECT_FALSE(IsSight(duringDrag));
    EXPECT_EQ(memo_->toPlainText(), QStringLiteral("QUJD"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("on the clipboard before"));
    // The window was not even minimised, unlike with an empty clipboard, where the gesture runs
    // but transfers nothing.
    EXPECT_TRUE(states_.states.isEmpty());
}

TEST_F(TransferWindowTest, WithAnEmptyClipboardTheWindowComesBackUnchanged)
{
    StartPeer();
    QGuiApplication::clipboard()->clear();
    memo_->setPlainText(QStringLiteral("QUJD"));

    Drag("SendPanel1", peer_.LineStart(1));
    EXPECT_TRUE(peer_.TextStays(2000)) << peer_.State().text.toStdString();
    Drag("RetrievePanel1", peer_.LineStart(1));
    Settle(2000);

    EXPECT_EQ(memo_->toPlainText(), QStringLiteral("QUJD"));
    EXPECT_EQ(peer_.State().text, kPeerText);
    // The recorder covers both drags, so this holds once either of them has minimised the window.
    EXPECT_TRUE(WentMinimisedAndBack());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(TransferWindowTest, APeerThatIgnoresKeysGetsNothingAndRetrieveTakesTheClipboard)
{
    StartPeer(/*ignoreKeys=*/true);
    memo_->setPlainText(QStringLiteral("QUJD"));

    Drag("SendPanel1", peer_.LineStart(1));
    EXPECT_TRUE(peer_.TextStays(2500)) << peer_.State().text.toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("QUJD"));

    // After Send both the clipboard and the work area hold "QUJD". A different text is needed to
    // show that Retrieve really took the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard before"));
    Drag("RetrievePanel1", peer_.LineStart(1));
    EXPECT_TRUE(
        WaitUntil([&] { return memo_->toPlainText() == QStringLiteral("on the clipboard before"); }, 15000))
        << memo_->toPlainText().toStdString();
    EXPECT_EQ(peer_.State().text, kPeerText);
}

TEST_F(TransferWindowTest, ReleasedOverItsOwnWorkAreaNothingHappens)
{
    memo_->setPlainText(QStringLiteral("QUJD"));
    // No peer is started: the release falls inside the main window itself.
    const QPoint overWorkArea = memo_->mapToGlobal(memo_->rect().center());

    Drag("SendPanel1", overWorkArea);
    Settle(2000);

    EXPECT_EQ(memo_->toPlainText(), QStringLiteral("QUJD"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("on the clipboard before"));
    EXPECT_TRUE(states_.states.isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(TransferWindowTest, WithoutTheSightPointerFileTheDragKeepsTheDefaultPointer)
{
    StartPeer();
    // Removed while the main window is already running; the drag must still cope without it.
    ASSERT_TRUE(QFile::remove(fixture_.Path(QStringLiteral("System/Sight.cur"))));
    memo_->setPlainText(QStringLiteral("QUJD"));

    ShownPointer duringDrag;
    Drag("SendPanel1", peer_.LineStart(0), kLeft, [&] {
        Settle(50);
        duringDrag = pointer_.Shown();
        // Checked during the drag, because after the release there would be no override cursor in
        // either case.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    });

    EXPECT_TRUE(
        peer_.WaitFor([](const PeerState& s) { return s.text == QStringLiteral("QUJD") + kPeerText; }, 15000))
        << peer_.State().text.toStdString();
    // A null image would also pass the next check, so this makes sure that a pointer was really
    // captured.
    EXPECT_FALSE(duringDrag.image.isNull());
    EXPECT_FALSE(IsSight(duringDrag));
}

} // namespace
