// The key list dialog: the key store as the tool lists it. The main window
// fills Memo1 and shows the dialog modally. Its menu commands (copy name,
// copy public key, delete key) come with the key list work.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace desk {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Label5 = nullptr;
    QPlainTextEdit* Memo1 = nullptr; // the listing
    QPushButton* KeyListClose1 = nullptr;
};

extern TForm2* Form2;

} // namespace desk
