// Text that may be a decrypted message, put on the clipboard so that
// clipboard managers keep no history of it: beside the plain text it
// carries the hint those managers honour (x-kde-passwordManagerHint with
// the value "secret"). Key names and public keys are no secret and go on
// the clipboard without it.
#pragma once

#include <QByteArray>
#include <QString>

namespace desk {

inline const QString kPasswordManagerHintFormat = QStringLiteral("x-kde-passwordManagerHint");
inline const QByteArray kPasswordManagerHintSecret = QByteArrayLiteral("secret");

// The text as text/plain with the hint, on the CLIPBOARD selection.
void PutSecretTextOnClipboard(const QString& text);

} // namespace desk
