// The key strip on its own, in a program directory of its own: the design
// state, the group boxes closing up, the lock, the fifth-line rule, the
// press that turns into the clicked line, the files loaded and stored, and
// the read-only hold of a box whose file was not loaded.
#include "DeskTestSupport.h"

#include "base/DeskError.h"
#include "settings/MainSettings.h"
#include "window/KeyBox.h"
#include "window/KeyStrip.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <memory>

using desktest::Child;
using desktest::ProgramDirFixture;

namespace {

QColor BaseOf(const QWidget* widget)
{
    return widget->palette().color(QPalette::Active, QPalette::Base);
}

// Puts the caret at the end of the given line of a box.
void CaretToLineEnd(QPlainTextEdit* box, int line)
{
    QTextCursor cursor(box->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    box->setTextCursor(cursor);
}

// A left click just right of the start of a line of a box.
void ClickLine(desk::KeyBox* box, int line)
{
    const QTextCursor at(box->document()->findBlockByNumber(line));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->cursorRect(at).center() + QPoint(2, 0));
}

} // namespace

class KeyStripTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void designState();
    void groupBoxesCloseUp_data();
    void groupBoxesCloseUp();
    void settingsPart();
    void lockAndUnlock();
    void enterOnFifthLine_data();
    void enterOnFifthLine();
    void pressTurnsIntoTheClickedLine();
    void fileForms_data();
    void fileForms();
    void storedWithCrLf();
    void unreadableFileIsHeldAndNotWritten();
    void heldUnloadedAfterFailedStartUpSteps();

private:
    desk::KeyBox* Box(int index) const
    {
        return Child<desk::KeyBox>(*strip_, QStringLiteral("MemoUserPeer%1").arg(index + 1));
    }
    QGroupBox* Group(int index) const
    {
        return Child<QGroupBox>(*strip_, QStringLiteral("GroupBox%1").arg(index + 1));
    }

    std::unique_ptr<ProgramDirFixture> dir_;
    std::unique_ptr<desk::KeyStrip> strip_;
};

void KeyStripTest::init()
{
    dir_ = std::make_unique<ProgramDirFixture>();
    strip_ = std::make_unique<desk::KeyStrip>();
    strip_->show();
    QVERIFY(QTest::qWaitForWindowExposed(strip_.get()));
}

void KeyStripTest::cleanup()
{
    strip_.reset();
    dir_.reset();
}

