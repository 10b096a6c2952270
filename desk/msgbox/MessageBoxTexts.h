// The message box's own texts: its title and the "Show" box's caption
// (its button captions are base/CaptionTexts.h).
#pragma once

#include <QString>

namespace desk {

inline const QString kMessageBoxTitle = QStringLiteral("Warning");
inline const QString kShowPasswordCaption = QStringLiteral("Show");

} // namespace desk
