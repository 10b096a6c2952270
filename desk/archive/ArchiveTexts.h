// The texts of the key archive's errors, each stated once. %1, %2 are
// filled in with QString::arg.
#pragma once

#include <QString>

namespace desk {

// %1 archive.asc, %2 what is wrong with it.
inline const QString kRestoreFailedText =
    QStringLiteral("Unable to restore the keys from file \"%1\": %2. The file is kept as it was.");
inline const QString kNotAZipReason = QStringLiteral("Not a zip archive");
// %1 the entry's name as recorded.
inline const QString kUnrestorableEntryReason =
    QStringLiteral("the entry \"%1\" has no name that can be restored");

// Reasons of failed file steps (kFileErrorText, ErrorTexts.h).
inline const QString kArchiveThereReason =
    QStringLiteral("A sealed key archive is already there; it is kept and nothing was sealed");
inline const QString kNotReadBackReason = QStringLiteral("The archive could not be read back");
inline const QString kNameNotUtf8Reason = QStringLiteral("The file name is not valid UTF-8");

} // namespace desk
