#include "widgets/Looks.h"

#include "widgets/EmptyTitle.h"
#include "widgets/ScreenCentre.h"

#include <QDialog>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace desk {

namespace {

QFont MakeFont(const QString& family, QFont::StyleHint hint, int pixels, bool bold, bool italic)
{
    QFont font(family);
    // The hint steers Qt's choice of a substitute when the family is not installed.
    font.setStyleHint(hint);
    // Pixels rather than points, so text keeps its proportion to the fixed pixel geometry whatever
    // the screen's DPI setting.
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

double ContrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& color) {
        const auto channel = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        const QColor rgb = color.toRgb();
        return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableBackground(const QColor& text, const QColor& theme, const QColor& light)
{
    return ContrastRatio(text, theme) >= kReadableContrast ? theme : light;
}

QColor ReadableText(const QColor& text, const QColor& background)
{
    const QColor toward = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background)
                              ? QColor(Qt::black)
                              : QColor(Qt::white);
    QColor moved = text.toRgb();
    // Steps of 1/32 of the way: the first readable one keeps the hue.
    for (int step = 1; step <= 32 && ContrastRatio(moved, background) < kReadableContrast; ++step) {
        const double t = step / 32.0;
        const QColor from = text.toRgb();
        moved = QColor::fromRgbF(float(from.redF() + (toward.redF() - from.redF()) * t),
                                 float(from.greenF() + (toward.greenF() - from.greenF()) * t),
                                 float(from.blueF() + (toward.blueF() - from.blueF()) * t));
    }
    return moved;
}

void SetBackground(QWidget* widget, const QColor& color)
{
    // palette() yields a copy; changing it has no effect until it is set back. Starting from the
    // widget's own palette keeps the other roles.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    // A child widget does not normally paint its Window colour, so without this the parent would
    // show through.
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
        palette.setColor(group, QPalette::Base,
                         ReadableBackground(color, palette.color(group, QPalette::Base), kLightFieldBase));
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
    // The state is read once, not followed: call this again after each change of the checked
    // state, or the caption keeps its old look.
    const bool on = button->isChecked();
    StyleGradientButton(button, on ? kFileModeOnColor : kFileModeOffColor, 9, on);
}

void SetUpFixedDialog(QDialog* dialog, const QString& title, int width, int height)
{
    dialog->setWindowTitle(title);
    // CustomizeWindowHint drops the default title bar buttons, so just those named here remain.
    // Changing flags hides a visible window, one more reason to call this before showing.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    dialog->setFixedSize(width, height);
    SetBackground(dialog, kFormColor);
    // Font and palette pass down to child widgets that set none of their own.
    dialog->setFont(SansFont(12));
    SetTextColor(dialog, kCaptionColor);
    // Both calls only install filters owned by the dialog; their work happens when it is shown,
    // with the size fixed above.
    KeepEmptyTitleEmpty(*dialog);
    CentreOnScreen(*dialog);
}

} // namespace desk
