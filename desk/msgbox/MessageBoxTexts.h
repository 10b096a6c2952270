// The message box's own texts: its title, the "Show" box's caption and the
// password field's accessible name (its button captions are
// base/CaptionTexts.h).
#pragma once

#include <QString>

namespace desk {

inline const QString kMessageBoxTitle = QStringLiteral("Warning");
inline const QString kShowPasswordCaption = QStringLiteral("Show");
inline const QString kPasswordFieldName = QStringLiteral("Password");

} // namespace desk
