// The flows' seam as the real main window serves it: showings of the message
// box with their texts, captions and answers, the password prompt, the error
// report, the file choosers, the status panel, the work area, file mode and
// "Encase result".
#include "DeskTestSupport.h"

#include "base/FlowUi.h"
#include "base/ProgramDir.h"
#include "base/SecretBytes.h"
#include "dialogs/ParamsDialog.h"
#include "msgbox/MessageBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using desk::MessageBox;
using desktest::Child;
using desktest::ModalAnswerer;
using Press = desktest::ModalAnswerer::Press;
using desktest::ProgramDirFixture;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // An event filter sees each event before the watched widget does. The base class result is
    // false, so the event goes on to the widget and it still paints itself; returning true would
    // swallow the very paints being counted.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Reads the captions straight from the three buttons, shown or not. A showing puts its first
// caption on the first two buttons and its second on the third, so {"Yes", "Cancel"} is read back
// as Yes, Yes, Cancel. The expected lists in the data rows follow this order.
QStringList Captions(const MessageBox& box)
{
    return {Child<QPushButton>(box, "CentralMsgBxButtonOK2")->text(),
            Child<QPushButton>(box, "CentralMsgBxButtonOK")->text(),
            Child<QPushButton>(box, "CentralMsgBxButtonCancel")->text()};
}

// What a file chooser was prepared with.
struct ChooserSeen {
    QString name;
    QString directory;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    // A marker, not a suffix: the test expects an empty suffix, so a chooser that was not
    // inspected cannot pass for one prepared without an extension.
    QString defaultSuffix = QStringLiteral("<unset>");
    QStringList nameFilters;
    // The name field's text as the chooser showed.
    QString offeredName;
};

// Answers the next file chooser: notes how it was prepared, then picks
// file (accepting) or cancels when file is empty.
void AnswerChooser(ModalAnswerer& answerer, ChooserSeen& seen, const QString& file)
{
    // The lambda runs later, while the chooser is open. It keeps its own copy of file but only a
    // reference to seen, so seen has to live until the chooser has been answered.
    answerer.onDialog = [&seen, file](QDialog* dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(dialog);
        // A dialog of another kind gives null here, and the check leaves the lambda before the
        // pointer is used.
        QVERIFY(chooser != nullptr);
        seen.name = chooser->objectName();
        seen.directory = chooser->directory().absolutePath();
        seen.acceptMode = chooser->acceptMode();
        seen.fileMode = chooser->fileMode();
        seen.defaultSuffix = chooser->defaultSuffix();
        seen.nameFilters = chooser->nameFilters();
        // The field is looked up by its object name inside Qt's own chooser. If it is not found,
        // offeredName stays a null string, which compares equal to an empty suggestion.
        if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seen.offeredName = name->text();
        // Answering comes last, because picking a file can change the name field and the directory
        // that were just noted.
        desktest::ChooseFile(chooser, file);
    };
}

} // namespace

// Exercises the FlowUi that the main window hands out, by calling it and then looking at the real
// widgets. Each test starts its own ProgramDirFixture, so widget state does not carry over between
// tests. Qt Test pairs a slot with its "_data" slot by name and runs it once per row.
class WindowFlowUiTest : public QObject {
    Q_OBJECT

private slots:
    void messageBoxShowings_data();
    void messageBoxShowings();
    void everyShowingHasItsOwnCaptions();
    void passwordFieldMaskedForNextPrompt();
    void errorReportShowsText();
    void fileChoosers_data();
    void fileChoosers();
    void statusPanelPaintedBeforeBlocking();
    void pendingEventsRun();
    void workArea();
    void workAreaTextIsTakenExactly_data();
    void workAreaTextIsTakenExactly();
    void fileModeThroughFileButton();
    void encaseResultFollowsParameters();
};

