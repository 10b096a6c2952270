/*
 * Builds one frameless modal dialog from hand-placed widgets and reuses it for each notice,
 * question or password prompt. CentralMessagesRtn stores the kind and text, has FormShow lay the
 * box out, then blocks in exec until a button, Enter or a close request ends the showing. The
 * outcome lands in code_, where MsgBxResult fetches and clears it. One event filter serves the
 * inner face, the password field and the "Show" caption. Captions and field colours persist
 * between showings until ResetBxBtn runs, so callers set them before the showing they are meant
 * for.
 */
#include "msgbox/MessageBox.h"

#include "base/CaptionTexts.h"
#include "msgbox/MessageBoxLayout.h"
#include "msgbox/MessageBoxTexts.h"
#include "widgets/Looks.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <utility>

namespace desk {

namespace {

using namespace desk::msgbox;

const QColor kFace(0xE7, 0xDF, 0xAD);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kWhite(0xFF, 0xFF, 0xFF);

// Field font sizes: 14 pt masked, 8 pt revealed, at 96 dpi.
constexpr int kMaskedPx = 19;
// At 96 dpi a point is 96/72 pixel, so 14 pt gives 18.67 and 8 pt gives 10.67, rounded to 19 and
// 11.
constexpr int kRevealedPx = 11;

QFont BoxFont(int pixelSize, bool bold = false)
{
    return SansFont(pixelSize, bold);
}

QPixmap WarningIcon()
{
    QPixmap pm(30, 31);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(15, 1.5);
    triangle.lineTo(28.5, 28.5);
    triangle.lineTo(1.5, 28.5);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(0x40, 0x30, 0x00), 1.5));
    p.setBrush(QColor(0xFF, 0xD8, 0x00));
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(13.5, 9.5, 3, 12), 1.2, 1.2);
    p.drawEllipse(QRectF(13.3, 23, 3.4, 3.4));
    return pm;
}

void Fill(QWidget* w, const QColor& background)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, background);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// A button's caption is its accessible name too, also when it changes.
void SetCaption(QPushButton* button, const QString& caption)
{
    button->setText(caption);
    button->setAccessibleName(caption);
}

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent, QRect geometry)
{
    auto* b = new QPushButton(parent);
    SetCaption(b, caption);
    b->setObjectName(name);
    b->setGeometry(geometry);
    // Without focus, a click on a button leaves the caret in the password field, and Tab cannot
    // land here.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFont(BoxFont(9));
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: #000040; border: 1px solid #000080; border-radius: 4px;"
                       " background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #DDD799, stop:0.5 #D3C98C, stop:1 #B29E63); }"
                       "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #B29E63, stop:0.5 #D3C98C, stop:1 #DDD799); }"));
    return b;
}

} // namespace

