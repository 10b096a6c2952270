// The parameters dialog with the real main window: live changes of titles,
// visibility and colour, the colour chooser's custom colours, its stored
// values and their restore at start.
#include "DeskTestSupport.h"

#include "dialogs/CustomColours.h"
#include "dialogs/ParamsDialog.h"
#include "widgets/ClickLabel.h"
#include "window/MainWindow.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using desktest::Child;
using desktest::ModalAnswerer;
using desktest::ProgramDirFixture;

namespace {

// Drives the parameters dialog by object name and checks its effect on the main window's key
// boxes, its work area colour and sealdesk.ini. Each test builds its own ProgramDirFixture and
// starts it before touching a widget, so stored values do not pass between tests. The small lookup
// helpers take a zero-based index and turn it into the one-based object names. Modal dialogs are
// answered by a ModalAnswerer callback that has to be in place before the click or exec() that
// opens them; ChooserAnswer is such a callback for the colour chooser and keeps what it saw for
// later checks.
template <typename T> T* ParamsChild(const ProgramDirFixture& fixture, const QString& name)
{
    return Child<T>(fixture.Params(), name);
}

QLineEdit* Title(const ProgramDirFixture& fixture, int index)
{
    return ParamsChild<QLineEdit>(fixture, QStringLiteral("GroupBoxTitle%1").arg(index + 1));
}

QLabel* TitleLabel(const ProgramDirFixture& fixture, int index)
{
    // The captions' object names follow no numbering, so they are looked up here. The index must
    // be 0 to 4; nothing checks it.
    static const char* const kNames[] = {"Label3", "Label9", "Label10", "Label11", "Label12"};
    return ParamsChild<QLabel>(fixture, QLatin1String(kNames[index]));
}

// The "Visible" check box of key boxes 2 to 5 (index 1 to 4) and its caption.
QCheckBox* VisibleBox(const ProgramDirFixture& fixture, int index)
{
    // Index 2 gives GroupBoxTitleCB3, the check box of key box 3. Index 0 is not a valid argument,
    // as the first key box has no such check box.
    return ParamsChild<QCheckBox>(fixture, QStringLiteral("GroupBoxTitleCB%1").arg(index + 1));
}

QLabel* VisibleLabel(const ProgramDirFixture& fixture, int index)
{
    return ParamsChild<QLabel>(fixture, QStringLiteral("GroupBox%1LBL1").arg(index + 1));
}

// Finds the key box in the main window, not in the dialog, so tests can compare what was set in
// one with what shows in the other.
QGroupBox* GroupBox(const ProgramDirFixture& fixture, int index)
{
    return fixture.MainChild<QGroupBox>(QStringLiteral("GroupBox%1").arg(index + 1));
}

QColor DesignColour(int index)
{
    return desk::DesignCustomColours()[index];
}

// Answers the colour chooser: notes the colour it opens with and its 16
// custom slots, optionally edits one, picks a colour and confirms, or
// cancels.
struct ChooserAnswer {
    QColor opened;
    QList<QColor> slotsSeen;
    QColor pick;
    bool confirm = true;
    // A negative value leaves the custom slots untouched.
    int editSlot = -1;
    QColor editColour;