void WindowFlowUiTest::messageBoxShowings_data()
{
    // Picks the FlowUi method to call. The column names and types here must match the QFETCH lines
    // of messageBoxShowings; a password row is recognised there by this text too.
    QTest::addColumn<QString>("call"); // notice, ask, password
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Press>("press");
    QTest::addColumn<int>("code"); // the answer code the seam hands back
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("loneButton");
    // In the order of Captions(), read once the box has closed.
    QTest::addColumn<QStringList>("captionsAfter");

    // The usual captions, which come back after a showing is answered with one of its buttons.
    const QStringList reset{"OK", "OK", "Cancel"};
    // The leading "C*" of the text is not displayed: "C*Key added!" is expected on the label as
    // "Key added!". No captions are given, so the box uses its defaults.
    QTest::newRow("notice answered") << "notice" << QStringList() << "C*Key added!" << Press::First << 1 << ""
                                     << "Key added!" << true << reset;
    QTest::newRow("question, captions kept while no button was clicked")
        << "ask" << QStringList{"Yes", "Cancel"} << "C*Do you want to encrypt the message?" << Press::Escape
        << 2 << ""
        << "Do you want to encrypt the message?" << false << QStringList{"Yes", "Yes", "Cancel"};
    QTest::newRow("question, right button resets the captions")
        << "ask" << QStringList{"File", "Window"} << "C*Output to a file or to the main window?"
        << Press::Second << 2 << ""
        << "Output to a file or to the main window?" << false << reset;
    // Both captions are the same word and the box shows a single button. Escape gives the other
    // answer, and as no button was pressed all three buttons keep reading Cancel.
    QTest::newRow("one-button box reading Cancel")
        << "notice" << QStringList{"Cancel", "Cancel"} << "C*Sending needs a display." << Press::Escape << 2
        << ""
        << "Sending needs a display." << true << QStringList{"Cancel", "Cancel", "Cancel"};
    // The space and the punctuation check that the typed password is handed over unchanged.
    QTest::newRow("password prompt") << "password" << QStringList{"OK", "Cancel"}
                                     << "C*Enter password in box or Cancel." << Press::First << 1 << "pa ss!"
                                     << "Enter password in box or Cancel." << false << reset;
    // Cancelling does not blank the result: this row answers with the second button, yet the test
    // still expects "typed" in the password buffer. The caller must go by the answer, not by
    // whether the buffer is filled. The text has no "C*" and is shown as it stands.
    QTest::newRow("password prompt cancelled")
        << "password" << QStringList() << "Password" << Press::Second << 2 << "typed"
        << "Password" << false << reset;
}

void WindowFlowUiTest::messageBoxShowings()
{
    QFETCH(QString, call);
    QFETCH(QStringList, buttons);
    QFETCH(QString, text);
    QFETCH(Press, press);
    QFETCH(int, code);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, loneButton);
    QFETCH(QStringList, captionsAfter);
    ProgramDirFixture fixture;
    fixture.Start();
    desk::FlowUi& ui = fixture.Main().Ui();
    const MessageBox& box = fixture.Box();

    // No captions given: the usual ones.
    const desk::FlowUi::Buttons captions =
        buttons.size() == 2 ? desk::FlowUi::Buttons{buttons[0], buttons[1]} : desk::FlowUi::Buttons();
    ModalAnswerer answerer;
    // The showing does not return until it is answered, so the press and the typed text are queued
    // before the call.
    answerer.answers = {press};
    answerer.typed = {typed};
    desk::SecretBytes password;
    desk::FlowUi::Answer answer{};
    if (call == "notice")
        answer = ui.Notice(text, captions);
    else if (call == "ask")
        answer = ui.Ask(text, captions);
    else
        answer = ui.AskPassword(text, password, captions);

    // Code 1 stands for First and any other code for Other, so the rows with 2 cover Escape and
    // the second button alike.
    QCOMPARE(answer, code == 1 ? desk::FlowUi::Answer::First : desk::FlowUi::Answer::Other);
    QCOMPARE(answerer.shown, QStringList{shown});
    QCOMPARE(Child<QLabel>(box, "CentralMsgBxLabel")->text(), shown);
    // The box is closed by now, so isVisible() would be false for everything in it. isVisibleTo()
    // asks whether the panel would show if the box did, which still tells the two layouts apart.
    QCOMPARE(Child<QFrame>(box, "OkPanel")->isVisibleTo(&box), loneButton);
    QCOMPARE(Child<QFrame>(box, "OkCancelPanel")->isVisibleTo(&box), !loneButton);
    QCOMPARE(Child<QLineEdit>(box, "MsgBxMaskEdit1")->isVisibleTo(&box), call == "password");
    QCOMPARE(Captions(box), captionsAfter);
    // The box was asked once: its answer is taken.
    QCOMPARE(fixture.Box().MsgBxResult(), 0);
    if (call == "password") {
        // The buffer is raw UTF-8 with a length, so the size is passed along instead of relying on
        // a terminating zero.
        QCOMPARE(
            QString::fromUtf8(reinterpret_cast<const char*>(password.data()), qsizetype(password.size())),
            typed);
        // The password must not linger in the box after the prompt, whether it was accepted or
        // cancelled.
        QVERIFY(Child<QLineEdit>(box, "MsgBxMaskEdit1")->text().isEmpty());
    }
}

