/*
 * Qt's image reader decodes the first image, and a second, independent read of the file's leading
 * bytes supplies the hotspot. Failure of the first means no cursor; failure of the second only
 * leaves the hotspot at the centre.
 */
#include "platform/CursorFile.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPoint>

namespace desk {

namespace {

// Header (reserved, type, count: 3 x 16 bits), then the first directory
// entry: width, height, colours, reserved (4 x 8 bits), hotspot x and y.
constexpr int kHeaderBytes = 6;
constexpr int kEntryHotspotOffset = 4;
constexpr quint16 kCursorType = 2;

quint16 Little16(const QByteArray& bytes, int at)
{
    // The quint8 casts keep bytes from 0x80 up from sign-extending over the other half. Bytes
    // 0x20, 0x01 give 0x0120, that is 288.
    return static_cast<quint16>(static_cast<quint8>(bytes[at]) | (static_cast<quint8>(bytes[at + 1]) << 8));
}

std::optional<QPoint> RecordedHotspot(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray head = file.read(kHeaderBytes + kEntryHotspotOffset + 4);
    if (head.size() < kHeaderBytes + kEntryHotspotOffset + 4) return std::nullopt;
    if (Little16(head, 0) != 0 || Little16(head, 2) != kCursorType || Little16(head, 4) == 0)
        return std::nullopt;
    const int at = kHeaderBytes + kEntryHotspotOffset;
    return QPoint(Little16(head, at), Little16(head, at + 2));
}

} // namespace

std::optional<QCursor> LoadCursorFile(const QString& path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    QPoint hotspot(image.width() / 2, image.height() / 2);
    // The rectangle ends at width - 1 and height - 1: in a 32x32 image a recorded (31, 31) is
    // kept, while (32, 0) gives way to (16, 16).
    if (const std::optional<QPoint> recorded = RecordedHotspot(path);
        recorded && image.rect().contains(*recorded))
        hotspot = *recorded;
    return QCursor(QPixmap::fromImage(image), hotspot.x(), hotspot.y());
}

} // namespace desk
