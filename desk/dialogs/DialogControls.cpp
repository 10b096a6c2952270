/*
 * Creates labels, line edits and push buttons at given positions, each with its object name and
 * look already set. Each function gives the new widget a parent, which owns and deletes it under
 * Qt's rules, so callers keep the returned pointer for access only.
 */
#include "dialogs/DialogControls.h"

#include "widgets/Looks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace desk {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, const QFont& font,
                  const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    SetTextColor(label, color);
    // Must follow setFont, since text and font decide the size; a later change of either needs
    // another adjustSize.
    label->adjustSize();
    label->move(x, y);
    return label;
}

QLineEdit* MakeField(QWidget* parent, const QString& name, int x, int y, int width, int height)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setGeometry(x, y, width, height);
    field->setFont(MonoFont(13));
    SetTextColor(field, kFieldTextColor);
    field->setFocusPolicy(Qt::ClickFocus);
    return field;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                        int height)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, width, height);
    StyleGradientButton(button);
    // Enter in a field clicks nothing, as in the design.
    button->setAutoDefault(false);
    return button;
}

} // namespace desk
