#include "dialogs/AddPeerDialog.h"

#include "widgets/Looks.h"

#include <QPushButton>

namespace desk {

AddPeerDialog::AddPeerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    SetUpFixedDialog(this, QString(), 549, 140);

    importCloseButton1_ = new QPushButton(QStringLiteral("Close"), this);
    importCloseButton1_->setObjectName(QStringLiteral("ImportCloseButton1"));
    importCloseButton1_->setGeometry(275, 118, 72, 20);
    StyleGradientButton(importCloseButton1_);
    connect(importCloseButton1_, &QPushButton::clicked, this, &QDialog::close);
}

} // namespace desk
