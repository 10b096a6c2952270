// The texts of the foundation's errors, each stated once. %1, %2, %3 are
// filled in with QString::arg.
#pragma once

#include <QString>

namespace desk {

// %1 the verb ("open", "create", "write", "read", "delete", ...), %2 the
// path, %3 the reason.
inline const QString kFileErrorText = QStringLiteral("Unable to %1 file \"%2\": %3");
// %1 and %2 the paths, %3 the reason.
inline const QString kRenameErrorText = QStringLiteral("Unable to rename file \"%1\" to \"%2\": %3");
// %1 the folder, %2 the reason.
inline const QString kFlushFolderErrorText = QStringLiteral("Unable to flush folder \"%1\": %2");
// %1 the program, %2 the reason.
inline const QString kCannotStartText = QStringLiteral("Unable to start \"%1\": %2");

// Reasons of their own, where the system gives none.
inline const QString kNotRegularFileReason = QStringLiteral("Not a regular file");
inline const QString kShrankWhileReadReason = QStringLiteral("The file became shorter while it was read");
inline const QString kNotFoundOnPathReason = QStringLiteral("not found in the program directory or PATH");
inline const QString kNotWrittenReason = QStringLiteral("the file could not be written");

} // namespace desk
