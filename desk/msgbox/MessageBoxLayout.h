// Text selection and pixel layout of the message box, apart from the widgets
// so the arithmetic reads in one place. All sizes are in pixels; positions of
// the controls are within the inner panel unless said otherwise.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace desk::msgbox {

// Longest message shown, in characters after the prefix.
inline constexpr int kMaxShownChars = 255;
// Width at which messages wrap, and the label's least width on one line.
inline constexpr int kLabelWidth = 281;
inline constexpr QPoint kLabelPos{9, 44};
inline constexpr QPoint kInnerPos{4, 4};
inline constexpr QSize kOkPanelSize{71, 25};
inline constexpr QSize kPairPanelSize{144, 25};
inline constexpr QSize kEditSize{281, 22};
inline constexpr int kEditLeft = 11;
inline constexpr int kShowLeft = 10;
inline constexpr int kShowCaptionLeft = 26;

// What the message label shows and how.
struct MessageText {
    QString text;         // at most kMaxShownChars characters, line breaks as "\n"
    bool centred = false; // "C*"
    bool oneLine = false; // kinds other than 21 with "C*" or "C>": no wrapping, the box widens
};

MessageText SelectMessageText(int kind, const QString& raw);

// Geometry of one showing, given the size the message label took.
struct BoxGeometry {
    QSize box;        // the window
    QRect outer;      // outer frame, in the window
    QRect inner;      // inner face, in the outer frame
    QRect label;      // message label
    QRect edit;       // password field (password prompts only)
    QPoint okPanel;   // lone-button row
    QPoint pairPanel; // two-button row
    int showTop = 0;  // the "Show" check box and its caption
    bool password = false;
    bool loneButton = true;
};

BoxGeometry LayoutBox(int kind, bool oneLine, QSize labelSize);

// Top-left that centres a box of the given size over area, halves truncated
// toward zero.
QPoint CentredOver(const QRect& area, QSize box);

// The first n characters of s, never splitting a surrogate pair.
QString FirstChars(const QString& s, int n);

} // namespace desk::msgbox
