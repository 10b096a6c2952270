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

// Window background of every form, the message box's face among them.
inline const QColor kFormColor{0xE7, 0xDF, 0xAD};
// Default text colour of labels and captions.
inline const QColor kCaptionColor{0x00, 0x00, 0x40};
// The navy of the message box's frame and texts, and of entry fields.
inline const QColor kNavy{0x00, 0x00, 0x80};
// Text colour of entry fields and the work area.
inline const QColor kFieldTextColor = kNavy;
// Face of the toolbar's Send and Retrieve panels.
inline const QColor kToolPanelColor{0xE7, 0xDB, 0xAD};
// Captions in red: the GEN button, the Send panel, the new identity
// dialog's labels; the Retrieve panel's darker one.
inline const QColor kDarkRed{0x80, 0x00, 0x00};
inline const QColor kDarkerRed{0x40, 0x00, 0x00};
// The status panel's face and the close's panel's text.
inline const QColor kStatusYellow{0xFF, 0xFF, 0x00};
// The File button's caption while file mode is on and off.
inline const QColor kFileModeOnColor{0xFF, 0x00, 0x00};
inline const QColor kFileModeOffColor = kNavy;
// The light palette's faces that fixed field texts are made for: a field's
// base and the light 3D elements (an unlocked key box). They stand in for
// the theme's where the theme's would leave a fixed text unreadable.
inline const QColor kLightFieldBase{0xFF, 0xFF, 0xFF};
inline const QColor kLightMidlight{0xCA, 0xCA, 0xCA};
// The least contrast ratio of a text to its background (WCAG AA).
inline constexpr double kReadableContrast = 4.5;

// The woven texture behind the key boxes: its ground and its two threads.
inline const QColor kStripGroundColor{0xF1, 0xEC, 0xCB};
inline const QColor kStripWeftColor{0xE9, 0xE2, 0xBA};
inline const QColor kStripWarpColor{0xF6, 0xF2, 0xDA};
// The message box's warning sign: its edge and its face.
inline const QColor kWarningEdgeColor{0x40, 0x30, 0x00};
inline const QColor kWarningFaceColor{0xFF, 0xD8, 0x00};

// The cut of a gradient button: the windows' buttons have corners of 2 px,
// a pale foot and a border lit under the pointer; the message box's are
// rounder, their foot darker, their border never lit.
struct ButtonCut {
    int cornerRadius = 2;
    QColor foot{0xBC, 0xAE, 0x73};
    bool litUnderPointer = true;
};
inline const ButtonCut kWindowButtonCut{};
inline const ButtonCut kMessageBoxButtonCut{4, QColor(0xB2, 0x9E, 0x63), false};

// The proportional face of the product (metric stand-in for the Windows
// face), falling back to the system's sans font; size in pixels.
QFont SansFont(int pixels, bool bold = false, bool italic = false);
// The monospaced face, falling back to the system's monospace font.
QFont MonoFont(int pixels, bool bold = false, bool italic = false);

// The contrast ratio of two colours (WCAG 2: from 1, equal, to 21).
double ContrastRatio(const QColor& a, const QColor& b);
// The theme's background when text is readable on it, else the light one.
QColor ReadableBackground(const QColor& text, const QColor& theme, const QColor& light);
// text itself when it is readable on background, else text moved toward
// black (or white, on a dark background) just far enough to be.
QColor ReadableText(const QColor& text, const QColor& background);

// Sets the background of a form or panel (palette Window, filled).
void SetBackground(QWidget* widget, const QColor& color);
// Sets the background of a text field (palette Base, in every state).
void SetFieldBackground(QWidget* widget, const QColor& color);
// Sets the text colour of a label, check box or field (palette
// WindowText/Text/ButtonText), and with it a field background (Base) the
// text is readable on: the widget's own when it is, else the light
// palette's base colour, so a dark theme never puts a fixed text on a dark
// field.
void SetTextColor(QWidget* widget, const QColor& color);

// Gives a push button the product's gradient look: navy border, gradient
// #DDD799 -> #D3C98C -> the cut's foot (reversed while pressed), caption in
// the given colour and font; a thicker lit frame while it has the keyboard
// focus. Its focus policy is left as it is.
void StyleGradientButton(QPushButton* button, const QColor& textColor = kCaptionColor, int fontPixels = 9,
                         bool bold = false, bool italic = false, const ButtonCut& cut = kWindowButtonCut);

// The File button's look: its caption red and bold while the button is down
// (file mode on), navy and plain while it is up, in every state of the
// button (normal, under the mouse, pressed).
void StyleFileModeButton(QPushButton* button);

// A dialog of the product: the given title (an empty one stays empty), a
// frame with the close button only, a fixed client size, the form
// background and default font; it opens centred on the desktop, frame
// included.
void SetUpFixedDialog(QDialog* dialog, const QString& title, int width, int height);

} // namespace desk
