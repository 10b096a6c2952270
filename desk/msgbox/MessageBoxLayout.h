// Text selection and pixel layout of the message box, apart from the widgets
// so the arithmetic reads in one place: every size and place of the box is
// in the table kBox, in pixels; positions of the controls are within the
// inner face unless said otherwise.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace desk::msgbox {

// Longest message shown, in characters after the prefix.
inline constexpr int kMaxShownChars = 255;

// The box as the design draws it, in one table. The places "as made" hold
// until the first showing lays the box out; the others hold in every
// showing, or are what LayoutBox adds to the size the message took.
struct BoxTable {
    // As made: the window and its outer frame, the inner face, and the
    // tops of the label, the field and the "Show" row.
    QSize madeBox{348, 261};
    QSize madeInner{340, 253};
    int madeLabelHeight = 17;
    int madeEditTop = 76;
    int madeShowTop = 189;

    // The inner face within the outer frame; the frame's height beyond the
    // face's; the window is one pixel narrower and shorter than the frame.
    QPoint innerPos{4, 4};
    int frameBelowInner = 7;
    int windowShort = 1;

    // The warning sign and the title beside it.
    QRect icon{11, 9, 30, 31};
    QPoint title{46, 8};
    int titlePx = 24;

    // The message: its place, the width at which it wraps (also its least
    // width on one line), its font.
    QPoint labelPos{9, 44};
    int labelWidth = 281;
    int textPx = 11;

    // Frame and face widths of a wrapped message; a one-line message widens
    // them to its own width plus these.
    int wrappedOuterWidth = 310;
    int wrappedInnerWidth = 303;
    int oneLineOuterExtra = 25;
    int oneLineInnerExtra = 18;

    // The face's height beyond the message's: room for the button row, and
    // for the field and "Show" as well in a password prompt.
    int belowMessage = 80;
    int belowPrompt = 109;

    // The password field below the message, in 14 pt masked and 8 pt
    // revealed (at 96 dpi).
    int editLeft = 11;
    int editBelowMessage = 7;
    QSize editSize{281, 22};
    int maskedPx = 19;
    int revealedPx = 11;

    // The "Show" box and its caption (as wide as its text and this), a
    // little below the button row's top.
    int showLeft = 10;
    QSize showSize{16, 17};
    int showCaptionLeft = 26;
    int showCaptionPad = 4;
    int showBelowRow = 2;

    // The button rows, their top this far above the face's foot, centred in
    // the face; the buttons within them, captions in the kit's size.
    int rowAboveFoot = 27;
    QSize okPanel{71, 25};
    QSize pairPanel{144, 25};
    QRect loneButton{0, 1, 71, 24};
    QRect firstButton{0, 1, 71, 24};
    QRect rightButton{73, 1, 71, 24};
};
inline constexpr BoxTable kBox{};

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
