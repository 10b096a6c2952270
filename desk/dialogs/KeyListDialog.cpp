#include "dialogs/KeyListDialog.h"

#include "flows/MainSettings.h"
#include "widgets/Looks.h"

#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

namespace desk {

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    SetUpFixedDialog(this, QStringLiteral("Vexa Box Key List"), 800, 295);

    Label5 = new QLabel(QStringLiteral("Keyring list:"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->move(7, 5);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(7, 23, 787, 247);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFocusPolicy(Qt::ClickFocus);
    Memo1->setFont(MonoFont(13));
    SetTextColor(Memo1, kFieldTextColor);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, kWorkAreaColor);
    Memo1->setPalette(palette);

    KeyListClose1 = new QPushButton(QStringLiteral("Close"), this);
    KeyListClose1->setObjectName(QStringLiteral("KeyListClose1"));
    KeyListClose1->setGeometry(371, 275, 58, 17);
    StyleGradientButton(KeyListClose1);
    connect(KeyListClose1, &QPushButton::clicked, this, &QDialog::close);
}

} // namespace desk
