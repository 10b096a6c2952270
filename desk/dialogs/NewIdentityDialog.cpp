#include "dialogs/NewIdentityDialog.h"

#include "widgets/Looks.h"

#include <QPushButton>

namespace desk {

NewIdentityDialog::NewIdentityDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    SetUpFixedDialog(this, QString(), 550, 140);

    generateClose1_ = new QPushButton(QStringLiteral("Close"), this);
    generateClose1_->setObjectName(QStringLiteral("GenerateClose1"));
    generateClose1_->setGeometry(276, 117, 72, 20);
    StyleGradientButton(generateClose1_);
    connect(generateClose1_, &QPushButton::clicked, this, &QDialog::close);
}

} // namespace desk
