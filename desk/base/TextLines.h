// The rules on lines of text, each stated once: how a text is cut into
// lines (the work area's split at each line feed, a file's at LF, CR LF or
// CR) and how lines are saved to a file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace desk {

// The work area's text as lines: split at every line feed, so a text
// ending in a line break has an empty last line.
QStringList TextLines(const QString& text);
// The lines back as the work area's text, joined by line feeds.
QString JoinLines(const QStringList& lines);

// A text field's lines: split at every line feed, where a final line end
// adds no line (an empty text has none).
QStringList FieldLines(const QString& text);

// A file's text as lines: a line ends at LF, CR LF or CR; a last line
// without a line end still counts, a final line end adds none.
QStringList SplitLines(const QString& text);
// A file's text with every line end (LF, CR LF, CR) made a line feed and
// no line end after the last line.
QString NormalisedLines(const QString& text);

// The saving rule wherever lines are saved to a file: the lines in order,
// UTF-8, separated by CR LF, no line end after the last (so an empty last
// line leaves a final CR LF).
QByteArray SavedLines(const QStringList& lines);
// Each line UTF-8 and followed by CR LF (the key boxes' files).
QByteArray EndedLines(const QStringList& lines);

} // namespace desk