void WindowFlowUiTest::everyShowingHasItsOwnCaptions()
{
    // A question closed without a click keeps its captions on the box; the
    // next showing still reads what its caller gave, here the usual ones.
    ProgramDirFixture fixture;
    fixture.Start();
    desk::FlowUi& ui = fixture.Main().Ui();
    ModalAnswerer answerer;
    // One answer per showing, in order. The first Escape leaves "Yes" on the box, the second
    // closes the notice, and the final click brings the usual captions back for the last check.
    answerer.answers = {Press::Escape, Press::Escape, Press::First};
    QCOMPARE(ui.Ask(QStringLiteral("C*Encrypt?"), {desk::kYesCaption, desk::kCancelCaption}),
             desk::FlowUi::Answer::Other);
    QCOMPARE(ui.Notice(QStringLiteral("C*Message canceled")), desk::FlowUi::Answer::Other);
    QCOMPARE(ui.Ask(QStringLiteral("C*Delete?")), desk::FlowUi::Answer::First);
    // Captions noted while each box was open, joined with a bar. The notice has one button and so
    // one caption; "Yes" there would mean the question's captions had leaked into it.
    QCOMPARE(answerer.captions, (QStringList{"Yes|Cancel", "OK", "OK|Cancel"}));
    QCOMPARE(Captions(fixture.Box()), (QStringList{"OK", "OK", "Cancel"}));
}

void WindowFlowUiTest::passwordFieldMaskedForNextPrompt()
{
    ProgramDirFixture fixture;
    fixture.Start();
    auto* show = Child<QCheckBox>(fixture.Box(), "Show1");
    auto* field = Child<QLineEdit>(fixture.Box(), "MsgBxMaskEdit1");
    show->setChecked(true);
    // Makes sure the field really is readable first, as otherwise the masked check below would
    // prove nothing.
    QCOMPARE(field->echoMode(), QLineEdit::Normal);

    fixture.Main().Ui().MaskPasswordField();
    QVERIFY(!show->isChecked());
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    // Masked already: it stays masked.
    fixture.Main().Ui().MaskPasswordField();
    QCOMPARE(field->echoMode(), QLineEdit::Password);
}

void WindowFlowUiTest::errorReportShowsText()
{
    ProgramDirFixture fixture;
    fixture.Start();
    ModalAnswerer answerer;
    const QString text =
        QStringLiteral("Unable to write file \"%1\": Permission denied").arg(fixture.Path("MessageOut.txt"));
    fixture.Main().Ui().ReportError(text);
    QCOMPARE(answerer.messages, QStringList{text});
    // The report is noted among the messages, so a dialog noted as well would mean the user was
    // told twice or by the wrong means.
    QVERIFY(answerer.dialogs.isEmpty());
}

void WindowFlowUiTest::fileChoosers_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("pick"); // relative to the program directory; "" cancels
    // Where the choosers open: "" the program directory (a portable copy),
    // else this folder under it as start-up sets it for an installed copy.
    QTest::addColumn<QString>("folder");
    // Offered to the save chooser.
    QTest::addColumn<QString>("suggested");
    QTest::newRow("open, cancelled") << false << ""
                                     << ""
                                     << "";
    QTest::newRow("open, a file chosen") << false << "Message.txt"
                                         << ""
                                         << "";
    QTest::newRow("save, cancelled") << true << ""
                                     << ""
                                     << "";
    // No extension is added to a name typed without one.
    QTest::newRow("save, a new name") << true << "armour"
                                      << ""
                                      << "";
    QTest::newRow("open, in the user's documents") << false << "Documents/letter.txt"
                                                   << "Documents"
                                                   << "";
    // The offered name and the picked file agree: letter.txt.asc is offered in Documents and the
    // same path is expected back.
    QTest::newRow("save, a name offered") << true << "Documents/letter.txt.asc"
                                          << "Documents"
                                          << "letter.txt.asc";
}

