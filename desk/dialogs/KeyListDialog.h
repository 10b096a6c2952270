// The key list dialog: the key store as the tool lists it. The main window
// hands it the listing and shows it modally. Its menu commands (copy name,
// copy public key, delete key) come with the key list work.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace desk {

class KeyListDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeyListDialog(QWidget* parent = nullptr);

    // Empties the list, fills it with what takeListing returns and shows
    // the dialog modally. When takeListing throws, the list stays empty, the
    // dialog is not shown and the exception passes on.
    void ShowListing(const std::function<QStringList()>& takeListing);

private:
    QLabel* label5_ = nullptr;
    QPlainTextEdit* memo1_ = nullptr; // the listing
    QPushButton* keyListClose1_ = nullptr;
};

} // namespace desk