// Sizes and places set here are provisional where FormShow sets them again for a showing. Child
// widgets belong to their parent widgets, so the destructor has nothing to release. The password
// field has to exist before SetEditColours and Show1Click run, as both write to it.
MessageBox::MessageBox(QWidget* center)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), center_(center)
{
    setObjectName(QStringLiteral("MsgBxDlg1"));
    setWindowTitle(kMessageBoxTitle);
    setModal(true);
    Fill(this, kFace);
    resize(348, 261);

    centralMsgBxLabelPanel1_ = new QFrame(this);
    centralMsgBxLabelPanel1_->setObjectName(QStringLiteral("CentralMsgBxLabelPanel1"));
    Fill(centralMsgBxLabelPanel1_, kNavy);
    centralMsgBxLabelPanel1_->setGeometry(0, 0, 348, 261);

    centralMsgBxLabelPanel2_ = new QFrame(centralMsgBxLabelPanel1_);
    centralMsgBxLabelPanel2_->setObjectName(QStringLiteral("CentralMsgBxLabelPanel2"));
    Fill(centralMsgBxLabelPanel2_, kFace);
    {
        QPalette pal = centralMsgBxLabelPanel2_->palette();
        pal.setColor(QPalette::WindowText, kNavy);
        centralMsgBxLabelPanel2_->setPalette(pal);
    }
    centralMsgBxLabelPanel2_->setGeometry(QRect(kInnerPos, QSize(340, 253)));
    centralMsgBxLabelPanel2_->installEventFilter(this);

    image3_ = new QLabel(centralMsgBxLabelPanel2_);
    image3_->setObjectName(QStringLiteral("Image3"));
    image3_->setPixmap(WarningIcon());
    image3_->setAttribute(Qt::WA_TranslucentBackground);
    image3_->setGeometry(11, 9, 30, 31);

    centralMsgBxLabelLabelWarning_ = new QLabel(kMessageBoxTitle, centralMsgBxLabelPanel2_);
    centralMsgBxLabelLabelWarning_->setObjectName(QStringLiteral("CentralMsgBxLabelLabelWarning"));
    centralMsgBxLabelLabelWarning_->setTextFormat(Qt::PlainText);
    centralMsgBxLabelLabelWarning_->setFont(BoxFont(24, true));
    centralMsgBxLabelLabelWarning_->move(46, 8);
    centralMsgBxLabelLabelWarning_->resize(centralMsgBxLabelLabelWarning_->sizeHint());

    centralMsgBxLabel_ = new QLabel(centralMsgBxLabelPanel2_);
    centralMsgBxLabel_->setObjectName(QStringLiteral("CentralMsgBxLabel"));
    centralMsgBxLabel_->setTextFormat(Qt::PlainText); // messages carry names and paths, never markup
    centralMsgBxLabel_->setFont(BoxFont(11));
    centralMsgBxLabel_->setWordWrap(true);
    centralMsgBxLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    centralMsgBxLabel_->setGeometry(QRect(kLabelPos, QSize(kLabelWidth, 17)));

    msgBxMaskEdit1_ = new QLineEdit(centralMsgBxLabelPanel2_);
    msgBxMaskEdit1_->setObjectName(QStringLiteral("MsgBxMaskEdit1"));
    msgBxMaskEdit1_->setAccessibleName(kPasswordFieldName);
    msgBxMaskEdit1_->setGeometry(QRect(QPoint(kEditLeft, 76), kEditSize));
    msgBxMaskEdit1_->setContextMenuPolicy(Qt::NoContextMenu);
    msgBxMaskEdit1_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // "*"
    msgBxMaskEdit1_->installEventFilter(this);
    SetEditColours(kWhite, kNavy);
    // Masked from creation on, so a secret is never on screen before the
    // user asks for it.
    Show1Click(false);

    show1_ = new QCheckBox(centralMsgBxLabelPanel2_);
    show1_->setObjectName(QStringLiteral("Show1"));
    show1_->setAccessibleName(kShowPasswordCaption);
    show1_->setFocusPolicy(Qt::NoFocus);
    show1_->setGeometry(kShowLeft, 189, 16, 17);
    // toggled fires only when the state changes; the check box starts unchecked, which matches the
    // masked state set above.
    connect(show1_, &QCheckBox::toggled, this, &MessageBox::Show1Click);

    showPanel1_ = new QLabel(kShowPasswordCaption, centralMsgBxLabelPanel2_);
    showPanel1_->setObjectName(QStringLiteral("ShowPanel1"));
    showPanel1_->setFont(BoxFont(11));
    showPanel1_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    showPanel1_->setGeometry(kShowCaptionLeft, 189, showPanel1_->sizeHint().width() + 4, 17);
    showPanel1_->installEventFilter(this);

    okPanel_ = new QFrame(centralMsgBxLabelPanel2_);
    okPanel_->setObjectName(QStringLiteral("OkPanel"));
    okPanel_->resize(kOkPanelSize);
    centralMsgBxButtonOK2_ =
        MakeButton(QStringLiteral("CentralMsgBxButtonOK2"), kOkCaption, okPanel_, QRect(0, 1, 71, 24));
    connect(centralMsgBxButtonOK2_, &QPushButton::clicked, this, &MessageBox::CentralMsgBxButtonOKClick);

    okCancelPanel_ = new QFrame(centralMsgBxLabelPanel2_);
    okCancelPanel_->setObjectName(QStringLiteral("OkCancelPanel"));
    okCancelPanel_->resize(kPairPanelSize);
    centralMsgBxButtonOK_ =
        MakeButton(QStringLiteral("CentralMsgBxButtonOK"), kOkCaption, okCancelPanel_, QRect(0, 1, 71, 24));
    centralMsgBxButtonCancel_ = MakeButton(QStringLiteral("CentralMsgBxButtonCancel"), kCancelCaption,
                                           okCancelPanel_, QRect(73, 1, 71, 24));
    connect(centralMsgBxButtonOK_, &QPushButton::clicked, this, &MessageBox::CentralMsgBxButtonOKClick);
    connect(centralMsgBxButtonCancel_, &QPushButton::clicked, this,
            &MessageBox::CentralMsgBxButtonCancelClick);
}

MessageBox::~MessageBox() = default;

