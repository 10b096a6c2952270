/*
 * Turns a file into a single line of base64 and cuts such a line into short ones, each from one
 * file into another, throwing when a file cannot be opened or written.
 */
#include "ArmourReference.h"

#include <QFile>

#include <stdexcept>

namespace desktest {

namespace {

// Whole groups and whole lines a piece: 48 bytes make one line.
constexpr qint64 kEncodePiece = 48 * 16384;
// A piece ending inside a line would leave a short line in the middle of the output.
constexpr qint64 kLinesPiece = 64 * 16384;

void Open(QFile& file, QIODevice::OpenMode mode)
{
    if (!file.open(mode)) throw std::runtime_error("cannot open " + file.fileName().toStdString());
}

void Put(QFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
}

} // namespace

void EncodeBase64File(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    Open(in, QIODevice::ReadOnly);
    Open(out, QIODevice::WriteOnly | QIODevice::Truncate);
    while (!in.atEnd())
        Put(out, in.read(kEncodePiece).toBase64());
}

void BreakBase64Lines(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    Open(in, QIODevice::ReadOnly);
    Open(out, QIODevice::WriteOnly | QIODevice::Truncate);
    while (!in.atEnd()) {
        const QByteArray piece = in.read(kLinesPiece);
        QByteArray lines;
        // Two characters more for each 64 is one in 32: 128 become 132.
        lines.reserve(piece.size() + piece.size() / 32);
        qsizetype at = 0;
        for (; piece.size() - at >= 64; at += 64)
            lines += piece.mid(at, 64) + "\r\n";
        // Of 130 characters the last 2 go out bare; of 128 nothing is left over.
        Put(out, lines + piece.mid(at));
    }
}

} // namespace desktest
