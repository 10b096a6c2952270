// The main window: five key boxes across the top, a toolbar, the work area
// and the bottom buttons. It restores its settings when created, loads the
// key boxes at its first activation, and at its close stores settings and
// key boxes and scrubs the work files.
#pragma once

#include "flows/CloseSequence.h"
#include "flows/UndoCopy.h"
#include "settings/MainSettings.h"
#include "window/KeyStripLayout.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace desk {

class AddPeerDialog;
class ClickLabel;
class FlowUi;
class KeyBox;
class KeyDirectorySteps;
class KeyListDialog;
class MessageBox;
class MousePanel;
class NewIdentityDialog;
class ParamsDialog;
class SimulatedInput;
class SingleInstanceLock;
class TransferGesture;
class WindowFlowUi;
class WindowTransfer;
class WorkArea;

// The key box in which a mouse button last went down and the line (from 0)
// that held its caret then. Read by the encrypt flow.
struct KeyBoxPress {
    KeyBox* box = nullptr;
    int line = -1;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static const QString kCaption;
    static constexpr int kClientWidth = 947;
    static constexpr int kClientHeight = 598;

    // Builds the window and runs its creation step: Message.txt is read, the
    // single-instance check made when it is empty, the settings restored.
    // Throws DeskError when Message.txt cannot be read.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The windows the main window opens and asks, given once they exist
    // (they are created after it). They must outlive the main window's use.
    void Attach(KeyListDialog& keyList, NewIdentityDialog& newIdentity, AddPeerDialog& addPeer,
                ParamsDialog& params, MessageBox& messageBox);

    // What the flows ask of the window (message box, file choosers, status
    // panel, work area, file mode, "Encase result"). Usable once Attach ran.
    FlowUi& Ui();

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

    // The undo copy of the work area.
    const QString& UndoCopy() const { return undoCopy_.Text(); }

    const KeyBoxPress& LastKeyBoxPress() const { return lastPress_; }
    // Whether a click on a key box line runs the encrypt flow.
    bool KeyBoxClicksBound() const { return keyBoxClicksBound_; }

    // First activation: the key directory steps, then the key boxes are
    // loaded. Later calls do nothing.
    void FormActivate();

    // Test seam: what ending the program at once does (a second instance
    // excepted). By default std::_Exit(0): no close query, nothing stored.
    static void SetEndAtOnce(std::function<void()> end);

    // The session's end (log-off, shutdown, a signal): the whole close, which
    // is never refused, then sessionEnded. When a close is under way, it
    // finishes first; should it be refused, this close follows at once.
    void EndSession();

signals:
    // The close of a session's end is done: the program ends.
    void sessionEnded();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildKeyStrip();
    void BuildToolbar();
    void BuildWorkArea();
    void BuildBottomRow();
    void BuildStatusPanels();
    void Relayout();

    void FormCreate();
    void CheckSingleInstance();
    void RestoreSettings();
    // Key directory steps at start-up (unclean-end check, password prompt,
    // unsealing), run before the key boxes are loaded.
    void StartUpKeyDirectorySteps();
    // A box whose file cannot be read is held read-only with the reason as
    // its tooltip and is not written at the close. Throws DeskError naming
    // the files that could not be read, once the others are loaded.
    void LoadKeyBoxes();
    // Ends the program at once with exit code 0.
    void EndAtOnce();

    // True when the window may close; every failure has been reported.
    bool FormCloseQuery(CloseStart start);
    void WriteKeyBoxes();
    // Key directory step at the close (sealing), run after the key boxes are
    // written and before the work files are scrubbed.
    void CloseKeyDirectoryStep();
    void ShowExitMessage();
    // Scrubs every file it can; throws DeskError naming those it could not.
    void ScrubWorkFiles();

    // Locked: default background, read-only, clicks run the encrypt flow,
    // the work area takes the focus. Unlocked: light 3D background, editable,
    // clicks do nothing.
    void LockKeyBoxes(bool locked);

