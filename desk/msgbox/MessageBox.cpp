#include "msgbox/MessageBox.h"

#include "base/CaptionTexts.h"
#include "msgbox/MessageBoxLayout.h"
#include "msgbox/MessageBoxTexts.h"
#include "widgets/Controls.h"
#include "widgets/Drawing.h"
#include "widgets/Looks.h"
#include "widgets/ScreenCentre.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <utility>

namespace desk {

namespace {

using namespace desk::msgbox;

const QColor kFieldColor(Qt::white);

} // namespace

MessageBox::MessageBox(QWidget* center)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), center_(center)
{
    setObjectName(QStringLiteral("MsgBxDlg1"));
    setWindowTitle(kMessageBoxTitle);
    setModal(true);
    SetBackground(this, kFormColor);
    resize(kBox.madeBox);

    centralMsgBxLabelPanel1_ =
        MakeFrame(this, QStringLiteral("CentralMsgBxLabelPanel1"), QRect({}, kBox.madeBox));
    SetBackground(centralMsgBxLabelPanel1_, kNavy);

    QFrame* face = MakeFrame(centralMsgBxLabelPanel1_, QStringLiteral("CentralMsgBxLabelPanel2"),
                             QRect(kBox.innerPos, kBox.madeInner));
    centralMsgBxLabelPanel2_ = face;
    SetBackground(face, kFormColor);
    face->installEventFilter(this);

    image3_ = new QLabel(face);
    image3_->setObjectName(QStringLiteral("Image3"));
    image3_->setPixmap(WarningIcon());
    image3_->setAttribute(Qt::WA_TranslucentBackground);
    image3_->setGeometry(kBox.icon);

    centralMsgBxLabelLabelWarning_ =
        MakeLabel(face, QStringLiteral("CentralMsgBxLabelLabelWarning"), kMessageBoxTitle, kBox.title.x(),
                  kBox.title.y(), SansFont(kBox.titlePx, true), kNavy);
    centralMsgBxLabelLabelWarning_->setTextFormat(Qt::PlainText);

    // Messages carry names and paths, never markup.
    centralMsgBxLabel_ = MakeLabel(face, QStringLiteral("CentralMsgBxLabel"), QString(), kBox.labelPos.x(),
                                   kBox.labelPos.y(), SansFont(kBox.textPx), kNavy);
    centralMsgBxLabel_->setTextFormat(Qt::PlainText);
    centralMsgBxLabel_->setWordWrap(true);
    centralMsgBxLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    centralMsgBxLabel_->setGeometry(QRect(kBox.labelPos, QSize(kBox.labelWidth, kBox.madeLabelHeight)));

    msgBxMaskEdit1_ = new QLineEdit(face);
    msgBxMaskEdit1_->setObjectName(QStringLiteral("MsgBxMaskEdit1"));
    msgBxMaskEdit1_->setAccessibleName(kPasswordFieldName);
    msgBxMaskEdit1_->setGeometry(QRect(QPoint(kBox.editLeft, kBox.madeEditTop), kBox.editSize));
    msgBxMaskEdit1_->setContextMenuPolicy(Qt::NoContextMenu);
    msgBxMaskEdit1_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // "*"
    msgBxMaskEdit1_->installEventFilter(this);
    SetEditColours(kFieldColor, kNavy);
    // Masked from creation on, so a secret is never on screen before the
    // user asks for it.
    Show1Click(false);

    show1_ = new QCheckBox(face);
    show1_->setObjectName(QStringLiteral("Show1"));
    show1_->setAccessibleName(kShowPasswordCaption);
    show1_->setFocusPolicy(Qt::NoFocus);
    show1_->setGeometry(QRect(QPoint(kBox.showLeft, kBox.madeShowTop), kBox.showSize));
    connect(show1_, &QCheckBox::toggled, this, &MessageBox::Show1Click);

    showPanel1_ = MakeLabel(face, QStringLiteral("ShowPanel1"), kShowPasswordCaption, kBox.showCaptionLeft,
                            kBox.madeShowTop, SansFont(kBox.textPx), kNavy);
    showPanel1_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    showPanel1_->resize(showPanel1_->sizeHint().width() + kBox.showCaptionPad, kBox.showSize.height());
    showPanel1_->installEventFilter(this);

    okPanel_ = MakeFrame(face, QStringLiteral("OkPanel"), QRect({}, kBox.okPanel));
    centralMsgBxButtonOK2_ = MakeButton(okPanel_, QStringLiteral("CentralMsgBxButtonOK2"), kOkCaption,
                                        kBox.loneButton, kMessageBoxButtonCut);
    connect(centralMsgBxButtonOK2_, &QPushButton::clicked, this, &MessageBox::CentralMsgBxButtonOKClick);

    okCancelPanel_ = MakeFrame(face, QStringLiteral("OkCancelPanel"), QRect({}, kBox.pairPanel));
    centralMsgBxButtonOK_ = MakeButton(okCancelPanel_, QStringLiteral("CentralMsgBxButtonOK"), kOkCaption,
                                       kBox.firstButton, kMessageBoxButtonCut);
    centralMsgBxButtonCancel_ = MakeButton(okCancelPanel_, QStringLiteral("CentralMsgBxButtonCancel"),
                                           kCancelCaption, kBox.rightButton, kMessageBoxButtonCut);
    connect(centralMsgBxButtonOK_, &QPushButton::clicked, this, &MessageBox::CentralMsgBxButtonOKClick);
    connect(centralMsgBxButtonCancel_, &QPushButton::clicked, this,
            &MessageBox::CentralMsgBxButtonCancelClick);
    // The buttons take no focus: the keys are the box's own (keyPressEvent).
    for (QPushButton* button : {centralMsgBxButtonOK2_, centralMsgBxButtonOK_, centralMsgBxButtonCancel_})
        button->setFocusPolicy(Qt::NoFocus);
}

