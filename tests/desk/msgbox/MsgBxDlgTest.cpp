// The message box driven as a user would: through its named controls, both
// with answers set in advance and through the real modal showing.
#include "msgbox/MsgBxDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

using desk::TMsgBxDlg1;

// Each test run gets a new box over a main window of fixed geometry, built by init() and torn down
// by cleanup(). Tests ask through CentralMessagesRtn(), then check the child controls, looked up
// by object name, and the code from MsgBxResult(). showAnswered() sets the answer first, so the
// call returns at once with the layout in place; showModal() lets the call block and acts from a
// timer inside it. Reading the result code clears it, so the order of those reads matters in the
// tests.
class MsgBxDlgTest : public QObject {
    Q_OBJECT

    QWidget* m_main = nullptr;
    TMsgBxDlg1* m_box = nullptr;

    // Searches the box's whole child tree by object name and type. The callers use the pointer
    // unchecked, so a missing control ends the run through qFatal() instead of returning null. The
    // box keeps ownership.
    template <class T> T* part(const char* name) const
    {
        T* w = m_box->findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("control %s missing", name);
        return w;
    }
    QLabel* label() const { return part<QLabel>("CentralMsgBxLabel"); }
    QFrame* inner() const { return part<QFrame>("CentralMsgBxLabelPanel2"); }
    QLineEdit* field() const { return part<QLineEdit>("MsgBxMaskEdit1"); }
    // lone() sits in the one-button row, first() and right() in the two-button row. Kinds 2 and 21
    // show the pair; the other kinds tested show the lone button.
    QPushButton* lone() const { return part<QPushButton>("CentralMsgBxButtonOK2"); }
    QPushButton* first() const { return part<QPushButton>("CentralMsgBxButtonOK"); }
    QPushButton* right() const { return part<QPushButton>("CentralMsgBxButtonCancel"); }
    QCheckBox* show1() const { return part<QCheckBox>("Show1"); }
    QLabel* showCaption() const { return part<QLabel>("ShowPanel1"); }

    // A showing answered at once; the layout stays for inspection.
    QString showAnswered(int kind, const QString& text, int code = 1, const QString& typed = QString())
    {
        // Must come before the call below, which would otherwise open the box and wait for a user.
        TMsgBxDlg1::setNextAnswer(code, typed);
        // A non-empty start value shows whether the box writes the answer at all: kinds without a
        // field must replace it with an empty string.
        QString answer = QStringLiteral("stale");
        m_box->CentralMessagesRtn(answer, kind, text);
        return answer;
    }

    // A real modal showing; whileOpen runs inside it. If whileOpen leaves the
    // box open (a failed step), it is closed so the run never hangs.
    QString showModal(int kind, const QString& text, const std::function<void()>& whileOpen)
    {
        bool ran = false;
        // A zero timer fires only once an event loop runs, which here is the one inside
        // CentralMessagesRtn(), so the callback finds the box already open. The locals captured by
        // reference stay alive because that call blocks until the box closes.
        QTimer::singleShot(0, m_box, [&] {
            ran = true;
            whileOpen();
            // A callback that clicked a button has already closed the box, and its answer must not
            // be overridden by a reject.
            if (m_box->isVisible()) m_box->reject();
        });
        QString answer;
        m_box->CentralMessagesRtn(answer, kind, text);
        // Only a warning: the calling tests notice a callback that never ran because their
        // recorded values keep their starting state.
        if (!ran) qWarning("the showing did not run its event loop");
        return answer;
    }

    // The order is lone, first, right; the expected lists in modalAnswers() rely on it.
    QStringList captions() const { return {lone()->text(), first()->text(), right()->text()}; }

private slots:
    void init()
    {
        m_main = new QWidget;
        // The placement test computes its expected positions from these numbers.
        m_main->setGeometry(40, 30, 700, 500);
        m_box = new TMsgBxDlg1(m_main);
    }

    void cleanup()
    {
        // The box goes before the window it was given. Were it a child of that window, deleting
        // the window first would destroy it too, and this delete would then act on a dead object.
        delete m_box;
        delete m_main;
        m_box = nullptr;
        m_main = nullptr;
    }

