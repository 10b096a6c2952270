// The main window: the key strip across the top, a toolbar, the work area
// and the bottom buttons. It restores its settings when created, loads the
// key boxes at its first activation, and at its close stores settings and
// key boxes and scrubs the work files. What it works with besides its own
// controls (the other windows, the flows' seam, the key directory steps,
// the close sequence, the Send and Retrieve gesture) start-up makes and
// hands to it once. Its stored values are the close's StoredSettings.
#pragma once

#include "flows/CloseSequence.h"
#include "flows/UndoCopy.h"
#include "settings/MainSettings.h"
#include "window/WindowFlowUi.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace desk {

class CloseRequestWatch;

class AddPeerDialog;
class ClickLabel;
class KeyDirectorySteps;
class StartSequence;
class KeyListDialog;
class KeyStrip;
class MousePanel;
class NewIdentityDialog;
class ParamsDialog;
class TransferGesture;
class WorkArea;

class MainWindow : public QWidget, public StoredSettings {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 947;
    static constexpr int kClientHeight = 598;

    // What the main window works with besides its own controls. Start-up
    // makes them once every window exists (the flows' seam needs the message
    // box, which is created last) and gives them once, before the first
    // showing; they outlive the window's use of them.
    struct Links {
        WindowFlowUi& ui;
        KeyDirectorySteps& keyDirectory;
        // Made with the window's stored values, its key boxes and the key
        // directory steps; run by the close query.
        CloseSequence& close;
        // Made with the window's stored values and the key directory steps;
        // run at the first activation.
        StartSequence& start;
        TransferGesture& transfer;
        // The key dialogs, made when first asked for if they are not yet.
        std::function<KeyListDialog&()> keyList;
        std::function<NewIdentityDialog&()> newIdentity;
        std::function<AddPeerDialog&()> addPeer;
        // The parameters dialog, made when first asked for if it is not yet.
        std::function<ParamsDialog&()> params;
        // Ends the program at once when the key directory steps at start-up
        // say so: no close query, nothing stored. Does not return normally.
        std::function<void()> endAtOnce;
    };

    // Builds the window and runs its creation step: Message.txt is read,
    // checkSingleInstance is called when it is empty, the settings are
    // restored. Throws DeskError when Message.txt cannot be read.
    explicit MainWindow(const std::function<void()>& checkSingleInstance, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Once; a second call throws std::logic_error.
    void SetLinks(Links links);
    // The controls the flows' seam works through.
    WindowFlowUi::WindowParts FlowUiParts();
    // The key boxes, which the close stores.
    KeyBoxStore& KeyBoxes();

    // What the flows ask of the window (message box, file choosers, status
    // panel, work area, file mode, "Encase result"). Usable once linked.
    FlowUi& Ui();

    // The stored values as the window shows them, and their application.
    MainSettings CurrentSettings() const;
    void ApplySettings(const MainSettings& settings);
    // Writes the stored values to the settings file. Throws DeskError.
    void SaveSettings() override;
    // The "Encrypt Keys" item.
    bool EncryptKeys() const override;
    void UncheckEncryptKeys() override;

    // Changes made from the parameters dialog.
    void SetGroupBoxCaption(int index, const QString& caption);
    void SetGroupBoxVisible(int index, bool visible);
    void SetWorkAreaColor(const QColor& color);
    QColor WorkAreaColor() const;

    // The undo copy of the work area.
    const QString& UndoCopy() const { return undoCopy_.Text(); }

    // First activation: the key directory steps, then the key boxes are
    // loaded. Later calls do nothing.
    void FormActivate();

    // The session's end (log-off, shutdown, a signal), as OutcomeOfEnd says
    // for the run's stage: mostly the whole close, which is never refused,
    // then sessionEnded. When a user's close is under way, it finishes
    // first; should it be refused, this close follows at once. While the
    // key directory's start-up steps have restored no key it ends the
    // program at once instead, storing nothing; once they have, it runs the
    // close even while their reports wait.
    void EndSession();

    RunStage Stage() const { return stage_; }

signals:
    // The close of a session's end is done: the program ends.
    void sessionEnded();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls as the design places them (MainWindowLayout.cpp).
    void BuildKeyStrip();
    void BuildToolbar();
    void BuildWorkArea();
    void BuildBottomRow();
    void BuildStatusPanels();

    void FormCreate(const std::function<void()>& checkSingleInstance);
    void RestoreSettings();
    // Key directory steps at start-up (unclean-end check, password prompt,
    // unsealing), run before the key boxes are loaded.
    void StartUpKeyDirectorySteps();

    // True when the window may close; every failure has been reported.
    bool FormCloseQuery(CloseStart start);
    // Runs an operation's work guarded, as the stage Operating: a user's
    // close that comes while it runs waits, and the close runs once it has
    // ended.
    void RunOperation(const std::function<void()>& work);
    // What SetLinks gave; throws std::logic_error before it was called.
    const Links& Linked() const;

    // Handlers, bound to their controls.
    void ClearWorkArea1Click();
    void Clipboard1Click();
    // Locks or unlocks the key boxes; locked, the work area takes the focus.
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
    void MemoUserPeer1Click(const QString& keyLine);
    // Work-area tools: undo, "Write window to file.", and the Send and
    // Retrieve panels' gesture.
    void RtnData1Click();
    void WindowToFile1Click();
    void SendPanel1MouseDown(Qt::MouseButton button);
    void SendPanel1MouseUp(Qt::MouseButton button, const QPoint& at);
    void RetrievePanel1MouseDown(Qt::MouseButton button);
    void RetrievePanel1MouseUp(Qt::MouseButton button, const QPoint& at);

    // Controls, each named after its objectName.
    KeyStrip* panel4_ = nullptr; // the key strip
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

    std::unique_ptr<WorkArea> workArea_;
    // Given by SetLinks.
    std::optional<Links> links_;
    // The work area's text before it was last cleared (and, with the
    // encrypt flow, before an encryption replaced it), for undo.
    desk::UndoCopy undoCopy_;
    RunStage stage_ = RunStage::NotActivated;
    // Set by EndSession for the close() it calls.
    CloseStart closeStart_ = CloseStart::ByUser;
    // The window manager's close requests during an operation, which the
    // toolkit drops when a box of the operation takes them (made by the
    // first operation).
    std::unique_ptr<CloseRequestWatch> closeWatch_;
};

} // namespace desk
