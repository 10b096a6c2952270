#include "dialogs/AddPeerDialog.h"

#include "widgets/Looks.h"

#include <QPushButton>

namespace desk {

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    SetUpFixedDialog(this, QString(), 549, 140);

    ImportCloseButton1 = new QPushButton(QStringLiteral("Close"), this);
    ImportCloseButton1->setObjectName(QStringLiteral("ImportCloseButton1"));
    ImportCloseButton1->setGeometry(275, 118, 72, 20);
    StyleGradientButton(ImportCloseButton1);
    connect(ImportCloseButton1, &QPushButton::clicked, this, &QDialog::close);
}

} // namespace desk