    // A failed QVERIFY returns from this call alone, not from the test that opened the dialog.
    void operator()(QDialog* dialog)
    {
        auto* chooser = qobject_cast<QColorDialog*>(dialog);
        QVERIFY(chooser != nullptr);
        // Read before setCurrentColor() below replaces it.
        opened = chooser->currentColor();
        // The same object may answer several dialogs, so slots from an earlier one are dropped
        // first.
        slotsSeen.clear();
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            slotsSeen << QColorDialog::customColor(i);
        // Qt keeps the custom colours for the whole process, not per dialog, so this edit outlives
        // even a cancelled chooser. It comes after the loop so that slotsSeen holds the colours as
        // the dialog was opened with them.
        if (editSlot >= 0) QColorDialog::setCustomColor(editSlot, editColour);
        // The pick is set before a cancel too, which lets a test show that a cancelled choice has
        // no effect.
        chooser->setCurrentColor(pick);
        if (confirm)
            chooser->accept();
        else
            chooser->reject();
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here. The slot ending in _data is no test
// itself: it supplies the rows for the slot of the same name without that ending.
class ParamsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void layoutAndDesign();
    void titleTypingRenamesKeyBoxAtOnce();
    void visibleBoxesShowAndHideKeyBoxes();
    void encaseLabelFlipsCheckBox();
    void colourChooserAndDefaultColour();
    void valuesKeptAcrossRestart();
    void restoreFiresOnlyForChangedValues_data();
    void restoreFiresOnlyForChangedValues();
    void everyCloseSaves();
};

void ParamsDialogTest::layoutAndDesign()
{
    ProgramDirFixture fixture;
    fixture.Start();
    QCOMPARE(fixture.Params().size(), QSize(430, 205));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(fixture.Params().minimumSize(), fixture.Params().maximumSize());
    QVERIFY(fixture.Params().windowTitle().isEmpty());

    // The five title rows lie 27 pixels apart, from 23 to 131.
    const int rows[] = {23, 50, 77, 104, 131};
    const char* numerals[] = {"I", "II", "III", "IV", "V"};
    for (int i = 0; i < 5; ++i) {
        QLineEdit* title = Title(fixture, i);
        QCOMPARE(title->objectName(), QStringLiteral("GroupBoxTitle%1").arg(i + 1));
        QCOMPARE(title->geometry(), QRect(163, rows[i], 186, 23));
        QCOMPARE(title->text(), QStringLiteral(" User/Peer Keys %1 ").arg(QLatin1String(numerals[i])));
        // The Tab key must skip the title fields, though other focus flags are left open.
        QVERIFY(!(title->focusPolicy() & Qt::TabFocus));
        QCOMPARE(TitleLabel(fixture, i)->text(), QStringLiteral("User/Peer Box %1:  Title:").arg(i + 1));
        // The first key box has a title only; the checks below concern boxes 2 to 5.
        if (i == 0) continue;
        QCheckBox* visible = VisibleBox(fixture, i);
        QCOMPARE(visible->objectName(), QStringLiteral("GroupBoxTitleCB%1").arg(i + 1));
        QCOMPARE(visible->x(), 359);
        QVERIFY(!visible->isChecked());
        QCOMPARE(VisibleLabel(fixture, i)->x(), 377);
        QCOMPARE(VisibleLabel(fixture, i)->text(), QStringLiteral("Visible"));
    }
    QCOMPARE(ParamsChild<QLabel>(fixture, "Label13")->pos(), QPoint(13, 6));
    QCOMPARE(ParamsChild<QCheckBox>(fixture, "EncaseCB1")->pos(), QPoint(13, 160));
    QVERIFY(!ParamsChild<QCheckBox>(fixture, "EncaseCB1")->isChecked());
    QCOMPARE(ParamsChild<desk::ClickLabel>(fixture, "EncaseResultLBL1")->pos(), QPoint(31, 162));
    QCOMPARE(ParamsChild<QPushButton>(fixture, "WindowColor1")->geometry(), QRect(359, 164, 11, 11));
    QCOMPARE(ParamsChild<QLabel>(fixture, "Label8")->pos(), QPoint(374, 162));
    QCOMPARE(ParamsChild<QPushButton>(fixture, "DefaltWindowColor1")->geometry(), QRect(411, 164, 11, 11));
    QCOMPARE(ParamsChild<QPushButton>(fixture, "ParamsClose1")->geometry(), QRect(179, 182, 72, 20));
    QCOMPARE(ParamsChild<QPushButton>(fixture, "ParamsClose1")->text(), QStringLiteral("Close"));
}

void ParamsDialogTest::titleTypingRenamesKeyBoxAtOnce()
{
    ProgramDirFixture fixture;
    fixture.Start();
    // Index 2 is key box 3, hidden at the start. Renaming it must work while it is hidden and must
    // not show it, as the last check confirms.
    QVERIFY(GroupBox(fixture, 2)->isHidden());
    QLineEdit* title = Title(fixture, 2);
    title->clear();
    QCOMPARE(GroupBox(fixture, 2)->title(), QString()); // an empty title is taken as is
    const QString typed = QStringLiteral(" Work ");
    for (int n = 1; n <= typed.size(); ++n) {
        // One key at a time, so the title is compared after each stroke: after the second it must
        // be " W", with the leading blank kept.
        QTest::keyClicks(title, typed.mid(n - 1, 1));
        QCOMPARE(GroupBox(fixture, 2)->title(), typed.left(n));
    }
    QVERIFY(GroupBox(fixture, 2)->isHidden());
}

void ParamsDialogTest::visibleBoxesShowAndHideKeyBoxes()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.Params().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.Params()));
    // Index 1 is key box 2, which is already visible although its check box starts unchecked. The
    // first click therefore changes only the check box.
    QCheckBox* box2 = VisibleBox(fixture, 1);

    QTest::mouseClick(box2, Qt::LeftButton); // checked: box 2 shown (already)
    QVERIFY(!GroupBox(fixture, 1)->isHidden());
    QTest::mouseClick(box2, Qt::LeftButton); // unchecked: hidden, box 5 moves left
    QVERIFY(GroupBox(fixture, 1)->isHidden());
    QCOMPARE(GroupBox(fixture, 4)->x(), 185);
    QTest::mouseClick(box2, Qt::LeftButton); // back in its place
    QVERIFY(!GroupBox(fixture, 1)->isHidden());
    QCOMPARE(GroupBox(fixture, 1)->x(), 185);
    QCOMPARE(GroupBox(fixture, 4)->x(), 370);

    // Visible key boxes fill columns 185 pixels apart in order. With box 4 shown as well, it takes
    // 370 and pushes box 5 on to 555.
    QTest::mouseClick(VisibleBox(fixture, 3), Qt::LeftButton);
    QCOMPARE(GroupBox(fixture, 3)->x(), 370);
    QCOMPARE(GroupBox(fixture, 4)->x(), 555);
}

