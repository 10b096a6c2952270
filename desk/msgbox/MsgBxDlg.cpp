/*
 * Runs a reusable modal message box whose answer can also be supplied ahead of time.
 * CentralMessagesRtn lays the box out through layoutForShowing, then either blocks in exec or,
 * when setNextAnswer has filled the file-wide slot, applies that answer without opening the box.
 * Either way the result is left in m_code, to be fetched once with MsgBxResult, and the field's
 * text is handed back and wiped. Button captions and field colours outlast a showing unless
 * answerFirst or answerRight resets them.
 */
#include "msgbox/MsgBxDlg.h"

#include "msgbox/MsgBxLayout.h"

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
#include <optional>
#include <utility>

namespace desk {

// Does not own the box. The destructor sets it back to null when it points at the box being
// destroyed, so it is not left dangling.
TMsgBxDlg1* MsgBxDlg1 = nullptr;

namespace {

using namespace desk::msgbox;

const QColor kFace(0xE7, 0xDF, 0xAD);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QString kTitle = QStringLiteral("Warning");

// Field font sizes: 14 pt masked, 8 pt revealed, at 96 dpi.
constexpr int kMaskedPx = 19;
constexpr int kRevealedPx = 11;

struct PendingAnswer {
    int code = 0;
    QString text;
};
// A single slot shared by all boxes, not a queue: the next showing that gets past the isVisible
// test takes the answer, whichever instance it runs on. Empty means that the user is asked.
std::optional<PendingAnswer> s_nextAnswer;

QFont boxFont(int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QPixmap warningIcon()
{
    QPixmap pm(30, 31);
    // A new pixmap starts with undefined pixels; clearing it to transparent lets the face show
    // around the triangle.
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
    // Bar and dot share the triangle's axis at x = 15: 13.5 + 3 / 2 and 13.3 + 3.4 / 2 both give
    // 15.
    p.drawRoundedRect(QRectF(13.5, 9.5, 3, 12), 1.2, 1.2);
    p.drawEllipse(QRectF(13.3, 23, 3.4, 3.4));
    return pm;
}

// Changes one colour in a copy of the widget's palette, so the others stay. Without
// autoFillBackground a plain child widget would let its parent's colour show through.
void fill(QWidget* w, const QColor& background)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, background);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent, QRect geometry)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a dialog are auto-default from the start, which would let Enter click one.
    // With this off, Enter answers only through the event filter on the password field.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFont(boxFont(9));
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: #000040; border: 1px solid #000080; border-radius: 4px;"
                       " background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #DDD799, stop:0.5 #D3C98C, stop:1 #B29E63); }"
                       "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #B29E63, stop:0.5 #D3C98C, stop:1 #DDD799); }"));
    return b;
}

} // namespace

