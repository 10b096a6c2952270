// The Send and Retrieve gesture: which presses and releases start and end
// it, the sight pointer, and the order of its steps across the seams.
#include "transfer/TransferGesture.h"
#include "ProgramDirTest.h"
#include "RecordingInput.h"
#include "ScriptedFlowUi.h"
#include "base/ProgramDir.h"
#include "transfer/TextTransfer.h"
#include "transfer/TransferTexts.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

using desk::TransferPanel;
using desktest::RecordingInput;
using desktest::RecordingTransferWindow;
using desktest::ScriptedFlowUi;

// The point means nothing by itself: the recorded window and input decide what lies there. One
// test below sets ownWindowAt to this same point and so turns it into the program's own window.
const QPoint kOverOtherProgram(900, 40);
// Notices are logged with this prefix in the same list as the other steps, so a comparison of the
// log checks a notice's text and its place in the order together.
const QString kNoDisplay = QStringLiteral("notice:") + desk::kNoDisplayNotice;
const QString kNothingRetrieved = QStringLiteral("notice:") + desk::kNothingRetrievedNotice;
const QString kNoWindowThere = QStringLiteral("notice:") + desk::kNoWindowThereNotice;

// The input and the window both write into ui_.log, so one list shows the order of steps that
// cross the three fakes.
class TransferGestureTest : public desktest::ProgramDirTest {
protected:
    // The clipboard needs some text here: with none, SendText and RetrieveText do nothing, and the
    // steps the tests look for would not be logged. The known text also shows later whether the
    // clipboard was left alone.
    void SetUp() override
    {
        InstallSight(SIGHT_CURSOR_PATH);
        QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    // An empty path installs nothing and so leaves the program without a sight pointer file.
    void InstallSight(const QString& from)
    {
        const QString to = desk::ProgramPath(desk::kSightPointerFile);
        // QFile::copy does not overwrite, so an earlier file has to go first. The result is not
        // checked, as there may be no file yet.
        QFile::remove(to);
        if (!from.isEmpty()) {
            ASSERT_TRUE(QFile::copy(from, to));
        }
    }
    void WriteSight(const QByteArray& bytes)
    {
        // The file closes, and its bytes reach the disk, when this object leaves scope, before a
        // test presses.
        QFile file(desk::ProgramPath(desk::kSightPointerFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The order of these members matters: input_ and window_ are built on ui_.log and gesture_ on
    // all three, and destruction runs the other way, so the gesture goes first.
    ScriptedFlowUi ui_;
    RecordingInput input_{ui_.log};
    RecordingTransferWindow window_{ui_.log};
    desk::TransferGesture gesture_{ui_, window_, input_};
};

TEST_F(TransferGestureTest, SendRunsItsStepsInOrderUnderTheSightPointer)
{
    ui_.workArea = QStringLiteral("QUJD");

    gesture_.Press(TransferPanel::Send, Qt::LeftButton);
    EXPECT_TRUE(gesture_.Dragging());
    // An assertion that ends the test, as the pointer is dereferenced on the next lines.
    ASSERT_TRUE(window_.dragPointer.has_value());
    EXPECT_EQ(window_.dragPointer->pixmap().size(), QSize(32, 32));
    // QCursor's default hot spot for a pixmap 32 wide and high would be 16,16, so 15,15 shows that
    // the sight's own one is used.
    EXPECT_EQ(window_.dragPointer->hotSpot(), QPoint(15, 15));

    gesture_.Release(TransferPanel::Send, Qt::LeftButton, kOverOtherProgram);

    // The press logs the first entry. The click, the minimising and the first events pass belong
    // to the gesture; the second events, caret:0, ctrl+v and the last events are what SendText
    // logs by itself; then the window and the pointer come back.
    EXPECT_EQ(ui_.log, QStringList({"pointer:drag", "click", "minimise", "events", "events", "caret:0",
                                    "ctrl+v", "events", "show", "pointer:default"}));
    EXPECT_FALSE(gesture_.Dragging());
    EXPECT_FALSE(window_.minimised);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("QUJD"));
}

TEST_F(TransferGestureTest, RetrieveThatFetchesNothingSaysSoOnceTheWindowIsBack)
{
    ui_.workArea = QStringLiteral("old");
    // The other program answers the copy with no text. RetrieveText then retries, gives up and
    // returns false, which leads to the notice.
    input_.onKey = [](desk::Keysym key) {
        if (key == desk::kKeyC) QGuiApplication::clipboard()->setText(QString());
    };

    gesture_.Press(TransferPanel::Retrieve, Qt::LeftButton);
    gesture_.Release(TransferPanel::Retrieve, Qt::LeftButton, kOverOtherProgram);

    // Guards the mid() below against a negative start. The middle of the log is not compared,
    // because the number of events passes between the tries depends on how long they take.
    ASSERT_GE(ui_.log.size(), 3);
    EXPECT_EQ(ui_.log.mid(ui_.log.size() - 3), QStringList({"show", "pointer:default", kNothingRetrieved}));
    EXPECT_EQ(ui_.log.mid(0, 4), QStringList({"pointer:drag", "click", "minimise", "events"}));
    // The earlier text is back.
    EXPECT_EQ(ui_.workArea, QStringLiteral("old"));
    EXPECT_FALSE(gesture_.Dragging());
}

TEST_F(TransferGestureTest, OtherButtonsDoNothing)
{
    for (TransferPanel panel : {TransferPanel::Send, TransferPanel::Retrieve}) {
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            gesture_.Press(panel, button);
            gesture_.Release(panel, button, kOverOtherProgram);
        }
        // Also without simulated input: no notice for the right button.
        input_.available = false;
        // A left press in this state leads to the no-display notice, so an empty log shows that
        // the button is judged before the input's availability.
        gesture_.Press(panel, Qt::RightButton);
        gesture_.Release(panel, Qt::RightButton, kOverOtherProgram);
        input_.available = true;
    }
    // The log is not cleared inside the loop, so this one check covers both panels and both states
    // of the input.
    EXPECT_TRUE(ui_.log.isEmpty()) << ui_.log.join(u' ').toStdString();

    // A right release during a left drag does not end it.
    gesture_.Press(TransferPanel::Send, Qt::LeftButton);
    gesture_.Release(TransferPanel::Send, Qt::RightButton, kOverOtherProgram);
    EXPECT_TRUE(gesture_.Dragging());
    EXPECT_EQ(ui_.log, QStringList({"pointer:drag"}));
}

TEST_F(TransferGestureTest, APressWhileTheGestureIsCarriedOutStartsNoSecondOne)
{
    // The gesture's own click, had it come back to a panel.
    input_.onKey = [this](desk::Keysym) {
        // This runs inside the outer Release, while its steps are still under way. If the nested
        // press were accepted, its release would log a second click and send keys that call this
        // hook again.
        gesture_.Press(TransferPanel::Send, Qt::LeftButton);
        gesture_.Release(TransferPanel::Send, Qt::LeftButton, kOverOtherProgram);
    };
    gesture_.Press(TransferPanel::Send, Qt::LeftButton);
    gesture_.Release(TransferPanel::Send, Qt::LeftButton, kOverOtherProgram);

    EXPECT_EQ(ui_.log.count(QStringLiteral("click")), 1);
    EXPECT_EQ(ui_.log.count(QStringLiteral("pointer:drag")), 1);
    EXPECT_FALSE(gesture_.Dragging());

    // Idle again: the next press starts a new gesture.
    input_.onKey = nullptr;
    // The hook is removed first, so this press is judged as an ordinary one from outside.
    gesture_.Press(TransferPanel::Retrieve, Qt::LeftButton);
    EXPECT_TRUE(gesture_.Dragging());
}

TEST_F(TransferGestureTest, ADragWhoseReleaseWasLostGivesWayToTheNextPress)
{
    gesture_.Press(TransferPanel::Send, Qt::LeftButton);
    // Released elsewhere, unseen; the user tries again on the other panel.
    gesture_.Press(TransferPanel::Retrieve, Qt::LeftButton);
    // The second press puts the default pointer back before it sets the sight again, and the
    // abandoned Send is dropped: no click is logged for it.
    EXPECT_EQ(ui_.log, QStringList({"pointer:drag", "pointer:default", "pointer:drag"}));

    // Only the panel of the current drag ends it.
    gesture_.Release(TransferPanel::Send, Qt::LeftButton, kOverOtherProgram);
    EXPECT_TRUE(gesture_.Dragging());
    gesture_.Release(TransferPanel::Retrieve, Qt::LeftButton, kOverOtherProgram);
    EXPECT_EQ(ui_.log.count(QStringLiteral("click")), 1);
    // Ctrl+A belongs to Retrieve and is not among Send's keys, so it shows which of the two drags
    // was carried out.
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("ctrl+a")));
    EXPECT_FALSE(gesture_.Dragging());
    // No notice follows, because nothing here changes the clipboard and Retrieve takes the text
    // from SetUp.
    EXPECT_EQ(ui_.log.last(), QStringLiteral("pointer:default"));
}

