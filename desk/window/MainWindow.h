// The main window: five key boxes across the top, a toolbar, the work area
// and the bottom buttons. It restores its settings when created, loads the
// key boxes at its first activation, and at its close stores settings and
// key boxes and scrubs the work files.
#pragma once

#include "window/KeyStripLayout.h"
#include "flows/MainSettings.h"

#include <QWidget>
#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace desk {

class ClickLabel;
class KeyBox;
class SingleInstanceLock;

// The key box in which a mouse button last went down and the line (from 0)
// that held its caret then. Read by the encrypt flow.
struct KeyBoxPress {
    KeyBox* box = nullptr;
    int line = -1;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    static const QString kCaption;
    static constexpr int kClientWidth = 947;
    static constexpr int kClientHeight = 598;

    // Builds the window and runs its creation step: Message.txt is read, the
    // single-instance check made when it is empty, the settings restored.
    // Throws DeskError when Message.txt cannot be read.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls; each carries its member's name as objectName.
    QWidget* Panel4 = nullptr;
    QLabel* Image1 = nullptr;
    std::array<QGroupBox*, kKeyBoxCount> GroupBoxes{}; // GroupBox1..5
    std::array<KeyBox*, kKeyBoxCount> MemoUserPeers{}; // MemoUserPeer1..5
    QWidget* Panel20 = nullptr;
    QPushButton* Clear1 = nullptr;
    QPushButton* Copy1 = nullptr;
    QPushButton* RtnData1 = nullptr;
    QPushButton* AddQuotePrefix1 = nullptr;
    QPushButton* GenButton1 = nullptr;
    QPushButton* AddButton1 = nullptr;
    QPushButton* DsplyKeys1 = nullptr;
    QPushButton* File1 = nullptr;
    QLabel* RetrievePanel1 = nullptr;
    QLabel* SendPanel1 = nullptr;
    QCheckBox* LockCkB1 = nullptr;
    ClickLabel* Label19 = nullptr;
    QPushButton* Margin1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* WindowToFile1 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* EncryptKeys1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* DecryptButton = nullptr;
    QPushButton* CloseButton1 = nullptr;
    QPushButton* ParamsButton1 = nullptr;
    QPushButton* HelpButton1 = nullptr;
    QLabel* MessagePanal1 = nullptr;
    QLabel* ExitMessage1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr; // key list snapshot of the flows
    QPlainTextEdit* Memo3 = nullptr; // undo copy of the work area
    QPlainTextEdit* Memo4 = nullptr; // text being written out
    QListWidget* ListBox1 = nullptr;

    // The stored values as the window shows them, and their application.
    MainSettings CurrentSettings() const;
    void ApplySettings(const MainSettings& settings);
    // Writes the stored values to the settings file. Throws DeskError.
    void SaveSettings();

    // Changes made from the parameters dialog.
    void SetGroupBoxCaption(int index, const QString& caption);
    void SetGroupBoxVisible(int index, bool visible);
    void SetWorkAreaColor(const QColor& color);
    QColor WorkAreaColor() const;

    const KeyBoxPress& LastKeyBoxPress() const { return lastPress_; }
    // Whether a click on a key box line runs the encrypt flow.
    bool KeyBoxClicksBound() const { return keyBoxClicksBound_; }

    // First activation: the key directory steps, then the key boxes are
    // loaded. Later calls do nothing.
    void FormActivate();

public slots:
    void ClearWorkArea1Click();
    void Clipboard1Click();
    void LockCkB1Change();
    void Label19Click();
    // Runs after the toggle button flipped its down state.
    void Margin1Click();
    void ListKeys1Click();
    void AddButton1Click();
    void GenButton1Click();
    void ParamsButton1Click();
    void HelpButton1Click();
    void CloseButton1Click();
    // A click on a line of a locked key box: the encrypt flow.
    void MemoUserPeer1Click();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildKeyStrip();
    void BuildToolbar();
    void BuildWorkArea();
    void BuildBottomRow();
    void BuildStatusPanels();
    void BuildHiddenHolders();
    void Relayout();

    void FormCreate();
    void CheckSingleInstance();
    void RestoreSettings();
    // Key directory steps at start-up (unclean-end check, password prompt,
    // unsealing), run before the key boxes are loaded.
    void StartUpKeyDirectorySteps();
    void LoadKeyBoxes();

    // True when the window may close; every failure has been reported.
    bool FormCloseQuery();
    void WriteKeyBoxes();
    // Key directory step at the close (sealing), run after the key boxes are
    // written and before the work files are scrubbed.
    void CloseKeyDirectoryStep();
    void ShowExitMessage();
    void ScrubWorkFiles();

    void KeyBoxPressed(KeyBox* box, int line);
    void KeyBoxClicked();

    std::unique_ptr<SingleInstanceLock> instanceLock_;
    KeyBoxPress lastPress_;
    bool keyBoxClicksBound_ = true;
    bool firstActivation_ = false;
    std::array<bool, kKeyBoxCount> keyBoxLoaded_{};
    bool closing_ = false;
};

// The main window, created first at start.
extern TForm1* Form1;

} // namespace desk
