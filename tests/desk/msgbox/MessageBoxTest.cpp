// The message box driven as a user would, through its named controls in
// its real modal showing: answered by the tests' modal answerer, or by steps
// run inside the showing.
#include "MessageBoxFixture.h"
#include "msgbox/MessageBoxTexts.h"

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
#include <QWindow>
#include <functional>

// Each slot opens the real box through ShowAnswered or ShowModal and checks it once that call has
// returned. The box is hidden by then but still alive, so its label, geometry, captions and result
// code can be read until cleanup.
class MessageBoxTest : public MessageBoxFixture {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row as well as each plain test, so captions,
    // field colours or an unread result code left by one row cannot reach the next.
    void init() { MakeBox(); }
    void cleanup() { DropBox(); }

    // For kinds 1 and 2 a leading C* or C> is taken off the text and turns wrapping off; C* also
    // centres. The prompt, kind 21, honours C* alone and wraps either way.
    void shownText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<bool>("wraps");

        const QString a300 = QString(300, QLatin1Char('a'));
        const QString digits = QString::fromLatin1("0123456789").repeated(30);
        QTest::newRow("notice C*") << 1 << "C*Key added!"
                                   << "Key added!" << true << false;
        QTest::newRow("question C>") << 2 << "C>Delete alice?"
                                     << "Delete alice?" << false << false;
        QTest::newRow("no prefix") << 2 << "Delete alice?"
                                   << "Delete alice?" << false << true;
        // CR LF becomes one line break and a lone CR becomes one as well, so the three words give
        // three lines with no blank one between them.
        QTest::newRow("carriage returns") << 1 << "One\r\nTwo\rThree"
                                          << "One\nTwo\nThree" << false << true;
        QTest::newRow("password C*") << 21 << "C*Enter password or Cancel."
                                     << "Enter password or Cancel." << true << true;
        // In the prompt C> is no prefix: it stays in the visible text, and the label is
        // left-aligned and wraps as for plain text.
        QTest::newRow("password keeps C>") << 21 << "C>Password"
                                           << "C>Password" << false << true;
        QTest::newRow("300 chars, no prefix") << 1 << a300 << a300.left(255) << false << true;
        // The limit of 255 characters counts after the prefix is removed. Running digits make an
        // offset visible: a cut made before the removal would show 253 digits here instead of 255.
        QTest::newRow("300 chars after C*") << 2 << "C*" + digits << digits.left(255) << true << false;
        QTest::newRow("300 chars after C* prompt") << 21 << "C*" + digits << digits.left(255) << true << true;
        // 254 letters, then a character outside the basic plane: 255 characters, pair kept whole.
        const QString astral =
            QString(254, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x94\x91") + "tail";
        // In UTF-16 the text is 254 units plus a pair of two, so the expected cut is at 256 units.
        // Cutting at 255 units would leave half a pair at the end.
        QTest::newRow("cut keeps a surrogate pair") << 1 << astral << astral.left(256) << false << true;
        QTest::newRow("empty") << 1 << ""
                               << "" << false << true;
        // The prefix takes effect even with nothing after it: the label is empty yet centred and
        // unwrapped, unlike the row with empty text.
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

        // The returned answer is of no interest here; the call is made for the label it leaves
        // laid out after the box has closed.
        ShowAnswered(kind, text);
        QCOMPARE(Label()->text(), shown);
        // The mask drops the vertical flags, so a change of vertical alignment does not fail this
        // check.
        QCOMPARE(Label()->alignment() & Qt::AlignHorizontal_Mask, centred ? Qt::AlignHCenter : Qt::AlignLeft);
        QCOMPARE(Label()->wordWrap(), wraps);
        // Plain text keeps names or messages that contain angle brackets from being rendered as
        // rich text.
        QCOMPARE(Label()->textFormat(), Qt::PlainText);
    }

    // Two widths come up for a label of the least width, 281: 305 (281 + 24) when the text does
    // not wrap, and 309 when it does. Line counts are given as a range, since where words break
    // depends on the font.
    void layout_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("boxWidth"); // 0: the label's width + 24
        QTest::addColumn<int>("minLines");
        QTest::addColumn<int>("maxLines");

