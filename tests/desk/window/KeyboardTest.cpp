// The windows by keyboard alone: the Tab order of every window from the
// control that has the focus when it opens, which controls Tab reaches and
// which it cannot, Enter in the dialogs that only close, the focus frame of
// a button, Tab and Ctrl+Tab in the work area, Enter and Space on a focused
// button, and the main window's shortcuts.
#include "DeskTestSupport.h"

#include "base/ProgramDir.h"
#include "msgbox/MessageBox.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using desktest::Child;
using desktest::ModalAnswerer;
using desktest::ProgramDirFixture;

namespace {

// The objectNames the focus visits in window, from the control that has it
// now, one Tab at a time (Ctrl+Tab out of a text area, which takes Tab as
// a character), until it comes back to one it visited.
QStringList TabWalk(QWidget& window)
{
    QStringList visited;
    QWidget* at = window.focusWidget();
    // The walk ends when nothing has the focus, when a name comes up again, or at 40 names, so a
    // window whose Tab chain never returns to a visited control cannot hang the test. Controls are
    // told apart by objectName, not by pointer: two of the same name would end the walk early. The
    // repeated name is not added, so a ring of A, B, C gives exactly those three.
    while (at != nullptr && !visited.contains(at->objectName()) && visited.size() < 40) {
        visited << at->objectName();
        // The cast also matches classes derived from QPlainTextEdit, so the key boxes are left
        // with Ctrl+Tab like the work area. A plain Tab there would keep the focus in place, and
        // the walk would end at that box.
        const bool takesTab = qobject_cast<QPlainTextEdit*>(at) != nullptr;
        QTest::keyClick(at, Qt::Key_Tab, takesTab ? Qt::ControlModifier : Qt::NoModifier);
        at = window.focusWidget();
    }
    return visited;
}

// Every push button of window: each takes the focus with Tab only, or none.
QStringList ButtonsWithOtherPolicy(const QWidget& window, Qt::FocusPolicy expected)
{
    QStringList other;
    // findChildren searches the whole tree, so buttons inside panels count too. Returning the
    // names rather than a bool makes a failed comparison show which buttons differ.
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        if (button->focusPolicy() != expected) other << button->objectName();
    return other;
}

// The walk starts at Memo1, which has the focus when the window opens, and ends when Margin1 leads
// back to it. MemoUserPeer3 and MemoUserPeer4 are absent because their group boxes are hidden in
// the design and Tab passes over hidden controls.
const QStringList kMainTabOrder = {
    "Memo1",         "DecryptButton", "CloseButton1", "ParamsButton1", "HelpButton1", "MemoUserPeer1",
    "MemoUserPeer2", "MemoUserPeer5", "Clear1",       "Copy1",         "RtnData1",    "AddQuotePrefix1",
    "GenButton1",    "AddButton1",    "DsplyKeys1",   "File1",         "LockCkB1",    "Margin1",
};

} // namespace

