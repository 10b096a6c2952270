// The texts of the key store's errors, each stated once: reasons of a key
// file that cannot be deleted (kFileErrorText, ErrorTexts.h), a listing
// that failed.
#pragma once

#include <QString>

namespace desk {

inline const QString kNotAKeyNameReason = QStringLiteral("not a key name");
inline const QString kNotAKeyFileReason = QStringLiteral("not a regular file");
// A key listing that failed: %1 the listing's file, %2 the exit status.
inline const QString kListingFailedText =
    QStringLiteral("Unable to list the keys into \"%1\": sealtool ended with exit status %2");

} // namespace desk
