// The add peer dialog: imports a peer's public key under a chosen name
// (AddPeerFlow). The main window's Add button shows it modally; its fields
// keep their text between openings until an import is confirmed.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace desk {

class FlowUi;

class AddPeerDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddPeerDialog(QWidget* parent = nullptr);

    // The prompts' seam, given by start-up once the message box exists,
    // before the dialog is first shown.
    void SetUi(FlowUi& ui) { ui_ = &ui; }

private:
    void ImportButton1Click();
    void Import();

    FlowUi* ui_ = nullptr;

    QLabel* label1_ = nullptr;
    QLabel* label4_ = nullptr;
    QLineEdit* peerKeyName1_ = nullptr;
    QLabel* label5_ = nullptr;
    QLineEdit* peerPublicKeys1_ = nullptr;
    QPushButton* importButton1_ = nullptr;
    QPushButton* importCloseButton1_ = nullptr;
};

} // namespace desk
