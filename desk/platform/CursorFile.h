// A pointer read from a Windows cursor file (an ICO container of type 2):
// the first image, with the hotspot the file records for it, or the image's
// centre when the file records none that lies inside the image.
#pragma once

#include <QCursor>
#include <QString>

#include <optional>

namespace desk {

// Empty when the file is missing or holds no readable image. Needs a
// QGuiApplication.
std::optional<QCursor> LoadCursorFile(const QString& path);

} // namespace desk