MessageBox::~MessageBox() = default;

bool MessageBox::ButtonParams(const QString& okCaption, const QString& cancelCaption)
{
    SetButtonCaption(centralMsgBxButtonOK2_, okCaption);
    SetButtonCaption(centralMsgBxButtonOK_, okCaption);
    SetButtonCaption(centralMsgBxButtonCancel_, cancelCaption.isEmpty() ? kCancelCaption : cancelCaption);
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

bool MessageBox::ResetBxBtn()
{
    SetButtonCaption(centralMsgBxButtonOK2_, kOkCaption);
    SetButtonCaption(centralMsgBxButtonOK_, kOkCaption);
    SetButtonCaption(centralMsgBxButtonCancel_, kCancelCaption);
    SetEditColours(kFieldColor, kNavy);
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

void MessageBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CentralMsgBxButtonOKClick();
        return;
    case Qt::Key_Escape:
        // The last button: the lone one of a notice, else the right one.
        if (okPanel_->isVisibleTo(this))
            CentralMsgBxButtonOKClick();
        else
            CentralMsgBxButtonCancelClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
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

void MessageBox::Show1Click(bool revealed)
{
    msgBxMaskEdit1_->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    msgBxMaskEdit1_->setFont(SansFont(revealed ? kBox.revealedPx : kBox.maskedPx));
    msgBxMaskEdit1_->end(false);
}

void MessageBox::SetEditColours(const QColor& base, const QColor& text)
{
    SetFieldBackground(msgBxMaskEdit1_, base);
    SetTextColor(msgBxMaskEdit1_, text);
}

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
        const QRect r = fm.boundingRect(QRect(0, 0, INT_MAX / 4, INT_MAX / 4),
                                        int(align) | Qt::TextExpandTabs, message.text);
        labelSize = QSize(std::max(kBox.labelWidth, r.width()), r.height());
    } else {
        const QRect r = fm.boundingRect(QRect(0, 0, kBox.labelWidth, INT_MAX / 4),
                                        int(align) | Qt::TextExpandTabs | Qt::TextWordWrap, message.text);
        labelSize = QSize(kBox.labelWidth, r.height());
    }
    labelSize.setHeight(std::max(labelSize.height(), fm.height()));

    const BoxGeometry g = LayoutBox(kind_, message.oneLine, labelSize);
    centralMsgBxLabel_->setGeometry(g.label);
    msgBxMaskEdit1_->setVisible(g.password);
    show1_->setVisible(g.password);
    showPanel1_->setVisible(g.password);
    if (g.password) {
        msgBxMaskEdit1_->setGeometry(g.edit);
        show1_->move(kBox.showLeft, g.showTop);
        showPanel1_->move(kBox.showCaptionLeft, g.showTop);
    }
    centralMsgBxLabelPanel1_->setGeometry(g.outer);
    centralMsgBxLabelPanel2_->setGeometry(g.inner);
    okPanel_->move(g.okPanel);
    okCancelPanel_->move(g.pairPanel);
    okPanel_->setVisible(g.loneButton);
    okCancelPanel_->setVisible(!g.loneButton);

    // Centred over the main window, but never off the screen: where the box
    // does not fit there, it scrolls.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenArea = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(), g.box);
    FitOnArea(*this, g.box, QMargins(), screenArea);
    const QRect area = center_ ? center_->window()->frameGeometry() : screenArea;
    move(KeptOnArea(CentredOver(area, size()), size(), QMargins(), screenArea));

    // Pointer onto the middle of the button row.
    const QPoint rowCentre = pos() + g.inner.topLeft() + g.pairPanel +
                             QPoint(kBox.pairPanel.width() / 2, kBox.pairPanel.height() / 2);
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
