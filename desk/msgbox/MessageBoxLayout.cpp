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
    g.label = QRect(kBox.labelPos, labelSize);

    int outerWidth = kBox.wrappedOuterWidth;
    int innerWidth = kBox.wrappedInnerWidth;
    int innerHeight = 0;
    if (g.password) {
        g.edit = QRect(QPoint(kBox.editLeft, kBox.labelPos.y() + labelSize.height() + kBox.editBelowMessage),
                       kBox.editSize);
        innerHeight = labelSize.height() + kBox.belowPrompt;
    } else {
        if (oneLine) {
            outerWidth = labelSize.width() + kBox.oneLineOuterExtra;
            innerWidth = labelSize.width() + kBox.oneLineInnerExtra;
        }
        innerHeight = labelSize.height() + kBox.belowMessage;
    }
    const int rowTop = innerHeight - kBox.rowAboveFoot;
    const int outerHeight = innerHeight + kBox.frameBelowInner;
    g.box = QSize(outerWidth - kBox.windowShort, outerHeight - kBox.windowShort);
    g.outer = QRect(0, 0, outerWidth, outerHeight);
    g.inner = QRect(kBox.innerPos, QSize(innerWidth, innerHeight));
    g.showTop = rowTop + kBox.showBelowRow;

    // Button rows centred in the inner face.
    g.okPanel = QPoint(std::abs(innerWidth / 2 - kBox.okPanel.width() / 2), rowTop);
    g.pairPanel = QPoint(innerWidth / 2 - kBox.pairPanel.width() / 2, rowTop);
    return g;
}

QPoint CentredOver(const QRect& area, QSize box)
{
    return QPoint(area.left() + area.width() / 2 - box.width() / 2,
                  area.top() + area.height() / 2 - box.height() / 2);
}

} // namespace desk::msgbox
