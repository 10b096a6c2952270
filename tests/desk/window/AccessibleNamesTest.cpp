// Accessible names: every control of the main window, the dialogs and the
// message box that a user can reach has one, as assistive technology reads
// it: its caption, the label that names it, or its role. The key boxes
// follow their group boxes' captions, the message box's buttons their
// captions of the moment.
#include "DeskTestSupport.h"

#include "base/CaptionTexts.h"
#include "dialogs/AddPeerDialog.h"
#include "dialogs/DialogTexts.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "msgbox/MessageBox.h"
#include "msgbox/MessageBoxTexts.h"
#include "widgets/MousePanel.h"
#include "window/WindowTexts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using desktest::Child;
using desktest::ProgramDirFixture;

namespace {

// The name assistive technology reads for the widget.
QString NameReadFor(QWidget* widget)
{
    // Qt keeps ownership of the interface, so it is not deleted here. Without one the result is
    // empty, which the caller's comparison reports as a failure.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// Every control of the kinds a user reaches, with the window's name.
QList<QWidget*> Controls(QWidget& window)
{
    QList<QWidget*> controls;
    // The search goes through all levels of children and does not look at visibility, so controls
    // hidden at the start are checked too.
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // The casts accept derived classes, so QAbstractButton covers push buttons and check boxes
        // alike. Other kinds, such as a combo box, are passed over: a new kind of control has to
        // be added here to be checked.
        if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QLineEdit*>(child) ||
            qobject_cast<QPlainTextEdit*>(child) || qobject_cast<desk::MousePanel*>(child))
            controls << child;
    }
    return controls;
}

// Builds the failure text: window and control joined by a dot, as in Form1.LockCkB1, then the
// control's class in brackets, which still helps when a control has no object name.
QString Where(const QWidget& window, const QWidget* control)
{
    return window.objectName() + u'.' + control->objectName() + QStringLiteral(" (") +
           QString::fromLatin1(control->metaObject()->className()) + u')';
}

} // namespace