TEST_F(TransferGestureTest, WithoutAReadableSightPointerTheDragKeepsTheDefaultPointer)
{
    // The first 30 bytes of the real sight file: a genuine start with the rest missing, unlike the
    // plain text of the case before it. It is read before the cases run, as their lambdas refer to
    // it.
    QByteArray truncated;
    {
        QFile sight(SIGHT_CURSOR_PATH);
        ASSERT_TRUE(sight.open(QIODevice::ReadOnly));
        truncated = sight.read(30);
    }
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"missing", [&] { InstallSight(QString()); }},
        {"not an image", [&] { WriteSight("not a cursor"); }},
        {"cut short", [&] { WriteSight(truncated); }},
    };
    // The same gesture_ serves all three cases and exists before the file is changed, so what
    // counts is the file as it stands when the panel is pressed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        ui_.log.clear();
        ui_.workArea = QStringLiteral("QUJD");
        gesture_.Press(TransferPanel::Send, Qt::LeftButton);
        EXPECT_TRUE(gesture_.Dragging());
        gesture_.Release(TransferPanel::Send, Qt::LeftButton, kOverOtherProgram);
        // value(0) gives an empty string for an empty log, so a gesture that did nothing fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(ui_.log.value(0), QStringLiteral("click"));
        EXPECT_FALSE(ui_.log.contains(QStringLiteral("pointer:drag")));
        // A pointer that was not set is not put back either; the gesture itself still runs through
        // to the paste.
        EXPECT_FALSE(ui_.log.contains(QStringLiteral("pointer:default")));
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("ctrl+v")));
    }
}