    void shownText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<bool>("wraps");

        const QString a300 = QString(300, QLatin1Char('a'));
        // Thirty repeats of ten digits give 300 characters whose values show the position: a
        // correct cut at 255 ends in 4, so an offset cut is caught, which a run of equal letters
        // could not do.
        const QString digits = QString::fromLatin1("0123456789").repeated(30);
        // For kinds 1 and 2 a leading C* is removed, centres the text and turns wrapping off.
        QTest::newRow("notice C*") << 1 << "C*Key added!"
                                   << "Key added!" << true << false;
        // C> is removed too and turns wrapping off, but the text stays left-aligned.
        QTest::newRow("question C>") << 2 << "C>Delete alice?"
                                     << "Delete alice?" << false << false;
        QTest::newRow("no prefix") << 2 << "Delete alice?"
                                   << "Delete alice?" << false << true;
        // A CR LF pair becomes one line feed, not two, and a lone CR becomes one as well.
        QTest::newRow("carriage returns") << 1 << "One\r\nTwo\rThree"
                                          << "One\nTwo\nThree" << false << true;
        // The prompt honours C* for centring but still wraps, unlike a notice or a question.
        QTest::newRow("password C*") << 21 << "C*Enter password or Cancel."
                                     << "Enter password or Cancel." << true << true;
        // In a prompt C> has no meaning: it stays in the text as ordinary characters.
        QTest::newRow("password keeps C>") << 21 << "C>Password"
                                           << "C>Password" << false << true;
        QTest::newRow("300 chars, no prefix") << 1 << a300 << a300.left(255) << false << true;
        // The prefix is removed before the cut, so 255 digits remain; cutting first would leave
        // 253.
        QTest::newRow("300 chars after C*") << 2 << "C*" + digits << digits.left(255) << true << false;
        QTest::newRow("300 chars after C* prompt") << 21 << "C*" + digits << digits.left(255) << true << true;
        // 254 letters, then a character outside the basic plane: 255 characters, pair kept whole.
        const QString astral =
            QString(254, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x94\x91") + "tail";
        // QString counts UTF-16 units: 254 letters plus a two-unit pair make 256, so left(255)
        // would split the pair.
        QTest::newRow("cut keeps a surrogate pair") << 1 << astral << astral.left(256) << false << true;
        QTest::newRow("empty") << 1 << ""
                               << "" << false << true;
        // The prefix still sets alignment and wrapping when no text follows it.
        QTest::newRow("prefix only") << 1 << "C*"
                                     << "" << true << false;
    }

