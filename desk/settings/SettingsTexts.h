// The texts of the stored values, each stated once. %1, %2 are filled in
// with QString::arg.
#pragma once

#include <QString>

namespace desk {

// A key box's caption as designed; %1 its Roman numeral, I to V.
inline const QString kDesignCaptionText = QStringLiteral(" User/Peer Keys %1 ");
// %1 the folder, %2 the reason.
inline const QString kCreateFolderErrorText = QStringLiteral("Unable to create folder \"%1\": %2");

} // namespace desk
