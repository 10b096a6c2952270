// The add peer dialog: imports a peer's public key under a chosen name. The
// main window's Add button shows it modally; its fields and the import come
// with the key dialogs' work.
#pragma once

#include <QDialog>

class QPushButton;

namespace desk {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    QPushButton* ImportCloseButton1 = nullptr;
};

extern TForm4* Form4;

} // namespace desk
