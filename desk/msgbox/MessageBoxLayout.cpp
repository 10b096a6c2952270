/*
 * Turns a message's kind and raw text into what the label shows, and the label's measured size
 * into the rectangles of the box. SelectMessageText comes first, the caller measures its text,
 * then LayoutBox and CentredOver do plain arithmetic, keeping no state between calls.
 */
#include "msgbox/MessageBoxLayout.h"

#include <cstdlib>

namespace desk::msgbox {

namespace {

// Both values have to match kPassword and kQuestion of MessageBox, which passes its kind on to
// here.
constexpr int kPasswordKind = 21;
constexpr int kQuestionKind = 2;

QString WithLineBreaks(QString s)
{
    // A carriage return, alone or before a line feed, ends a line.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Coming second, this keeps "a\r\nb" at one break; the other order would give two.
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace

// With n = 2, a letter followed by a surrogate pair gives three code units, as the pair counts
// once.
QString FirstChars(const QString& s, int n)
{
    qsizetype pos = 0;
    for (int count = 0; pos < s.size() && count < n; ++count) {
        const bool pair = s.at(pos).isHighSurrogate() && pos + 1 < s.size() && s.at(pos + 1).isLowSurrogate();
        pos += pair ? 2 : 1;
    }
    return s.left(pos);
}

MessageText SelectMessageText(int kind, const QString& raw)
{
    MessageText m;
    const bool centred = raw.startsWith(QLatin1String("C*"));
    const bool left = raw.startsWith(QLatin1String("C>"));
    if (kind != kPasswordKind && (centred || left)) {
        m.centred = centred;
        m.oneLine = true;
        m.text = FirstChars(raw.mid(2), kMaxShownChars);
    } else if (kind == kPasswordKind && centred) {
        // Prompts always wrap; "C>" is not a prefix for them and shows as typed.
        m.centred = true;
        m.text = FirstChars(raw.mid(2), kMaxShownChars);
    } else {
        m.text = FirstChars(raw, kMaxShownChars);
    }
    // The cut comes first, so a "\r\n" uses up two of the allowed characters.
    m.text = WithLineBreaks(m.text);
    return m;
}

BoxGeometry LayoutBox(int kind, bool oneLine, QSize labelSize)
{
    BoxGeometry g;
    g.password = kind == kPasswordKind;
    g.loneButton = kind != kQuestionKind && kind != kPasswordKind;
    const int w = labelSize.width();
    const int h = labelSize.height();
    g.label = QRect(kLabelPos, labelSize);

    int outerWidth = 310;
    int innerWidth = 303;
    int innerHeight = 0;
    if (g.password) {
        g.edit = QRect(QPoint(kEditLeft, kLabelPos.y() + h + 7), kEditSize);
        // For h = 17 the inner face is 126 high, the button row starts at 99 and the window is 309
        // by 132.
        innerHeight = h + 109;
        g.box.setWidth(309);
    } else {
        if (oneLine) {
            // A 400 pixel line gives an outer width of 425 and a window width of 424.
            outerWidth = w + 25;
            innerWidth = w + 18;
        }
        innerHeight = h + 80;
        g.box.setWidth(outerWidth - 1);
    }
    const int rowTop = innerHeight - 27;
    const int outerHeight = innerHeight + 7;
    g.box.setHeight(outerHeight - 1);
    g.outer = QRect(0, 0, outerWidth, outerHeight);
    g.inner = QRect(kInnerPos, QSize(innerWidth, innerHeight));
    g.showTop = rowTop + 2;

    // Button rows centred in the inner face.
    g.okPanel = QPoint(std::abs(innerWidth / 2 - kOkPanelSize.width() / 2), rowTop);
    g.pairPanel = QPoint(innerWidth / 2 - kPairPanelSize.width() / 2, rowTop);
    return g;
}

QPoint CentredOver(const QRect& area, QSize box)
{
    return QPoint(area.left() + area.width() / 2 - box.width() / 2,
                  area.top() + area.height() / 2 - box.height() / 2);
}

} // namespace desk::msgbox