void WindowFlowUiTest::fileChoosers()
{
    QFETCH(bool, save);
    QFETCH(QString, pick);
    QFETCH(QString, folder);
    QFETCH(QString, suggested);
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    // The folder and letter.txt are made before the chooser opens, since the open chooser accepts
    // only existing files.
    if (!folder.isEmpty()) {
        QVERIFY(QDir().mkpath(fixture.Path(folder)));
        fixture.WriteFile(folder + QStringLiteral("/letter.txt"), "text");
        desk::SetFileChooserFolder(fixture.Path(folder));
    }
    // The chooser starts in the program directory whatever the working
    // directory is.
    const QString oldCurrent = QDir::currentPath();
    // Moves the working directory elsewhere, so a chooser that followed it would show up in
    // seen.directory.
    QDir::setCurrent(QDir::tempPath());

    ModalAnswerer answerer;
    ChooserSeen seen;
    AnswerChooser(answerer, seen, pick.isEmpty() ? QString() : fixture.Path(pick));
    desk::FlowUi& ui = fixture.Main().Ui();
    const QString chosen = save ? ui.ChooseFileToSave(suggested) : ui.ChooseFileToOpen();
    // Both settings outlive the fixture, so they are put back before the first check. A failing
    // QCOMPARE returns at once and would otherwise leave them changed for the next row.
    QDir::setCurrent(oldCurrent);
    desk::SetFileChooserFolder(QString());

    // A cancelled chooser gives an empty string, not the folder it was opened in.
    QCOMPARE(chosen, pick.isEmpty() ? QString() : fixture.Path(pick));
    QCOMPARE(answerer.dialogs.size(), 1);
    QCOMPARE(seen.name, save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    QCOMPARE(seen.directory,
             QDir(folder.isEmpty() ? desk::ProgramDir() : fixture.Path(folder)).absolutePath());
    QCOMPARE(seen.offeredName, suggested);
    QCOMPARE(seen.acceptMode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(seen.fileMode, save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QCOMPARE(seen.defaultSuffix, QString());
    // No filter: every file is offered.
    QCOMPARE(seen.nameFilters, QStringList{"All Files (*)"});
}

void WindowFlowUiTest::statusPanelPaintedBeforeBlocking()
{
    ProgramDirFixture fixture;
    fixture.Start();
    // Widgets in a window that is not on screen get no paint events, so the counter would stay at
    // 0 without this.
    fixture.ShowAndActivate();
    desk::FlowUi& ui = fixture.Main().Ui();
    auto* panel = fixture.MainChild<QLabel>("MessagePanal1");
    PaintCounter counter;
    panel->installEventFilter(&counter);

    // Checked right after the call, before the test lets any event run: the
    // panel is already on screen and painted.
    ui.ShowStatus(QStringLiteral("Encrypting..."));
    QVERIFY(!panel->isHidden());
    QCOMPARE(panel->text(), QStringLiteral("Encrypting..."));
    QVERIFY(counter.paints > 0);

    // Starts again from zero so that the progress call has to cause a paint of its own.
    counter.paints = 0;
    ui.ShowProgress(QStringLiteral("Copying..."), 40);
    QVERIFY(!panel->isHidden());
    QCOMPARE(panel->text(), QStringLiteral("Copying... 40%"));
    QVERIFY(counter.paints > 0);
    // The percentage is capped: 140 is displayed as 100%.
    ui.ShowProgress(QStringLiteral("Copying..."), 140);
    QCOMPARE(panel->text(), QStringLiteral("Copying... 100%"));

    ui.HideStatus();
    QVERIFY(panel->isHidden());
    // The panel of the close is another one and stays hidden.
    QVERIFY(fixture.MainChild<QLabel>("ExitMessage1")->isHidden());
    // The counter is a local declared after the fixture and goes first, so it is detached from the
    // panel here.
    panel->removeEventFilter(&counter);
}

void WindowFlowUiTest::pendingEventsRun()
{
    ProgramDirFixture fixture;
    fixture.Start();
    bool ran = false;
    // A queued call is only posted here and cannot run on the spot. If ran is true afterwards,
    // ProcessPendingEvents must have delivered it.
    QMetaObject::invokeMethod(
        &fixture.Main(), [&ran] { ran = true; }, Qt::QueuedConnection);
    fixture.Main().Ui().ProcessPendingEvents();
    QVERIFY(ran);
}

void WindowFlowUiTest::workArea()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    desk::FlowUi& ui = fixture.Main().Ui();
    auto* memo = fixture.MainChild<QPlainTextEdit>("Memo1");

    ui.SetWorkAreaText(QStringLiteral("first line\nsecond"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("first line\nsecond"));
    // Set on the widget directly, behind the seam's back, so WorkAreaText has to read the widget
    // and not a remembered copy.
    memo->setPlainText(QStringLiteral("typed by the user"));
    QCOMPARE(ui.WorkAreaText(), QStringLiteral("typed by the user"));

    ui.SetWorkAreaCaret(65000); // the end of any shorter text
    // "typed by the user" has 17 characters, so 65000 is cut to 17, just after the last one.
    QCOMPARE(memo->textCursor().position(), 17);
    ui.SetWorkAreaCaret(5);
    QCOMPARE(memo->textCursor().position(), 5);
    // A negative position is raised to 0, the start of the text.
    ui.SetWorkAreaCaret(-3);
    QCOMPARE(memo->textCursor().position(), 0);

    // Takes the focus away first, because a memo that already had it would let the check pass with
    // nothing done. Focus changes can arrive through events, hence the retrying checks.
    fixture.MainChild<QPlainTextEdit>("MemoUserPeer1")->setFocus();
    QTRY_VERIFY(!memo->hasFocus());
    ui.FocusWorkArea();
    QTRY_VERIFY(memo->hasFocus());
}

void WindowFlowUiTest::workAreaTextIsTakenExactly_data()
{
    // What stands in the work area, and what the flows (seal, send, write,
    // undo) get: the same characters; only a block's end reads as a line
    // feed.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("taken");
    // QPlainTextEdit::toPlainText turns a no-break space into a plain one and U+2028 into a line
    // feed, so reading the work area that way would fail the first two rows. Blank lines at either
    // end must survive as well.
    const QString exact[] = {
        QStringLiteral("no-break\u00A0space"),
        QStringLiteral("line\u2028separator (Shift+Enter)"),
        QStringLiteral("tab\tand \u200B zero width, \u00E9\u0301 combined"),
        QStringLiteral("\n\nempty lines around\n\n"),
    };
    for (const QString& text : exact)
        QTest::newRow(qPrintable(text.left(12))) << text << text;
    // The one row whose two columns differ: U+2029 ends a paragraph, so the text becomes two
    // blocks and the break between them reads as a line feed.
    QTest::newRow("paragraph separator") << QStringLiteral("one\u2029two") << QStringLiteral("one\ntwo");
}

void WindowFlowUiTest::workAreaTextIsTakenExactly()
{
    QFETCH(QString, shown);
    QFETCH(QString, taken);
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    desk::FlowUi& ui = fixture.Main().Ui();

    ui.SetWorkAreaText(shown);
    QCOMPARE(ui.WorkAreaText(), taken);
    // Cleared and undone, the text comes back the same.
    QTest::mouseClick(fixture.MainChild<QPushButton>("Clear1"), Qt::LeftButton);
    QVERIFY(ui.WorkAreaText().isEmpty());
    // The restored text is compared with taken, not shown, since a paragraph separator has already
    // become a block end by then.
    QTest::mouseClick(fixture.MainChild<QPushButton>("RtnData1"), Qt::LeftButton);
    QCOMPARE(ui.WorkAreaText(), taken);
}

void WindowFlowUiTest::fileModeThroughFileButton()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();
    desk::FlowUi& ui = fixture.Main().Ui();
    auto* file = fixture.MainChild<QPushButton>("File1");
    QVERIFY(!ui.FileMode());

    QTest::mouseClick(file, Qt::LeftButton);
    QVERIFY(ui.FileMode());
    QVERIFY(file->isChecked());

    // The mode and the button's checked state must change together, or the button would show a
    // mode that is no longer in force.
    ui.SwitchFileModeOff();
    QVERIFY(!ui.FileMode());
    QVERIFY(!file->isChecked());
    // Switching off when off leaves it off (no flip back on).
    ui.SwitchFileModeOff();
    QVERIFY(!ui.FileMode());

    // From off, the first click switches the mode on and the second switches it off again.
    QTest::mouseClick(file, Qt::LeftButton);
    QTest::mouseClick(file, Qt::LeftButton);
    QVERIFY(!ui.FileMode());
}

void WindowFlowUiTest::encaseResultFollowsParameters()
{
    ProgramDirFixture fixture;
    fixture.Start();
    desk::FlowUi& ui = fixture.Main().Ui();
    auto* encase = Child<QCheckBox>(fixture.Params(), "EncaseCB1");
    QVERIFY(!ui.EncaseResult());
    // Ticking the box is enough: the seam reports the new state at once, with no step to accept
    // the parameters in between.
    encase->setChecked(true);
    QVERIFY(ui.EncaseResult());
    encase->setChecked(false);
    QVERIFY(!ui.EncaseResult());
}

// Supplies main() with an application object and runs the class. The moc file is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(WindowFlowUiTest)
#include "WindowFlowUiTest.moc"
