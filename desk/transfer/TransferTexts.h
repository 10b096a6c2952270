// The texts Send and Retrieve show, each stated once.
#pragma once

#include <QString>

namespace desk {

inline const QString kNoDisplayNotice = QStringLiteral("C*Sending and retrieving need an X11 display.");
inline const QString kNoWindowThereNotice =
    QStringLiteral("C*There is no window there that can take the text.");
inline const QString kNothingRetrievedNotice =
    QStringLiteral("C*No text could be fetched from the other window.");

} // namespace desk
