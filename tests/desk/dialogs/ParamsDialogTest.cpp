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

using desk::Form1;
using desk::Form5;
using desktest::ModalAnswerer;
using desktest::ProgramDirFixture;

namespace {

QColor DesignColour(int index)
{
    return desk::DesignCustomColours()[index];
}

// Answers the colour chooser: notes its 16 custom slots, optionally edits
// one, picks a colour and confirms, or cancels.
struct ChooserAnswer {
    QList<QColor> slotsSeen;
    QColor pick;
    bool confirm = true;
    int editSlot = -1;
    QColor editColour;

    void operator()(QDialog* dialog)
    {
        auto* chooser = qobject_cast<QColorDialog*>(dialog);
        QVERIFY(chooser != nullptr);
        slotsSeen.clear();
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            slotsSeen << QColorDialog::customColor(i);
        if (editSlot >= 0) QColorDialog::setCustomColor(editSlot, editColour);
        chooser->setCurrentColor(pick);
        if (confirm)
            chooser->accept();
        else
            chooser->reject();
    }
};

} // namespace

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
    QCOMPARE(Form5->size(), QSize(430, 205));
    QCOMPARE(Form5->minimumSize(), Form5->maximumSize());
    QVERIFY(Form5->windowTitle().isEmpty());

    const int rows[] = {23, 50, 77, 104, 131};
    const char* numerals[] = {"I", "II", "III", "IV", "V"};
    for (int i = 0; i < 5; ++i) {
        QLineEdit* title = Form5->GroupBoxTitles[i];
        QCOMPARE(title->objectName(), QStringLiteral("GroupBoxTitle%1").arg(i + 1));
        QCOMPARE(title->geometry(), QRect(163, rows[i], 186, 23));
        QCOMPARE(title->text(), QStringLiteral(" User/Peer Keys %1 ").arg(QLatin1String(numerals[i])));
        QVERIFY(!(title->focusPolicy() & Qt::TabFocus));
        QCOMPARE(Form5->TitleLabels[i]->text(), QStringLiteral("User/Peer Box %1:  Title:").arg(i + 1));
        if (i == 0) continue;
        QCheckBox* visible = Form5->GroupBoxTitleCBs[i];
        QCOMPARE(visible->objectName(), QStringLiteral("GroupBoxTitleCB%1").arg(i + 1));
        QCOMPARE(visible->x(), 359);
        QVERIFY(!visible->isChecked());
        QCOMPARE(Form5->VisibleLabels[i]->x(), 377);
        QCOMPARE(Form5->VisibleLabels[i]->text(), QStringLiteral("Visible"));
    }
    QCOMPARE(Form5->findChild<QLabel*>("Label13")->pos(), QPoint(13, 6));
    QCOMPARE(Form5->EncaseCB1->pos(), QPoint(13, 160));
    QVERIFY(!Form5->EncaseCB1->isChecked());
    QCOMPARE(Form5->EncaseResultLBL1->pos(), QPoint(31, 162));
    QCOMPARE(Form5->WindowColor1->geometry(), QRect(359, 164, 11, 11));
    QCOMPARE(Form5->Label8->pos(), QPoint(374, 162));
    QCOMPARE(Form5->DefaltWindowColor1->geometry(), QRect(411, 164, 11, 11));
    QCOMPARE(Form5->ParamsClose1->geometry(), QRect(179, 182, 72, 20));
    QCOMPARE(Form5->ParamsClose1->text(), QStringLiteral("Close"));
    QCOMPARE(Form5->ColorChooser()->currentColor(), QColor(Qt::black));
}

void ParamsDialogTest::titleTypingRenamesKeyBoxAtOnce()
{
    ProgramDirFixture fixture;
    fixture.Start();
    QVERIFY(Form1->GroupBoxes[2]->isHidden());
    QLineEdit* title = Form5->GroupBoxTitles[2];
    title->clear();
    QCOMPARE(Form1->GroupBoxes[2]->title(), QString()); // an empty title is taken as is
    const QString typed = QStringLiteral(" Work ");
    for (int n = 1; n <= typed.size(); ++n) {
        QTest::keyClicks(title, typed.mid(n - 1, 1));
        QCOMPARE(Form1->GroupBoxes[2]->title(), typed.left(n));
    }
    QVERIFY(Form1->GroupBoxes[2]->isHidden());
}