void ParamsDialogTest::encaseLabelFlipsCheckBox()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.Params().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.Params()));
    QTest::mouseClick(ParamsChild<desk::ClickLabel>(fixture, "EncaseResultLBL1"), Qt::LeftButton);
    QVERIFY(ParamsChild<QCheckBox>(fixture, "EncaseCB1")->isChecked());
    // EncaseResult() must follow the check box when the label is clicked, and the second click
    // must turn it off again.
    QVERIFY(fixture.Params().EncaseResult());
    QTest::mouseClick(ParamsChild<desk::ClickLabel>(fixture, "EncaseResultLBL1"), Qt::LeftButton);
    QVERIFY(!fixture.Params().EncaseResult());
}

void ParamsDialogTest::colourChooserAndDefaultColour()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.Params().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.Params()));
    ModalAnswerer answerer;
    ChooserAnswer chooser;
    // The lambda refers to chooser instead of copying it, so the test can read what was recorded
    // and can later assign a new answer without setting onDialog again.
    answerer.onDialog = [&](QDialog* dialog) { chooser(dialog); };

    // Confirmed: the work area takes the colour; the slots were preset from
    // the list in order and an edited slot is written back into it.
    QColorDialog::setCustomColor(0, QColor("#ABCDEF"));
    chooser.pick = QColor("#336699");
    chooser.editSlot = 3;
    chooser.editColour = QColor("#123456");
    QTest::mouseClick(ParamsChild<QPushButton>(fixture, "WindowColor1"), Qt::LeftButton);
    QCOMPARE(answerer.dialogs, QStringList{"ColorDialog1"});
    // Before the first confirmed choice the chooser opens with black, not with the work area's
    // colour.
    QCOMPARE(chooser.opened, QColor(Qt::black));
    QCOMPARE(chooser.slotsSeen.size(), 16);
    // Slot 0 was set to another colour just above, so a match shows that the dialog's own list
    // overwrote Qt's shared slots before the chooser opened.
    for (int i = 0; i < 16; ++i)
        QCOMPARE(chooser.slotsSeen[i], DesignColour(i));
    QCOMPARE(fixture.Main().WorkAreaColor(), QColor("#336699"));
    QCOMPARE(fixture.Params().CustomColours()[3], QColor("#123456"));
    // Entries 16 to 19 have no slot in the chooser, so writing the 16 slots back must leave them
    // alone.
    for (int i = 16; i < 20; ++i)
        QCOMPARE(fixture.Params().CustomColours()[i], DesignColour(i));

    // Cancelled: nothing changes; the next showing starts from the list as
    // the last confirmation left it.
    chooser = ChooserAnswer{};
    chooser.pick = QColor("#FF0000");
    chooser.confirm = false;
    chooser.editSlot = 4;
    chooser.editColour = QColor("#654321");
    QTest::mouseClick(ParamsChild<QPushButton>(fixture, "WindowColor1"), Qt::LeftButton);
    QCOMPARE(fixture.Main().WorkAreaColor(), QColor("#336699"));
    QCOMPARE(chooser.slotsSeen[3], QColor("#123456"));
    // Qt's shared slot 4 did take the edit, but after a cancel it must not be copied into the
    // dialog's list.
    QCOMPARE(fixture.Params().CustomColours()[4], DesignColour(4));

    // The default colour, whatever the chooser returned last.
    QTest::mouseClick(ParamsChild<QPushButton>(fixture, "DefaltWindowColor1"), Qt::LeftButton);
    QCOMPARE(fixture.Main().WorkAreaColor(), QColor("#F4F2E3"));
    // Still two: the default colour button opens no chooser.
    QCOMPARE(answerer.dialogs.size(), 2);
}

