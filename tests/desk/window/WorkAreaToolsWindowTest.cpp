// The work-area tools through the real main window (offscreen): undo after
// clearing, "Write window to file." from the work area's context menu, and
// the Send and Retrieve panels where no X11 display is present.
#include "DeskTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using desktest::ModalAnswerer;
using desktest::ProgramDirFixture;

namespace {

} // namespace

// Drives the main window of a ProgramDirFixture with synthetic mouse and key events, then checks
// the text of Memo1, the files written and the messages shown. Start comes before any widget
// lookup, and each test builds its own fixture, so the text kept for undo does not carry over from
// one test to the next. Where an action may open a dialog or message, a ModalAnswerer is set up
// first; it supplies the answers and records what appeared.
class WorkAreaToolsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void undoBringsBackWhatClearingTook();
    void undoBeforeAnythingEmptiesTheWorkArea();
    void ctrlZBringsBackWhatUndoReplaced_data();
    void ctrlZBringsBackWhatUndoReplaced();
    void windowToFileFromTheContextMenu();
    void windowToFileCancelled();
    void panelsWithoutADisplayShowTheNoticeOnly();
};

// Undo copies the kept text back rather than swapping it with the memo, so a second press gives
// the same result whatever was put there in between.
void WorkAreaToolsWindowTest::undoBringsBackWhatClearingTook()
{
    ProgramDirFixture fixture;
    fixture.Start();
    auto* memo = fixture.MainChild<QPlainTextEdit>("Memo1");
    auto* undo = fixture.MainChild<QPushButton>("RtnData1");
    QCOMPARE(undo->toolTip(), QStringLiteral("Undo last encryption"));
    memo->setPlainText(QStringLiteral("Dear Bob,\nsee you at noon."));

    QTest::mouseClick(fixture.MainChild<QPushButton>("Clear1"), Qt::LeftButton);
    QCOMPARE(memo->toPlainText(), QString());
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(memo->toPlainText(), QStringLiteral("Dear Bob,\nsee you at noon."));

    // Pressed again after an edit: the same text again.
    memo->setPlainText(QStringLiteral("edited"));
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(memo->toPlainText(), QStringLiteral("Dear Bob,\nsee you at noon."));
    // The kept copy is still the cleared text, not "edited": restoring neither uses it up nor
    // saves what it replaces.
    QCOMPARE(fixture.Main().UndoCopy(), QStringLiteral("Dear Bob,\nsee you at noon."));
}

// With nothing kept, the button still acts: it replaces the memo's text with an empty one. Setting
// text in the memo does not by itself fill the kept copy.
void WorkAreaToolsWindowTest::undoBeforeAnythingEmptiesTheWorkArea()
{
    ProgramDirFixture fixture;
    fixture.Start();
    auto* memo = fixture.MainChild<QPlainTextEdit>("Memo1");
    memo->setPlainText(QStringLiteral("typed, never cleared"));
    QTest::mouseClick(fixture.MainChild<QPushButton>("RtnData1"), Qt::LeftButton);
    QCOMPARE(memo->toPlainText(), QString());
}

void WorkAreaToolsWindowTest::ctrlZBringsBackWhatUndoReplaced_data()
{
    // Qt Test runs the function of the same name without _data once per row; QFETCH there reads
    // these columns by name.
    QTest::addColumn<QString>("cleared");
    QTest::addColumn<QString>("restored");
    // Nothing kept yet: the undo button empties the work area.
    QTest::newRow("before anything") << QString() << QString();
    QTest::newRow("after a clearing") << QStringLiteral("kept\nearlier") << QStringLiteral("kept\nearlier");
}

void WorkAreaToolsWindowTest::ctrlZBringsBackWhatUndoReplaced()
{
    QFETCH(QString, cleared);
    QFETCH(QString, restored);
    ProgramDirFixture fixture;
    fixture.Start();
    auto* memo = fixture.MainChild<QPlainTextEdit>("Memo1");
    // The first row skips Clear1 altogether, so the button is pressed while no text has been kept.
    if (!cleared.isEmpty()) {
        memo->setPlainText(cleared);
        QTest::mouseClick(fixture.MainChild<QPushButton>("Clear1"), Qt::LeftButton);
    }
    // Sent as key events because setPlainText resets the editor's undo history, while typing adds
    // to it.
    QTest::keyClicks(memo, QStringLiteral("typed by hand"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("second line"));

    QTest::mouseClick(fixture.MainChild<QPushButton>("RtnData1"), Qt::LeftButton);
    QCOMPARE(memo->toPlainText(), restored);
    // One Ctrl+Z has to reverse the whole replacement: the memo goes from the restored text
    // straight to both typed lines, with no empty state left between them.
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), QStringLiteral("typed by hand\nsecond line"));
    // Undo pressed again replaces it again, and Ctrl+Z again brings it back.
    QTest::mouseClick(fixture.MainChild<QPushButton>("RtnData1"), Qt::LeftButton);
    QCOMPARE(memo->toPlainText(), restored);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), QStringLiteral("typed by hand\nsecond line"));
}

