/*
 * Lays out a fixed-size form with a name field and a key field and passes their text to
 * AddPeerFlow when Import is clicked or Enter is pressed. The click runs inside RunGuarded; within
 * it the texts are copied into a struct, given to the flow and written back, so what the fields
 * show afterwards comes from that struct. SetUi has to be called before the first import, because
 * Import dereferences ui_.
 */
#include "dialogs/AddPeerDialog.h"

#include "base/CaptionTexts.h"
#include "dialogs/DialogTexts.h"
#include "flows/AddPeerFlow.h"
#include "widgets/Controls.h"
#include "widgets/ErrorReport.h"
#include "widgets/Looks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace desk {

AddPeerDialog::AddPeerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    SetUpFixedDialog(this, QString(), 549, 140);

    label1_ =
        MakeLabel(this, QStringLiteral("Label1"), kAddPeerKeyLabel, 14, 6, SansFont(12, true), kCaptionColor);
    label4_ = MakeLabel(this, QStringLiteral("Label4"), kAssignPeerKeyNameLabel, 14, 26, SansFont(12),
                        kCaptionColor);
    peerKeyName1_ = MakeField(this, QStringLiteral("PeerKeyName1"), QRect(13, 40, 216, 23));
    peerKeyName1_->setAccessibleName(NameFromLabel(kAssignPeerKeyNameLabel));
    label5_ =
        MakeLabel(this, QStringLiteral("Label5"), kEnterPeerKeyLabel, 14, 71, SansFont(12), kCaptionColor);
    peerPublicKeys1_ = MakeField(this, QStringLiteral("PeerPublicKeys1"), QRect(13, 87, 523, 23));
    peerPublicKeys1_->setAccessibleName(NameFromLabel(kEnterPeerKeyLabel));

    importButton1_ =
        MakeButton(this, QStringLiteral("ImportButton1"), kImportCaption, QRect(201, 118, 72, 20));
    connect(importButton1_, &QPushButton::clicked, this, &AddPeerDialog::ImportButton1Click);
    importCloseButton1_ =
        MakeButton(this, QStringLiteral("ImportCloseButton1"), kCloseCaption, QRect(275, 118, 72, 20));
    connect(importCloseButton1_, &QPushButton::clicked, this, &QDialog::close);
    // Enter in a field imports.
    importButton1_->setDefault(true);
    FocusFirstOnShow(this, peerKeyName1_);
}

void AddPeerDialog::ImportButton1Click()
{
    RunGuarded(this, [this] { Import(); });
}

void AddPeerDialog::Import()
{
    AddPeerFields fields{peerKeyName1_->text(), peerPublicKeys1_->text()};
    // The flow object lives for this one import. If it throws, the two setText calls below are
    // skipped and both fields keep what the user typed.
    AddPeerFlow(*ui_).Import(fields);
    peerKeyName1_->setText(fields.name);
    peerPublicKeys1_->setText(fields.key);
}

} // namespace desk