void ParamsDialogTest::visibleBoxesShowAndHideKeyBoxes()
{
    ProgramDirFixture fixture;
    fixture.Start();
    Form5->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form5));
    QCheckBox* box2 = Form5->GroupBoxTitleCBs[1];

    QTest::mouseClick(box2, Qt::LeftButton); // checked: box 2 shown (already)
    QVERIFY(!Form1->GroupBoxes[1]->isHidden());
    QTest::mouseClick(box2, Qt::LeftButton); // unchecked: hidden, box 5 moves left
    QVERIFY(Form1->GroupBoxes[1]->isHidden());
    QCOMPARE(Form1->GroupBoxes[4]->x(), 185);
    QTest::mouseClick(box2, Qt::LeftButton); // back in its place
    QVERIFY(!Form1->GroupBoxes[1]->isHidden());
    QCOMPARE(Form1->GroupBoxes[1]->x(), 185);
    QCOMPARE(Form1->GroupBoxes[4]->x(), 370);

    QTest::mouseClick(Form5->GroupBoxTitleCBs[3], Qt::LeftButton);
    QCOMPARE(Form1->GroupBoxes[3]->x(), 370);
    QCOMPARE(Form1->GroupBoxes[4]->x(), 555);
}

void ParamsDialogTest::encaseLabelFlipsCheckBox()
{
    ProgramDirFixture fixture;
    fixture.Start();
    Form5->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form5));
    QTest::mouseClick(Form5->EncaseResultLBL1, Qt::LeftButton);
    QVERIFY(Form5->EncaseCB1->isChecked());
    QVERIFY(Form5->EncaseResult());
    QTest::mouseClick(Form5->EncaseResultLBL1, Qt::LeftButton);
    QVERIFY(!Form5->EncaseResult());
}

void ParamsDialogTest::colourChooserAndDefaultColour()
{
    ProgramDirFixture fixture;
    fixture.Start();
    Form5->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form5));
    ModalAnswerer answerer;
    ChooserAnswer chooser;
    answerer.onDialog = [&](QDialog* dialog) { chooser(dialog); };

    // Confirmed: the work area takes the colour; the slots were preset from
    // the list in order and an edited slot is written back into it.
    QColorDialog::setCustomColor(0, QColor("#ABCDEF"));
    chooser.pick = QColor("#336699");
    chooser.editSlot = 3;
    chooser.editColour = QColor("#123456");
    QTest::mouseClick(Form5->WindowColor1, Qt::LeftButton);
    QCOMPARE(answerer.dialogs, QStringList{"ColorDialog1"});
    QCOMPARE(chooser.slotsSeen.size(), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(chooser.slotsSeen[i], DesignColour(i));
    QCOMPARE(Form1->WorkAreaColor(), QColor("#336699"));
    QCOMPARE(Form5->CustomColours()[3], QColor("#123456"));
    for (int i = 16; i < 20; ++i)
        QCOMPARE(Form5->CustomColours()[i], DesignColour(i));

    // Cancelled: nothing changes; the next showing starts from the list as
    // the last confirmation left it.
    chooser = ChooserAnswer{};
    chooser.pick = QColor("#FF0000");
    chooser.confirm = false;
    chooser.editSlot = 4;
    chooser.editColour = QColor("#654321");
    QTest::mouseClick(Form5->WindowColor1, Qt::LeftButton);
    QCOMPARE(Form1->WorkAreaColor(), QColor("#336699"));
    QCOMPARE(chooser.slotsSeen[3], QColor("#123456"));
    QCOMPARE(Form5->CustomColours()[4], DesignColour(4));

    // The default colour, whatever the chooser returned last.
    QTest::mouseClick(Form5->DefaltWindowColor1, Qt::LeftButton);
    QCOMPARE(Form1->WorkAreaColor(), QColor("#F4F2E3"));
    QCOMPARE(answerer.dialogs.size(), 2);
}