// Builds the controls once for all kinds; layoutForShowing later picks which are visible and where
// they go. m_edit has to exist before setEditColours and applyMask, and applyMask runs before
// m_show is created, so it must not use the check box.
TMsgBxDlg1::TMsgBxDlg1(QWidget* center)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_center(center)
{
    setObjectName(QStringLiteral("MsgBxDlg1"));
    setWindowTitle(kTitle);
    setModal(true);
    fill(this, kFace);
    resize(348, 261);

    m_outer = new QFrame(this);
    m_outer->setObjectName(QStringLiteral("CentralMsgBxLabelPanel1"));
    fill(m_outer, kNavy);
    m_outer->setGeometry(0, 0, 348, 261);

    m_inner = new QFrame(m_outer);
    m_inner->setObjectName(QStringLiteral("CentralMsgBxLabelPanel2"));
    fill(m_inner, kFace);
    {
        QPalette pal = m_inner->palette();
        pal.setColor(QPalette::WindowText, kNavy);
        m_inner->setPalette(pal);
    }
    m_inner->setGeometry(QRect(kInnerPos, QSize(340, 253)));
    m_inner->installEventFilter(this);

    m_image = new QLabel(m_inner);
    m_image->setObjectName(QStringLiteral("Image3"));
    m_image->setPixmap(warningIcon());
    m_image->setAttribute(Qt::WA_TranslucentBackground);
    m_image->setGeometry(11, 9, 30, 31);

    m_title = new QLabel(kTitle, m_inner);
    m_title->setObjectName(QStringLiteral("CentralMsgBxLabelLabelWarning"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(boxFont(24, true));
    m_title->move(46, 8);
    m_title->resize(m_title->sizeHint());

    m_label = new QLabel(m_inner);
    m_label->setObjectName(QStringLiteral("CentralMsgBxLabel"));
    m_label->setTextFormat(Qt::PlainText); // messages carry names and paths, never markup
    m_label->setFont(boxFont(11));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setGeometry(QRect(kLabelPos, QSize(kLabelWidth, 17)));

    m_edit = new QLineEdit(m_inner);
    m_edit->setObjectName(QStringLiteral("MsgBxMaskEdit1"));
    m_edit->setGeometry(QRect(QPoint(kEditLeft, 76), kEditSize));
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // "*"
    m_edit->installEventFilter(this);
    setEditColours(kWhite, kNavy);
    // Masked from creation on, so a secret is never on screen before the
    // user asks for it.
    applyMask(false);

    m_show = new QCheckBox(m_inner);
    m_show->setObjectName(QStringLiteral("Show1"));
    m_show->setFocusPolicy(Qt::NoFocus);
    m_show->setGeometry(kShowLeft, 189, 16, 17);
    connect(m_show, &QCheckBox::toggled, this, &TMsgBxDlg1::applyMask);

    m_showCaption = new QLabel(QStringLiteral("Show"), m_inner);
    m_showCaption->setObjectName(QStringLiteral("ShowPanel1"));
    m_showCaption->setFont(boxFont(11));
    m_showCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_showCaption->setGeometry(kShowCaptionLeft, 189, m_showCaption->sizeHint().width() + 4, 17);
    // The caption is a plain label beside the check box, so eventFilter turns a click on it into a
    // toggle.
    m_showCaption->installEventFilter(this);

    m_okPanel = new QFrame(m_inner);
    m_okPanel->setObjectName(QStringLiteral("OkPanel"));
    m_okPanel->resize(kOkPanelSize);
    m_okLone = makeButton(QStringLiteral("CentralMsgBxButtonOK2"), QStringLiteral("OK"), m_okPanel,
                          QRect(0, 1, 71, 24));
    connect(m_okLone, &QPushButton::clicked, this, &TMsgBxDlg1::answerFirst);

    m_pairPanel = new QFrame(m_inner);
    m_pairPanel->setObjectName(QStringLiteral("OkCancelPanel"));
    m_pairPanel->resize(kPairPanelSize);
    m_ok = makeButton(QStringLiteral("CentralMsgBxButtonOK"), QStringLiteral("OK"), m_pairPanel,
                      QRect(0, 1, 71, 24));
    // Starts at 73, two pixels after the first button, which covers 0 to 70.
    m_cancel = makeButton(QStringLiteral("CentralMsgBxButtonCancel"), QStringLiteral("Cancel"), m_pairPanel,
                          QRect(73, 1, 71, 24));
    connect(m_ok, &QPushButton::clicked, this, &TMsgBxDlg1::answerFirst);
    connect(m_cancel, &QPushButton::clicked, this, &TMsgBxDlg1::answerRight);
}

TMsgBxDlg1::~TMsgBxDlg1()
{
    if (MsgBxDlg1 == this) MsgBxDlg1 = nullptr;
}

bool TMsgBxDlg1::ButtonParams(const QString& okCaption, const QString& cancelCaption)
{
    m_okLone->setText(okCaption);
    m_ok->setText(okCaption);
    m_cancel->setText(cancelCaption.isEmpty() ? QStringLiteral("Cancel") : cancelCaption);
    return true;
}

void TMsgBxDlg1::CentralMessagesRtn(QString& answer, int kind, const QString& text)
{
    if (isVisible()) {
        // Asked again while a showing is still open (a nested event loop):
        // leave the open box and whatever is typed in it alone, answer "no".
        answer.clear();
        m_code = 2;
        return;
    }
    m_kind = kind;
    m_text = text;
    // Drops an answer nobody fetched, so it cannot pass for the result of this showing.
    m_code = 0;
    layoutForShowing();

    if (s_nextAnswer) {
        // Empties the slot before the answer is applied, so it serves one showing and the
        // following one asks the user again.
        const PendingAnswer pending = std::exchange(s_nextAnswer, std::nullopt).value();
        // Comes after layoutForShowing, which empties the field. For the other kinds the prepared
        // text is dropped and the caller gets an empty answer.
        if (m_kind == kPassword) m_edit->setText(pending.text);
        // Codes 1 and 2 go through the button handlers, so captions, colours and mask are reset as
        // after a real click. Another code is stored as it is, and captions and colours then stay
        // for the next showing.
        if (pending.code == 1)
            answerFirst();
        else if (pending.code == 2)
            answerRight();
        else
            m_code = pending.code;
    } else {
        // The box is still hidden here; Qt remembers the request and gives the field the focus
        // once the window is activated.
        if (m_kind == kPassword) m_edit->setFocus(Qt::OtherFocusReason);
        exec();
    }

    // The text is handed back after a cancel too, so a caller has to check MsgBxResult before
    // using it.
    answer = m_edit->text();
    // setText drops the edit's undo history as well, unlike clear().
    m_edit->setText(QString());
}

int TMsgBxDlg1::MsgBxResult()
{
    return std::exchange(m_code, 0);
}

bool TMsgBxDlg1::ResetBxBtn()
{
    m_okLone->setText(QStringLiteral("OK"));
    m_ok->setText(QStringLiteral("OK"));
    m_cancel->setText(QStringLiteral("Cancel"));
    setEditColours(kWhite, kNavy);
    m_okLone->update();
    m_ok->update();
    m_cancel->update();
    m_edit->update();
    m_show->setChecked(false);
    return true;
}

void TMsgBxDlg1::MsgBoxParams(const QColor& editColor, const QColor& editFontColor)
{
    setEditColours(editColor, editFontColor);
}

void TMsgBxDlg1::setCenterWidget(QWidget* center)
{
    m_center = center;
}

// Replaces an answer that is still waiting. A call refused because a box is already open does not
// use it up.
void TMsgBxDlg1::setNextAnswer(int code, const QString& text)
{
    s_nextAnswer = PendingAnswer{code, text};
}

// The code is set before the base call, because that ends in done and with it the exec loop.
// ResetBxBtn is not run, so captions and field colours survive.
void TMsgBxDlg1::reject()
{
    m_code = 2;
    QDialog::reject();
}

void TMsgBxDlg1::done(int r)
{
    // However the box closes: the title reads "Warning" and the field is masked.
    m_title->setText(kTitle);
    setWindowTitle(kTitle);
    m_show->setChecked(false);
    // A box closed in mid-drag may miss the button release; without this the next showing would
    // follow the pointer.
    m_dragging = false;
    QDialog::done(r);
}

void TMsgBxDlg1::answerFirst()
{
    m_code = 1;
    ResetBxBtn();
    done(1);
}

void TMsgBxDlg1::answerRight()
{
    m_code = 2;
    ResetBxBtn();
    done(2);
}

void TMsgBxDlg1::applyMask(bool revealed)
{
    m_edit->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    m_edit->setFont(boxFont(revealed ? kRevealedPx : kMaskedPx));
    // Puts the caret behind the last character with nothing selected, so further typing appends
    // and does not replace.
    m_edit->end(false);
}

void TMsgBxDlg1::setEditColours(const QColor& base, const QColor& text)
{
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, base);
    pal.setColor(QPalette::Text, text);
    m_edit->setPalette(pal);
}

// Each step feeds the next: the chosen text sets wrapping and alignment, these decide how it is
// measured, and the measured size drives layoutBox. The pointer comes last because its target
// depends on where the window was moved.
void TMsgBxDlg1::layoutForShowing()
{
    const MessageText message = selectMessageText(m_kind, m_text);
    m_edit->setText(QString());

    const Qt::Alignment align = (message.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
    m_label->setWordWrap(!message.oneLine);
    m_label->setAlignment(align);
    m_label->setText(message.text);

    // Measure as the label draws: wrapped at the fixed width, or on its own
    // lines and never narrower than that width.
    const QFontMetrics fm(m_label->font());
    QSize labelSize;
    if (message.oneLine) {
        const QRect r = fm.boundingRect(QRect(0, 0, INT_MAX / 4, INT_MAX / 4),
                                        int(align) | Qt::TextExpandTabs, message.text);
        labelSize = QSize(std::max(kLabelWidth, r.width()), r.height());
    } else {
        const QRect r = fm.boundingRect(QRect(0, 0, kLabelWidth, INT_MAX / 4),
                                        int(align) | Qt::TextExpandTabs | Qt::TextWordWrap, message.text);
        labelSize = QSize(kLabelWidth, r.height());
    }
    labelSize.setHeight(std::max(labelSize.height(), fm.height()));

    const BoxGeometry g = layoutBox(m_kind, message.oneLine, labelSize);
    m_label->setGeometry(g.label);
    m_edit->setVisible(g.password);
    m_show->setVisible(g.password);
    m_showCaption->setVisible(g.password);
    if (g.password) {
        m_edit->setGeometry(g.edit);
        m_show->move(kShowLeft, g.showTop);
        m_showCaption->move(kShowCaptionLeft, g.showTop);
    }
    m_outer->setGeometry(g.outer);
    m_inner->setGeometry(g.inner);
    m_okPanel->move(g.okPanel);
    m_pairPanel->move(g.pairPanel);
    m_okPanel->setVisible(g.loneButton);
    m_pairPanel->setVisible(!g.loneButton);

    // Replaces the fixed size of the previous showing and keeps the user from resizing the box.
    setFixedSize(g.box);
    QRect area;
    // window() climbs to the top-level window, so a child widget may be given as the centre too.
    if (m_center)
        area = m_center->window()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    move(centredOver(area, g.box));

    // Pointer onto the middle of the button row.
    const QPoint rowCentre = pos() + g.inner.topLeft() + g.pairPanel +
                             QPoint(kPairPanelSize.width() / 2, kPairPanelSize.height() / 2);
    QCursor::setPos(rowCentre);
    update();
}

bool TMsgBxDlg1::dragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* me = static_cast<QMouseEvent*>(event);
        // Only the free face drags, not the texts, the field or the buttons.
        if (m_inner->childAt(me->position().toPoint())) return false;
        if (QWindow* w = windowHandle(); w && w->startSystemMove()) return true;
        m_dragging = true;
        m_dragPressGlobal = me->globalPosition().toPoint();
        m_dragWindowStart = pos();
        return true;
    }
    case QEvent::MouseMove:
        if (!m_dragging) return false;
        move(m_dragWindowStart + static_cast<QMouseEvent*>(event)->globalPosition().toPoint() -
             m_dragPressGlobal);
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_dragging) return false;
        // buttons() lists those still held after this release, so with two pressed the drag ends
        // at the second release.
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) m_dragging = false;
        return true;
    default:
        return false;
    }
}

bool TMsgBxDlg1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            answerFirst();
            return true;
        }
    } else if (watched == m_showCaption && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        // The label keeps receiving the mouse until the release, so letting go outside its
        // rectangle cancels the click.
        if (me->button() == Qt::LeftButton && m_showCaption->rect().contains(me->position().toPoint())) {
            m_show->toggle();
            return true;
        }
    } else if (watched == m_inner) {
        return dragEvent(event);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace desk
