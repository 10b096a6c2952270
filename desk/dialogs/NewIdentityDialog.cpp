#include "dialogs/NewIdentityDialog.h"

#include "widgets/Looks.h"

#include <QPushButton>

namespace desk {

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    SetUpFixedDialog(this, QString(), 550, 140);

    GenerateClose1 = new QPushButton(QStringLiteral("Close"), this);
    GenerateClose1->setObjectName(QStringLiteral("GenerateClose1"));
    GenerateClose1->setGeometry(276, 117, 72, 20);
    StyleGradientButton(GenerateClose1);
    connect(GenerateClose1, &QPushButton::clicked, this, &QDialog::close);
}

} // namespace desk