void ParamsDialogTest::valuesKeptAcrossRestart()
{
    ProgramDirFixture fixture;
    fixture.Start();
    fixture.ShowAndActivate();

    ModalAnswerer answerer;
    answerer.onDialog = [](QDialog* dialog) {
        QCOMPARE(dialog, Form5);
        Form5->GroupBoxTitles[0]->clear();
        QTest::keyClicks(Form5->GroupBoxTitles[0], "Mine");
        Form5->GroupBoxTitleCBs[2]->setChecked(true);
        Form5->EncaseCB1->setChecked(true);
        QTest::mouseClick(Form5->ParamsClose1, Qt::LeftButton);
    };
    QTest::mouseClick(Form1->ParamsButton1, Qt::LeftButton);
    QCOMPARE(answerer.dialogs, QStringList{"Form5"});
    QVERIFY(!Form5->isVisible());

    QSettings stored(fixture.Path("sealdesk.ini"), QSettings::IniFormat);
    QCOMPARE(stored.value("TForm5/GroupBoxTitle1.Text").toString(), QStringLiteral("Mine"));
    QCOMPARE(stored.value("TForm5/GroupBoxTitleCB3.Checked").toBool(), true);
    QCOMPARE(stored.value("TForm5/GroupBoxTitleCB2.Checked").toBool(), false);
    QCOMPARE(stored.value("TForm5/EncaseCB1.Checked").toBool(), true);
    QCOMPARE(stored.value("TForm5/GroupBoxTitle2.Text").toString(), QStringLiteral(" User/Peer Keys II "));

    QVERIFY(fixture.Close());
    fixture.Restart();
    QCOMPARE(Form1->GroupBoxes[0]->title(), QStringLiteral("Mine"));
    QCOMPARE(Form5->GroupBoxTitles[0]->text(), QStringLiteral("Mine"));
    QVERIFY(!Form1->GroupBoxes[2]->isHidden());
    QVERIFY(Form5->GroupBoxTitleCBs[2]->isChecked());
    QVERIFY(Form5->EncaseResult());
}

void ParamsDialogTest::restoreFiresOnlyForChangedValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("caption");
    QTest::newRow("stored design value: main window's own visibility kept")
        << QByteArray("[TForm1]\nGroupBox3.Visible=true\n[TForm5]\nGroupBoxTitleCB3.Checked=false\n") << 2
        << true << " User/Peer Keys III ";
    QTest::newRow("stored change: fires and shows")
        << QByteArray("[TForm1]\nGroupBox4.Visible=false\n[TForm5]\nGroupBoxTitleCB4.Checked=true\n") << 3
        << true << " User/Peer Keys IV ";
    QTest::newRow("no dialog values: main window's own")
        << QByteArray("[TForm1]\nGroupBox2.Visible=false\nGroupBox2.Caption=Own\n") << 1 << false << "Own";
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
    fixture.WriteFile("sealdesk.ini", ini);
    fixture.Start();
    QCOMPARE(!Form1->GroupBoxes[box]->isHidden(), shown);
    QCOMPARE(Form1->GroupBoxes[box]->title(), caption);
}

void ParamsDialogTest::everyCloseSaves()
{
    ProgramDirFixture fixture;
    fixture.Start();
    ModalAnswerer answerer;
    answerer.onDialog = [](QDialog* dialog) {
        Form5->EncaseCB1->setChecked(true);
        QTest::keyClick(dialog, Qt::Key_Escape);
    };
    Form5->exec();
    QSettings stored(fixture.Path("sealdesk.ini"), QSettings::IniFormat);
    QCOMPARE(stored.value("TForm5/EncaseCB1.Checked").toBool(), true);

    // A store that fails is reported; the dialog closes all the same.
    QFile::remove(fixture.Path("sealdesk.ini"));
    QDir().mkpath(fixture.Path("sealdesk.ini"));
    answerer.onDialog = [](QDialog* dialog) { dialog->close(); };
    Form5->exec();
    QVERIFY(!Form5->isVisible());
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(answerer.messages[0].contains(QStringLiteral("sealdesk.ini")));
}

QTEST_MAIN(ParamsDialogTest)
#include "ParamsDialogTest.moc"
