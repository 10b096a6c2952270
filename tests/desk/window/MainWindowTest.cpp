// The main window driven as a user drives it: layout, the lock of the key
// boxes, word wrap, the Keys and Help buttons, start-up and close with their
// files, and restarts in the same program directory.
#include "DeskTestSupport.h"
#include "TestFiles.h"

#include "base/DeskError.h"
#include "base/ProgramDir.h"
#include "base/ScrubFile.h"
#include "base/WorkFileNames.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "msgbox/MessageBox.h"
#include "platform/SingleInstance.h"
#include "start/DeskWindows.h"
#include "start/StartTexts.h"
#include "widgets/ClickLabel.h"
#include "window/KeyBox.h"
#include "window/KeyStrip.h"
#include "window/MainWindow.h"
#include "window/WindowTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBlock>

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>

using desktest::ModalAnswerer;
using desktest::ProgramDirFixture;

namespace {

// A reference to the program's own list, so the expected order of scrubbing follows that list
// without being repeated here.
const QStringList& kScrubbed = desk::workfile::kScrubbedAtClose;

QColor BaseOf(const QWidget* widget)
{
    // The Active group is named outright, so the result does not change with whether the window is
    // active at the moment.
    return widget->palette().color(QPalette::Active, QPalette::Base);
}

desk::KeyBox* Box(const ProgramDirFixture& fixture, int index)
{
    // Indexes count from 0 and object names from 1: index 2 is MemoUserPeer3.
    return fixture.MainChild<desk::KeyBox>(QStringLiteral("MemoUserPeer%1").arg(index + 1));
}

QGroupBox* GroupBox(const ProgramDirFixture& fixture, int index)
{
    // The same shift as in Box: index 3 is GroupBox4, the name that also appears in the settings
    // file.
    return fixture.MainChild<QGroupBox>(QStringLiteral("GroupBox%1").arg(index + 1));
}

desk::KeyStrip* Strip(const ProgramDirFixture& fixture)
{
    return fixture.MainChild<desk::KeyStrip>("Panel4");
}

void Unlock(const ProgramDirFixture& fixture)
{
    auto* lock = fixture.MainChild<QCheckBox>("LockCkB1");
    // Clicks only when the lock is on; a click on an open lock would close it again. The callers
    // show the window first, so that the click reaches a visible control.
    if (lock->isChecked()) QTest::mouseClick(lock, Qt::LeftButton);
}

// Thrown in place of ending the process at once.
struct EndedAtOnce {};

// Runs one test function of this binary in a child process with the given
// program directory; returns its exit code (-1 when it crashed).
int RunChild(const QString& function, const QString& programDir)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This variable is what IsChild looks at. In an ordinary run it is not set, and the child
    // function skips itself.
    env.insert(QStringLiteral("DESK_TEST_CHILD"), function);
    env.insert(QStringLiteral("DESK_TEST_CHILD_DIR"), programDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The child's test output goes straight to this process's output, so a failure inside it can
    // be read there.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts this same test binary; a function name on the command line makes Qt Test run that
    // function alone.
    child.start(QCoreApplication::applicationFilePath(), {function});
    // A child that has not ended after 120000 ms, two minutes, counts as crashed, and the QProcess
    // destructor kills it on return. For a normal end the exit code of a Qt Test run is its number
    // of failures, so 0 means none.
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit) return -1;
    return child.exitCode();
}

bool IsChild(const char* function)
{
    return qEnvironmentVariable("DESK_TEST_CHILD") == QLatin1String(function);
}

} // namespace

// Each test works in a ProgramDirFixture of its own: files go in first, Start creates the windows,
// ShowAndActivate shows them, and Close followed by Restart gives a second run over the same
// files. Tests that can raise a message or dialog put a ModalAnswerer in place beforehand, as a
// modal window would otherwise block them.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void layoutOfControls_data();
    void layoutOfControls();
    void designState();
    void lockCheckBoxAndItsLabel();
    void clearAndCopy();
    void wordWrapTogglesAndSurvivesRestart();
    void settingsFileHoldsWindowProperties();
    void keyBoxesKeptAcrossRestart();
    void closedUnlockedRestartsLockedButEditable();
    void closeScrubsTheWorkFiles();
    void closeRefusedWhenKeyBoxesCannotBeStored();
    void closeGoesOnWhenSettingsCannotBeStored();
    void missingMessageFileEndsCreation();
    void unlinkedWindowRefusesUse();
    void windowsOffTheFirstPaintFollowIt();
    void keysButtonShowsListing();
    void keysButtonReportsMissingListing();
    void helpButtonStartsLauncher();
    void helpButtonReportsLauncherThatCannotStart();
    void secondInstanceIsRefused_data();
    void secondInstanceIsRefused();
    void secondInstanceEndsTheProcessByDefault();
    void messageTextSkipsInstanceCheck();
    // Body of the child process of the test above it.
    void childSecondInstance();
};

