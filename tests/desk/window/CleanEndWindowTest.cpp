// Every close a way out and every end a clean end, through the real windows:
// a settings file that cannot be written, key boxes that cannot be stored
// (with the offer to close anyway), the session's end that is never
// refused, a key box whose file could not be loaded, help that could not be
// opened, and the dialogs centred on the desktop.
#include "DeskTestSupport.h"

#include "base/ProgramDir.h"
#include "dialogs/AddPeerDialog.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "flows/CloseSequence.h"
#include "flows/FlowTexts.h"
#include "flows/HelpPage.h"
#include "widgets/ScreenCentre.h"
#include "window/KeyBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using desktest::ModalAnswerer;
using desktest::ProgramDirFixture;

namespace {

const char* const kWorkFiles[] = {"MessageOut.txt", "sealout.txt", "System/xseal.bat"};

void WriteWorkFiles(const ProgramDirFixture& fixture)
{
    for (const char* name : kWorkFiles)
        fixture.WriteFile(QLatin1String(name), "plain message");
}

bool WorkFilesScrubbed(const ProgramDirFixture& fixture)
{
    for (const char* name : kWorkFiles)
        if (!fixture.ReadFile(QLatin1String(name)).isEmpty()) return false;
    return true;
}

desk::KeyBox* Box(const ProgramDirFixture& fixture, int index)
{
    return fixture.MainChild<desk::KeyBox>(QStringLiteral("MemoUserPeer%1").arg(index + 1));
}

} // namespace

class CleanEndWindowTest : public QObject {
    Q_OBJECT

private slots:
    void settingsThatCannotBeWrittenAreReportedAndTheCloseGoesOn();
    void keyBoxesThatCannotBeStoredOfferToCloseAnyway();
    void sessionEndIsNeverRefused();
    void sessionEndDuringAUserCloseFollowsIt();
    void keyBoxWhoseFileCannotBeLoadedIsHeldReadOnly();
    void helpThatCannotBeOpenedShowsThePagePath();
    void placementArithmetic_data();
    void placementArithmetic();
    void dialogsOpenCentredOnTheDesktop();
};

void CleanEndWindowTest::settingsThatCannotBeWrittenAreReportedAndTheCloseGoesOn()
{
    ProgramDirFixture fixture;
    WriteWorkFiles(fixture);
    fixture.Start();
    fixture.ShowAndActivate();
    Box(fixture, 0)->setPlainText(QStringLiteral("a/b"));
    // A folder in the settings file's place: no rename replaces it.
    QDir().mkpath(fixture.Path("sealdesk.ini"));

    ModalAnswerer answerer;
    QVERIFY(fixture.Close());
    // Reported once, though the close writes the settings twice.
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(answerer.messages[0].contains(fixture.Path("sealdesk.ini")));
    QVERIFY(answerer.dialogs.isEmpty());
    QVERIFY(!fixture.Main().isVisible());
    QVERIFY(WorkFilesScrubbed(fixture));
    QCOMPARE(fixture.ReadFile(".UserKeys/UserPeer1.txt"), QByteArray("a/b\r\n"));
}

void CleanEndWindowTest::keyBoxesThatCannotBeStoredOfferToCloseAnyway()
{
    ProgramDirFixture fixture;
    WriteWorkFiles(fixture);
    fixture.WriteFile(".UserKeys", "not a folder");
    fixture.Start();
    fixture.ShowAndActivate();

    ModalAnswerer answerer;
    answerer.answers = {ModalAnswerer::Press::First};
    QVERIFY(fixture.Close());
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(answerer.messages[0].contains(fixture.Path(".UserKeys")));
    QCOMPARE(answerer.shown, QStringList{desk::kCloseWithoutKeyBoxesQuestion.mid(2)});
    QCOMPARE(answerer.captions, QStringList{QStringLiteral("Close|Cancel")});
    QVERIFY(answerer.dialogs.isEmpty());
    QVERIFY(!fixture.Main().isVisible());
    QVERIFY(WorkFilesScrubbed(fixture));
    QCOMPARE(fixture.ReadFile(".UserKeys"), QByteArray("not a folder"));
}

