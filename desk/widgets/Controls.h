// The controls of the windows as the design places them: panels, gradient
// push buttons, labels, single-line fields, the toolbar's tool panels and
// the status panels, each named by its objectName and put at a fixed
// position of its parent. Controls with a caption take it as their
// accessible name; the others are given theirs where they are made.
#pragma once

#include "widgets/Drawing.h"
#include "widgets/Looks.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace desk {

class MousePanel;

// The accessible name of a field that a label names: the label's text
// without the colon at its end ("Enter Peer Key:" names "Enter Peer Key").
QString NameFromLabel(const QString& label);

// A plain panel that groups controls.
QWidget* MakePanel(QWidget* parent, const QString& name, const QRect& geometry);
// A frame without a line that groups controls (the message box's faces
// and button rows).
QFrame* MakeFrame(QWidget* parent, const QString& name, const QRect& geometry);

// A push button in the gradient look (StyleGradientButton's defaults, in
// the given cut). Tab reaches it (a click does not move the focus to it),
// and Enter clicks it while it has the focus; in a dialog it stands in for
// the default button meanwhile. Its caption is its accessible name; a
// button without a caption, or with a symbol for one, is given a name by
// the caller.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
                        const ButtonCut& cut = kWindowButtonCut);

// Each time window is shown, first takes the focus (a dialog opens on its
// first field, whatever had the focus when it last closed).
void FocusFirstOnShow(QWidget* window, QWidget* first);

// Ctrl+Tab and Ctrl+Shift+Tab move the focus on out of a text area, which
// takes a plain Tab as a character.
void LetCtrlTabMoveFocus(QPlainTextEdit* area);

// A new caption for a button, its accessible name too.
void SetButtonCaption(QPushButton* button, const QString& caption);

// A label sized to its text, its top-left at x, y.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, const QFont& font,
                  const QColor& color);

// A field in the monospaced face, text kFieldTextColor; reached by clicking
// only (not with the Tab key).
QLineEdit* MakeField(QWidget* parent, const QString& name, const QRect& geometry);

// A raised toolbar panel that reports its mouse buttons, its caption in
// bold and textColor, an arrow icon of the same colour (named iconName) at
// its left; the caption without its leading blanks names it.
MousePanel* MakeToolPanel(QWidget* parent, const QString& name, const QString& iconName,
                          const QString& caption, const QColor& textColor, ArrowDirection arrow,
                          const QRect& geometry);

// A raised panel with a centred bold caption, hidden until a step shows it.
QLabel* MakeStatusPanel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry,
                        const QColor& textColor, const QColor& background);

} // namespace desk
