#include "widgets/Looks.h"

#include "widgets/EmptyTitle.h"
#include "widgets/ScreenCentre.h"

#include <QDialog>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace desk {

namespace {

QFont MakeFont(const QString& family, QFont::StyleHint hint, int pixels, bool bold, bool italic)
{
    QFont font(family);
    font.setStyleHint(hint);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

QFont SansFont(int pixels, bool bold, bool italic)
{
    return MakeFont(QStringLiteral("DejaVu Sans"), QFont::SansSerif, pixels, bold, italic);
}

QFont MonoFont(int pixels, bool bold, bool italic)
{
    return MakeFont(QStringLiteral("Liberation Mono"), QFont::TypeWriter, pixels, bold, italic);
}

void SetBackground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetFieldBackground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, color);
    widget->setPalette(palette);
}

void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(palette);
}

void StyleGradientButton(QPushButton* button, const QColor& textColor, int fontPixels, bool bold, bool italic,
                         const ButtonCut& cut)
{
    const QString face =
        QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #DDD799, stop:0.5 #D3C98C, stop:1 %1)")
            .arg(cut.foot.name().toUpper());
    const QString pressed =
        QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:0.5 #D3C98C, stop:1 #DDD799)")
            .arg(cut.foot.name().toUpper());
    // Lit under the pointer (a window's button) and, thicker, with the
    // keyboard focus; at rest neither rule changes the look.
    const QString lit =
        (cut.litUnderPointer ? QStringLiteral("QPushButton:hover { border-color: #3060D0; }") : QString()) +
        QStringLiteral("QPushButton:focus { border: 2px solid #3060D0; }");
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #000080; border-radius: %4px;"
                                         " background: %1; color: %3; padding: 0px; }"
                                         "%5"
                                         "QPushButton:pressed, QPushButton:checked { background: %2; }")
                              .arg(face, pressed, textColor.name(), QString::number(cut.cornerRadius), lit));
    button->setFont(SansFont(fontPixels, bold, italic));
}

void StyleFileModeButton(QPushButton* button)
{
    const bool on = button->isChecked();
    StyleGradientButton(button, on ? kFileModeOnColor : kFileModeOffColor, 9, on);
}

void SetUpFixedDialog(QDialog* dialog, const QString& title, int width, int height)
{
    dialog->setWindowTitle(title);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    dialog->setFixedSize(width, height);
    SetBackground(dialog, kFormColor);
    dialog->setFont(SansFont(12));
    SetTextColor(dialog, kCaptionColor);
    KeepEmptyTitleEmpty(*dialog);
    CentreOnScreen(*dialog);
}

} // namespace desk