TEST_F(TransferGestureTest, ReleasedOverItsOwnWindowNothingIsCarriedOut)
{
    const QPoint overWorkArea(300, 300);
    window_.ownWindowAt = overWorkArea;
    ui_.workArea = QStringLiteral("QUJD");

    gesture_.Press(TransferPanel::Send, Qt::LeftButton);
    gesture_.Release(TransferPanel::Send, Qt::LeftButton, overWorkArea);

    // The pointer is restored with no click, no minimising and no notice: letting go over the own
    // window works as a silent cancel.
    EXPECT_EQ(ui_.log, QStringList({"pointer:drag", "pointer:default"}));
    EXPECT_FALSE(gesture_.Dragging());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("on the clipboard"));
}

TEST_F(TransferGestureTest, ReleasedOverNoWindowThatCanTakeTheTextItSaysSoAndDoesNothingElse)
{
    // The desktop, or a window the display does not see.
    input_.windowAtPointer = false;
    ui_.workArea = QStringLiteral("QUJD");
    for (TransferPanel panel : {TransferPanel::Send, TransferPanel::Retrieve}) {
        ui_.log.clear();
        gesture_.Press(panel, Qt::LeftButton);
        gesture_.Release(panel, Qt::LeftButton, kOverOtherProgram);
        // The pointer is back before the notice shows.
        EXPECT_EQ(ui_.log, QStringList({"pointer:drag", "pointer:default", kNoWindowThere}));
        EXPECT_FALSE(gesture_.Dragging());
    }
    EXPECT_EQ(ui_.workArea, QStringLiteral("QUJD"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("on the clipboard"));

    // Over its own window it stays silent, as before.
    window_.ownWindowAt = kOverOtherProgram;
    // windowAtPointer is still false here, so the silence shows that the own window is ruled out
    // before the gesture asks for a window that can take the text.
    ui_.log.clear();
    gesture_.Press(TransferPanel::Send, Qt::LeftButton);
    gesture_.Release(TransferPanel::Send, Qt::LeftButton, kOverOtherProgram);
    EXPECT_EQ(ui_.log, QStringList({"pointer:drag", "pointer:default"}));
}

TEST_F(TransferGestureTest, WithoutSimulatedInputAPressAndReleaseOnlyShowTheNotice)
{
    input_.available = false;
    ui_.workArea = QStringLiteral("QUJD");
    for (TransferPanel panel : {TransferPanel::Send, TransferPanel::Retrieve}) {
        ui_.log.clear();
        gesture_.Press(panel, Qt::LeftButton);
        EXPECT_FALSE(gesture_.Dragging());
        gesture_.Release(panel, Qt::LeftButton, kOverOtherProgram);
        // One notice for the press and release together, not one for each, and no pointer change,
        // as no drag began.
        EXPECT_EQ(ui_.log, QStringList({kNoDisplay}));
    }
    EXPECT_EQ(ui_.workArea, QStringLiteral("QUJD"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("on the clipboard"));
}

} // namespace
