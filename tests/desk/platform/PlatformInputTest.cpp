// Pointers from cursor files, and simulated input where there is no X11
// display to send it to.
#include "platform/CursorFile.h"
#include "platform/XTestInput.h"

#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray SightBytes()
{
    QFile file(SIGHT_CURSOR_PATH);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first directory entry's hotspot lies at bytes 10..13.
QByteArray WithHotspot(QByteArray bytes, quint16 x, quint16 y)
{
    bytes[10] = static_cast<char>(x & 0xff);
    bytes[11] = static_cast<char>(x >> 8);
    bytes[12] = static_cast<char>(y & 0xff);
    bytes[13] = static_cast<char>(y >> 8);
    return bytes;
}

TEST(CursorFileTest, TakesTheHotspotFromTheFileElseTheCentre)
{
    const QByteArray sight = SightBytes();
    ASSERT_FALSE(sight.isEmpty());
    // Type 1, an icon: the entry holds planes and bits per pixel where a
    // cursor holds its hotspot.
    QByteArray icon = WithHotspot(sight, 1, 32);
    icon[2] = 1;

    struct Case {
        const char* what;
        QByteArray bytes;
        QPoint hotspot;
    };
    const Case cases[] = {
        {"the shipped sight pointer", sight, QPoint(15, 15)},
        {"another hotspot", WithHotspot(sight, 3, 7), QPoint(3, 7)},
        {"hotspot outside the image", WithHotspot(sight, 40, 2), QPoint(16, 16)},
        {"an icon file", icon, QPoint(16, 16)},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("pointer.cur"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();

        const std::optional<QCursor> cursor = desk::LoadCursorFile(path);
        ASSERT_TRUE(cursor.has_value());
        EXPECT_EQ(cursor->shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor->pixmap().size(), QSize(32, 32));
        EXPECT_EQ(cursor->hotSpot(), c.hotspot);
    }
    EXPECT_FALSE(desk::LoadCursorFile(dir.filePath(QStringLiteral("missing.cur"))).has_value());
    EXPECT_FALSE(desk::LoadCursorFile(dir.path()).has_value());
}

TEST(XTestInputTest, IsUnavailableWithoutAnX11Display)
{
    // This process runs on the offscreen platform.
    const std::unique_ptr<desk::XTestInput> forApplication = desk::XTestInput::ForApplication();
    EXPECT_FALSE(forApplication->Available());
    desk::XTestInput noServer(QByteArrayLiteral(":65533"));
    EXPECT_FALSE(noServer.Available());
    // Calls do nothing rather than fail.
    for (desk::XTestInput* input : {forApplication.get(), &noServer}) {
        input->ClickAtPointer();
        input->PressWithCtrl(desk::kKeyV);
    }
}

} // namespace