// Each test builds its own fixture, so focus, files and settings do not carry over. Files are
// written before Start, and ShowAndActivate comes before any key, since focus checks need an
// active window.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void tabOrderOfEveryWindow_data()
    {
        // Says how the window is reached: "main" is the main window itself, "box" is the password
        // prompt, and anything else is the objectName of the main window button that opens the
        // dialog.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("buttonPolicy");

        QTest::newRow("main window") << "main" << kMainTabOrder << int(Qt::TabFocus);
        QTest::newRow("new identity")
            << "GenButton1" << QStringList{"UsersKeysName1", "CopyName1", "Generate1", "GenerateClose1"}
            << int(Qt::TabFocus);
        QTest::newRow("add peer") << "AddButton1"
                                  << QStringList{"PeerKeyName1", "ImportButton1", "ImportCloseButton1"}
                                  << int(Qt::TabFocus);
        QTest::newRow("parameters") << "ParamsButton1"
                                    << QStringList{"GroupBoxTitle1",   "GroupBoxTitleCB2",
                                                   "GroupBoxTitleCB3", "GroupBoxTitleCB4",
                                                   "GroupBoxTitleCB5", "EncaseCB1",
                                                   "WindowColor1",     "DefaltWindowColor1",
                                                   "ParamsClose1"}
                                    << int(Qt::TabFocus);
        // Memo1 here is the dialog's own text area, not the work area of the main window; it too
        // is left with Ctrl+Tab.
        QTest::newRow("key list") << "DsplyKeys1" << QStringList{"Memo1", "KeyListClose1"}
                                  << int(Qt::TabFocus);
        // The message box's buttons take no focus: Tab stays in the field.
        QTest::newRow("password prompt") << "box" << QStringList{"MsgBxMaskEdit1"} << int(Qt::NoFocus);
    }

    void tabOrderOfEveryWindow()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        QFETCH(int, buttonPolicy);

        ProgramDirFixture fixture;
        // Stands in for the listing script and writes a header row alone. The key list row needs
        // it, because without ListKeys.txt the Keys button reports an error and opens no dialog.
        fixture.WriteFile("System/xlist.bat", "printf 'NAME   KIND      PUBLIC KEY\\n' >ListKeys.txt\n");
        fixture.Start();
        fixture.ShowAndActivate();

        QStringList walked;
        QStringList otherPolicy;
        QString opened;
        // Runs while the window is open and only collects. A QCOMPARE in here would return from
        // the lambda, not from the test, so the comparisons wait until the window is closed.
        const auto walk = [&](QWidget& shown) {
            opened = shown.objectName();
            walked = TabWalk(shown);
            otherPolicy = ButtonsWithOtherPolicy(shown, Qt::FocusPolicy(buttonPolicy));
        };
        if (window == "main") {
            walk(fixture.Main());
        } else if (window == "box") {
            ModalAnswerer answerer;
            // The hook must be set before the call below, which blocks until the prompt is
            // answered.
            answerer.whileShown = [&] { walk(fixture.Box()); };
            QString answer;
            fixture.Box().CentralMessagesRtn(answer, desk::MessageBox::kPassword,
                                             QStringLiteral("Password:"));
        } else {
            ModalAnswerer answerer;
            answerer.onDialog = [&](QDialog* dialog) {
                walk(*dialog);
                // Ends the dialog's modal loop; until then the click() below does not return.
                dialog->reject();
            };
            fixture.MainChild<QPushButton>(window)->click();
            // Tells a dialog that never opened apart from one whose Tab order is wrong; both would
            // otherwise show up as a mismatch in walked.
            QVERIFY2(!opened.isEmpty(), "no dialog opened");
        }
        QCOMPARE(walked, order);
        QCOMPARE(otherPolicy, QStringList());
    }

    void enterClosesTheDialogsWhoseActionIsClose_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("parameters") << "ParamsButton1";
        QTest::newRow("key list") << "DsplyKeys1";
    }

    void enterClosesTheDialogsWhoseActionIsClose()
    {
        QFETCH(QString, button);
        ProgramDirFixture fixture;
        fixture.WriteFile("System/xlist.bat", "printf 'NAME   KIND      PUBLIC KEY\\n' >ListKeys.txt\n");
        fixture.Start();
        fixture.ShowAndActivate();
        ModalAnswerer answerer;
        bool closedByEnter = false;
        answerer.onDialog = [&](QDialog* dialog) {
            // The key goes to whichever control has the focus on opening, as a user's would:
            // GroupBoxTitle1 in the parameters and the text area Memo1 in the key list. Enter must
            // close the dialog from there, without a Tab to the button first.
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
            // Read inside the hook, straight after the key, so that a close by any later step
            // cannot be mistaken for the work of Enter.
            closedByEnter = !dialog->isVisible();
        };
        fixture.MainChild<QPushButton>(button)->click();
        QCOMPARE(answerer.dialogs.size(), 1);
        QVERIFY(closedByEnter);
    }

    void workAreaTakesTabAndCtrlTabMovesOn()
    {
        ProgramDirFixture fixture;
        fixture.Start();
        fixture.ShowAndActivate();
        auto* memo = fixture.MainChild<QPlainTextEdit>("Memo1");
        QCOMPARE(QApplication::focusWidget(), memo);

        QTest::keyClicks(memo, QStringLiteral("a"));
        QTest::keyClick(memo, Qt::Key_Tab);
        QTest::keyClicks(memo, QStringLiteral("b"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("a\tb"));
        QCOMPARE(QApplication::focusWidget(), memo);

        QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), fixture.MainChild<QWidget>("DecryptButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), memo);
        // Going backwards from the first control wraps round to the last one, Margin1, as in
        // kMainTabOrder.
        QTest::keyClick(memo, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), fixture.MainChild<QWidget>("Margin1"));
        // Neither Ctrl+Tab nor Ctrl+Shift+Tab may leave a character behind in the text.
        QCOMPARE(memo->toPlainText(), QStringLiteral("a\tb"));
    }

    void focusedButtonShowsAFrameAndAnswersEnterAndSpace()
    {
        ProgramDirFixture fixture;
        fixture.Start();
        fixture.ShowAndActivate();
        auto* memo = fixture.MainChild<QPlainTextEdit>("Memo1");
        auto* clear = fixture.MainChild<QPushButton>("Clear1");
        // The picture of the unfocused button, to compare with later: it must differ while the
        // button has the focus and match again afterwards.
        const QImage atRest = clear->grab().toImage();

        // A click leaves the focus in the work area.
        memo->setPlainText(QStringLiteral("one"));
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(memo->toPlainText(), QString());
        QCOMPARE(QApplication::focusWidget(), memo);

        clear->setFocus(Qt::TabFocusReason);
        QVERIFY(clear->hasFocus());
        QVERIFY2(clear->grab().toImage() != atRest, "no focus frame");
        // Space presses any QPushButton, but Enter does so by default just for auto-default
        // buttons in a dialog, so Return and keypad Enter are checked here on a main window
        // button.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            memo->setPlainText(QStringLiteral("two"));
            // Needed in each round, because Clear hands the focus to the work area when it runs.
            clear->setFocus(Qt::TabFocusReason);
            QTest::keyClick(clear, key);
            QCOMPARE(memo->toPlainText(), QString());
        }
        // Clear gave the focus to the work area: the button looks as at rest.
        QCOMPARE(QApplication::focusWidget(), memo);
        QCOMPARE(clear->grab().toImage(), atRest);
    }

    void shortcutsRunTheirActions()
    {
        ProgramDirFixture fixture;
        // A shell script in place of the launcher. It writes its first argument without a line
        // end, so the file can be compared byte for byte, and the relative name lands in the
        // program directory only if the launcher is started there.
        fixture.WriteFile("Quiet.exe", "#!/bin/sh\nprintf '%s' \"$1\" >launched.txt\n");
        QFile::setPermissions(fixture.Path("Quiet.exe"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        fixture.Start();
        fixture.ShowAndActivate();
        auto* memo = fixture.MainChild<QPlainTextEdit>("Memo1");
        ModalAnswerer answerer;

        QTest::keyClick(memo, Qt::Key_F1);
        QCOMPARE(fixture.ReadFile("launched.txt"), QFile::encodeName(desk::ProgramDir() + "Help/Help.html"));
        QVERIFY(fixture.Main().isVisible());

        // From a button as well as from the work area.
        fixture.MainChild<QWidget>("Copy1")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!fixture.Main().isVisible());
        // The answerer has been in place since before F1, so this covers both shortcuts: neither
        // may have raised a message.
        QCOMPARE(answerer.messages, QStringList());
    }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