// The kind of the next showing is not known yet, so both first buttons get the caption. An empty
// okCaption is taken as it is; only cancelCaption has a fallback.
bool MessageBox::ButtonParams(const QString& okCaption, const QString& cancelCaption)
{
    SetCaption(centralMsgBxButtonOK2_, okCaption);
    SetCaption(centralMsgBxButtonOK_, okCaption);
    SetCaption(centralMsgBxButtonCancel_, cancelCaption.isEmpty() ? kCancelCaption : cancelCaption);
    return true;
}

void MessageBox::CentralMessagesRtn(QString& answer, int kind, const QString& text)
{
    if (isVisible()) {
        // Asked again while a showing is still open (a nested event loop):
        // leave the open box and whatever is typed in it alone, answer "no".
        answer.clear();
        // The nested caller fetches this 2; the showing that is still open writes its own code
        // when it closes.
        code_ = 2;
        return;
    }
    kind_ = kind;
    text_ = text;
    code_ = 0;
    // Runs before exec so the box appears at its final size and place, with the field already
    // emptied.
    FormShow();
    if (kind_ == kPassword) msgBxMaskEdit1_->setFocus(Qt::OtherFocusReason);
    // Blocks in a nested event loop until done runs. The return value is ignored because code_
    // carries the answer.
    exec();

    answer = msgBxMaskEdit1_->text();
    // setText drops the edit's undo history as well, unlike clear().
    msgBxMaskEdit1_->setText(QString());
}

// Reading consumes the answer: after a click on the first button, one call gives 1 and the next
// gives 0.
int MessageBox::MsgBxResult()
{
    return std::exchange(code_, 0);
}

// Leaves the typed text alone, since the click handlers run this before CentralMessagesRtn reads
// the field. Unchecking "Show" masks the field through the toggled signal.
bool MessageBox::ResetBxBtn()
{
    SetCaption(centralMsgBxButtonOK2_, kOkCaption);
    SetCaption(centralMsgBxButtonOK_, kOkCaption);
    SetCaption(centralMsgBxButtonCancel_, kCancelCaption);
    SetEditColours(kWhite, kNavy);
    centralMsgBxButtonOK2_->update();
    centralMsgBxButtonOK_->update();
    centralMsgBxButtonCancel_->update();
    msgBxMaskEdit1_->update();
    show1_->setChecked(false);
    return true;
}

// Takes effect at once and outlives a close by Esc, because reject does not run ResetBxBtn.
void MessageBox::MsgBoxParams(const QColor& editColor, const QColor& editFontColor)
{
    SetEditColours(editColor, editFontColor);
}

void MessageBox::MaskPasswordField()
{
    // A single setChecked(false) on an unchecked box emits no toggled signal and changes nothing;
    // going through true first makes sure that Show1Click(false) runs last.
    show1_->setChecked(true);
    show1_->setChecked(false);
}

// Held in a QPointer, so it turns null if that window is destroyed, and FormShow then falls back
// to the primary screen.
void MessageBox::SetCenterWidget(QWidget* center)
{
    center_ = center;
}

void MessageBox::reject()
{
    code_ = 2;
    QDialog::reject();
}

// Common exit: the button handlers call it directly, and QDialog::reject reaches it as a virtual.
// The value r only becomes the dialog's own result, which CentralMessagesRtn does not read.
void MessageBox::done(int r)
{
    // However the box closes: the title reads "Warning" and the field is masked.
    centralMsgBxLabelLabelWarning_->setText(kMessageBoxTitle);
    setWindowTitle(kMessageBoxTitle);
    show1_->setChecked(false);
    dragging_ = false;
    QDialog::done(r);
}

void MessageBox::CentralMsgBxButtonOKClick()
{
    code_ = 1;
    ResetBxBtn();
    done(1);
}

void MessageBox::CentralMsgBxButtonCancelClick()
{
    code_ = 2;
    ResetBxBtn();
    done(2);
}

// The constructor calls this before show1_ exists, so it may touch only the password field.
void MessageBox::Show1Click(bool revealed)
{
    msgBxMaskEdit1_->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    msgBxMaskEdit1_->setFont(BoxFont(revealed ? kRevealedPx : kMaskedPx));
    msgBxMaskEdit1_->end(false);
}

void MessageBox::SetEditColours(const QColor& base, const QColor& text)
{
    QPalette pal = msgBxMaskEdit1_->palette();
    pal.setColor(QPalette::Base, base);
    pal.setColor(QPalette::Text, text);
    msgBxMaskEdit1_->setPalette(pal);
}

