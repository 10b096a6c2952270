#include "base/DeskError.h"

namespace desk {

DeskError FileError(const char* verb, const QString& path, const QString& reason)
{
    return DeskError(
        QStringLiteral("Unable to %1 file \"%2\": %3").arg(QString::fromLatin1(verb), path, reason));
}

DeskError FileError(const char* verb, const QString& path, int error)
{
    return FileError(verb, path, qt_error_string(error));
}

} // namespace desk