void KeyStripTest::designState()
{
    QCOMPARE(strip_->objectName(), QStringLiteral("Panel4"));
    QCOMPARE(strip_->size(), QSize(926, 106));
    QCOMPARE(Child<QLabel>(*strip_, "Image1")->geometry(), QRect(0, 17, 925, 79));
    const QString numerals[] = {"I", "II", "III", "IV", "V"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(Group(i)->title(), QStringLiteral(" User/Peer Keys %1 ").arg(numerals[i]));
        QCOMPARE(Group(i)->size(), QSize(185, 104));
        QCOMPARE(Box(i)->size(), QSize(173, 78));
        QVERIFY(Box(i)->isReadOnly());
        QCOMPARE(Box(i)->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(Box(i)->verticalScrollBarPolicy(), i == 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
    // Boxes 3 and 4 are hidden in the design; 5 stands right of 2.
    QCOMPARE(Group(4)->x(), 370);
    QVERIFY(strip_->KeyBoxClicksBound());
    QCOMPARE(strip_->LastKeyBoxPress().box, nullptr);
}

void KeyStripTest::groupBoxesCloseUp_data()
{
    QTest::addColumn<QString>("shown");    // "1" shown, "0" hidden, boxes 1..5
    QTest::addColumn<QList<int>>("lefts"); // x of each shown box, in order
    QTest::newRow("design: 5 right of 2") << "11001" << QList<int>{0, 185, 370};
    QTest::newRow("all shown") << "11111" << QList<int>{0, 185, 370, 555, 740};
    QTest::newRow("2 and 4 hidden") << "10101" << QList<int>{0, 185, 370};
    QTest::newRow("only box 1") << "10000" << QList<int>{0};
    QTest::newRow("4 after 2") << "11010" << QList<int>{0, 185, 370};
    QTest::newRow("box 1 hidden") << "01111" << QList<int>{0, 185, 370, 555};
}

void KeyStripTest::groupBoxesCloseUp()
{
    QFETCH(QString, shown);
    QFETCH(QList<int>, lefts);
    for (int i = 0; i < 5; ++i)
        strip_->SetGroupBoxVisible(i, shown[i] == QLatin1Char('1'));
    QList<int> actual;
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(Group(i)->isHidden(), shown[i] == QLatin1Char('0'));
        if (!Group(i)->isHidden()) {
            actual << Group(i)->x();
            QCOMPARE(Group(i)->y(), 0);
        }
    }
    QCOMPARE(actual, lefts);
}

void KeyStripTest::settingsPart()
{
    desk::MainSettings settings = desk::MainSettings::Design();
    settings.captions[3] = QStringLiteral("  Work  ");
    settings.visible[3] = true;
    settings.readOnly[1] = false;
    strip_->ApplySettings(settings);
    QCOMPARE(Group(3)->title(), QStringLiteral("  Work  "));
    QVERIFY(!Group(3)->isHidden());
    QCOMPARE(Group(4)->x(), 555);
    QVERIFY(!Box(1)->isReadOnly());

    // What the strip hands back is what it shows; the rest is left alone.
    desk::MainSettings collected;
    collected.marginDown = false;
    strip_->SetGroupBoxCaption(0, QStringLiteral("Mine"));
    strip_->CollectSettings(collected);
    QCOMPARE(collected.captions[0], QStringLiteral("Mine"));
    QCOMPARE(collected.captions[3], QStringLiteral("  Work  "));
    QCOMPARE(collected.visible, (std::array<bool, 5>{true, true, false, true, true}));
    QCOMPARE(collected.readOnly, (std::array<bool, 5>{true, false, true, true, true}));
    QVERIFY(!collected.marginDown);
}

void KeyStripTest::lockAndUnlock()
{
    QSignalSpy clicked(strip_.get(), &desk::KeyStrip::lineClicked);
    Box(2)->setPlainText(QStringLiteral("ann/bob"));
    const QColor defaultBase = BaseOf(Box(0));
    const QColor midlight = QApplication::palette().color(QPalette::Midlight);
    QVERIFY(defaultBase != midlight);

    // Unlocked: light 3D background, editable, a click reports nothing.
    strip_->LockKeyBoxes(false);
    QVERIFY(!strip_->KeyBoxClicksBound());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!Box(i)->isReadOnly());
        QCOMPARE(BaseOf(Box(i)), midlight);
    }
    Box(2)->setFocus();
    CaretToLineEnd(Box(2), 0);
    QTest::keyClicks(Box(2), "/x");
    QCOMPARE(Box(2)->toPlainText(), QStringLiteral("ann/bob/x"));
    ClickLine(Box(2), 0);
    QCOMPARE(clicked.count(), 0);

    // Locked again: default background, read-only, a click reports its line.
    strip_->LockKeyBoxes(true);
    QVERIFY(strip_->KeyBoxClicksBound());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(Box(i)->isReadOnly());
        QCOMPARE(BaseOf(Box(i)), defaultBase);
    }
    QTest::keyClicks(Box(2), "y");
    QCOMPARE(Box(2)->toPlainText(), QStringLiteral("ann/bob/x"));
    ClickLine(Box(2), 0);
    QCOMPARE(clicked.count(), 1);
}