    // Handlers, bound to their controls.
    void ClearWorkArea1Click();
    void Clipboard1Click();
    void LockCkB1Change();
    void Label19Click();
    // Margin1Click and File1Click run after their toggle button flipped its
    // down state.
    void Margin1Click();
    void File1Click();
    void AddQuotePrefix1Click();
    void DecryptButtonClick();
    void ListKeys1Click();
    void AddButton1Click();
    void GenButton1Click();
    void ParamsButton1Click();
    void HelpButton1Click();
    void CloseButton1Click();
    // "Encrypt Keys" toggled (its check flips itself): the close asks for a
    // password again.
    void EncryptKeys1Click();
    // A click on a line of a locked key box: the encrypt flow.
    void MemoUserPeer1Click();
    // The line of the last pressed key box that held its caret at the press.
    QString PressedKeyLine() const;
    void MemoUserPeer1MouseDown(KeyBox* box, int line);
    void KeyBoxClicked();
    // Work-area tools: undo, "Write window to file.", and the Send and
    // Retrieve panels' gesture.
    void RtnData1Click();
    void WindowToFile1Click();
    void SendPanel1MouseDown(Qt::MouseButton button);
    void SendPanel1MouseUp(Qt::MouseButton button, const QPoint& at);
    void RetrievePanel1MouseDown(Qt::MouseButton button);
    void RetrievePanel1MouseUp(Qt::MouseButton button, const QPoint& at);

    // Controls, each named after its objectName.
    QWidget* panel4_ = nullptr;
    QLabel* image1_ = nullptr;
    std::array<QGroupBox*, kKeyBoxCount> groupBoxes_{}; // GroupBox1..5
    std::array<KeyBox*, kKeyBoxCount> memoUserPeers_{}; // MemoUserPeer1..5
    QWidget* panel20_ = nullptr;
    QPushButton* clear1_ = nullptr;
    QPushButton* copy1_ = nullptr;
    QPushButton* rtnData1_ = nullptr;
    QPushButton* addQuotePrefix1_ = nullptr;
    QPushButton* genButton1_ = nullptr;
    QPushButton* addButton1_ = nullptr;
    QPushButton* dsplyKeys1_ = nullptr;
    QPushButton* file1_ = nullptr;
    MousePanel* retrievePanel1_ = nullptr;
    MousePanel* sendPanel1_ = nullptr;
    QCheckBox* lockCkB1_ = nullptr;
    ClickLabel* label19_ = nullptr;
    QPushButton* margin1_ = nullptr;
    QPlainTextEdit* memo1_ = nullptr;
    QMenu* popupMenu2_ = nullptr;
    QAction* windowToFile1_ = nullptr;
    QMenu* popupMenu3_ = nullptr;
    QAction* encryptKeys1_ = nullptr;
    QWidget* panel1_ = nullptr;
    QPushButton* decryptButton_ = nullptr;
    QPushButton* closeButton1_ = nullptr;
    QPushButton* paramsButton1_ = nullptr;
    QPushButton* helpButton1_ = nullptr;
    QLabel* messagePanal1_ = nullptr;
    QLabel* exitMessage1_ = nullptr;

    // The other windows, given by Attach.
    KeyListDialog* keyList_ = nullptr;
    NewIdentityDialog* newIdentity_ = nullptr;
    AddPeerDialog* addPeer_ = nullptr;
    ParamsDialog* params_ = nullptr;

    std::unique_ptr<WorkArea> workArea_;
    std::unique_ptr<WindowFlowUi> ui_;
    // Send and Retrieve: simulated input, the window's side, the gesture.
    std::unique_ptr<SimulatedInput> input_;
    std::unique_ptr<WindowTransfer> transferWindow_;
    std::unique_ptr<TransferGesture> transfer_;

    std::unique_ptr<SingleInstanceLock> instanceLock_;
    // The key directory's start-up and close steps and the archive password
    // of the run.
    std::unique_ptr<KeyDirectorySteps> keyDirectory_;
    // The work area's text before it was last cleared (and, with the
    // encrypt flow, before an encryption replaced it), for undo.
    desk::UndoCopy undoCopy_;
    KeyBoxPress lastPress_;
    bool keyBoxClicksBound_ = true;
    bool firstActivation_ = false;
    std::array<bool, kKeyBoxCount> keyBoxLoaded_{};
    bool closing_ = false;
    CloseStart closeStart_ = CloseStart::ByUser;
    bool sessionEndPending_ = false;
    // A close was accepted and the window not shown again since.
    bool closed_ = false;
};

} // namespace desk