    void shownText()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, centred);
        QFETCH(bool, wraps);

        showAnswered(kind, text);
        QCOMPARE(label()->text(), shown);
        // The mask drops the vertical flags, which would otherwise take part in the comparison.
        QCOMPARE(label()->alignment() & Qt::AlignHorizontal_Mask, centred ? Qt::AlignHCenter : Qt::AlignLeft);
        QCOMPARE(label()->wordWrap(), wraps);
        // Plain text keeps markup in a message from being interpreted.
        QCOMPARE(label()->textFormat(), Qt::PlainText);
    }

    void layout_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("boxWidth"); // 0: the label's width + 24
        QTest::addColumn<int>("minLines");
        QTest::addColumn<int>("maxLines");

        // Six repeats of 32 characters make 192, below the 255 limit, so the wrapping rows lay out
        // the whole text.
        const QString words = QStringLiteral("The key list could not be read. ").repeated(6);
        const QString wide = QStringLiteral("C*Overwrite the identity file of alice with the one you chose?");
        // The label is at least 281 wide. Prefixed notices and questions add 24 around it, giving
        // 305; the wrapping layouts add 28, giving 309.
        QTest::newRow("notice C* short") << 1 << "C*Key added!" << 305 << 1 << 1;
        QTest::newRow("question C> short") << 2 << "C>Delete alice?" << 305 << 1 << 1;
        QTest::newRow("question C* wide") << 2 << wide << 0 << 1 << 1;
        QTest::newRow("notice C* two lines") << 1 << "C*Top\rBottom" << 305 << 2 << 2;
        QTest::newRow("notice with carriage returns")
            << 1 << "First line\rSecond line\r\nThird" << 309 << 3 << 3;
        // A range of lines, because where the text wraps depends on the font in use.
        QTest::newRow("question wraps") << 2 << words << 309 << 3 << 10;
        QTest::newRow("password C*") << 21 << "C*Enter password or Cancel." << 309 << 1 << 1;
        QTest::newRow("password C> wraps") << 21 << "C>" + words << 309 << 3 << 10;
        // A kind the box doesn't know is laid out like an unprefixed notice: width 309, lone
        // button, no field.
        QTest::newRow("unknown kind") << 7 << "Odd." << 309 << 1 << 1;
    }

    void layout()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, boxWidth);
        QFETCH(int, minLines);
        QFETCH(int, maxLines);

        showAnswered(kind, text);
        const QFontMetrics fm(label()->font());
        const QRect lab = label()->geometry();
        const int h = lab.height();
        QCOMPARE(lab.topLeft(), QPoint(9, 44));
        // The label may have some spare height, but less than one further line. With one expected
        // line and a font height of 15, heights from 15 to 29 pass.
        QVERIFY2(h >= minLines * fm.height() && h < (maxLines + 1) * fm.height(),
                 qPrintable(QStringLiteral("label height %1").arg(h)));

        if (boxWidth == 0) {
            // One line wider than the least width: the box grows sideways to fit.
            QVERIFY(lab.width() > 281);
            QVERIFY(lab.width() >= fm.horizontalAdvance(label()->text()));
            // Replaces the 0 marker with the real width, since the checks below all build on
            // boxWidth.
            boxWidth = lab.width() + 24;
        } else {
            QCOMPARE(lab.width(), 281);
        }

        const bool password = kind == 21;
        // A prompt needs 29 more than the other kinds: a gap of 7 plus the field's height of 22.
        // With a label 15 high, the inner face is 124 high and the box 130.
        const int innerHeight = h + (password ? 109 : 80);
        QCOMPARE(m_box->size(), QSize(boxWidth, innerHeight + 6));
        const QRect outer = part<QFrame>("CentralMsgBxLabelPanel1")->geometry();
        // The outer frame reaches one pixel past the box at the right and at the bottom.
        QCOMPARE(outer, QRect(0, 0, boxWidth + 1, innerHeight + 7));
        const QRect in = inner()->geometry();
        QCOMPARE(in, QRect(4, 4, boxWidth - 6, innerHeight));

        // Button rows at the foot, centred in the inner face.
        const QFrame* okPanel = part<QFrame>("OkPanel");
        const QFrame* pairPanel = part<QFrame>("OkCancelPanel");
        // Integer halves: a box 305 wide has an inner face of 299, half of it is 149, so the lone
        // row starts at 114 and the pair row at 77.
        QCOMPARE(okPanel->geometry(), QRect(qAbs(in.width() / 2 - 35), innerHeight - 27, 71, 25));
        QCOMPARE(pairPanel->geometry(), QRect(in.width() / 2 - 72, innerHeight - 27, 144, 25));
        // The tolerance covers rounding: a row from 77 to 220 has its centre at 148, while half of
        // 299 is 149.
        QVERIFY(qAbs(pairPanel->geometry().center().x() - in.width() / 2) <= 1);
        const bool loneButton = kind != 2 && kind != 21;
        // isVisibleTo() tells whether the control would show along with the box, so the check
        // doesn't need the box on screen.
        QCOMPARE(okPanel->isVisibleTo(m_box), loneButton);
        QCOMPARE(pairPanel->isVisibleTo(m_box), !loneButton);
        QCOMPARE(lone()->geometry(), QRect(0, 1, 71, 24));
        QCOMPARE(first()->geometry(), QRect(0, 1, 71, 24));
        // 73 leaves a gap of 2 after the first button, and 73 + 71 fills the row's 144 exactly.
        QCOMPARE(right()->geometry(), QRect(73, 1, 71, 24));

        QCOMPARE(field()->isVisibleTo(m_box), password);
        QCOMPARE(show1()->isVisibleTo(m_box), password);
        QCOMPARE(showCaption()->isVisibleTo(m_box), password);
        if (password) {
            // With a label 15 high the field starts at 66 and ends at 87, clear of the check box
            // at 99.
            QCOMPARE(field()->geometry(), QRect(11, 44 + h + 7, 281, 22));
            QCOMPARE(show1()->y(), innerHeight - 25);
            QCOMPARE(showCaption()->y(), innerHeight - 25);
            QCOMPARE(show1()->x(), 10);
            QCOMPARE(showCaption()->x(), 26);
            QVERIFY(field()->geometry().bottom() < show1()->y());
        }
    }

    void placedOverMainWindowWithPointerOnButtons()
    {
        // Halves the area and the box separately, each truncating, instead of halving their
        // difference; with odd sizes the two ways can differ by a pixel.
        const auto expectedPos = [this](const QRect& area) {
            const QSize box = m_box->size();
            return QPoint(area.left() + area.width() / 2 - box.width() / 2,
                          area.top() + area.height() / 2 - box.height() / 2);
        };
        // The offset (72, 12) is the middle of the 144 by 25 pair row. That row is laid out even
        // when hidden, so the same point serves for a notice.
        const auto pointerOnRow = [this] {
            const QWidget* row = part<QFrame>("OkCancelPanel");
            return m_box->pos() + inner()->pos() + row->pos() + QPoint(72, 12);
        };

        showAnswered(1, QStringLiteral("C*Key added!"));
        // 350 and 250 are half the main window's size, and 152 is half of 305, truncated.
        QCOMPARE(m_box->pos(), QPoint(40 + 350 - 152, 30 + 250 - m_box->height() / 2));
        QCOMPARE(QCursor::pos(), pointerOnRow());
        // For a notice the pointer target is taken from the hidden pair row, so this confirms that
        // it also lands on the lone button, which is centred in the same place.
        const QRect loneOnScreen(m_box->pos() + lone()->mapTo(m_box, QPoint(0, 0)), lone()->size());
        QVERIFY(loneOnScreen.contains(QCursor::pos()));

        // Odd sizes: halves truncate.
        m_main->setGeometry(123, 77, 601, 401);
        showAnswered(2, QStringLiteral("Delete the key alice?"));
        QCOMPARE(m_box->pos(), expectedPos(QRect(123, 77, 601, 401)));
        // Written out for x: 601 / 2 is 300 and 309 / 2 is 154, so the box starts at 269.
        QCOMPARE(m_box->pos().x(), 123 + 300 - 154);
        QCOMPARE(QCursor::pos(), pointerOnRow());

        // Without a widget to centre on, the box is placed in the primary screen's available area.
        m_box->setCenterWidget(nullptr);
        showAnswered(21, QStringLiteral("Password"));
        QCOMPARE(m_box->pos(), expectedPos(QGuiApplication::primaryScreen()->availableGeometry()));
    }

    void answerProtocol()
    {
        // Before any showing the code is 0, the same value that is left after a read.
        QCOMPARE(m_box->MsgBxResult(), 0);

        // A question has no field, so its answer comes back empty and the caller's old text is
        // gone.
        QCOMPARE(showAnswered(2, QStringLiteral("Go on?"), 1), QString());
        QCOMPARE(m_box->MsgBxResult(), 1);
        // The first read took the code and set it back to 0, so callers must keep the value if
        // they need it twice.
        QCOMPARE(m_box->MsgBxResult(), 0);

        showAnswered(2, QStringLiteral("Go on?"), 2);
        QCOMPARE(m_box->MsgBxResult(), 2);
        QCOMPARE(m_box->MsgBxResult(), 0);

        // The prompt hands back what was typed and keeps nothing of it.
        QCOMPARE(showAnswered(21, QStringLiteral("C*Password"), 1, QStringLiteral("pa ss")),
                 QStringLiteral("pa ss"));
        QCOMPARE(field()->text(), QString());
        field()->setEchoMode(QLineEdit::Normal); // undo is offered only while unmasked
        QVERIFY(!field()->isUndoAvailable());    // no copy left in the edit's history
        field()->setEchoMode(QLineEdit::Password);
        QCOMPARE(m_box->MsgBxResult(), 1);

        // A cancelled prompt still hands back the field's text; callers look at the code.
        QCOMPARE(showAnswered(21, QStringLiteral("Password"), 2, QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(m_box->MsgBxResult(), 2);
        QCOMPARE(field()->text(), QString());
    }

    void modalAnswers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        // A button click restores the default captions; closing the box in another way leaves the
        // custom ones in place.
        QTest::addColumn<bool>("captionsReset");

        QTest::newRow("lone button") << 1 << "lone" << 1 << true;
        QTest::newRow("first button") << 2 << "first" << 1 << true;
        QTest::newRow("right button") << 2 << "right" << 2 << true;
        QTest::newRow("first button of prompt") << 21 << "first" << 1 << true;
        QTest::newRow("window system close") << 2 << "close" << 2 << false;
        QTest::newRow("Esc") << 2 << "esc" << 2 << false;
        QTest::newRow("Esc in prompt") << 21 << "esc" << 2 << false;
        // A notice has no cancel button, yet closing it through the window system still reports 2.
        QTest::newRow("window system close, notice") << 1 << "close" << 2 << false;
    }

    void modalAnswers()
    {
        QFETCH(int, kind);
        QFETCH(QString, how);
        QFETCH(int, code);
        QFETCH(bool, captionsReset);

        // The first caption goes to both lone() and first(), the second to right(), so one call
        // covers either button row.
        QVERIFY(m_box->ButtonParams(QStringLiteral("File"), QStringLiteral("Window")));
        // These start with failing values, so a callback that never ran cannot pass the checks
        // below.
        bool modal = false;
        bool visible = false;
        QStringList shownCaptions;
        // The callback records state and the checks follow after the call, because a failed
        // QVERIFY or QCOMPARE inside a lambda returns only from the lambda and the test would
        // carry on.
        showModal(kind, QStringLiteral("Where to?"), [&] {
            modal = QApplication::activeModalWidget() == m_box;
            visible = m_box->isVisible();
            shownCaptions = captions();
            if (how == "lone")
                QTest::mouseClick(lone(), Qt::LeftButton);
            else if (how == "first")
                QTest::mouseClick(first(), Qt::LeftButton);
            else if (how == "right")
                QTest::mouseClick(right(), Qt::LeftButton);
            else if (how == "close")
                m_box->windowHandle()->close();
            else if (how == "esc")
                QTest::keyClick(m_box->focusWidget() ? m_box->focusWidget() : m_box, Qt::Key_Escape);
        });

        QVERIFY(modal);
        QVERIFY(visible);
        QVERIFY(m_box->windowFlags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
        QCOMPARE(shownCaptions, QStringList({"File", "File", "Window"}));
        QVERIFY(!m_box->isVisible());
        QCOMPARE(m_box->MsgBxResult(), code);
        QCOMPARE(m_box->MsgBxResult(), 0);
        // Read after the box has closed, to tell a reset on click from captions that were merely
        // shown.
        const QStringList expected =
            captionsReset ? QStringList({"OK", "OK", "Cancel"}) : QStringList({"File", "File", "Window"});
        QCOMPARE(captions(), expected);
        QCOMPARE(part<QLabel>("CentralMsgBxLabelLabelWarning")->text(), QStringLiteral("Warning"));
    }

    void buttonsTakeNoFocusAndEnterOnlyWorksInField()
    {
        for (QPushButton* b : {lone(), first(), right()})
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QCOMPARE(show1()->focusPolicy(), Qt::NoFocus);

        bool openAfterEnter = false;
        showModal(2, QStringLiteral("Go on?"), [&] {
            // The keys go to the box itself, not to a field. None of them may press a button, so
            // the box must still be open afterwards.
            QTest::keyClick(m_box, Qt::Key_Return);
            QTest::keyClick(m_box, Qt::Key_Enter);
            QTest::keyClick(m_box, Qt::Key_Space);
            openAfterEnter = m_box->isVisible();
            QTest::mouseClick(right(), Qt::LeftButton);
        });
        QVERIFY(openAfterEnter);
        // Code 2 comes from the click on the right button; a key that had triggered the first
        // button would have given 1.
        QCOMPARE(m_box->MsgBxResult(), 2);
    }

    void passwordPromptMaskShowAndEnter()
    {
        const QString typed = QStringLiteral("s3cr et!");
        // A snapshot of the field taken while the box is open, since the closing reset changes its
        // state.
        struct Seen {
            bool focused = false;
            QLineEdit::EchoMode echo = QLineEdit::Normal;
            int px = 0;
        };
        Seen masked, revealedByCaption, maskedByBox, revealedByBox;
        // -1 is no valid cursor position, so it cannot be mistaken for a recorded one.
        int cursorAfterReveal = -1;
        int cursorAfterMask = -1;
        const auto look = [this] {
            return Seen{m_box->focusWidget() == field(), field()->echoMode(), field()->font().pixelSize()};
        };

        const QString answer = showModal(21, QStringLiteral("C*Enter password or Cancel."), [&] {
            QTest::keyClicks(field(), typed);
            masked = look();
            // Moves the cursor off the end, where typing left it; otherwise the later check could
            // not show that toggling puts it back there.
            field()->setCursorPosition(0);
            // The caption acts as part of the check box: clicking it reveals the text, and the
            // click on the box itself below masks it again.
            QTest::mouseClick(showCaption(), Qt::LeftButton);
            revealedByCaption = look();
            cursorAfterReveal = field()->cursorPosition();
            field()->setCursorPosition(0);
            QTest::mouseClick(show1(), Qt::LeftButton);
            maskedByBox = look();
            cursorAfterMask = field()->cursorPosition();
            // Set from code, not by a click, so the field must follow the box's state. It also
            // leaves the text revealed when Enter closes the prompt, which gives the masking
            // checks after the call something to prove.
            show1()->setChecked(true);
            revealedByBox = look();
            QTest::keyClick(field(), Qt::Key_Return);
        });

        QVERIFY(masked.focused);
        QCOMPARE(masked.echo, QLineEdit::Password);
        // The masked field uses a larger font, 19 pixels against 11 when the text is readable.
        QCOMPARE(masked.px, 19);
        QCOMPARE(field()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field()),
                 int('*'));
        QCOMPARE(revealedByCaption.echo, QLineEdit::Normal);
        QCOMPARE(revealedByCaption.px, 11);
        QCOMPARE(cursorAfterReveal, typed.size());
        QCOMPARE(maskedByBox.echo, QLineEdit::Password);
        QCOMPARE(maskedByBox.px, 19);
        QCOMPARE(cursorAfterMask, typed.size());
        QCOMPARE(revealedByBox.echo, QLineEdit::Normal);

        QCOMPARE(answer, typed);
        QCOMPARE(m_box->MsgBxResult(), 1);
        // Nothing of the secret stays in the box, and it is masked for next time.
        QCOMPARE(field()->text(), QString());
        // The check box was left checked on closing, so this shows that the box cleared it.
        QVERIFY(!show1()->isChecked());
        QCOMPARE(field()->echoMode(), QLineEdit::Password);

        // The next prompt starts empty even if the field was written to in between.
        field()->setText(QStringLiteral("left over"));
        QString seen;
        showModal(21, QStringLiteral("Again"), [&] {
            seen = field()->text();
            QTest::mouseClick(right(), Qt::LeftButton);
        });
        QCOMPARE(seen, QString());
    }

    void fieldColours()
    {
        // A lambda, so that each check reads the current palette and not a copy taken before the
        // change.
        auto base = [this] { return field()->palette().color(QPalette::Base); };
        auto ink = [this] { return field()->palette().color(QPalette::Text); };
        QCOMPARE(base(), QColor(Qt::white));
        QCOMPARE(ink(), QColor(0x00, 0x00, 0x80));

        // The background colour comes first, then the text colour.
        m_box->MsgBoxParams(QColor(Qt::black), QColor(Qt::yellow));
        showAnswered(21, QStringLiteral("Password"), 0); // answered without a click: no reset
        QCOMPARE(base(), QColor(Qt::black));
        QCOMPARE(ink(), QColor(Qt::yellow));

        // The same reset can be asked for directly; it reports true and brings back the default
        // colours.
        QVERIFY(m_box->ResetBxBtn());
        QCOMPARE(base(), QColor(Qt::white));
        QCOMPARE(ink(), QColor(0x00, 0x00, 0x80));
    }

    void draggingByTheFreeFace()
    {
        QPoint start, afterFaceDrag, afterLabelDrag;
        showModal(1, QStringLiteral("Drag me"), [&] {
            start = m_box->pos();
            // Builds the event by hand to control both positions. The global point is worked out
            // at sending time, so it follows the box if that has moved. A move names no button of
            // its own; the held one is passed separately.
            const auto send = [](QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons held) {
                QMouseEvent e(type, QPointF(local), QPointF(target->mapToGlobal(local)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              Qt::NoModifier);
                QApplication::sendEvent(target, &e);
            };
            QWidget* face = inner();
            // A point 8 pixels in from the top right corner of the inner face. The next check
            // makes sure no child covers it, since a child would receive a real press there.
            const QPoint free(face->width() - 8, 8);
            QVERIFY(!face->childAt(free));
            send(face, QEvent::MouseButtonPress, free, Qt::LeftButton);
            send(face, QEvent::MouseMove, free + QPoint(37, 21), Qt::LeftButton);
            // By now the box has moved, so the global point lies a further (37, 21) away. The
            // release must not move the box again, or the exact offset checked below would be
            // wrong.
            send(face, QEvent::MouseButtonRelease, free + QPoint(37, 21), Qt::NoButton);
            afterFaceDrag = m_box->pos();

            // The message text is not part of the free face.
            QWidget* text = label();
            // A drag of (55, 35) over the label, long enough that any movement of the box would
            // show.
            send(text, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
            send(text, QEvent::MouseMove, QPoint(60, 40), Qt::LeftButton);
            send(text, QEvent::MouseButtonRelease, QPoint(60, 40), Qt::NoButton);
            afterLabelDrag = m_box->pos();
            QTest::mouseClick(lone(), Qt::LeftButton);
        });
        QCOMPARE(afterFaceDrag, start + QPoint(37, 21));
        QCOMPARE(afterLabelDrag, afterFaceDrag);
        QCOMPARE(m_box->MsgBxResult(), 1);
    }

    void askingAgainWhileOpenLeavesTheOpenPromptAlone()
    {
        QString nestedAnswer = QStringLiteral("stale");
        int nestedCode = -1;
        QString fieldAfterNested;
        const QString answer = showModal(21, QStringLiteral("Password"), [&] {
            QTest::keyClicks(field(), QStringLiteral("outer"));
            // A second request from inside the open prompt must return at once, without a nested
            // showing and without touching the typed text.
            m_box->CentralMessagesRtn(nestedAnswer, 1, QStringLiteral("C*Other notice"));
            // Read before the outer prompt closes: the refused request reports 2, and taking it
            // here leaves the outer showing to set its own code.
            nestedCode = m_box->MsgBxResult();
            fieldAfterNested = field()->text();
            // Key_Enter is the keypad key, while the password test above uses Key_Return; both
            // accept the prompt from the field.
            QTest::keyClick(field(), Qt::Key_Enter);
        });
        QCOMPARE(nestedAnswer, QString());
        QCOMPARE(nestedCode, 2);
        QCOMPARE(fieldAfterNested, QStringLiteral("outer"));
        QCOMPARE(answer, QStringLiteral("outer"));
        QCOMPARE(m_box->MsgBxResult(), 1);
    }
};

// Supplies a main() with a QApplication, which widgets need, and runs the private slots as tests.
// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(MsgBxDlgTest)
#include "MsgBxDlgTest.moc"