void WorkAreaToolsWindowTest::windowToFileFromTheContextMenu()
{
    ProgramDirFixture fixture;
    fixture.Start();
    auto* memo = fixture.MainChild<QPlainTextEdit>("Memo1");
    const QString armour =
        QStringLiteral("=== BEGIN Vexa ENCRYPTION ===\nQUJDREVG\nR0hJ\n=== END Vexa ENCRYPTION ===");
    memo->setPlainText(armour);
    auto* menu = fixture.MainChild<QMenu>("PopupMenu2");
    auto* item = fixture.Main().findChild<QAction*>(QStringLiteral("WindowToFile1"));
    QVERIFY(item != nullptr);
    // Membership in the menu is checked because the action is then triggered directly, without
    // popping the menu up.
    QVERIFY(menu->actions().contains(item));
    QCOMPARE(item->text(), QStringLiteral("Write window to file."));

    ModalAnswerer answerer;
    answerer.files = {fixture.Path(QStringLiteral("armour.txt"))};
    item->trigger();

    QCOMPARE(answerer.dialogs, QStringList{QStringLiteral("SaveDialog1")});
    // Only the body between the marker lines is written, its lines joined by CRLF with none after
    // the last: 8 + 2 + 4 = 14 bytes.
    QCOMPARE(fixture.ReadFile(QStringLiteral("armour.txt")), QByteArray("QUJDREVG\r\nR0hJ"));
    QCOMPARE(memo->toPlainText(), armour);
    QVERIFY(!fixture.MainChild<QLabel>("MessagePanal1")->isVisible());
}

void WorkAreaToolsWindowTest::windowToFileCancelled()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.MainChild<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("QUJD"));
    ModalAnswerer answerer;
    // An empty file name plays the user cancelling the save dialog.
    answerer.files = {QString()};
    // Listed after Start, so files made during start-up are in both lists and do not count as a
    // difference.
    const QStringList filesBefore = QDir(fixture.Path(QString())).entryList(QDir::Files);

    fixture.Main().findChild<QAction*>(QStringLiteral("WindowToFile1"))->trigger();

    QCOMPARE(answerer.dialogs, QStringList{QStringLiteral("SaveDialog1")});
    QCOMPARE(answerer.shown, QStringList{QStringLiteral("Save canceled!")});
    QCOMPARE(QDir(fixture.Path(QString())).entryList(QDir::Files), filesBefore);
}

void WorkAreaToolsWindowTest::panelsWithoutADisplayShowTheNoticeOnly()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.WriteFile(QStringLiteral("System/Sight.cur"), QByteArray()); // present; unused
    auto* memo = fixture.MainChild<QPlainTextEdit>("Memo1");
    memo->setPlainText(QStringLiteral("QUJD"));
    QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
    fixture.Main().show();

    for (const char* name : {"SendPanel1", "RetrievePanel1"}) {
        QWidget* panel = fixture.MainChild(QLatin1String(name));
        // A new answerer for each panel, so the second panel's list does not include the first
        // one's notice.
        ModalAnswerer answerer;

        QTest::mousePress(panel, Qt::RightButton);
        QTest::mouseRelease(panel, Qt::RightButton);
        // Runs the event loop for a while, so that a message opened with a delay by the right
        // button would be seen too.
        QTest::qWait(50);
        QVERIFY(answerer.shown.isEmpty());

        QTest::mousePress(panel, Qt::LeftButton);
        // Looked at while the button is still down: the press alone must not change the
        // application's cursor.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QTest::mouseRelease(panel, Qt::LeftButton);
        QCOMPARE(answerer.shown, QStringList{QStringLiteral("Sending and retrieving need an X11 display.")});
        QVERIFY(answerer.dialogs.isEmpty());

        QCOMPARE(memo->toPlainText(), QStringLiteral("QUJD"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("on the clipboard"));
        QVERIFY(!fixture.Main().isMinimized());
    }
    // The clipboard belongs to the application, not the fixture, and would otherwise keep this
    // text after the test.
    QGuiApplication::clipboard()->clear();
}

QTEST_MAIN(WorkAreaToolsWindowTest)
#include "WorkAreaToolsWindowTest.moc"