void KeyStripTest::enterOnFifthLine_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("added");
    const int none = Qt::NoModifier;
    QTest::newRow("box 1, fifth line") << 0 << 4 << int(Qt::Key_Return) << none << false;
    QTest::newRow("box 4, fifth line") << 3 << 4 << int(Qt::Key_Return) << none << false;
    QTest::newRow("box 3, keypad Enter") << 2 << 4 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
    QTest::newRow("box 2, Shift+Enter") << 1 << 4 << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
    QTest::newRow("box 5, fifth line") << 4 << 4 << int(Qt::Key_Return) << none << true;
    QTest::newRow("box 1, fourth line") << 0 << 3 << int(Qt::Key_Return) << none << true;
    QTest::newRow("box 2, Shift+Enter fourth line")
        << 1 << 3 << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true;
}

void KeyStripTest::enterOnFifthLine()
{
    QFETCH(int, box);
    QFETCH(int, line);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, added);
    strip_->LockKeyBoxes(false);
    Box(box)->setPlainText(QStringLiteral("a/b\nc/d\ne/f\ng/h\ni/j"));
    CaretToLineEnd(Box(box), line);
    QTest::keyClick(Box(box), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(Box(box)->document()->blockCount(), added ? 6 : 5);
    // A new line is a line of its own, never a soft break inside one.
    QVERIFY(!Box(box)->toPlainText().contains(QChar::LineSeparator));
    // Other keys pass on the fifth line.
    Box(box)->setPlainText(QStringLiteral("a/b\nc/d\ne/f\ng/h\ni/j"));
    CaretToLineEnd(Box(box), 4);
    QTest::keyClicks(Box(box), "k");
    QCOMPARE(Box(box)->document()->findBlockByNumber(4).text(), QStringLiteral("i/jk"));
}

void KeyStripTest::pressTurnsIntoTheClickedLine()
{
    QSignalSpy clicked(strip_.get(), &desk::KeyStrip::lineClicked);
    Box(1)->setPlainText(QStringLiteral("ann/bob\ncarl/dora\n eve/fred \ngus/hal"));
    Box(3)->setPlainText(QStringLiteral("one/two\nthree/four"));

    // A left click: the box and the caret line of the press, and that line
    // as the box holds it.
    ClickLine(Box(1), 2);
    QCOMPARE(strip_->LastKeyBoxPress().box, Box(1));
    QCOMPARE(strip_->LastKeyBoxPress().line, 2);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.takeFirst().at(0).toString(), QStringLiteral(" eve/fred "));

    // Any button is recorded; a right press leaves the caret where it was and
    // is no click.
    CaretToLineEnd(Box(3), 1);
    QTest::mousePress(Box(3)->viewport(), Qt::RightButton, {}, QPoint(5, 3));
    QTest::mouseRelease(Box(3)->viewport(), Qt::RightButton, {}, QPoint(5, 3));
    QCOMPARE(strip_->LastKeyBoxPress().box, Box(3));
    QCOMPARE(strip_->LastKeyBoxPress().line, 1);
    QCOMPARE(clicked.count(), 0);

    // A press that leaves the box is no click.
    QTest::mousePress(Box(1)->viewport(), Qt::LeftButton, {}, QPoint(5, 3));
    QTest::mouseRelease(Box(1)->viewport(), Qt::LeftButton, {}, QPoint(-20, 3));
    QCOMPARE(strip_->LastKeyBoxPress().box, Box(1));
    QCOMPARE(clicked.count(), 0);

    // A click below the last line: the caret goes to the last line.
    ClickLine(Box(3), 1);
    QCOMPARE(clicked.takeFirst().at(0).toString(), QStringLiteral("three/four"));
}

void KeyStripTest::fileForms_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF after each line") << QByteArray("a/b\r\nc/d\r\n") << "a/b\nc/d";
    QTest::newRow("no line end after the last") << QByteArray("a/b\r\nc/d") << "a/b\nc/d";
    QTest::newRow("LF only") << QByteArray("a/b\nc/d\n") << "a/b\nc/d";
    QTest::newRow("inner empty line kept") << QByteArray("a/b\r\n\r\nc/d\r\n") << "a/b\n\nc/d";
    QTest::newRow("empty file") << QByteArray() << "";
}