        const QString words = QStringLiteral("The key list could not be read. ").repeated(6);
        const QString wide = QStringLiteral("C*Overwrite the identity file of alice with the one you chose?");
        QTest::newRow("notice C* short") << 1 << "C*Key added!" << 305 << 1 << 1;
        QTest::newRow("question C> short") << 2 << "C>Delete alice?" << 305 << 1 << 1;
        // The width of this single line depends on the font, so 0 tells the test to work out the
        // box's width from the label it finds.
        QTest::newRow("question C* wide") << 2 << wide << 0 << 1 << 1;
        QTest::newRow("notice C* two lines") << 1 << "C*Top\rBottom" << 305 << 2 << 2;
        QTest::newRow("notice with carriage returns")
            << 1 << "First line\rSecond line\r\nThird" << 309 << 3 << 3;
        QTest::newRow("question wraps") << 2 << words << 309 << 3 << 10;
        QTest::newRow("password C*") << 21 << "C*Enter password or Cancel." << 309 << 1 << 1;
        QTest::newRow("password C> wraps") << 21 << "C>" + words << 309 << 3 << 10;
        // A kind that is neither 2 nor 21 is laid out like a notice, with the lone button and no
        // field.
        QTest::newRow("unknown kind") << 7 << "Odd." << 309 << 1 << 1;
    }

    void layout()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, boxWidth);
        QFETCH(int, minLines);
        QFETCH(int, maxLines);

        ShowAnswered(kind, text);
        const QFontMetrics fm(Label()->font());
        const QRect lab = Label()->geometry();
        const int h = lab.height();
        QCOMPARE(lab.topLeft(), QPoint(9, 44));
        // The label may be taller than its lines, but by less than one further line. For one
        // expected line the height must be at least one font height and below two.
        QVERIFY2(h >= minLines * fm.height() && h < (maxLines + 1) * fm.height(),
                 qPrintable(QStringLiteral("label height %1").arg(h)));

        if (boxWidth == 0) {
            // One line wider than the least width: the box grows sideways to fit.
            QVERIFY(lab.width() > 281);
            QVERIFY(lab.width() >= fm.horizontalAdvance(Label()->text()));
            // From here on the measured width stands in for the 0, so the geometry checks below
            // serve both cases.
            boxWidth = lab.width() + 24;
        } else {
            QCOMPARE(lab.width(), 281);
        }

        const bool password = kind == 21;
        // The prompt needs 29 pixels more than the other kinds: a gap of 7 under the label and a
        // field 22 high. With a label 20 high, the inner face is 100 high for a notice and 129 for
        // a prompt.
        const int innerHeight = h + (password ? 109 : 80);
        QCOMPARE(box_->size(), QSize(boxWidth, innerHeight + 6));
        const QRect outer = Part<QFrame>("CentralMsgBxLabelPanel1")->geometry();
        // The outer panel is one pixel larger than the box in both directions, so its last column
        // and row fall outside the box and are clipped.
        QCOMPARE(outer, QRect(0, 0, boxWidth + 1, innerHeight + 7));
        const QRect in = Inner()->geometry();
        QCOMPARE(in, QRect(4, 4, boxWidth - 6, innerHeight));

        // Button rows at the foot, centred in the inner face.
        const QFrame* okPanel = Part<QFrame>("OkPanel");
        const QFrame* pairPanel = Part<QFrame>("OkCancelPanel");
        // A box 305 wide has an inner face of 299, whose half truncates to 149: the lone button's
        // panel starts at 149 - 35 = 114 and the pair's at 149 - 72 = 77.
        QCOMPARE(okPanel->geometry(), QRect(qAbs(in.width() / 2 - 35), innerHeight - 27, 71, 25));
        QCOMPARE(pairPanel->geometry(), QRect(in.width() / 2 - 72, innerHeight - 27, 144, 25));
        // One pixel of slack is needed because QRect's centre rounds down: a pair panel from 77 to
        // 220 has its centre at 148, while half of 299 is 149.
        QVERIFY(qAbs(pairPanel->geometry().center().x() - in.width() / 2) <= 1);
        const bool loneButton = kind != 2 && kind != 21;
        // By now the box is hidden, so isVisible would be false for both panels; isVisibleTo tells
        // whether a panel would show along with the box.
        QCOMPARE(okPanel->isVisibleTo(box_), loneButton);
        QCOMPARE(pairPanel->isVisibleTo(box_), !loneButton);
        // Button positions are relative to their own panel. The pair leaves a gap of two pixels,
        // at 71 and 72, between the first button and the right one.
        QCOMPARE(Lone()->geometry(), QRect(0, 1, 71, 24));
        QCOMPARE(First()->geometry(), QRect(0, 1, 71, 24));
        QCOMPARE(Right()->geometry(), QRect(73, 1, 71, 24));

        QCOMPARE(Field()->isVisibleTo(box_), password);
        QCOMPARE(Show1()->isVisibleTo(box_), password);
        QCOMPARE(ShowCaption()->isVisibleTo(box_), password);
        if (password) {
            QCOMPARE(Field()->geometry(), QRect(11, 44 + h + 7, 281, 22));
            QCOMPARE(Show1()->y(), innerHeight - 25);
            QCOMPARE(ShowCaption()->y(), innerHeight - 25);
            QCOMPARE(Show1()->x(), 10);
            QCOMPARE(ShowCaption()->x(), 26);
            // The field ends at h + 72 and the check box starts at h + 84, so the two rows stay
            // apart whatever the label's height.
            QVERIFY(Field()->geometry().bottom() < Show1()->y());
        }
    }

    void placedOverMainWindowWithPointerOnButtons()
    {
        // Each half is truncated on its own, before the subtraction. For a width of 700 and a box
        // of 305 that gives 350 - 152 = 198, where halving the difference would give 197.
        const auto expectedPos = [this](const QRect& area) {
            const QSize box = box_->size();
            return QPoint(area.left() + area.width() / 2 - box.width() / 2,
                          area.top() + area.height() / 2 - box.height() / 2);
        };
        // The target is the middle of the pair's row even when that row is hidden. For a pair, x =
        // 72 lies in the gap between the buttons; for a notice, the same point falls on the lone
        // button.
        const auto pointerOnRow = [this] {
            const QWidget* row = Part<QFrame>("OkCancelPanel");
            return box_->pos() + Inner()->pos() + row->pos() + QPoint(72, 12);
        };

        ShowAnswered(1, QStringLiteral("C*Key added!"));
        // Written out in numbers so that the check does not rest on expectedPos alone: 152 is half
        // of 305, the width of a short unwrapped notice.
        QCOMPARE(box_->pos(), QPoint(40 + 350 - 152, 30 + 250 - box_->height() / 2));
        QCOMPARE(QCursor::pos(), pointerOnRow());
        const QRect loneOnScreen(box_->pos() + Lone()->mapTo(box_, QPoint(0, 0)), Lone()->size());
        QVERIFY(loneOnScreen.contains(QCursor::pos()));

        // Odd sizes: halves truncate.
        main_->setGeometry(123, 77, 601, 401);
        ShowAnswered(2, QStringLiteral("Delete the key alice?"));
        QCOMPARE(box_->pos(), expectedPos(QRect(123, 77, 601, 401)));
        // 601 halves to 300, and the unprefixed text wraps, so the box is 309 wide and its half is
        // 154.
        QCOMPARE(box_->pos().x(), 123 + 300 - 154);
        QCOMPARE(QCursor::pos(), pointerOnRow());

        // With no widget to centre over, the box goes to the middle of the primary screen's
        // available area.
        box_->SetCenterWidget(nullptr);
        ShowAnswered(21, QStringLiteral("Password"));
        QCOMPARE(box_->pos(), expectedPos(QGuiApplication::primaryScreen()->availableGeometry()));
    }

    void answerProtocol()
    {
        // 0 means no unread answer. A showing leaves 1 for the first or lone button and 2 for the
        // right one, and reading the code sets it back to 0.
        QCOMPARE(box_->MsgBxResult(), 0);

        // ShowAnswered passes in a string holding "stale", so an empty result proves that the box
        // clears the caller's string even when there is no field to read.
        QCOMPARE(ShowAnswered(2, QStringLiteral("Go on?"), Press::First), QString());
        QCOMPARE(box_->MsgBxResult(), 1);
        QCOMPARE(box_->MsgBxResult(), 0);

        ShowAnswered(2, QStringLiteral("Go on?"), Press::Second);
        QCOMPARE(box_->MsgBxResult(), 2);
        QCOMPARE(box_->MsgBxResult(), 0);

        // The prompt hands back what was typed and keeps nothing of it.
        QCOMPARE(ShowAnswered(21, QStringLiteral("C*Password"), Press::First, QStringLiteral("pa ss")),
                 QStringLiteral("pa ss"));
        QCOMPARE(Field()->text(), QString());
        Field()->setEchoMode(QLineEdit::Normal); // undo is offered only while unmasked
        QVERIFY(!Field()->isUndoAvailable());    // no copy left in the edit's history
        Field()->setEchoMode(QLineEdit::Password);
        QCOMPARE(box_->MsgBxResult(), 1);

        // A cancelled prompt still hands back the field's text; callers look at the code.
        QCOMPARE(ShowAnswered(21, QStringLiteral("Password"), Press::Second, QStringLiteral("x")),
                 QStringLiteral("x"));
        QCOMPARE(box_->MsgBxResult(), 2);
        QCOMPARE(Field()->text(), QString());
    }

    void modalAnswers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        // Says whether the captions go back to OK and Cancel afterwards. A click or an answering
        // key does that; a close by the window system leaves the caller's captions in place.
        QTest::addColumn<bool>("captionsReset");

        QTest::newRow("lone button") << 1 << "lone" << 1 << true;
        QTest::newRow("first button") << 2 << "first" << 1 << true;
        QTest::newRow("right button") << 2 << "right" << 2 << true;
        QTest::newRow("first button of prompt") << 21 << "first" << 1 << true;
        QTest::newRow("window system close") << 2 << "close" << 2 << false;
        QTest::newRow("window system close, notice") << 1 << "close" << 2 << false;
        // Keys, the same in every kind: Enter the first button, Esc the last.
        QTest::newRow("Enter in notice") << 1 << "enter" << 1 << true;
        QTest::newRow("Enter in question") << 2 << "enter" << 1 << true;
        QTest::newRow("keypad Enter in question") << 2 << "keypad enter" << 1 << true;
        QTest::newRow("Enter in prompt") << 21 << "enter" << 1 << true;
        // A notice has one button, which is both first and last, so Esc gives 1 here but 2 in a
        // question or prompt.
        QTest::newRow("Esc in notice") << 1 << "esc" << 1 << true;
        QTest::newRow("Esc") << 2 << "esc" << 2 << true;
        QTest::newRow("Esc in prompt") << 21 << "esc" << 2 << true;
    }

    void modalAnswers()
    {
        QFETCH(int, kind);
        QFETCH(QString, how);
        QFETCH(int, code);
        QFETCH(bool, captionsReset);

        // The first caption goes to the lone button as well as to the first of the pair, so a
        // caller need not know which of them will show.
        QVERIFY(box_->ButtonParams(QStringLiteral("File"), QStringLiteral("Window")));
        bool modal = false;
        bool visible = false;
        QStringList shownCaptions;
        ShowModal(kind, QStringLiteral("Where to?"), [&] {
            // State is recorded inside the showing and checked after it, because a failing QVERIFY
            // in the lambda would return from the lambda and not from the test.
            modal = QApplication::activeModalWidget() == box_;
            visible = box_->isVisible();
            shownCaptions = Captions();
            if (how == "lone")
                QTest::mouseClick(Lone(), Qt::LeftButton);
            else if (how == "first")
                QTest::mouseClick(First(), Qt::LeftButton);
            else if (how == "right")
                QTest::mouseClick(Right(), Qt::LeftButton);
            else if (how == "close")
                box_->windowHandle()->close();
            else if (how == "esc")
                QTest::keyClick(box_->focusWidget() ? box_->focusWidget() : box_, Qt::Key_Escape);
            else if (how == "enter")
                QTest::keyClick(box_->focusWidget() ? box_->focusWidget() : box_, Qt::Key_Return);
            else if (how == "keypad enter")
                QTest::keyClick(box_->focusWidget() ? box_->focusWidget() : box_, Qt::Key_Enter,
                                Qt::KeypadModifier);
        });

        QVERIFY(modal);
        QVERIFY(visible);
        QVERIFY(box_->windowFlags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
        QCOMPARE(shownCaptions, QStringList({"File", "File", "Window"}));
        QVERIFY(!box_->isVisible());
        QCOMPARE(box_->MsgBxResult(), code);
        // The second read shows that the code is handed out once, so a later caller cannot take
        // this answer for its own.
        QCOMPARE(box_->MsgBxResult(), 0);
        const QStringList expected =
            captionsReset ? QStringList({"OK", "OK", "Cancel"}) : QStringList({"File", "File", "Window"});
        QCOMPARE(Captions(), expected);
        QCOMPARE(Part<QLabel>("CentralMsgBxLabelLabelWarning")->text(), desk::kMessageBoxTitle);
    }

    void buttonsTakeNoFocusAndOnlyEnterAndEscAnswer()
    {
        // A button with focus would take Space as a click and could be reached with Tab, so a
        // stray key could answer the question.
        for (QPushButton* b : {Lone(), First(), Right()})
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QCOMPARE(Show1()->focusPolicy(), Qt::NoFocus);

        bool openAfterOtherKeys = false;
        ShowModal(2, QStringLiteral("Go on?"), [&] {
            QTest::keyClick(box_, Qt::Key_Space);
            QTest::keyClick(box_, Qt::Key_Tab);
            QTest::keyClick(box_, Qt::Key_Y);
            // Taken before Return is sent: the box must still be open after Space, Tab and Y, and
            // the code 1 further down then comes from Return.
            openAfterOtherKeys = box_->isVisible();
            QTest::keyClick(box_, Qt::Key_Return);
        });
        QVERIFY(openAfterOtherKeys);
        QCOMPARE(box_->MsgBxResult(), 1);
    }

    void passwordPromptMaskShowAndEnter()
    {
        const QString typed = QStringLiteral("s3cr et!");
        // The defaults differ from what a masked field must show, so a look that never ran fails
        // the checks on the masked state.
        struct Seen {
            bool focused = false;
            QLineEdit::EchoMode echo = QLineEdit::Normal;
            int px = 0;
        };
        Seen masked, revealedByCaption, maskedByBox, revealedByBox;
        int cursorAfterReveal = -1;
        int cursorAfterMask = -1;
        const auto look = [this] {
            return Seen{box_->focusWidget() == Field(), Field()->echoMode(), Field()->font().pixelSize()};
        };

        const QString answer = ShowModal(21, QStringLiteral("C*Enter password or Cancel."), [&] {
            QTest::keyClicks(Field(), typed);
            masked = look();
            // The cursor is moved to the start before each toggle so that finding it at 8, the
            // length of the typed text, proves the toggle put it at the end.
            Field()->setCursorPosition(0);
            // The caption acts as part of the check box: clicking it reveals the text, and the
            // click on the box that follows masks it again.
            QTest::mouseClick(ShowCaption(), Qt::LeftButton);
            revealedByCaption = look();
            cursorAfterReveal = Field()->cursorPosition();
            Field()->setCursorPosition(0);
            QTest::mouseClick(Show1(), Qt::LeftButton);
            maskedByBox = look();
            cursorAfterMask = Field()->cursorPosition();
            // The prompt is answered while revealed, which gives the later checks for an unticked
            // box and a masked field something to undo.
            Show1()->setChecked(true);
            revealedByBox = look();
            QTest::keyClick(Field(), Qt::Key_Return);
        });

        // No step has clicked the field, and keyClicks sends its events straight to it, so the
        // focus seen here was given by the showing itself.
        QVERIFY(masked.focused);
        QCOMPARE(masked.echo, QLineEdit::Password);
        QCOMPARE(masked.px, 19);
        QCOMPARE(Field()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, Field()),
                 int('*'));
        QCOMPARE(revealedByCaption.echo, QLineEdit::Normal);
        QCOMPARE(revealedByCaption.px, 11);
        QCOMPARE(cursorAfterReveal, typed.size());
        QCOMPARE(maskedByBox.echo, QLineEdit::Password);
        QCOMPARE(maskedByBox.px, 19);
        QCOMPARE(cursorAfterMask, typed.size());
        QCOMPARE(revealedByBox.echo, QLineEdit::Normal);

        QCOMPARE(answer, typed);
        QCOMPARE(box_->MsgBxResult(), 1);
        // Nothing of the secret stays in the box, and it is masked for next time.
        QCOMPARE(Field()->text(), QString());
        QVERIFY(!Show1()->isChecked());
        QCOMPARE(Field()->echoMode(), QLineEdit::Password);

        // The next prompt starts empty even if the field was written to in between.
        Field()->setText(QStringLiteral("left over"));
        QString seen;
        ShowModal(21, QStringLiteral("Again"), [&] {
            seen = Field()->text();
            QTest::mouseClick(Right(), Qt::LeftButton);
        });
        QCOMPARE(seen, QString());
    }

    void fieldColours()
    {
        // Both lambdas read the palette anew at each call, since the colours change between the
        // checks.
        auto base = [this] { return Field()->palette().color(QPalette::Base); };
        auto ink = [this] { return Field()->palette().color(QPalette::Text); };
        QCOMPARE(base(), QColor(Qt::white));
        QCOMPARE(ink(), QColor(0x00, 0x00, 0x80));

        // The first colour is the field's background and the second its text. They outlast a
        // showing that ends without a button, until ResetBxBtn restores white and dark blue.
        box_->MsgBoxParams(QColor(Qt::black), QColor(Qt::yellow));
        ShowAnswered(21, QStringLiteral("Password"), Press::Escape); // no button clicked: no reset
        QCOMPARE(base(), QColor(Qt::black));
        QCOMPARE(ink(), QColor(Qt::yellow));

        QVERIFY(box_->ResetBxBtn());
        QCOMPARE(base(), QColor(Qt::white));
        QCOMPARE(ink(), QColor(0x00, 0x00, 0x80));
    }

    void draggingByTheFreeFace()
    {
        QPoint start, afterFaceDrag, afterLabelDrag;
        ShowModal(1, QStringLiteral("Drag me"), [&] {
            start = box_->pos();
            // Events are built by hand and sent straight to the target. The global position is
            // worked out from where the target is at that moment, so it takes in any move of the
            // box made by the event before.
            const auto send = [](QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons held) {
                QMouseEvent e(type, QPointF(local), QPointF(target->mapToGlobal(local)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              Qt::NoModifier);
                QApplication::sendEvent(target, &e);
            };
            QWidget* face = Inner();
            const QPoint free(face->width() - 8, 8);
            // The point lies 8 pixels in from the top right corner and must hit no child widget,
            // or the drag would begin on a control instead of the bare face.
            QVERIFY(!face->childAt(free));
            send(face, QEvent::MouseButtonPress, free, Qt::LeftButton);
            send(face, QEvent::MouseMove, free + QPoint(37, 21), Qt::LeftButton);
            // The box has already moved by 37,21, so the same local point now maps to a global one
            // as far away again. The release must not move the box a second time.
            send(face, QEvent::MouseButtonRelease, free + QPoint(37, 21), Qt::NoButton);
            afterFaceDrag = box_->pos();

            // The message text is not part of the free face.
            QWidget* text = Label();
            send(text, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
            send(text, QEvent::MouseMove, QPoint(60, 40), Qt::LeftButton);
            send(text, QEvent::MouseButtonRelease, QPoint(60, 40), Qt::NoButton);
            afterLabelDrag = box_->pos();
            QTest::mouseClick(Lone(), Qt::LeftButton);
        });
        QCOMPARE(afterFaceDrag, start + QPoint(37, 21));
        QCOMPARE(afterLabelDrag, afterFaceDrag);
        QCOMPARE(box_->MsgBxResult(), 1);
    }

    void askingAgainWhileOpenLeavesTheOpenPromptAlone()
    {
        // Starts as "stale" so that an empty string afterwards shows the refused call cleared it.
        QString nestedAnswer = QStringLiteral("stale");
        int nestedCode = -1;
        QString fieldAfterNested;
        const QString answer = ShowModal(21, QStringLiteral("Password"), [&] {
            QTest::keyClicks(Field(), QStringLiteral("outer"));
            box_->CentralMessagesRtn(nestedAnswer, 1, QStringLiteral("C*Other notice"));
            // Read before the outer prompt is answered, because both calls report through the same
            // box. The refused notice counts as cancelled, 2, and the outer prompt later leaves
            // its own 1.
            nestedCode = box_->MsgBxResult();
            fieldAfterNested = Field()->text();
            QTest::keyClick(Field(), Qt::Key_Enter);
        });
        QCOMPARE(nestedAnswer, QString());
        QCOMPARE(nestedCode, 2);
        QCOMPARE(fieldAfterNested, QStringLiteral("outer"));
        QCOMPARE(answer, QStringLiteral("outer"));
        QCOMPARE(box_->MsgBxResult(), 1);
    }
};

// Supplies a main that creates the QApplication the widgets need and runs the slots. The moc file
// is included after it because a Q_OBJECT class declared in a .cpp file needs its meta-object code
// in the same unit.
QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
