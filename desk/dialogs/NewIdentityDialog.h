// The new identity dialog: creates an own identity with the tool and shows
// its public key (NewIdentityFlow). The main window's GEN button shows it
// modally; its fields start afresh on every activation.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace desk {

class FlowUi;

class NewIdentityDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewIdentityDialog(QWidget* parent = nullptr);

    // The prompts' seam, given by start-up once the message box exists,
    // before the dialog is first shown.
    void SetUi(FlowUi& ui) { ui_ = &ui; }

protected:
    bool event(QEvent* e) override;

private:
    void FormActivate();
    void CopyName1Click();
    void Generate1Click();
    void Generate();

    FlowUi* ui_ = nullptr;

    QLabel* label2_ = nullptr;
    QLabel* label7_ = nullptr;
    QLineEdit* usersKeysName1_ = nullptr;
    QPushButton* copyName1_ = nullptr;
    QLabel* label8_ = nullptr;
    QLabel* label6_ = nullptr;
    QLineEdit* usersPublicKeys1_ = nullptr;
    QPushButton* generate1_ = nullptr;
    QPushButton* generateClose1_ = nullptr;
};

} // namespace desk