// Works from text to window: choose the text, measure it in the label's own font, let LayoutBox
// derive the rectangles, then place the controls, the window and the pointer. Measuring in another
// font than the label draws with could cut the text off.
void MessageBox::FormShow()
{
    const MessageText message = SelectMessageText(kind_, text_);
    msgBxMaskEdit1_->setText(QString());

    const Qt::Alignment align = (message.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
    centralMsgBxLabel_->setWordWrap(!message.oneLine);
    centralMsgBxLabel_->setAlignment(align);
    centralMsgBxLabel_->setText(message.text);

    // Measure as the label draws: wrapped at the fixed width, or on its own
    // lines and never narrower than that width.
    const QFontMetrics fm(centralMsgBxLabel_->font());
    QSize labelSize;
    if (message.oneLine) {
        // A quarter of INT_MAX each way acts as no limit while leaving headroom for int
        // arithmetic. Centring shifts r far to the right inside that rectangle, so only its width
        // and height are used.
        const QRect r = fm.boundingRect(QRect(0, 0, INT_MAX / 4, INT_MAX / 4),
                                        int(align) | Qt::TextExpandTabs, message.text);
        labelSize = QSize(std::max(kLabelWidth, r.width()), r.height());
    } else {
        const QRect r = fm.boundingRect(QRect(0, 0, kLabelWidth, INT_MAX / 4),
                                        int(align) | Qt::TextExpandTabs | Qt::TextWordWrap, message.text);
        labelSize = QSize(kLabelWidth, r.height());
    }
    // An empty message still takes the height of one line.
    labelSize.setHeight(std::max(labelSize.height(), fm.height()));

    const BoxGeometry g = LayoutBox(kind_, message.oneLine, labelSize);
    centralMsgBxLabel_->setGeometry(g.label);
    msgBxMaskEdit1_->setVisible(g.password);
    show1_->setVisible(g.password);
    showPanel1_->setVisible(g.password);
    if (g.password) {
        msgBxMaskEdit1_->setGeometry(g.edit);
        show1_->move(kShowLeft, g.showTop);
        showPanel1_->move(kShowCaptionLeft, g.showTop);
    }
    centralMsgBxLabelPanel1_->setGeometry(g.outer);
    centralMsgBxLabelPanel2_->setGeometry(g.inner);
    okPanel_->move(g.okPanel);
    okCancelPanel_->move(g.pairPanel);
    okPanel_->setVisible(g.loneButton);
    okCancelPanel_->setVisible(!g.loneButton);

    setFixedSize(g.box);
    QRect area;
    if (center_)
        area = center_->window()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    move(CentredOver(area, g.box));

    // Pointer onto the middle of the button row.
    const QPoint rowCentre = pos() + g.inner.topLeft() + g.pairPanel +
                             QPoint(kPairPanelSize.width() / 2, kPairPanelSize.height() / 2);
    // Both rows are centred alike, so the pair's position serves the lone button too. With the
    // pair, the pointer rests at 144 / 2 = 72, in the gap between the buttons (0 to 70 and 73 to
    // 143), so a click without moving answers nothing.
    QCursor::setPos(rowCentre);
    update();
}

bool MessageBox::DragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Labels ignore presses, which Qt then passes on to the face, so a press arriving here may
        // have hit a child; childAt tells.
        const auto* me = static_cast<QMouseEvent*>(event);
        // Only the free face drags, not the texts, the field or the buttons.
        if (centralMsgBxLabelPanel2_->childAt(me->position().toPoint())) return false;
        // The window system takes over the drag here and no manual state is set. Where it
        // declines, or no native window exists yet, the move is tracked by hand below.
        if (QWindow* w = windowHandle(); w && w->startSystemMove()) return true;
        dragging_ = true;
        dragPressGlobal_ = me->globalPosition().toPoint();
        dragWindowStart_ = pos();
        return true;
    }
    case QEvent::MouseMove:
        if (!dragging_) return false;
        // With the box at (100, 100) and the press at (150, 120), a pointer at (170, 130) moves
        // the box to (120, 110).
        move(dragWindowStart_ + static_cast<QMouseEvent*>(event)->globalPosition().toPoint() -
             dragPressGlobal_);
        return true;
    case QEvent::MouseButtonRelease:
        if (!dragging_) return false;
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) dragging_ = false;
        return true;
    default:
        return false;
    }
}

bool MessageBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == msgBxMaskEdit1_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one on the keypad. Consuming the press keeps it
        // from the line edit and from the dialog's own key handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CentralMsgBxButtonOKClick();
            return true;
        }
    } else if (watched == showPanel1_ && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && showPanel1_->rect().contains(me->position().toPoint())) {
            show1_->toggle();
            return true;
        }
    } else if (watched == centralMsgBxLabelPanel2_) {
        return DragEvent(event);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace desk