void MainWindowTest::layoutOfControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // Positions are relative to each control's parent, not to the window, so different controls
    // can have the same rectangle, as RetrieveImage1 and SendImage1 do.
    const QList<std::pair<const char*, QRect>> rows = {
        {"Panel4", {11, 0, 926, 106}},
        {"Image1", {0, 17, 925, 79}},
        {"Panel20", {1, 106, 947, 19}},
        {"Clear1", {4, 0, 39, 19}},
        {"Copy1", {44, 0, 39, 19}},
        {"RtnData1", {84, 0, 28, 19}},
        {"AddQuotePrefix1", {113, 0, 28, 19}},
        {"GenButton1", {147, 0, 36, 19}},
        {"AddButton1", {184, 0, 36, 19}},
        {"DsplyKeys1", {221, 0, 36, 19}},
        {"File1", {263, 0, 36, 19}},
        {"RetrievePanel1", {394, 0, 82, 19}},
        {"SendPanel1", {480, 0, 82, 19}},
        {"Margin1", {914, 0, 28, 19}},
        {"Memo1", {-1, 126, 948, 438}},
        {"Panel1", {406, 568, 134, 30}},
        {"DecryptButton", {0, 0, 79, 26}},
        {"CloseButton1", {81, 0, 50, 26}},
        {"ParamsButton1", {859, 571, 60, 20}},
        {"HelpButton1", {921, 571, 19, 20}},
        {"MessagePanal1", {376, 280, 196, 40}},
        {"ExitMessage1", {375, 279, 196, 40}},
        {"RetrieveImage1", {2, 2, 16, 16}},
        {"SendImage1", {2, 2, 16, 16}},
    };
    for (const auto& [name, rect] : rows)
        QTest::newRow(name) << QString::fromLatin1(name) << rect;
}

void MainWindowTest::layoutOfControls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    ProgramDirFixture fixture;
    fixture.Start();
    // Looked up as a plain QWidget, since the rows mix labels, buttons and panels. The window is
    // never shown here: the geometry has to be right from creation.
    auto* control = fixture.Main().findChild<QWidget*>(name);
    QVERIFY2(control != nullptr, qPrintable(name));
    QCOMPARE(control->geometry(), geometry);
}