void CleanEndWindowTest::sessionEndIsNeverRefused()
{
    ProgramDirFixture fixture;
    WriteWorkFiles(fixture);
    fixture.WriteFile(".UserKeys", "not a folder");
    fixture.Start();
    fixture.ShowAndActivate();
    QDir().mkpath(fixture.Path("sealdesk.ini"));

    ModalAnswerer answerer;
    QSignalSpy ended(&fixture.Main(), &desk::MainWindow::sessionEnded);
    fixture.Main().EndSession();

    QCOMPARE(ended.count(), 1);
    // A session's end asks nothing.
    QVERIFY(answerer.shown.isEmpty());
    QVERIFY(!fixture.Main().isVisible());
    QVERIFY(WorkFilesScrubbed(fixture));
    // One report of everything that failed.
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(answerer.messages[0].contains(fixture.Path("sealdesk.ini")));
    QVERIFY(answerer.messages[0].contains(fixture.Path(".UserKeys")));
    QVERIFY(answerer.dialogs.isEmpty());

    // A later request finds the close done: it only ends.
    answerer.messages.clear();
    fixture.Main().EndSession();
    QCOMPARE(ended.count(), 2);
    QVERIFY(answerer.messages.isEmpty());
}

void CleanEndWindowTest::sessionEndDuringAUserCloseFollowsIt()
{
    ProgramDirFixture fixture;
    WriteWorkFiles(fixture);
    fixture.WriteFile(".UserKeys", "not a folder");
    fixture.Start();
    fixture.ShowAndActivate();

    ModalAnswerer answerer;
    QSignalSpy ended(&fixture.Main(), &desk::MainWindow::sessionEnded);
    int endedWhileAsked = -1;
    // The session ends while the user is asked; the user keeps the window.
    answerer.whileShown = [&] {
        fixture.Main().EndSession();
        endedWhileAsked = ended.count();
    };
    answerer.answers = {ModalAnswerer::Press::Escape};
    QVERIFY(!fixture.Close());
    QCOMPARE(answerer.shown.size(), 1);
    QCOMPARE(endedWhileAsked, 0);
    // The session's close follows at once, and is not refused.
    QTRY_COMPARE(ended.count(), 1);
    QVERIFY(!fixture.Main().isVisible());
    QVERIFY(WorkFilesScrubbed(fixture));
    QCOMPARE(answerer.shown.size(), 1);
}

void CleanEndWindowTest::keyBoxWhoseFileCannotBeLoadedIsHeldReadOnly()
{
    ProgramDirFixture fixture;
    fixture.WriteFile(".UserKeys/UserPeer1.txt", "a/b\r\n");
    QDir().mkpath(fixture.Path(".UserKeys/UserPeer2.txt")); // a folder cannot be read as lines
    fixture.WriteFile(".UserKeys/UserPeer4.txt", "c/d\r\n");
    fixture.Start();
    ModalAnswerer answerer;
    fixture.ShowAndActivate();
    QTRY_COMPARE(answerer.messages.size(), 1);
    QVERIFY(answerer.messages[0].contains(fixture.Path(".UserKeys/UserPeer2.txt")));

    // The other boxes are loaded; the failed one is read-only, and says why.
    QCOMPARE(Box(fixture, 0)->toPlainText(), QStringLiteral("a/b"));
    QCOMPARE(Box(fixture, 3)->toPlainText(), QStringLiteral("c/d"));
    const QString tip = Box(fixture, 1)->toolTip();
    QVERIFY2(tip.contains(fixture.Path(".UserKeys/UserPeer2.txt")), qPrintable(tip));
    QVERIFY2(tip.contains(qt_error_string(EISDIR)), qPrintable(tip));
    QVERIFY(Box(fixture, 1)->isReadOnly());
    QVERIFY(Box(fixture, 0)->toolTip().isEmpty());

    // Unlocked, the others take edits; it does not.
    QTest::mouseClick(fixture.MainChild<QCheckBox>("LockCkB1"), Qt::LeftButton);
    QVERIFY(!Box(fixture, 0)->isReadOnly());
    QVERIFY(Box(fixture, 1)->isReadOnly());
    Box(fixture, 1)->setFocus();
    QTest::keyClicks(Box(fixture, 1), "typed");
    QVERIFY(Box(fixture, 1)->toPlainText().isEmpty());
    QTest::keyClicks(Box(fixture, 3), "e/f");

    // The close stores the others and leaves its file alone, with no error;
    // the stored read-only state is what the lock asked.
    QVERIFY(fixture.Close());
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(QFileInfo(fixture.Path(".UserKeys/UserPeer2.txt")).isDir());
    QCOMPARE(fixture.ReadFile(".UserKeys/UserPeer1.txt"), QByteArray("a/b\r\n"));
    QVERIFY(fixture.ReadFile(".UserKeys/UserPeer4.txt").contains("e/f"));
    QSettings stored(fixture.Path("sealdesk.ini"), QSettings::IniFormat);
    QCOMPARE(stored.value("TForm1/MemoUserPeer2.ReadOnly").toBool(), false);
}

