/*
 * Builds the exception for a failed file step and leaves throwing it to the caller; an errno value
 * is first turned into text.
 */
#include "base/DeskError.h"

#include "base/ErrorTexts.h"

namespace desk {

DeskError FileError(const char* verb, const QString& path, const QString& reason)
{
    return DeskError(kFileErrorText.arg(QString::fromLatin1(verb), path, reason));
}

DeskError FileError(const char* verb, const QString& path, int error)
{
    return FileError(verb, path, qt_error_string(error));
}

} // namespace desk
