#include "dialogs/KeyListDialog.h"

#include "flows/MainSettings.h"
#include "widgets/Looks.h"

#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

namespace desk {

KeyListDialog::KeyListDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    SetUpFixedDialog(this, QStringLiteral("Vexa Box Key List"), 800, 295);

    label5_ = new QLabel(QStringLiteral("Keyring list:"), this);
    label5_->setObjectName(QStringLiteral("Label5"));
    label5_->move(7, 5);

    memo1_ = new QPlainTextEdit(this);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setGeometry(7, 23, 787, 247);
    memo1_->setReadOnly(true);
    memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1_->setFocusPolicy(Qt::ClickFocus);
    memo1_->setFont(MonoFont(13));
    SetTextColor(memo1_, kFieldTextColor);
    QPalette palette = memo1_->palette();
    palette.setColor(QPalette::Base, kWorkAreaColor);
    memo1_->setPalette(palette);

    keyListClose1_ = new QPushButton(QStringLiteral("Close"), this);
    keyListClose1_->setObjectName(QStringLiteral("KeyListClose1"));
    keyListClose1_->setGeometry(371, 275, 58, 17);
    StyleGradientButton(keyListClose1_);
    connect(keyListClose1_, &QPushButton::clicked, this, &QDialog::close);
}

void KeyListDialog::ShowListing(const std::function<QStringList()>& takeListing)
{
    memo1_->clear();
    memo1_->setPlainText(takeListing().join(QLatin1Char('\n')));
    exec();
}

} // namespace desk
