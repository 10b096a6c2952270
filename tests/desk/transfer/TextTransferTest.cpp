// SendText and RetrieveText against a recording input; the test plays the
// other program by changing the clipboard when a key combination comes.
#include "transfer/TextTransfer.h"
#include "RecordingInput.h"
#include "ScriptedFlowUi.h"
#include "base/Pauses.h"
#include "platform/SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>

namespace {

using desktest::RecordingInput;
using desktest::ScriptedFlowUi;

// Runs a hook each time the flow lets pending events through, as the other
// program's late answer would arrive then.
class HookedFlowUi : public ScriptedFlowUi {
public:
    std::function<void()> onEvents;
    void ProcessPendingEvents() override
    {
        ScriptedFlowUi::ProcessPendingEvents();
        if (onEvents) onEvents();
    }
};

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

class TextTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        desk::SetPauseScale(0);
        Clipboard()->setText(QStringLiteral("on the clipboard before"));
    }
    void TearDown() override
    {
        desk::SetPauseScale(1);
        Clipboard()->clear();
    }

    HookedFlowUi ui_;
    RecordingInput input_{ui_.log};
};

TEST_F(TextTransferTest, SendCopiesTheWorkAreaAndPastesItWithNothingLeftSelected)
{
    ui_.workArea = QStringLiteral("=== BEGIN Vexa ENCRYPTION ===\nQUJD\n=== END Vexa ENCRYPTION ===");
    ui_.caret = 12;

    desk::SendText(ui_, input_);

    EXPECT_EQ(Clipboard()->text(), ui_.workArea);
    // Kept out of clipboard managers' histories.
    EXPECT_EQ(Clipboard()->mimeData()->data(desk::kPasswordManagerHintFormat),
              desk::kPasswordManagerHintSecret);
    EXPECT_EQ(ui_.workArea,
              QStringLiteral("=== BEGIN Vexa ENCRYPTION ===\nQUJD\n=== END Vexa ENCRYPTION ==="));
    EXPECT_EQ(ui_.caret, 0);
    // The clipboard holds the text before the other program is told to paste.
    EXPECT_EQ(ui_.log, QStringList({"events", "caret:0", "ctrl+v", "events"}));
}

TEST_F(TextTransferTest, RetrieveReplacesTheWorkAreaByTheOtherProgramsText)
{
    ui_.workArea = QStringLiteral("old work area");
    QString workAreaAtCopy = QStringLiteral("<not asked>");
    input_.onKey = [&](desk::Keysym key) {
        if (key != desk::kKeyC) return;
        workAreaAtCopy = ui_.workArea;
        Clipboard()->setText(QStringLiteral("Dear Ann,\nthe other window's text."));
    };

    EXPECT_TRUE(desk::RetrieveText(ui_, input_));

    EXPECT_EQ(workAreaAtCopy, QString());
    EXPECT_EQ(ui_.workArea, QStringLiteral("Dear Ann,\nthe other window's text."));
    EXPECT_EQ(ui_.caret, ui_.workArea.size());
    EXPECT_EQ(ui_.log, QStringList({"ctrl+a", "events", "ctrl+c", "events", "ctrl+end", "events",
                                    QStringLiteral("caret:%1").arg(ui_.workArea.size())}));
}

TEST_F(TextTransferTest, RetrieveFromAProgramThatIgnoresTheKeysGetsTheClipboardAsItWas)
{
    ui_.workArea = QStringLiteral("old work area");
    EXPECT_TRUE(desk::RetrieveText(ui_, input_));
    EXPECT_EQ(ui_.workArea, QStringLiteral("on the clipboard before"));
}

TEST_F(TextTransferTest, WithoutTextOnTheClipboardNeitherDoesAnything)
{
    Clipboard()->clear();
    ui_.workArea = QStringLiteral("stays");
    ui_.caret = 3;

    desk::SendText(ui_, input_);
    EXPECT_TRUE(desk::RetrieveText(ui_, input_));

    EXPECT_EQ(ui_.workArea, QStringLiteral("stays"));
    EXPECT_EQ(ui_.caret, 3);
    EXPECT_TRUE(ui_.log.isEmpty()) << ui_.log.join(u' ').toStdString();
    EXPECT_TRUE(Clipboard()->text().isEmpty());
}

TEST_F(TextTransferTest, RetrieveTriesThePasteAgainUntilTextArrives)
{
    input_.onKey = [&](desk::Keysym key) {
        if (key == desk::kKeyC) Clipboard()->setText(QString());
    };
    int eventsAfterCopy = 0;
    ui_.onEvents = [&] {
        // The second pass after Ctrl+End comes between the first two tries.
        if (!ui_.log.contains(QStringLiteral("ctrl+end"))) return;
        if (++eventsAfterCopy == 2) Clipboard()->setText(QStringLiteral("late answer"));
    };

    EXPECT_TRUE(desk::RetrieveText(ui_, input_));

    EXPECT_EQ(ui_.workArea, QStringLiteral("late answer"));
    EXPECT_EQ(eventsAfterCopy, 2);
}

TEST_F(TextTransferTest, RetrieveGivesUpAfterAFewTriesAndPutsTheEarlierTextBack)
{
    ui_.workArea = QStringLiteral("old work area\nsecond line");
    bool emptiedWhileTrying = false;
    input_.onKey = [&](desk::Keysym key) {
        if (key == desk::kKeyC) Clipboard()->setText(QString());
        if (key == desk::kKeyEnd) emptiedWhileTrying = ui_.workArea.isEmpty();
    };

    EXPECT_FALSE(desk::RetrieveText(ui_, input_));

    // Emptied for the paste, and the earlier text back when none came: it
    // is not lost with no undo.
    EXPECT_TRUE(emptiedWhileTrying);
    EXPECT_EQ(ui_.workArea, QStringLiteral("old work area\nsecond line"));
    // One pass of events after Ctrl+End, then one between each two tries: it
    // tried more than once, and at most the set number of times (fewer when
    // the tries took longer than the time they are given).
    const qsizetype afterEnd = ui_.log.indexOf(QStringLiteral("ctrl+end"));
    const qsizetype passes = ui_.log.mid(afterEnd + 1).count(QStringLiteral("events"));
    EXPECT_GE(passes, 2);
    EXPECT_LE(passes, desk::kRetrieveTries);
}

} // namespace
