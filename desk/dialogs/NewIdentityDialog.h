// The new identity dialog: creates an own identity with the tool and shows
// its public key. The main window's GEN button shows it modally; its fields
// and the generate command come with the key dialogs' work.
#pragma once

#include <QDialog>

class QPushButton;

namespace desk {

class NewIdentityDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewIdentityDialog(QWidget* parent = nullptr);

private:
    QPushButton* generateClose1_ = nullptr;
};

} // namespace desk
