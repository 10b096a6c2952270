// Send and Retrieve against a real other program on a private X display:
// the gesture's core with the real XTest input, the window side recorded.
// The pointer is put on the peer as the user's drag would leave it, or on
// the bare root window, where no program can take the text.
#include "PointerDriver.h"
#include "RecordingInput.h"
#include "ScriptedFlowUi.h"
#include "TextPeerProcess.h"
#include "base/Pauses.h"
#include "platform/XTestInput.h"
#include "transfer/TransferGesture.h"
#include "transfer/TransferTexts.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <ostream>

// Readable QStrings in failure messages.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using desk::TransferPanel;
using desktest::PeerState;

const QRect kPeerPlace(640, 360, 520, 300);
// No window covers it: the root window.
const QPoint kOverTheRoot(100, 900);
const QString kPeerText = QStringLiteral("first line of the peer\nsecond line\nthird line");

// The window lets its pending events run where the flow says so; this
// process must answer the peer's clipboard requests.
class EventLoopFlowUi : public desktest::ScriptedFlowUi {
public:
    void ProcessPendingEvents() override
    {
        ScriptedFlowUi::ProcessPendingEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
};

class TransferDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(input_->Available());
        ASSERT_TRUE(pointer_.Connected());
        desk::SetPauseScale(1);
        QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard before"));
    }

    void StartPeer(bool ignoreKeys = false) { ASSERT_TRUE(peer_.Start(kPeerPlace, kPeerText, ignoreKeys)); }
    // Left press on the panel, the pointer onto the peer's second line,
    // left release there.
    void Drag(TransferPanel panel)
    {
        gesture_.Press(panel, Qt::LeftButton);
        pointer_.MoveTo(peer_.LineStart(1));
        gesture_.Release(panel, Qt::LeftButton, peer_.LineStart(1));
    }

    std::unique_ptr<desk::XTestInput> input_ = desk::XTestInput::ForApplication();
    desktest::PointerDriver pointer_;
    desktest::TextPeerProcess peer_;
    EventLoopFlowUi ui_;
    desktest::RecordingTransferWindow window_{ui_.log};
    desk::TransferGesture gesture_{ui_, window_, *input_};
};

TEST_F(TransferDisplayTest, SendPastesTheWholeWorkAreaWhereThePeerWasClicked)
{
    StartPeer();
    ui_.workArea = QStringLiteral("=== BEGIN Vexa ENCRYPTION ===\nQUJDREVG\n=== END Vexa ENCRYPTION ===\n");
    const QString workArea = ui_.workArea;

    Drag(TransferPanel::Send);

    const QString expected =
        QStringLiteral("first line of the peer\n") + workArea + QStringLiteral("second line\nthird line");
    EXPECT_TRUE(peer_.WaitFor([&](const PeerState& s) { return s.text == expected; }, 10000))
        << peer_.State().text.toStdString();
    EXPECT_EQ(ui_.workArea, workArea);
    EXPECT_EQ(ui_.caret, 0);
}

TEST_F(TransferDisplayTest, RetrieveFetchesThePeersWholeText)
{
    StartPeer();
    ui_.workArea = QStringLiteral("to be replaced");

    Drag(TransferPanel::Retrieve);

    EXPECT_EQ(ui_.workArea, kPeerText);
    EXPECT_TRUE(ui_.Shown().isEmpty()) << ui_.Shown().join(u'|').toStdString();
    // Ctrl+End left the peer's caret at its end, nothing selected.
    EXPECT_TRUE(peer_.WaitFor(
        [](const PeerState& s) { return s.caret == kPeerText.size() && s.selection == 0; }, 5000));
    EXPECT_EQ(peer_.State().text, kPeerText);
}

TEST_F(TransferDisplayTest, ReleasedOverTheRootWindowItSaysSoAndTypesNothing)
{
    StartPeer();
    pointer_.MoveTo(peer_.LineStart(1));
    EXPECT_TRUE(input_->WindowAtPointer());
    pointer_.MoveTo(kOverTheRoot);
    EXPECT_FALSE(input_->WindowAtPointer());

    ui_.workArea = QStringLiteral("QUJD");
    for (TransferPanel panel : {TransferPanel::Send, TransferPanel::Retrieve}) {
        gesture_.Press(panel, Qt::LeftButton);
        gesture_.Release(panel, Qt::LeftButton, kOverTheRoot);
    }

    EXPECT_EQ(ui_.Shown(), QStringList(2, desk::kNoWindowThereNotice));
    // Neither minimised nor shown again: nothing was carried out.
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("minimise")));
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("show")));
    EXPECT_EQ(ui_.workArea, QStringLiteral("QUJD"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("on the clipboard before"));
    EXPECT_TRUE(peer_.TextStays(1000)) << peer_.State().text.toStdString();
}

TEST_F(TransferDisplayTest, WithAnEmptyClipboardNeitherTouchesThePeerOrTheWorkArea)
{
    StartPeer();
    QGuiApplication::clipboard()->clear();
    ui_.workArea = QStringLiteral("QUJD");

    Drag(TransferPanel::Send);
    EXPECT_TRUE(peer_.TextStays(1000)) << peer_.State().text.toStdString();
    Drag(TransferPanel::Retrieve);

    EXPECT_EQ(ui_.workArea, QStringLiteral("QUJD"));
    EXPECT_EQ(peer_.State().text, kPeerText);
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("ctrl+v")));
}

TEST_F(TransferDisplayTest, APeerThatIgnoresKeysGetsNothingAndRetrieveTakesTheClipboard)
{
    StartPeer(/*ignoreKeys=*/true);
    ui_.workArea = QStringLiteral("QUJD");

    Drag(TransferPanel::Send);
    EXPECT_TRUE(peer_.TextStays(1000)) << peer_.State().text.toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("QUJD"));

    QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard before"));
    Drag(TransferPanel::Retrieve);
    EXPECT_EQ(ui_.workArea, QStringLiteral("on the clipboard before"));
    EXPECT_EQ(peer_.State().text, kPeerText);
}

} // namespace
