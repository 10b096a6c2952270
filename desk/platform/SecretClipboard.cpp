#include "platform/SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace desk {

void PutSecretTextOnClipboard(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(kPasswordManagerHintFormat, kPasswordManagerHintSecret);
    // The clipboard owns the data from here on.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

} // namespace desk