void ParamsDialogTest::valuesKeptAcrossRestart()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();

    ModalAnswerer answerer;
    // Runs while the dialog is open, nested in the click on ParamsButton1 below. It has to end by
    // closing the dialog, or that click would not return.
    answerer.onDialog = [&](QDialog* dialog) {
        QCOMPARE(dialog, &fixture.Params());
        Title(fixture, 0)->clear();
        QTest::keyClicks(Title(fixture, 0), "Mine");
        VisibleBox(fixture, 2)->setChecked(true);
        ParamsChild<QCheckBox>(fixture, "EncaseCB1")->setChecked(true);
        QTest::mouseClick(ParamsChild<QPushButton>(fixture, "ParamsClose1"), Qt::LeftButton);
    };
    QTest::mouseClick(fixture.MainChild<QPushButton>("ParamsButton1"), Qt::LeftButton);
    QCOMPARE(answerer.dialogs, QStringList{"Form5"});
    QVERIFY(!fixture.Params().isVisible());

    // Read while the program is still running, which shows that closing the dialog stores the
    // values, not the end of the program.
    QSettings stored(fixture.Path("sealdesk.ini"), QSettings::IniFormat);
    QCOMPARE(stored.value("TForm5/GroupBoxTitle1.Text").toString(), QStringLiteral("Mine"));
    QCOMPARE(stored.value("TForm5/GroupBoxTitleCB3.Checked").toBool(), true);
    // Values the user left alone are stored as well, here an unchecked box and the design title of
    // box 2.
    QCOMPARE(stored.value("TForm5/GroupBoxTitleCB2.Checked").toBool(), false);
    QCOMPARE(stored.value("TForm5/EncaseCB1.Checked").toBool(), true);
    QCOMPARE(stored.value("TForm5/GroupBoxTitle2.Text").toString(), QStringLiteral(" User/Peer Keys II "));

    QVERIFY(fixture.Close());
    fixture.Restart();
    // The key box is checked before this run first asks for the dialog, so the main window must
    // have taken the stored title by itself.
    QCOMPARE(GroupBox(fixture, 0)->title(), QStringLiteral("Mine"));
    QCOMPARE(Title(fixture, 0)->text(), QStringLiteral("Mine"));
    QVERIFY(!GroupBox(fixture, 2)->isHidden());
    QVERIFY(VisibleBox(fixture, 2)->isChecked());
    QVERIFY(fixture.Params().EncaseResult());
}

