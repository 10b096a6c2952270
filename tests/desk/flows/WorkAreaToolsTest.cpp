// Undo of the work area and "Write window to file.", driven through the
// scripted UI seam.
#include "ProgramDirTest.h"
#include "ScriptedFlowUi.h"
#include "TestFiles.h"
#include "base/DeskError.h"
#include "flows/FlowTexts.h"
#include "flows/UndoCopy.h"
#include "flows/WindowToFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using desktest::ReadAll;
using desktest::ScriptedFlowUi;

TEST(UndoCopyTest, RestoresTheCopyEachTimeItIsPressed)
{
    struct Case {
        const char* what;
        QString before;
        QString copy;
    };
    const Case cases[] = {
        {"after an encryption: armour back to the message", QStringLiteral("QUJD\nREVG"),
         QStringLiteral("Meet at noon.\nBring the keys.")},
        {"after clearing a non-empty work area", QString(), QStringLiteral("typed text\n")},
        {"before any encryption or clearing", QStringLiteral("typed since"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFlowUi ui;
        ui.workArea = c.before;
        desk::UndoCopy undo;
        // A null copy stands for a session in which Keep was never called. Restore must then empty
        // the work area, since a null and an empty QString compare equal.
        if (!c.copy.isNull()) undo.Keep(c.copy);
        undo.Restore(ui);
        EXPECT_EQ(ui.workArea, c.copy);
        // The edit between the two presses makes the second Restore visible: a copy used up by the
        // first press, or replaced by the edited text, would fail the next comparison.
        ui.workArea += QStringLiteral("edited after the undo");
        undo.Restore(ui);
        EXPECT_EQ(ui.workArea, c.copy);
        EXPECT_TRUE(ui.Shown().isEmpty());
    }
}

class WindowToFileTest : public desktest::ProgramDirTest {
protected:
    ScriptedFlowUi ui_;
};

TEST_F(WindowToFileTest, WritesTheLinesLessTheMarkerLinesByTheSavingRule)
{
    struct Case {
        const char* what;
        QString workArea;
        QByteArray file;
    };
    // Lines are split at line feeds, marker lines are dropped, and the rest is joined with CR LF
    // and written as UTF-8. In the "Hello" case line two goes and the empty line three stays,
    // hence two CR LF pairs in a row. The last literal is split before "e" because the hex escape
    // would otherwise swallow that letter.
    const Case cases[] = {
        {"armour framed by the marker lines",
         QStringLiteral(
             "=== BEGIN Vexa ENCRYPTION ===\nQUJDREVG\nR0hJSktM\nTU4=\n=== END Vexa ENCRYPTION ==="),
         QByteArrayLiteral("QUJDREVG\r\nR0hJSktM\r\nTU4=")},
        {"the other spelling of the markers, a greeting above",
         QStringLiteral("Hi Bob,\n=== BEGIN VexA ENCRYPTION ===\nQUJD\n=== END VexA ENCRYPTION ==="),
         QByteArrayLiteral("Hi Bob,\r\nQUJD")},
        {"empty work area", QString(), QByteArray()},
        {"plain message; a line that only contains a marker text goes too",
         QStringLiteral("Hello\nquoted: === END Vexa ENCRYPTION === here\n\nGr\u00FC\u00DFe"),
         QByteArrayLiteral("Hello\r\n\r\nGr\xC3\xBC\xC3\x9F"
                           "e")},
        {"a final line feed is an empty last line", QStringLiteral("QUJD\n"), QByteArrayLiteral("QUJD\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFlowUi ui;
        ui.workArea = c.workArea;
        const QString path = Path(QStringLiteral("out file.txt"));
        {
            // A longer file is replaced, not overwritten in part.
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            // The old file's 500 bytes exceed the output of the table's cases, so a write without
            // truncation would leave a tail of x's.
            old.write(QByteArray(500, 'x'));
        }
        ui.files.push_back(path);

        desk::WriteWindowToFile(ui);

        EXPECT_EQ(ReadAll(path), c.file);
        // Marker lines are left out of the file, not removed from the work area.
        EXPECT_EQ(ui.workArea, c.workArea);
        // The log pins the order: the file is asked for before the status appears, and the status
        // is hidden again before events are processed.
        EXPECT_EQ(ui.log,
                  QStringList({"save-file", "status:" + desk::kWritingFileStatus, "hide-status", "events"}));
        EXPECT_FALSE(ui.statusVisible);
    }
}

TEST_F(WindowToFileTest, CancelShowsTheNoticeAndWritesNothing)
{
    ui_.workArea = QStringLiteral("QUJD");
    // A null path is the scripted form of a cancelled file dialog.
    ui_.files.push_back(QString());

    desk::WriteWindowToFile(ui_);

    EXPECT_EQ(ui_.log, QStringList({"save-file", "notice:" + desk::kSaveCanceledNotice}));
    // The fixture's "System" entry must be all the folder holds, hidden entries included.
    EXPECT_EQ(QDir(Dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"System"});
}

TEST_F(WindowToFileTest, AFileThatCannotBeWrittenEndsTheOperationNamingIt)
{
    ui_.workArea = QStringLiteral("QUJD");
    // The parent folder does not exist, so opening the file for writing fails.
    const QString path = Path(QStringLiteral("no such folder/out.txt"));
    ui_.files.push_back(path);

    try {
        desk::WriteWindowToFile(ui_);
        FAIL() << "no error";
    } catch (const desk::DeskError& error) {
        EXPECT_TRUE(error.Message().contains(path)) << error.Message().toStdString();
    }
    // The status must also be taken down when the error leaves the function by exception.
    EXPECT_FALSE(ui_.statusVisible);
}

} // namespace