void CleanEndWindowTest::helpThatCannotBeOpenedShowsThePagePath()
{
    ProgramDirFixture fixture;
    // A launcher that found no viewer.
    fixture.WriteFile("Quiet.exe", "#!/bin/sh\nexit 3\n");
    QFile::setPermissions(fixture.Path("Quiet.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fixture.Start();
    fixture.ShowAndActivate();

    ModalAnswerer answerer;
    QTest::mouseClick(fixture.MainChild<QPushButton>("HelpButton1"), Qt::LeftButton);
    QCOMPARE(answerer.shown.size(), 1);
    QCOMPARE(answerer.captions, QStringList{"OK"});
    QVERIFY(answerer.messages.isEmpty());
    const QString shown = answerer.shown[0];
    QVERIFY2(shown.endsWith(QLatin1Char('\n') + desk::ProgramDir() + "Help/Help.html"), qPrintable(shown));
}

void CleanEndWindowTest::placementArithmetic_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("expected");
    // Frame 432 x 226 centred on 1280 x 1024: at 424,399; the client 1,20 in.
    QTest::newRow("framed") << QRect(0, 0, 1280, 1024) << QSize(430, 205) << QMargins(1, 20, 1, 1)
                            << QPoint(425, 419);
    QTest::newRow("no frame") << QRect(0, 0, 1280, 1024) << QSize(430, 205) << QMargins() << QPoint(425, 409);
    // A work area beside a panel; odd leftovers truncate.
    QTest::newRow("work area") << QRect(64, 30, 1216, 994) << QSize(947, 598) << QMargins(4, 28, 4, 4)
                               << QPoint(64 + 130 + 4, 30 + 182 + 28);
    QTest::newRow("larger than the area")
        << QRect(0, 0, 800, 600) << QSize(947, 598) << QMargins(1, 20, 1, 1) << QPoint(-74 + 1, -9 + 20);
}

void CleanEndWindowTest::placementArithmetic()
{
    QFETCH(QRect, area);
    QFETCH(QSize, client);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, expected);
    QCOMPARE(desk::CentredClientPos(area, client, frame), expected);
}

void CleanEndWindowTest::dialogsOpenCentredOnTheDesktop()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    // The frame the platform draws counts (the offscreen platform draws one
    // of 2 px). The key list, as wide as the offscreen screen, would not fit
    // with its frame: the X11 test places it.
    QList<QDialog*> dialogs{&fixture.Windows().NewIdentity(), &fixture.Windows().AddPeer(),
                            &fixture.Params()};
    for (QDialog* dialog : dialogs) {
        // Moved away while shown, it opens centred again the next time.
        for (int showing = 0; showing < 2; ++showing) {
            ModalAnswerer answerer;
            QRect shownAt;
            QMargins frame;
            answerer.onDialog = [&](QDialog* shown) {
                shownAt = shown->geometry();
                frame = shown->windowHandle()->frameMargins();
                shown->move(3, 4);
                shown->reject();
            };
            QTimer::singleShot(0, dialog, [dialog] { dialog->exec(); });
            QTRY_COMPARE(answerer.dialogs, QStringList{dialog->objectName()});
            QTRY_VERIFY(!dialog->isVisible());
            QCOMPARE(shownAt.topLeft(), desk::CentredClientPos(area, dialog->size(), frame));
        }
    }
}

QTEST_MAIN(CleanEndWindowTest)
#include "CleanEndWindowTest.moc"
