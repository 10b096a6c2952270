/*
 * Cuts text into lines and joins them again. TextLines and FieldLines split at LF alone, so a CR
 * stays in the line; SplitLines takes CR as an end too.
 */
#include "base/TextLines.h"

namespace desk {

namespace {

const QString kSavedLineEnd = QStringLiteral("\r\n");

} // namespace

QStringList TextLines(const QString& text)
{
    return text.split(u'\n');
}

QString JoinLines(const QStringList& lines)
{
    return lines.join(u'\n');
}

QStringList FieldLines(const QString& text)
{
    QStringList lines = TextLines(text);
    // split gives at least one element, even for an empty text, so last() is valid. One empty line
    // goes at most: "a\n\n" leaves "a" and "".
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r') continue;
        lines.append(text.mid(start, i - start));
        // Without this skip "a\r\nb" would give an empty line between a and b.
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    if (start < size) lines.append(text.mid(start));
    return lines;
}

QString NormalisedLines(const QString& text)
{
    return JoinLines(SplitLines(text));
}

QByteArray SavedLines(const QStringList& lines)
{
    return lines.join(kSavedLineEnd).toUtf8();
}

QByteArray EndedLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += (line + kSavedLineEnd).toUtf8();
    return bytes;
}

} // namespace desk
