// The texts of the key store's errors, each stated once: reasons of a key
// file that cannot be deleted (kFileErrorText, ErrorTexts.h).
#pragma once

#include <QString>

namespace desk {

inline const QString kNotAKeyNameReason = QStringLiteral("not a key name");
inline const QString kNotAKeyFileReason = QStringLiteral("not a regular file");

} // namespace desk