void MainWindowTest::designState()
{
    ProgramDirFixture fixture;
    fixture.Start();
    auto* lock = fixture.MainChild<QCheckBox>("LockCkB1");
    auto* workArea = fixture.MainChild<QPlainTextEdit>("Memo1");
    auto* encryptKeys = fixture.MainChild<QAction>("EncryptKeys1");
    auto* exitMessage = fixture.MainChild<QLabel>("ExitMessage1");
    QCOMPARE(fixture.Main().windowTitle(), desk::kMainWindowTitle);
    // Minimum and maximum are equal, which fixes the size of the window.
    QCOMPARE(fixture.Main().minimumSize(), QSize(947, 598));
    QCOMPARE(fixture.Main().maximumSize(), QSize(947, 598));
    QVERIFY(!(fixture.Main().windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(fixture.Main().palette().color(QPalette::Window), QColor("#E7DFAD"));

    QVERIFY(lock->isChecked());
    QCOMPARE(lock->toolTip(), QStringLiteral("Lock Key Memos"));
    QCOMPARE(lock->geometry().left(), 856);
    QCOMPARE(lock->width(), 14);
    // The lock box covers x 856 to 869 (14 wide), so the word beside it starts 3 pixels after its
    // end.
    QCOMPARE(fixture.MainChild<desk::ClickLabel>("Label19")->x(), 873);
    QCOMPARE(fixture.MainChild<desk::ClickLabel>("Label19")->text(), QStringLiteral("Lock"));
    QVERIFY(fixture.MainChild<QPushButton>("Margin1")->isChecked());
    QCOMPARE(workArea->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(BaseOf(workArea), QColor("#FFFFCE"));
    QCOMPARE(workArea->palette().color(QPalette::Text), QColor("#000080"));
    QVERIFY(workArea->toPlainText().isEmpty());
    QVERIFY(!encryptKeys->isChecked());
    QVERIFY(encryptKeys->isCheckable());
    QCOMPARE(encryptKeys->text(), QStringLiteral("Encrypt Keys"));
    QCOMPARE(fixture.MainChild<QAction>("WindowToFile1")->text(), QStringLiteral("Write window to file."));
    QCOMPARE(fixture.MainChild<QLabel>("RetrievePanel1")->text(), QStringLiteral("     Retrieve"));
    QCOMPARE(fixture.MainChild<QLabel>("SendPanel1")->text(), QStringLiteral("     Send"));
    // isHidden rather than isVisible, because the window itself is not shown yet: isVisible would
    // be false for every control, while isHidden is true just for those hidden in their own right.
    QVERIFY(fixture.MainChild<QLabel>("MessagePanal1")->isHidden());
    QVERIFY(exitMessage->isHidden());
    QCOMPARE(exitMessage->text(), QStringLiteral("Scrubbing work files!"));
    // The key boxes start locked.
    QVERIFY(Strip(fixture)->KeyBoxClicksBound());
}

void MainWindowTest::lockCheckBoxAndItsLabel()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    auto* lock = fixture.MainChild<QCheckBox>("LockCkB1");
    auto* lockLabel = fixture.MainChild<desk::ClickLabel>("Label19");

    // A click on the box unlocks the key boxes.
    QTest::mouseClick(lock, Qt::LeftButton);
    QVERIFY(!lock->isChecked());
    QVERIFY(!Strip(fixture)->KeyBoxClicksBound());
    QVERIFY(!Box(fixture, 2)->isReadOnly());

    // A click on the word "Lock" locks them again, as a click on the box
    // would, and the work area takes the focus.
    Box(fixture, 2)->setFocus();
    QTest::mouseClick(lockLabel, Qt::LeftButton);
    QVERIFY(lock->isChecked());
    QVERIFY(Strip(fixture)->KeyBoxClicksBound());
    QVERIFY(Box(fixture, 2)->isReadOnly());
    // QTRY_VERIFY keeps the event loop running while it waits, so the focus may also arrive a
    // little after the click.
    QTRY_VERIFY(fixture.MainChild<QPlainTextEdit>("Memo1")->hasFocus());

    // "Lock" flips both ways.
    QTest::mouseClick(lockLabel, Qt::LeftButton);
    QVERIFY(!lock->isChecked());
    QVERIFY(!Box(fixture, 0)->isReadOnly());
}

void MainWindowTest::clearAndCopy()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    auto* workArea = fixture.MainChild<QPlainTextEdit>("Memo1");
    auto* clear = fixture.MainChild<QPushButton>("Clear1");

    workArea->setPlainText(QStringLiteral("earlier"));
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(fixture.Main().UndoCopy(), QStringLiteral("earlier"));
    // Clear on an empty work area changes nothing; the undo copy keeps its
    // earlier text.
    QVERIFY(workArea->toPlainText().isEmpty());
    // The second click finds nothing to clear. If it stored the empty text as the undo copy,
    // "earlier" would be lost.
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(fixture.Main().UndoCopy(), QStringLiteral("earlier"));

    workArea->setPlainText(QStringLiteral("line one\nline two"));
    QTest::mouseClick(fixture.MainChild<QPushButton>("Copy1"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line one\nline two"));
    // Copying takes the whole text but must not leave it selected, or the next typed character
    // would replace it all.
    QCOMPARE(workArea->textCursor().position(), 0);
    QVERIFY(!workArea->textCursor().hasSelection());

    // Drops the focus so that the last check of this test proves Clear gives it back.
    workArea->clearFocus();
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(workArea->toPlainText().isEmpty());
    QCOMPARE(fixture.Main().UndoCopy(), QStringLiteral("line one\nline two"));
    QTRY_VERIFY(workArea->hasFocus());
}

void MainWindowTest::wordWrapTogglesAndSurvivesRestart()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    fixture.MainChild<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("some text"));
    // Puts the caret at 0, so that finding it at 9 after the click, the length of "some text", can
    // only come from the toggle.
    fixture.MainChild<QPlainTextEdit>("Memo1")->moveCursor(QTextCursor::Start);

    QTest::mouseClick(fixture.MainChild<QPushButton>("Margin1"), Qt::LeftButton);
    QVERIFY(!fixture.MainChild<QPushButton>("Margin1")->isChecked());
    QCOMPARE(fixture.MainChild<QPlainTextEdit>("Memo1")->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(fixture.MainChild<QPlainTextEdit>("Memo1")->textCursor().position(),
             9); // the end of a short text

    QVERIFY(fixture.Close());
    fixture.Restart();
    // Checked before the window is shown: the stored setting already takes effect at Start.
    QVERIFY(!fixture.MainChild<QPushButton>("Margin1")->isChecked());
    QCOMPARE(fixture.MainChild<QPlainTextEdit>("Memo1")->lineWrapMode(), QPlainTextEdit::NoWrap);

    fixture.ShowAndActivate();
    // The way back is tested too. Wrapping is also the design state, so this second restart shows
    // that the stored false was overwritten rather than left in the file.
    QTest::mouseClick(fixture.MainChild<QPushButton>("Margin1"), Qt::LeftButton);
    QVERIFY(fixture.MainChild<QPushButton>("Margin1")->isChecked());
    QCOMPARE(fixture.MainChild<QPlainTextEdit>("Memo1")->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(fixture.Close());
    fixture.Restart();
    QVERIFY(fixture.MainChild<QPushButton>("Margin1")->isChecked());
    QCOMPARE(fixture.MainChild<QPlainTextEdit>("Memo1")->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

void MainWindowTest::settingsFileHoldsWindowProperties()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    // Index 3 is GroupBox4. The spaces around the caption have to survive the file, so they are
    // part of the text compared later.
    fixture.Main().SetGroupBoxCaption(3, QStringLiteral("  Work  "));
    fixture.Main().SetGroupBoxVisible(3, true);
    fixture.Main().SetWorkAreaColor(QColor("#123456"));
    fixture.MainChild<QAction>("EncryptKeys1")->setChecked(true);
    Unlock(fixture);
    // Checked in this run: the close asks for the archive password, and
    // again to confirm the new one.
    ModalAnswerer answerer;
    // Two prompts follow at close, the password and its confirmation, and the answers are used in
    // that order. They are equal so that the confirmation matches.
    answerer.typed = {QStringLiteral("pw"), QStringLiteral("pw")};
    QVERIFY(fixture.Close());
    QCOMPARE(answerer.shown,
             (QStringList{QStringLiteral("Enter password in box or Cancel."),
                          QStringLiteral("Enter the password again to confirm it or Cancel.")}));

    QSettings stored(fixture.Path("sealdesk.ini"), QSettings::IniFormat);
    // Prefixes the keys read below, so "GroupBox4.Caption" is looked up as
    // "TForm1/GroupBox4.Caption".
    stored.beginGroup("TForm1");
    QCOMPARE(stored.value("GroupBox4.Caption").toString(), QStringLiteral("  Work  "));
    QCOMPARE(stored.value("GroupBox4.Visible").toBool(), true);
    // Not touched by the test: box 3 keeps its hidden design state, which shows that the visible
    // flag is stored per box.
    QCOMPARE(stored.value("GroupBox3.Visible").toBool(), false);
    QCOMPARE(stored.value("Memo1.Color").toString(), QStringLiteral("#123456"));
    QCOMPARE(stored.value("Memo1.WordWrap").toBool(), true);
    QCOMPARE(stored.value("Margin1.Down").toBool(), true);
    QCOMPARE(stored.value("MemoUserPeer1.ReadOnly").toBool(), false);
    QCOMPARE(stored.value("EncryptKeys1.Checked").toBool(), true);
    // The lock itself has no key in the file; what is stored is the read-only state of each box.
    QVERIFY(!stored.contains("LockCkB1.Checked"));

    fixture.Restart();
    QCOMPARE(GroupBox(fixture, 3)->title(), QStringLiteral("  Work  "));
    QVERIFY(!GroupBox(fixture, 3)->isHidden());
    // With boxes 1, 2, 4 and 5 shown, the fifth is the fourth in the row: 3 * 185 = 555. Box 4
    // being visible again is what moves it from 370.
    QCOMPARE(GroupBox(fixture, 4)->x(), 555);
    QCOMPARE(fixture.Main().WorkAreaColor(), QColor("#123456"));
    QVERIFY(fixture.MainChild<QAction>("EncryptKeys1")->isChecked());
}

void MainWindowTest::keyBoxesKeptAcrossRestart()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    Unlock(fixture);
    Box(fixture, 0)->setPlainText(QStringLiteral("alice/bob\ncarol/dave"));
    Box(fixture, 4)->setPlainText(QStringLiteral("x/y\n"));
    QVERIFY(fixture.Close());

    // Each line is written with CR LF, including the last, which had no line end in the box. The
    // box that held "x/y" and a line end gets one CR LF as well, not an extra empty line.
    QCOMPARE(fixture.ReadFile(".UserKeys/UserPeer1.txt"), QByteArray("alice/bob\r\ncarol/dave\r\n"));
    QCOMPARE(fixture.ReadFile(".UserKeys/UserPeer5.txt"), QByteArray("x/y\r\n"));
    QCOMPARE(fixture.ReadFile(".UserKeys/UserPeer2.txt"), QByteArray());
    // Folder and files are for the owner alone: 0700 lets the owner enter the folder, and 0600
    // gives others no access to a file.
    QCOMPARE(desktest::ModeOf(fixture.Path(".UserKeys")), mode_t(0700));
    QCOMPARE(desktest::ModeOf(fixture.Path(".UserKeys/UserPeer1.txt")), mode_t(0600));

    fixture.Restart();
    // Loaded at the first activation, not before.
    QVERIFY(Box(fixture, 0)->toPlainText().isEmpty());
    fixture.ShowAndActivate();
    // Loading follows the activation and may need the event loop, so this check waits. By the time
    // the first box is filled, the checks of the others need no wait.
    QTRY_COMPARE(Box(fixture, 0)->toPlainText(), QStringLiteral("alice/bob\ncarol/dave"));
    // The text comes back without the final line end it was typed with, because a line end after
    // the last line is not kept on loading.
    QCOMPARE(Box(fixture, 4)->toPlainText(), QStringLiteral("x/y"));
    QVERIFY(Box(fixture, 1)->toPlainText().isEmpty());

    // Edited in the second run: the third run shows the edit.
    Unlock(fixture);
    Box(fixture, 0)->setPlainText(QStringLiteral("alice/eve"));
    QVERIFY(fixture.Close());
    fixture.Restart();
    fixture.ShowAndActivate();
    QTRY_COMPARE(Box(fixture, 0)->toPlainText(), QStringLiteral("alice/eve"));
}

void MainWindowTest::closedUnlockedRestartsLockedButEditable()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    Unlock(fixture);
    QVERIFY(fixture.Close());
    fixture.Restart();

    // The lock is not stored; the boxes' read-only state is.
    QVERIFY(fixture.MainChild<QCheckBox>("LockCkB1")->isChecked());
    QVERIFY(Strip(fixture)->KeyBoxClicksBound());
    // At this point lock and boxes disagree: the check box says locked and clicks are bound, yet
    // the boxes can be edited, as they were when the window closed.
    for (int i = 0; i < 5; ++i)
        QVERIFY(!Box(fixture, i)->isReadOnly());
    // The next change of the lock brings both into line.
    fixture.ShowAndActivate();
    // The first click unlocks and the second locks again. Each change of the lock sets the
    // read-only state of all five boxes, which ends the disagreement.
    QTest::mouseClick(fixture.MainChild<QCheckBox>("LockCkB1"), Qt::LeftButton);
    QTest::mouseClick(fixture.MainChild<QCheckBox>("LockCkB1"), Qt::LeftButton);
    QVERIFY(fixture.MainChild<QCheckBox>("LockCkB1")->isChecked());
    for (int i = 0; i < 5; ++i)
        QVERIFY(Box(fixture, i)->isReadOnly());
}

void MainWindowTest::closeScrubsTheWorkFiles()
{
    ProgramDirFixture fixture;
    fixture.WriteFile("MessageOut.txt", "plain message");
    fixture.WriteFile("sealout.txt", QByteArray(5000, 'x'));
    fixture.WriteFile("System/xseal.bat", "sealtool.exe seal -from a -to b <MessageOut.txt >sealout.txt");
    fixture.WriteFile("System/xlist.bat", "sealtool.exe list >ListKeys.txt");
    fixture.Start();
    fixture.ShowAndActivate();

    QStringList order;
    bool panelShownThroughout = true;
    // The hook is called during the scrubbing with the path and the number of the pass. It refers
    // to local variables of this test, so it must be removed before they go out of scope.
    desk::detail::SetScrubPassHook([&](const QString& path, int pass) {
        // A file can go through several passes; noting the first alone lists each file once. The
        // path is made relative to the program directory to compare with the names in kScrubbed.
        if (pass == 1) order << QDir(desk::ProgramDir()).relativeFilePath(path);
        panelShownThroughout = panelShownThroughout && !fixture.MainChild<QLabel>("ExitMessage1")->isHidden();
    });
    // The result is kept and checked after the hook is removed. QVERIFY around the call would
    // return at once on failure and leave the hook pointing at variables that no longer exist.
    const bool closed = fixture.Close();
    desk::detail::SetScrubPassHook({});

    QVERIFY(closed);
    QVERIFY(!fixture.Main().isVisible());
    QCOMPARE(order, kScrubbed);
    QVERIFY(panelShownThroughout);
    // Scrubbed files stay in place with a length of 0; they are emptied, not deleted.
    for (const QString& name : kScrubbed) {
        QVERIFY2(QFileInfo::exists(fixture.Path(name)), qPrintable(name));
        QCOMPARE(QFileInfo(fixture.Path(name)).size(), 0);
    }
    // Not in the list: left as they were.
    QCOMPARE(fixture.ReadFile("System/xlist.bat"), QByteArray("sealtool.exe list >ListKeys.txt"));
}

void MainWindowTest::closeRefusedWhenKeyBoxesCannotBeStored()
{
    ProgramDirFixture fixture;
    // A plain file takes the name of the folder for the key box files, so nothing can be stored
    // under it.
    fixture.WriteFile(".UserKeys", "not a folder");
    fixture.WriteFile("MessageOut.txt", "plain message");
    fixture.Start();
    fixture.ShowAndActivate();
    // Switches word wrap off, which makes the stored settings differ from the design. The check of
    // Margin1.Down below can then tell that the settings were written before the step that failed.
    fixture.MainChild<QPushButton>("Margin1")->click();

    // Asked whether to close anyway, the user keeps the window.
    ModalAnswerer answerer;
    // The second button is Cancel, as the captions "Close|Cancel" show. Close then returns false
    // and the window stays open.
    answerer.answers = {ModalAnswerer::Press::Second};
    QVERIFY(!fixture.Close());
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(answerer.messages[0].contains(fixture.Path(".UserKeys")));
    QCOMPARE(answerer.captions, QStringList{QStringLiteral("Close|Cancel")});
    QVERIFY(fixture.Main().isVisible());
    // The notice about scrubbing must not be left showing on a window that stays in use.
    QVERIFY(fixture.MainChild<QLabel>("ExitMessage1")->isHidden());
    // Nothing after the failed step ran; the settings of the first step stay.
    QCOMPARE(fixture.ReadFile("MessageOut.txt"), QByteArray("plain message"));
    QSettings stored(fixture.Path("sealdesk.ini"), QSettings::IniFormat);
    QCOMPARE(stored.value("TForm1/Margin1.Down").toBool(), false);

    // Once the cause is gone the close goes through.
    QFile::remove(fixture.Path(".UserKeys"));
    // The same window closes now: the refused attempt left nothing behind that blocks a second
    // one.
    QVERIFY(fixture.Close());
    QCOMPARE(fixture.ReadFile("MessageOut.txt"), QByteArray());
}

void MainWindowTest::closeGoesOnWhenSettingsCannotBeStored()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    // A folder with the name of the settings file makes writing it fail. It is made after Start,
    // so that start-up itself is not affected.
    QDir().mkpath(fixture.Path("sealdesk.ini"));

    ModalAnswerer answerer;
    // Unlike key boxes that cannot be stored, lost settings do not stop the close: they cause one
    // message, and the close goes on.
    QVERIFY(fixture.Close());
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(answerer.messages[0].contains(QStringLiteral("sealdesk.ini")));
    QVERIFY(!fixture.Main().isVisible());
    // The folder for the key boxes exists, which shows that the step after the failed one still
    // ran.
    QVERIFY(QFileInfo(fixture.Path(".UserKeys")).isDir());
}

void MainWindowTest::missingMessageFileEndsCreation()
{
    ProgramDirFixture fixture;
    // The fixture provides Message.txt, so it has to be removed before Start to make the creation
    // fail.
    QFile::remove(fixture.Path("Message.txt"));
    try {
        fixture.Start();
        // QFAIL records the failure and returns from the function; it does not throw, so the
        // handler below does not swallow it.
        QFAIL("the main window was created without Message.txt");
    } catch (const desk::DeskError& error) {
        // The beginning is compared and whatever follows the file name is left open.
        QVERIFY(error.Message().startsWith(
            QStringLiteral("Unable to open file \"%1\"").arg(fixture.Path("Message.txt"))));
    }
    // No window is left of the ones created before the failure.
    for (const QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(!window->objectName().startsWith(QLatin1String("Form")) &&
                     window->objectName() != QLatin1String("MsgBxDlg1"),
                 qPrintable(window->objectName()));
    // A creation that fails must not store settings on its way out.
    QVERIFY(!QFileInfo::exists(fixture.Path("sealdesk.ini")));
}

void MainWindowTest::unlinkedWindowRefusesUse()
{
    // Start-up links the window before showing it; used before that, it
    // says so instead of reaching for what it was not given.
    ProgramDirFixture fixture;
    // Built directly, without DeskWindows, which is what leaves it unlinked. The fixture is there
    // for the program directory alone; its Start is not called.
    desk::MainWindow window([] {});
    bool refused = false;
    try {
        window.Ui();
    } catch (const std::logic_error&) {
        // Set just for std::logic_error; any other exception would leave the function and fail the
        // test.
        refused = true;
    }
    QVERIFY(refused);
}

void MainWindowTest::windowsOffTheFirstPaintFollowIt()
{
    // Counts the top-level windows of the whole process by name. The tests below therefore stand
    // in blocks of their own: each fixture is gone, with its windows, before the next one is
    // counted.
    const auto count = [](const char* name) {
        int n = 0;
        for (const QWidget* window : QApplication::topLevelWidgets())
            n += window->objectName() == QLatin1String(name);
        return n;
    };
    {
        // Off the way to the first paint: made right after it.
        ProgramDirFixture fixture;
        fixture.Start();
        for (const char* window : {"Form2", "Form3", "Form4", "Form5", "MsgBxDlg1"})
            QVERIFY2(count(window) == 0, window);
        fixture.ShowAndActivate();
        // Creation follows the first paint through the event loop, hence the wait. All five counts
        // have to be 1 at the same moment.
        QTRY_VERIFY(count("Form2") == 1 && count("Form3") == 1 && count("Form4") == 1 &&
                    count("Form5") == 1 && count("MsgBxDlg1") == 1);
    }
    {
        // Asked for before the paint: made then, and the paint makes no
        // second one.
        ProgramDirFixture fixture;
        fixture.Start();
        // Asking for the window is what creates it here, before any paint. The pointers are kept
        // to show later that the very same objects are still in use.
        desk::NewIdentityDialog* early = &fixture.Windows().NewIdentity();
        desk::MessageBox* earlyBox = &fixture.Box();
        QCOMPARE(count("Form3"), 1);
        QCOMPARE(count("MsgBxDlg1"), 1);
        fixture.ShowAndActivate();
        // There is no event to wait for when something must not happen, so the loop runs for 50 ms
        // to give a second creation the chance to show itself.
        QTest::qWait(50);
        QCOMPARE(&fixture.Windows().NewIdentity(), early);
        QCOMPARE(&fixture.Box(), earlyBox);
        for (const char* window : {"Form2", "Form3", "Form4", "Form5", "MsgBxDlg1"})
            QVERIFY2(count(window) == 1, window);
    }
    {
        // A prompt before the paint (a start-up message) makes the box then.
        ProgramDirFixture fixture;
        fixture.Start();
        ModalAnswerer answerer;
        // The answerer has no answers set, in which case it presses the first button.
        QCOMPARE(fixture.Main().Ui().Notice(QStringLiteral("early")), desk::FlowUi::Answer::First);
        QCOMPARE(answerer.shown, QStringList{QStringLiteral("early")});
        QCOMPARE(count("MsgBxDlg1"), 1);
    }
}

void MainWindowTest::keysButtonShowsListing()
{
    ProgramDirFixture fixture;
    fixture.WriteFile("System/xlist.bat",
                      "printf 'NAME   KIND      PUBLIC KEY\\nalice  identity  00ff\\n' >ListKeys.txt\n");
    fixture.Start();
    fixture.ShowAndActivate();
    // Old text in the list, so that the comparison below also shows that the listing replaces it
    // and is not added to it.
    desktest::Child<QPlainTextEdit>(fixture.KeyList(), "Memo1")->setPlainText(QStringLiteral("stale"));

    ModalAnswerer answerer;
    QString shown;
    answerer.onDialog = [&](QDialog* dialog) {
        // Read while the dialog is open, which is what the user would see; the reject after it
        // lets the click return.
        shown = desktest::Child<QPlainTextEdit>(fixture.KeyList(), "Memo1")->toPlainText();
        dialog->reject();
    };
    QTest::mouseClick(fixture.MainChild<QPushButton>("DsplyKeys1"), Qt::LeftButton);
    QCOMPARE(answerer.dialogs, QStringList{"Form2"});
    // The listing's last line end leaves an empty line below the last row.
    QCOMPARE(shown, QStringLiteral("NAME   KIND      PUBLIC KEY\nalice  identity  00ff\n"));
    QVERIFY(answerer.messages.isEmpty());
}

void MainWindowTest::keysButtonReportsMissingListing()
{
    ProgramDirFixture fixture;
    // The script runs through without an error and yet leaves no listing, so the failure comes up
    // when ListKeys.txt is opened.
    fixture.WriteFile("System/xlist.bat", "rm -f ListKeys.txt\n");
    fixture.Start();
    fixture.ShowAndActivate();
    desktest::Child<QPlainTextEdit>(fixture.KeyList(), "Memo1")->setPlainText(QStringLiteral("stale"));

    ModalAnswerer answerer;
    QTest::mouseClick(fixture.MainChild<QPushButton>("DsplyKeys1"), Qt::LeftButton);
    // The list window must not open at all; the message takes its place.
    QVERIFY(answerer.dialogs.isEmpty());
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(answerer.messages[0].startsWith(
        QStringLiteral("Unable to open file \"%1\"").arg(fixture.Path("ListKeys.txt"))));
    // The stale rows are gone although nothing could be loaded, so an old listing cannot pass for
    // the current one.
    QVERIFY(desktest::Child<QPlainTextEdit>(fixture.KeyList(), "Memo1")->toPlainText().isEmpty());
}

void MainWindowTest::helpButtonStartsLauncher()
{
    ProgramDirFixture fixture;
    // The fake launcher records its first argument without adding a line end, which allows an
    // exact comparison with the path of the help page.
    fixture.WriteFile("Quiet.exe", "#!/bin/sh\nprintf '%s' \"$1\" >launched.txt\n");
    QFile::setPermissions(fixture.Path("Quiet.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fixture.Start();
    fixture.ShowAndActivate();

    ModalAnswerer answerer;
    QTest::mouseClick(fixture.MainChild<QPushButton>("HelpButton1"), Qt::LeftButton);
    QCOMPARE(fixture.ReadFile("launched.txt"), QFile::encodeName(desk::ProgramDir() + "Help/Help.html"));
    QVERIFY(answerer.messages.isEmpty());
}

void MainWindowTest::helpButtonReportsLauncherThatCannotStart()
{
    // No Quiet.exe in the program directory, none on PATH.
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();

    ModalAnswerer answerer;
    QTest::mouseClick(fixture.MainChild<QPushButton>("HelpButton1"), Qt::LeftButton);
    QCOMPARE(answerer.messages.size(), 1);
    // The message has to name the program that could not be started; the rest of its wording is
    // left open.
    QVERIFY(answerer.messages[0].contains(QStringLiteral("Quiet.exe")));
    QVERIFY(fixture.Main().isVisible());
}

void MainWindowTest::secondInstanceIsRefused_data()
{
    QTest::addColumn<bool>("lockFileUnavailable");
    QTest::newRow("another instance holds the lock") << false;
    QTest::newRow("the lock file cannot be opened") << true;
}

void MainWindowTest::secondInstanceIsRefused()
{
    QFETCH(bool, lockFileUnavailable);
    ProgramDirFixture fixture;
    // Replaces the end of the process with an exception, so that Start is left the same way but
    // the test goes on and can look at what remains.
    fixture.SetEndAtOnce([] { throw EndedAtOnce{}; });
    const QString title = QCoreApplication::applicationName();
    // Declared outside the branch so that the lock is still held when Start runs; inside it, the
    // lock object would be gone by then.
    desk::SingleInstanceLock running;
    QString expected;
    if (lockFileUnavailable) {
        // A folder where the lock file belongs: no open succeeds, whoever asks.
        QVERIFY(QDir().mkpath(desk::SingleInstanceLock::LockPath(title)));
        // The system's text for EISDIR is part of the expected message, as that is the error of
        // opening a folder for writing.
        expected = desk::kLockUnavailableText.arg(desk::SingleInstanceLock::LockPath(title),
                                                  qt_error_string(EISDIR));
    } else {
        QCOMPARE(running.TryAcquire(title), desk::SingleInstanceLock::Outcome::Acquired);
        // The title appears in capitals in this message, while the lock is taken under the name as
        // it is.
        expected = desk::kSecondInstanceText.arg(title.toUpper());
    }

    ModalAnswerer answerer;
    try {
        fixture.Start();
        QFAIL("a second instance was created");
    } catch (const EndedAtOnce&) {
    }
    // Exactly one message in either case, with its full text; the two rows differ in nothing else
    // that is checked.
    QCOMPARE(answerer.messages, QStringList{expected});
    // Ended during the main window's creation step: nothing stored, no
    // window left.
    QVERIFY(!QFileInfo::exists(fixture.Path("sealdesk.ini")));
    for (const QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(!window->objectName().startsWith(QLatin1String("Form")), qPrintable(window->objectName()));
}

void MainWindowTest::secondInstanceEndsTheProcessByDefault()
{
    ProgramDirFixture fixture;
    // Held by this process while the child runs. The child is the same binary and so has the same
    // application name, which makes it the second instance.
    desk::SingleInstanceLock running;
    QCOMPARE(running.TryAcquire(QCoreApplication::applicationName()),
             desk::SingleInstanceLock::Outcome::Acquired);

    // No SetEndAtOnce replacement reaches the child, so there the refusal really ends the process,
    // with exit code 0.
    QCOMPARE(RunChild("childSecondInstance", fixture.Path("")), 0);
    // The child ran (a skipped one exits 0 too) and ended at once: nothing
    // stored, nothing done past the check.
    QVERIFY(QFileInfo::exists(fixture.Path("child started.txt")));
    QVERIFY(!QFileInfo::exists(fixture.Path("sealdesk.ini")));
    // The child writes this file right after the windows are created, so its absence shows that
    // creation never returned.
    QVERIFY(!QFileInfo::exists(fixture.Path("created.txt")));
}

void MainWindowTest::messageTextSkipsInstanceCheck()
{
    ProgramDirFixture fixture;
    fixture.SetEndAtOnce([] { throw EndedAtOnce{}; });
    // Text in Message.txt is the one difference from the refused start: the lock is held here as
    // well.
    fixture.WriteFile("Message.txt", "left over\r\n");
    desk::SingleInstanceLock running;
    QCOMPARE(running.TryAcquire(QCoreApplication::applicationName()),
             desk::SingleInstanceLock::Outcome::Acquired);

    // Had the instance check been made, EndedAtOnce would be thrown here, and as it is not caught
    // the test would fail.
    fixture.Start();
    // Message.txt is not shown: it only decides on the check.
    QVERIFY(fixture.MainChild<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
}

void MainWindowTest::childSecondInstance()
{
    // As a private slot this also runs with the ordinary tests, where it has to step aside: it
    // would change the program directory and could end the whole run.
    if (!IsChild("childSecondInstance"))
        QSKIP("runs only as the child process of secondInstanceEndsTheProcessByDefault");
    const QString dir = qEnvironmentVariable("DESK_TEST_CHILD_DIR");
    // Leaves a trace for the parent, because a skipped function exits with 0 too. It has to come
    // before the windows are created, as nothing after that is meant to run.
    QFile started(dir + "/child started.txt");
    QVERIFY(started.open(QIODevice::WriteOnly));
    started.close();
    desk::SetProgramDir(dir);
    QApplication::setQuitOnLastWindowClosed(false);
    // Answers the refusal message. Without it the child would wait for a click until the parent's
    // time limit runs out.
    desktest::ModalAnswerer answerer;
    // The process is expected to end inside this constructor. The lines after it run only if the
    // second instance is let in, and they show it twice: by the file and by a failure that makes
    // the exit code non-zero.
    desk::DeskWindows windows;
    QFile created(dir + "/created.txt");
    QVERIFY(created.open(QIODevice::WriteOnly));
    QFAIL("a second instance was created");
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