void KeyStripTest::fileForms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    dir_->WriteFile(".UserKeys/UserPeer3.txt", bytes);
    strip_->LoadKeyBoxes();
    QCOMPARE(Box(2)->toPlainText(), text);
    // The other files are missing: their boxes stay empty, no error.
    QVERIFY(Box(0)->toPlainText().isEmpty());
}

void KeyStripTest::storedWithCrLf()
{
    strip_->LoadKeyBoxes();
    Box(0)->setPlainText(QStringLiteral("alice/bob\ncarol/dave"));
    Box(4)->setPlainText(QStringLiteral("x/y\n"));
    strip_->WriteKeyBoxes();
    QCOMPARE(dir_->ReadFile(".UserKeys/UserPeer1.txt"), QByteArray("alice/bob\r\ncarol/dave\r\n"));
    QCOMPARE(dir_->ReadFile(".UserKeys/UserPeer5.txt"), QByteArray("x/y\r\n"));
    QCOMPARE(dir_->ReadFile(".UserKeys/UserPeer2.txt"), QByteArray());
}

void KeyStripTest::unreadableFileIsHeldAndNotWritten()
{
    dir_->WriteFile(".UserKeys/UserPeer1.txt", "a/b\r\n");
    QDir().mkpath(dir_->Path(".UserKeys/UserPeer2.txt")); // a folder cannot be read as lines
    dir_->WriteFile(".UserKeys/UserPeer4.txt", "keep/me\r\n");
    try {
        strip_->LoadKeyBoxes();
        QFAIL("an unreadable file was loaded");
    } catch (const desk::DeskError& error) {
        QVERIFY(error.Message().contains(dir_->Path(".UserKeys/UserPeer2.txt")));
    }
    // The others are loaded; the failed one is read-only and says why.
    QCOMPARE(Box(0)->toPlainText(), QStringLiteral("a/b"));
    QCOMPARE(Box(3)->toPlainText(), QStringLiteral("keep/me"));
    QVERIFY(Box(1)->toolTip().contains(dir_->Path(".UserKeys/UserPeer2.txt")));
    QVERIFY(Box(0)->toolTip().isEmpty());

    // Unlocked, it stays read-only; what the lock asked is what is stored.
    strip_->LockKeyBoxes(false);
    QVERIFY(Box(1)->isReadOnly());
    QVERIFY(!Box(0)->isReadOnly());
    desk::MainSettings collected;
    strip_->CollectSettings(collected);
    QVERIFY(!collected.readOnly[1]);

    Box(3)->setPlainText(QStringLiteral("e/f"));
    strip_->WriteKeyBoxes();
    QVERIFY(QFileInfo(dir_->Path(".UserKeys/UserPeer2.txt")).isDir());
    QCOMPARE(dir_->ReadFile(".UserKeys/UserPeer4.txt"), QByteArray("e/f\r\n"));
}

void KeyStripTest::heldUnloadedAfterFailedStartUpSteps()
{
    dir_->WriteFile(".UserKeys/UserPeer1.txt", "keep/me\r\n");
    strip_->HoldKeyBoxesUnloaded();
    strip_->LockKeyBoxes(false);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(Box(i)->isReadOnly());
        QVERIFY(
            Box(i)->toolTip().contains(dir_->Path(QStringLiteral(".UserKeys/UserPeer%1.txt").arg(i + 1))));
    }
    // Nothing is written over the files the run never showed.
    strip_->WriteKeyBoxes();
    QCOMPARE(dir_->ReadFile(".UserKeys/UserPeer1.txt"), QByteArray("keep/me\r\n"));
    QVERIFY(!QFileInfo::exists(dir_->Path(".UserKeys/UserPeer2.txt")));
}

QTEST_MAIN(KeyStripTest)
#include "KeyStripTest.moc"
