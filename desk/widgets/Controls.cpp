#include "widgets/Controls.h"

#include "widgets/Looks.h"
#include "widgets/MousePanel.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace desk {

QString NameFromLabel(const QString& label)
{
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

} // namespace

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
    button->setAutoDefault(false);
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
    panel->hide();
    return panel;
}

} // namespace desk
