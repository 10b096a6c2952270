/*
 * Offers a name field and a read-only public key field, and passes both texts to NewIdentityFlow
 * when Generate is clicked or Enter is pressed. A default-constructed NewIdentityFields supplies
 * the starting texts, and each activation of the window puts them back, so typed names and
 * generated keys last only until the window is next activated. Generate needs ui_ to have been set
 * beforehand and runs inside RunGuarded.
 */
#include "dialogs/NewIdentityDialog.h"

#include "base/CaptionTexts.h"
#include "dialogs/DialogTexts.h"
#include "flows/NewIdentityFlow.h"
#include "widgets/Controls.h"
#include "widgets/ErrorReport.h"
#include "widgets/Looks.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace desk {

NewIdentityDialog::NewIdentityDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    SetUpFixedDialog(this, QString(), 550, 140);

    label2_ =
        MakeLabel(this, QStringLiteral("Label2"), kGenerateUserKeyLabel, 13, 6, SansFont(12, true), kDarkRed);
    label7_ =
        MakeLabel(this, QStringLiteral("Label7"), kAssignedKeyNameLabel, 14, 26, SansFont(12), kDarkRed);
    usersKeysName1_ = MakeField(this, QStringLiteral("UsersKeysName1"), QRect(13, 42, 216, 23));
    usersKeysName1_->setAccessibleName(NameFromLabel(kAssignedKeyNameLabel));
    usersKeysName1_->setText(NewIdentityFields().name);

    copyName1_ = MakeButton(this, QStringLiteral("CopyName1"), QString(), QRect(237, 48, 11, 11));
    copyName1_->setAccessibleName(kCopyKeyNameName);
    connect(copyName1_, &QPushButton::clicked, this, &NewIdentityDialog::CopyName1Click);
    label8_ =
        MakeLabel(this, QStringLiteral("Label8"), kCopyLabel, 251, 46, SansFont(12, false, true), kDarkRed);

    label6_ = MakeLabel(this, QStringLiteral("Label6"), kGeneratedPublicKeyLabel, 13, 71,
                        SansFont(12, false, true), kDarkRed);
    usersPublicKeys1_ = MakeField(this, QStringLiteral("UsersPublicKeys1"), QRect(13, 87, 524, 23));
    usersPublicKeys1_->setAccessibleName(NameFromLabel(kGeneratedPublicKeyLabel));
    // The user can still select and copy the key; its text changes only through FormActivate and
    // Generate.
    usersPublicKeys1_->setReadOnly(true);
    usersPublicKeys1_->setFont(MonoFont(13, false, true));
    // The theme's dark 3D shadow colour, darkened where it would be too
    // faint to read on the field.
    SetTextColor(usersPublicKeys1_, ReadableText(palette().color(QPalette::Dark),
                                                 usersPublicKeys1_->palette().color(QPalette::Base)));

    generate1_ = MakeButton(this, QStringLiteral("Generate1"), kGenerateCaption, QRect(202, 117, 72, 20));
    connect(generate1_, &QPushButton::clicked, this, &NewIdentityDialog::Generate1Click);
    generateClose1_ =
        MakeButton(this, QStringLiteral("GenerateClose1"), kCloseCaption, QRect(276, 117, 72, 20));
    connect(generateClose1_, &QPushButton::clicked, this, &QDialog::close);
    // Enter in the name field generates.
    generate1_->setDefault(true);
    FocusFirstOnShow(this, usersKeysName1_);
}

bool NewIdentityDialog::event(QEvent* e)
{
    // Activation also happens when the user returns from another window, not just at opening, so
    // the fields are reset then too. The event still goes to QDialog for its normal handling.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

void NewIdentityDialog::FormActivate()
{
    const NewIdentityFields fresh;
    usersKeysName1_->setText(fresh.name);
    usersPublicKeys1_->setText(fresh.publicKey);
}

void NewIdentityDialog::CopyName1Click()
{
    // Exactly the name, as plain text; nothing for an empty field.
    const QString name = usersKeysName1_->text();
    // An empty field leaves the earlier clipboard content in place. The caret then goes to the
    // start, so a name longer than the field is shown from its first character.
    if (!name.isEmpty()) QGuiApplication::clipboard()->setText(name, QClipboard::Clipboard);
    usersKeysName1_->deselect();
    usersKeysName1_->setCursorPosition(0);
}

void NewIdentityDialog::Generate1Click()
{
    RunGuarded(this, [this] { Generate(); });
}

void NewIdentityDialog::Generate()
{
    // The texts are captured before the flow starts. If the window is activated again while the
    // flow runs, FormActivate resets the visible fields, but this copy is unaffected and is
    // written back at the end. If the flow throws, nothing is written back and the fields stay as
    // they are at that moment.
    NewIdentityFields fields{usersKeysName1_->text(), usersPublicKeys1_->text()};
    NewIdentityFlow(*ui_).Generate(fields);
    usersKeysName1_->setText(fields.name);
    usersPublicKeys1_->setText(fields.publicKey);
}

} // namespace desk