// The first test walks through all controls found and asks for some name, the table then pins
// particular names, and the last two change captions at run time. Each test function builds its
// own fixture, so a changed caption does not reach the next one.
class AccessibleNamesTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlHasOne()
    {
        ProgramDirFixture fixture;
        fixture.Start();
        desk::DeskWindows& windows = fixture.Windows();
        // A new window has to be added here and to the list in namesAreTheCaptionsLabelsOrRoles,
        // or its names go unchecked.
        const QList<QWidget*> all = {&windows.Main(),    &windows.KeyList(), &windows.NewIdentity(),
                                     &windows.AddPeer(), &windows.Params(),  &windows.Box()};
        for (QWidget* window : all) {
            const QList<QWidget*> controls = Controls(*window);
            // With no controls found the inner loop would check nothing and the window would pass.
            QVERIFY2(!controls.isEmpty(), qPrintable(window->objectName()));
            for (QWidget* control : controls) {
                const QString where = Where(*window, control);
                // Qt can fall back on a button's text when no accessible name is set. Asking for
                // the property itself demands a name set on purpose, and trimming makes a name of
                // blanks count as none.
                QVERIFY2(!control->accessibleName().trimmed().isEmpty(), qPrintable(where));
                // The name that is set must also be the one reported through the accessibility
                // interface. QVERIFY2 is used so that the message says which control failed.
                QVERIFY2(NameReadFor(control) == control->accessibleName(), qPrintable(where));
            }
        }
    }

    // Qt Test pairs this function with the test of the same name without _data and runs that test
    // once for each row. The columns are fetched there by name and type, so both sides have to
    // change together.
    void namesAreTheCaptionsLabelsOrRoles_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        const QString main = QStringLiteral("Form1");
        // Object names are unique only within a window: Memo1 is the work area in Form1 and the
        // key list in Form2, which is why a row gives both.
        QTest::newRow("work area") << main << "Memo1" << desk::kWorkAreaName;
        QTest::newRow("Send panel") << main << "SendPanel1" << QStringLiteral("Send");
        QTest::newRow("Retrieve panel") << main << "RetrievePanel1" << QStringLiteral("Retrieve");
        // The object name counts in digits and the starting caption in Roman numerals, so
        // MemoUserPeer5 is expected to read User/Peer Keys V.
        QTest::newRow("key box 1") << main << "MemoUserPeer1" << QStringLiteral("User/Peer Keys I");
        QTest::newRow("key box 5") << main << "MemoUserPeer5" << QStringLiteral("User/Peer Keys V");
        QTest::newRow("undo") << main << "RtnData1" << desk::kUndoTip;
        QTest::newRow("quote prefix") << main << "AddQuotePrefix1" << desk::kQuotePrefixName;
        QTest::newRow("word wrap") << main << "Margin1" << desk::kWordWrapName;
        QTest::newRow("help") << main << "HelpButton1" << desk::kHelpName;
        QTest::newRow("lock") << main << "LockCkB1" << desk::kLockTip;
        QTest::newRow("Copy") << main << "Copy1" << desk::kCopyCaption;
        QTest::newRow("Decrypt") << main << "DecryptButton" << desk::kDecryptCaption;
        QTest::newRow("key list") << "Form2"
                                  << "Memo1" << QStringLiteral("Keyring list");
        QTest::newRow("key list Close") << "Form2"
                                        << "KeyListClose1" << desk::kCloseCaption;
        QTest::newRow("identity name") << "Form3"
                                       << "UsersKeysName1" << QStringLiteral("Assigned Key Name");
        QTest::newRow("identity public key")
            << "Form3"
            << "UsersPublicKeys1" << QStringLiteral("Generated User Public Key");
        QTest::newRow("identity name copy") << "Form3"
                                            << "CopyName1" << desk::kCopyKeyNameName;
        QTest::newRow("peer name") << "Form4"
                                   << "PeerKeyName1" << QStringLiteral("Assign a Peer Key Name");
        QTest::newRow("peer key") << "Form4"
                                  << "PeerPublicKeys1" << QStringLiteral("Enter Peer Key");
        // The number put in by arg(3) matches the 3 that ends the object name. Title field and
        // check box of the same row use different texts, so they can be told apart when read
        // aloud.
        QTest::newRow("box 3 title") << "Form5"
                                     << "GroupBoxTitle3" << desk::kBoxTitleName.arg(3);
        QTest::newRow("box 3 shown") << "Form5"
                                     << "GroupBoxTitleCB3" << desk::kBoxVisibleName.arg(3);
        QTest::newRow("Encase result") << "Form5"
                                       << "EncaseCB1" << desk::kEncaseResultLabel;
        QTest::newRow("colour") << "Form5"
                                << "WindowColor1" << desk::kWorkAreaColorName;
        QTest::newRow("default colour") << "Form5"
                                        << "DefaltWindowColor1" << desk::kDefaultColorName;
        QTest::newRow("password") << "MsgBxDlg1"
                                  << "MsgBxMaskEdit1" << desk::kPasswordFieldName;
        QTest::newRow("show password") << "MsgBxDlg1"
                                       << "Show1" << desk::kShowPasswordCaption;
        // These are the captions before any call of ButtonParams;
        // messageBoxButtonsFollowTheirCaptions covers the changed ones.
        QTest::newRow("lone button") << "MsgBxDlg1"
                                     << "CentralMsgBxButtonOK2" << desk::kOkCaption;
        QTest::newRow("right button") << "MsgBxDlg1"
                                      << "CentralMsgBxButtonCancel" << desk::kCancelCaption;
    }

    void namesAreTheCaptionsLabelsOrRoles()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, name);
        ProgramDirFixture fixture;
        fixture.Start();
        desk::DeskWindows& windows = fixture.Windows();
        for (QWidget* candidate : QList<QWidget*>{&windows.Main(), &windows.KeyList(), &windows.NewIdentity(),
                                                  &windows.AddPeer(), &windows.Params(), &windows.Box()}) {
            // Windows are matched by object name, and the return after the comparison ends the
            // search at the first match.
            if (candidate->objectName() != window) continue;
            QCOMPARE(Child(*candidate, control)->accessibleName(), name);
            return;
        }
        // Reached when no window matched, so a mistyped window name in a row fails instead of
        // passing unchecked.
        QFAIL(qPrintable(QStringLiteral("no window ") + window));
    }

    void keyBoxesFollowTheirCaptions()
    {
        ProgramDirFixture fixture;
        fixture.Start();
        // The index counts from 0 and the object names from 1, so index 0 is MemoUserPeer1. The
        // blanks around the caption are dropped from the name: " Work keys " is read as "Work
        // keys".
        fixture.Main().SetGroupBoxCaption(0, QStringLiteral(" Work keys "));
        // A caption of blanks leaves nothing after trimming, so the second box falls back to the
        // general key box name with its number, 2, and does not end up nameless.
        fixture.Main().SetGroupBoxCaption(1, QStringLiteral("   "));
        QCOMPARE(fixture.MainChild("MemoUserPeer1")->accessibleName(), QStringLiteral("Work keys"));
        QCOMPARE(fixture.MainChild("MemoUserPeer2")->accessibleName(), desk::kKeyBoxName.arg(2));
    }

    void messageBoxButtonsFollowTheirCaptions()
    {
        ProgramDirFixture fixture;
        fixture.Start();
        desk::MessageBox& box = fixture.Box();
        // The first caption goes to both CentralMsgBxButtonOK and CentralMsgBxButtonOK2, the
        // second to the cancel button, so the names have to change on all three.
        box.ButtonParams(desk::kYesCaption, desk::kRetryCaption);
        QCOMPARE(Child(box, "CentralMsgBxButtonOK")->accessibleName(), desk::kYesCaption);
        QCOMPARE(Child(box, "CentralMsgBxButtonOK2")->accessibleName(), desk::kYesCaption);
        QCOMPARE(Child(box, "CentralMsgBxButtonCancel")->accessibleName(), desk::kRetryCaption);
        // After the reset the names must return with the captions, or a later box would be read
        // with the Yes and Retry of this one.
        box.ResetBxBtn();
        QCOMPARE(Child(box, "CentralMsgBxButtonOK")->accessibleName(), desk::kOkCaption);
        QCOMPARE(Child(box, "CentralMsgBxButtonCancel")->accessibleName(), desk::kCancelCaption);
    }
};

// Q_OBJECT is used in a .cpp file here, so moc's output has to be included after the class;
// without it the class would have no meta-object and the program would not link.
QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
