// The add peer dialog: imports a peer's public key under a chosen name. The
// main window's Add button shows it modally; its fields and the import come
// with the key dialogs' work.
#pragma once

#include <QDialog>

class QPushButton;

namespace desk {

class AddPeerDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddPeerDialog(QWidget* parent = nullptr);

private:
    QPushButton* importCloseButton1_ = nullptr;
};

} // namespace desk
