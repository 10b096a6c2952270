// Button captions shared by the flows, which set them on the message box,
// and the windows, which put them on their own buttons; each stated once.
#pragma once

#include <QString>

namespace desk {

inline const QString kYesCaption = QStringLiteral("Yes");
inline const QString kOkCaption = QStringLiteral("OK");
inline const QString kCancelCaption = QStringLiteral("Cancel");
inline const QString kRetryCaption = QStringLiteral("Retry");
inline const QString kCloseCaption = QStringLiteral("Close");
inline const QString kFileCaption = QStringLiteral("File");
inline const QString kWindowCaption = QStringLiteral("Window");

} // namespace desk