// A stored dialog value overrides the main window's own only if it differs from the dialog's
// design value. TForm1 holds the main window's values and TForm5 the dialog's; the box column is
// zero-based, so 2 means GroupBox3.
void ParamsDialogTest::restoreFiresOnlyForChangedValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("caption");
    // Unchecked is the design state, so the stored false does not hide box 3, which TForm1 makes
    // visible.
    QTest::newRow("stored design value: main window's own visibility kept")
        << QByteArray("[TForm1]\nGroupBox3.Visible=true\n[TForm5]\nGroupBoxTitleCB3.Checked=false\n") << 2
        << true << " User/Peer Keys III ";
    // Checked differs from the design state, so box 4 is shown although TForm1 hides it.
    QTest::newRow("stored change: fires and shows")
        << QByteArray("[TForm1]\nGroupBox4.Visible=false\n[TForm5]\nGroupBoxTitleCB4.Checked=true\n") << 3
        << true << " User/Peer Keys IV ";
    QTest::newRow("no dialog values: main window's own")
        << QByteArray("[TForm1]\nGroupBox2.Visible=false\nGroupBox2.Caption=Own\n") << 1 << false << "Own";
    // The quotes keep the blanks at both ends of the title when the file is read. Without them the
    // text would differ from the design title and replace "Own".
    QTest::newRow("design title stored: main window's caption kept")
        << QByteArray(
               "[TForm1]\nGroupBox2.Caption=Own\n[TForm5]\nGroupBoxTitle2.Text=\" User/Peer Keys II \"\n")
        << 1 << true << "Own";
    QTest::newRow("changed title: fires")
        << QByteArray("[TForm1]\nGroupBox5.Caption=Own\n[TForm5]\nGroupBoxTitle5.Text=Peers\n") << 4 << true
        << "Peers";
}

void ParamsDialogTest::restoreFiresOnlyForChangedValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, box);
    QFETCH(bool, shown);
    QFETCH(QString, caption);
    ProgramDirFixture fixture;
    // Written before Start(), so that the first start already finds the stored values.
    fixture.WriteFile("sealdesk.ini", ini);
    fixture.Start();
    // The first of three identical checks: before the dialog is requested, after it is made, and
    // after the main window is shown and activated. A restore that fired late would show up in one
    // of the later two.
    QCOMPARE(!GroupBox(fixture, box)->isHidden(), shown);
    QCOMPARE(GroupBox(fixture, box)->title(), caption);
    // The dialog, made after the main window's first paint, restores the
    // same values and leaves the main window as it was.
    (void)fixture.Params();
    QCOMPARE(!GroupBox(fixture, box)->isHidden(), shown);
    QCOMPARE(GroupBox(fixture, box)->title(), caption);
    fixture.ShowAndActivate();
    QCOMPARE(!GroupBox(fixture, box)->isHidden(), shown);
    QCOMPARE(GroupBox(fixture, box)->title(), caption);
}

void ParamsDialogTest::everyCloseSaves()
{
    ProgramDirFixture fixture;
    fixture.Start();
    ModalAnswerer answerer;
    answerer.onDialog = [&](QDialog* dialog) {
        ParamsChild<QCheckBox>(fixture, "EncaseCB1")->setChecked(true);
        // Escape leaves the dialog without its Close button, and the changed value must be stored
        // all the same.
        QTest::keyClick(dialog, Qt::Key_Escape);
    };
    fixture.Params().exec();
    QSettings stored(fixture.Path("sealdesk.ini"), QSettings::IniFormat);
    QCOMPARE(stored.value("TForm5/EncaseCB1.Checked").toBool(), true);

    // A store that fails is reported; the dialog closes all the same.
    QFile::remove(fixture.Path("sealdesk.ini"));
    // A folder under the settings file's name makes writing the file impossible.
    QDir().mkpath(fixture.Path("sealdesk.ini"));
    answerer.onDialog = [&](QDialog* dialog) { dialog->close(); };
    fixture.Params().exec();
    QVERIFY(!fixture.Params().isVisible());
    // Exactly one message for the failed store, and none from the successful close before it.
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(answerer.messages[0].contains(QStringLiteral("sealdesk.ini")));
}

// Supplies main(). The moc output is included after it because the Q_OBJECT class is declared in a
// source file, not in a header.
QTEST_MAIN(ParamsDialogTest)
#include "ParamsDialogTest.moc"
