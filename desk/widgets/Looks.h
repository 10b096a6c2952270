// Fonts, colours and the gradient button look shared by the front end's
// windows. The windows keep their look in code (absolute positions, fixed
// sizes); these helpers keep the repeated parts in one place.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QDialog;
class QPushButton;
class QWidget;

namespace desk {

// Window background of every form.
inline const QColor kFormColor{0xE7, 0xDF, 0xAD};
// Default text colour of labels and captions.
inline const QColor kCaptionColor{0x00, 0x00, 0x40};
// Text colour of entry fields and the work area.
inline const QColor kFieldTextColor{0x00, 0x00, 0x80};

// The proportional face of the product (metric stand-in for the Windows
// face), falling back to the system's sans font; size in pixels.
QFont SansFont(int pixels, bool bold = false, bool italic = false);
// The monospaced face, falling back to the system's monospace font.
QFont MonoFont(int pixels, bool bold = false, bool italic = false);

// Sets the background of a form or panel (palette Window, filled).
void SetBackground(QWidget* widget, const QColor& color);
// Sets the background of a text field (palette Base, in every state).
void SetFieldBackground(QWidget* widget, const QColor& color);
// Sets the text colour of a label, check box or field (palette
// WindowText/Text/ButtonText).
void SetTextColor(QWidget* widget, const QColor& color);

// Gives a push button the product's gradient look: navy border, gradient
// #DDD799 -> #D3C98C -> #BCAE73, caption in the given colour and font.
void StyleGradientButton(QPushButton* button, const QColor& textColor = kCaptionColor, int fontPixels = 9,
                         bool bold = false, bool italic = false);

// A dialog of the product: the given title (an empty one stays empty), a
// frame with the close button only, a fixed client size, the form
// background and default font; it opens centred on the desktop, frame
// included.
void SetUpFixedDialog(QDialog* dialog, const QString& title, int width, int height);

} // namespace desk
