// The key list dialog: the key store as the tool lists it. The main window
// hands it the listing and shows it modally. Its right-click menu copies a
// line's name or public key to the clipboard or deletes the line's key file
// (KeyListCommands); a line is selected by a left click and the selection
// is dropped on every activation and after each copy.
#pragma once

#include "keys/KeyListing.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace desk {

class FlowUi;
class KeyListCommands;

class KeyListDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeyListDialog(QWidget* parent = nullptr);
    ~KeyListDialog() override;

    // The prompts' seam, given by start-up once the message box exists,
    // before the dialog is first shown.
    void SetUi(FlowUi& ui);

    // Empties the list, fills it with what takeListing returns and shows
    // the dialog modally. When takeListing throws, the list stays empty, the
    // dialog is not shown and the exception passes on.
    void ShowListing(const std::function<KeyListing()>& takeListing);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormActivate();
    void Memo1Click();
    void CopyName1Click();
    void CopyPublicKey1Click();
    void DeleteKey1Click();

    // Puts a copied text on the clipboard through the carrier Edit1 (an
    // empty text puts nothing there) and moves the focus to Panel1.
    void PutOnClipboard(const std::optional<QString>& text);
    // Removes a deleted key's line from the list.
    void RemoveLine(const std::optional<int>& line);

    std::unique_ptr<KeyListCommands> commands_;

    QLabel* label5_ = nullptr;
    QLineEdit* edit1_ = nullptr;      // clipboard carrier, behind Memo1
    QPlainTextEdit* memo1_ = nullptr; // the listing
    QMenu* popupMenu1_ = nullptr;
    QPushButton* keyListClose1_ = nullptr;
    QFrame* panel1_ = nullptr; // takes the focus after a copy
};

} // namespace desk
