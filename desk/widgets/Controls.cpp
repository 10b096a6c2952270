#include "widgets/Controls.h"

#include "widgets/Looks.h"
#include "widgets/MousePanel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace desk {

QString NameFromLabel(const QString& label)
{
    // Trimmed twice, since blanks may stand before the colon too: " Peer Key : " becomes "Peer Key
    // :", then "Peer Key ", then "Peer Key". One colon goes at most, so "Key::" gives "Key:".
    QString name = label.trimmed();
    if (name.endsWith(u':')) name.chop(1);
    return name.trimmed();
}

namespace {

template <typename Widget> Widget* Placed(Widget* widget, const QString& name, const QRect& geometry)
{
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// Gives the focus to a widget whenever the watched window is shown.
class FocusOnShow : public QObject {
public:
    FocusOnShow(QWidget* window, QWidget* first) : QObject(window), first_(first)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent() && first_)
            first_->setFocus(Qt::OtherFocusReason);
        return false;
    }

private:
    QPointer<QWidget> first_;
};

// Ctrl+Tab in a text area: the plain Tab, sent while the area lets Tab move
// the focus.
class CtrlTabMovesFocus : public QObject {
public:
    explicit CtrlTabMovesFocus(QPlainTextEdit* area) : QObject(area) { area->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || watched != parent()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
            !key->modifiers().testFlag(Qt::ControlModifier))
            return false;
        auto* area = static_cast<QPlainTextEdit*>(parent());
        const bool tabChangesFocus = area->tabChangesFocus();
        area->setTabChangesFocus(true);
        QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier);
        QCoreApplication::sendEvent(area, &plain);
        area->setTabChangesFocus(tabChangesFocus);
        return true;
    }
};

} // namespace

void LetCtrlTabMoveFocus(QPlainTextEdit* area)
{
    new CtrlTabMovesFocus(area);
}

void FocusFirstOnShow(QWidget* window, QWidget* first)
{
    new FocusOnShow(window, first);
}

QWidget* MakePanel(QWidget* parent, const QString& name, const QRect& geometry)
{
    return Placed(new QWidget(parent), name, geometry);
}

QFrame* MakeFrame(QWidget* parent, const QString& name, const QRect& geometry)
{
    return Placed(new QFrame(parent), name, geometry);
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
                        const ButtonCut& cut)
{
    auto* button = Placed(new QPushButton(parent), name, geometry);
    SetButtonCaption(button, caption);
    StyleGradientButton(button, kCaptionColor, 9, false, false, cut);
    // Reached with Tab, not taken by a click, so a click leaves the focus
    // where the user works; Enter clicks it while it has the focus.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true);
    return button;
}

void SetButtonCaption(QPushButton* button, const QString& caption)
{
    button->setText(caption);
    button->setAccessibleName(caption);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, const QFont& font,
                  const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    SetTextColor(label, color);
    // Must follow the text and font, which decide the size. A longer text set later needs another
    // adjustSize, or it is cut off.
    label->adjustSize();
    label->move(x, y);
    return label;
}

QLineEdit* MakeField(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setGeometry(geometry);
    field->setFont(MonoFont(13));
    SetTextColor(field, kFieldTextColor);
    field->setFocusPolicy(Qt::ClickFocus);
    return field;
}

MousePanel* MakeToolPanel(QWidget* parent, const QString& name, const QString& iconName,
                          const QString& caption, const QColor& textColor, ArrowDirection arrow,
                          const QRect& geometry)
{
    auto* panel = new MousePanel(caption, parent);
    panel->setObjectName(name);
    panel->setAccessibleName(caption.trimmed());
    panel->setGeometry(geometry);
    panel->setFont(SansFont(11, true));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    SetBackground(panel, kToolPanelColor);
    SetTextColor(panel, textColor);
    // A child of the panel, so it moves and dies with it. A plain QLabel ignores mouse presses, so
    // one on the icon still reaches the panel.
    auto* icon = new QLabel(panel);
    icon->setObjectName(iconName);
    icon->setGeometry(2, 2, 16, 16);
    icon->setPixmap(ArrowIcon(arrow, textColor));
    return panel;
}

QLabel* MakeStatusPanel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry,
                        const QColor& textColor, const QColor& background)
{
    auto* panel = new QLabel(text, parent);
    panel->setObjectName(name);
    panel->setGeometry(geometry);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFont(SansFont(13, true));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    SetBackground(panel, background);
    SetTextColor(panel, textColor);
    // Hidden explicitly, because Qt would otherwise show the panel together with its parent.
    panel->hide();
    return panel;
}

} // namespace desk
